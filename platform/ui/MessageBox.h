#pragma once
// The one message-box routine, with the Windows flag and result values its callers test.

#include <QString>

#include <functional>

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

// Shows the box and gives the pressed button's ID. Without a display (the offscreen platform)
// nobody could answer, so it gives the default button at once and prints the text on stderr.
int brvMsgBox(QWidget* owner, const QString& text, const QString& caption, unsigned flags);
// The owner of boxes shown with a null owner.
void brvCustomMsgBoxSetMainWndHandle(QWidget* mainWindow);

// The button a box with these flags answers when nobody presses one (Escape or no display).
int MsgBoxDefaultResult(unsigned flags);

// Tests and the command-line host answer boxes here instead of a person; returns the previous
// hook. The hook gets (text, caption, flags) and returns the ID.
using TMsgBoxHook = std::function<int(const QString& text, const QString& caption, unsigned flags)>;
TMsgBoxHook SetMsgBoxHook(TMsgBoxHook hook);
