#include "mainwindow/MCOpenDialog.h"

#include "platform/ui/FileDialogs.h"

#include <QFileInfo>

bool TMCOpenDialog::Execute()
{
    TFileDialogParams p;
    p.Save = false;
    p.Title = Title;
    p.Filter = Filter;
    p.FilterIndex = std::max(FilterIndex, 1);
    p.InitialDir = InitialDir;
    p.DefaultExt = DefaultExt;
    // The name without its folder, and without its extension when that is the default one.
    QFileInfo fi(FileName);
    p.FileName = !DefaultExt.isEmpty() && fi.suffix().compare(DefaultExt, Qt::CaseInsensitive) == 0
                     ? fi.completeBaseName()
                     : fi.fileName();
    const TFileDialogResult r = brvFileDialog(m_owner, p);
    if (!r.Accepted)
        return false;
    FileName = r.FileName;
    FilterIndex = r.FilterIndex;
    return true;
}
