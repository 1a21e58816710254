#pragma once
// Open and save file dialogs over QFileDialog that take the filter text of the original dialogs
// ("Description (*.ext)|*.ext|..."), a 1-based filter index and an initial folder, and give back
// the chosen file with the 1-based index of the chosen filter. Tests answer the dialogs through
// a hook, as they answer message boxes.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

struct TFileDialogParams {
    bool Save = false;
    QString Title;
    QString Filter;      // "text|patterns|text|patterns..."
    int FilterIndex = 1; // 1-based
    QString InitialDir;
    QString FileName;
    QString DefaultExt; // without its dot; added to a chosen name that has no extension
    bool OverwritePrompt = true;
};

struct TFileDialogResult {
    bool Accepted = false;
    QString FileName;
    int FilterIndex = 1;
};

// Shows the dialog (or asks the hook); the result is not accepted on cancel.
TFileDialogResult brvFileDialog(QWidget* owner, const TFileDialogParams& params);

// The hook answers instead of a dialog while it is set; returns the previous hook.
using TFileDialogHook = std::function<TFileDialogResult(const TFileDialogParams& params)>;
TFileDialogHook SetFileDialogHook(TFileDialogHook hook);

// The dialog's own words in the user's language (the toolkit has no translation of its own
// here); installed by the program once its messages are loaded, read at each dialog. An empty
// text keeps the toolkit's. The overwrite question gets the chosen file's name.
enum class EFileDialogText { LookIn, FileName, FileType, Open, Save, Cancel, OverwriteQuestion };
using TFileDialogTexts = std::function<QString(EFileDialogText what, const QString& file)>;
TFileDialogTexts SetFileDialogTexts(TFileDialogTexts texts);
