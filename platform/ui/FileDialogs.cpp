/*
 * Runs a modal open or save dialog and returns the chosen file, or hands the request to an
 * installed hook. Two static function objects hold the hook and the source of the dialog's words;
 * their setters return the old one, so a caller can put it back. brvFileDialog asks the hook
 * first, then sets up a QFileDialog and loops until a name stands or the user cancels.
 */
#include "platform/ui/FileDialogs.h"

#include "platform/ui/FileFilter.h"
#include "platform/ui/MessageBox.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

// The static is built on first use, so a setter may run even while other files' globals are still
// being set up.
TFileDialogHook& Hook()
{
    static TFileDialogHook hook;
    return hook;
}

TFileDialogTexts& Texts()
{
    static TFileDialogTexts texts;
    return texts;
}

QString Text(EFileDialogText what, const QString& file = QString())
{
    // With no source set every text is empty, which the callers take as leave to use the toolkit's
    // own.
    return Texts() ? Texts()(what, file) : QString();
}

// Puts the program's words on the dialog's labels and buttons.
void ApplyTexts(QFileDialog& dialog, bool save)
{
    const std::pair<QFileDialog::DialogLabel, EFileDialogText> labels[] = {
        {QFileDialog::LookIn, EFileDialogText::LookIn},
        {QFileDialog::FileName, EFileDialogText::FileName},
        {QFileDialog::FileType, EFileDialogText::FileType},
        {QFileDialog::Accept, save ? EFileDialogText::Save : EFileDialogText::Open},
        {QFileDialog::Reject, EFileDialogText::Cancel}};
    for (const auto& [label, what] : labels) {
        const QString text = Text(what);
        if (!text.isEmpty())
            dialog.setLabelText(label, text);
    }
}

} // namespace

TFileDialogTexts SetFileDialogTexts(TFileDialogTexts texts)
{
    TFileDialogTexts old = std::move(Texts());
    Texts() = std::move(texts);
    return old;
}

TFileDialogHook SetFileDialogHook(TFileDialogHook hook)
{
    TFileDialogHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

TFileDialogResult brvFileDialog(QWidget* owner, const TFileDialogParams& params)
{
    if (Hook())
        return Hook()(params);
    QFileDialog dialog(owner, params.Title, params.InitialDir);
    dialog.setObjectName(params.Save ? QStringLiteral("SaveDialog") : QStringLiteral("OpenDialog"));
    dialog.setAcceptMode(params.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(params.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The toolkit's overwrite question would be in English: the program asks its own, below.
    const bool ownQuestion =
        params.Save && params.OverwritePrompt && !Text(EFileDialogText::OverwriteQuestion).isEmpty();
    // The toolkit's question is off in two cases: the caller wants none, or the loop below asks
    // instead. With OverwritePrompt set but no text for the question, the toolkit still asks.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !params.OverwritePrompt || ownQuestion);
    ApplyTexts(dialog, params.Save);
    const QStringList filters = VclFilterToNameFilters(params.Filter);
    dialog.setNameFilters(filters);
    // An index of 2 selects filters[1]; 0 or a number past the end leaves the dialog's own choice.
    if (params.FilterIndex >= 1 && params.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[params.FilterIndex - 1]);
    if (!params.DefaultExt.isEmpty())
        dialog.setDefaultSuffix(params.DefaultExt);
    if (!params.FileName.isEmpty())
        dialog.selectFile(params.FileName);
    TFileDialogResult result;
    QString chosen;
    for (;;) {
        // The result is still unaccepted here, so a cancel after an earlier No returns the same as
        // a cancel at once.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return result;
        chosen = dialog.selectedFiles().constFirst();
        if (!ownQuestion || !QFileInfo::exists(chosen))
            break;
        // No: the dialog comes back for another name, as the toolkit's own question does.
        const QString text = Text(EFileDialogText::OverwriteQuestion, QFileInfo(chosen).fileName());
        // MB_DEFBUTTON2 asks for No as the default button, so a stray Enter does not overwrite the
        // file.
        if (brvMsgBox(&dialog, text, dialog.windowTitle(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES)
            break;
    }
    result.Accepted = true;
    result.FileName = chosen;
    // The third filter gives 2 + 1 = 3. A filter not in the list gives -1 + 1 = 0, which is raised
    // to 1 below.
    result.FilterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (result.FilterIndex < 1)
        result.FilterIndex = 1;
    return result;
}
