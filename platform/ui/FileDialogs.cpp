#include "platform/ui/FileDialogs.h"

#include "platform/ui/FileFilter.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

TFileDialogHook& Hook()
{
    static TFileDialogHook hook;
    return hook;
}

} // namespace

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
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !params.OverwritePrompt);
    const QStringList filters = VclFilterToNameFilters(params.Filter);
    dialog.setNameFilters(filters);
    if (params.FilterIndex >= 1 && params.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[params.FilterIndex - 1]);
    if (!params.DefaultExt.isEmpty())
        dialog.setDefaultSuffix(params.DefaultExt);
    if (!params.FileName.isEmpty())
        dialog.selectFile(params.FileName);
    TFileDialogResult result;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return result;
    result.Accepted = true;
    result.FileName = dialog.selectedFiles().constFirst();
    result.FilterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (result.FilterIndex < 1)
        result.FilterIndex = 1;
    return result;
}
