#pragma once
// The one message-box routine, with the Windows flag and result values its callers test. The
// routine itself needs no widgets, so the layers below the windows call it too; the dialog that
// shows the box comes with the widget part of this layer (MessageBoxDialog.cpp), which installs
// itself wherever that part is linked.

#include <QString>

#include <functional>
#include <vector>

class QObject;
class QWidget;

// Buttons (low nibble)
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
// Icons
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
// Default button
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
// Modality and placement (kept: the box is always application modal here)
inline constexpr unsigned MB_APPLMODAL = 0x0000;
inline constexpr unsigned MB_SYSTEMMODAL = 0x1000;
inline constexpr unsigned MB_TASKMODAL = 0x2000;
inline constexpr unsigned MB_TOPMOST = 0x40000;
// Results
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows the box and gives the pressed button's ID. Without a display (the offscreen platform) or
// without the widget part nobody could answer, so it gives the default button at once and prints
// the text on stderr. The owner is the window the box belongs to (a widget) or null.
int brvMsgBox(QObject* owner, const QString& text, const QString& caption, unsigned flags);
// The window a box of this owner stands over (widget part): the owner, when its window is shown;
// else the window of its nearest ancestor that is shown, the active modal dialog, the active
// window, the main window. A null owner: the main window.
QWidget* MsgBoxParentFor(QObject* owner);
// The owner of boxes shown with a null owner (widget part).
void brvCustomMsgBoxSetMainWndHandle(QWidget* mainWindow);

// The buttons of a box with these flags, in their order on the box.
std::vector<int> MsgBoxButtons(unsigned flags);
// The button a box with these flags answers when nobody presses one (Escape or no display).
int MsgBoxDefaultResult(unsigned flags);

// Tests and the command-line host answer boxes here instead of a person; returns the previous
// hook. The hook gets (text, caption, flags) and returns the ID.
using TMsgBoxHook = std::function<int(const QString& text, const QString& caption, unsigned flags)>;
TMsgBoxHook SetMsgBoxHook(TMsgBoxHook hook);

// What shows the box on screen: installed by the widget part; returns the previous one. It
// answers for itself when there is no display.
using TMsgBoxDialog = int (*)(QObject* owner, const QString& text, const QString& caption, unsigned flags);
TMsgBoxDialog SetMsgBoxDialog(TMsgBoxDialog dialog);
// The texts of the buttons in the user's language, by button ID (an empty text keeps the
// toolkit's own); installed by the program once its messages are loaded.
using TMsgBoxButtonText = std::function<QString(int id)>;
void SetMsgBoxButtonText(TMsgBoxButtonText text);
QString MsgBoxButtonText(int id);
// The answer without a dialog: the text on stderr and the default button.
int MsgBoxAnswerWithoutDisplay(const QString& text, const QString& caption, unsigned flags);
