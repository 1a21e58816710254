// The main-window executor's files through the document drivers: export, import and export by
// file type, and the symbols.

#include "CmdExecutors/CmdExecutor_MainWnd.h"

#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "app/ShellUtils.h"
#include "document/Document.h"
#include "mainwindow/DocDriverNames.h"
#include "mainwindow/MainForm.h"
#include "platform/cadengine/DriversManager.h"
#include "platform/com/Guid.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QLatin1StringView>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {
// ":type-acad:anything" -> "type-acad"; empty for a text that does not start with ":".
QString FileType(const QString& parameter)
{
    if (!parameter.startsWith(u':'))
        return {};
    // Lower-casing lets ":Type-Acad:x" match the lower-case literals of the callers. A text
    // without a second colon is taken whole, and ":" alone gives an empty type, on which the
    // callers do nothing.
    return parameter.mid(1).toLower().section(u':', 0, 0);
}

QString ActionTitle(TMainForm* f, const QString& action)
{
    // An action that is not found gives an empty title instead of a null access.
    QAction* a = f->Action(action);
    return StripAmpersandsAndDots(a ? a->text() : QString());
}

// The dialog's default extension and the name shown: the driver's extension without its dot,
// and the name without that extension (the dialog adds it back).
void ProposeName(TFileDialogParams& p, const QString& withExtension)
{
    // The suffix is what follows the last dot: "plan.v2.dwg" gives "dwg", and "plan.v2" is
    // proposed as the name.
    const QString ext = QFileInfo(withExtension).suffix();
    p.DefaultExt = ext;
    p.FileName = withExtension;
    // The case is ignored, so "PLAN.DWG" loses its 3 + 1 last characters too and becomes "PLAN". A
    // name without an extension stays whole.
    if (!ext.isEmpty() && withExtension.endsWith(u'.' + ext, Qt::CaseInsensitive))
        p.FileName.chop(ext.size() + 1);
}
} // namespace

// Runs an export from the choice of file to the written result. The driver filter is set before
// the file types are read, so the dialog offers those of the given drivers; folder and driver are
// remembered, and the document then writes the file.
void CCmdExecutor_MainWnd::ExportDocument(const QStringList& drivers)
{
    TMainForm* f = m_MainForm;
    CDriversManager* dm = f->GetDriversManager();
    CDocument* doc = f->GetActiveDocument();
    if (!dm || !doc)
        return;
    constexpr int32_t kind = CDriversManager::dkExport;
    dm->SetFilter(drivers);
    TFileDialogParams p;
    p.Save = true;
    p.Filter = dm->GetFilter(kind);
    // No installed driver writes files (of the kind asked for): a file dialog without file types
    // would only take a name that nothing can write.
    if (p.Filter.isEmpty()) {
        brvMsgBox(f, LoadLangString(33025), QCoreApplication::applicationName(), MB_OK | MB_ICONWARNING);
        return;
    }
    p.Title = ActionTitle(f, QStringLiteral("ActionExport"));
    // The dialog counts file types from 1, the driver lookup from 0: index 2 becomes file type 3.
    // A negative index, for a default driver that is not in the list, is raised to 0 and selects
    // the first type.
    p.FilterIndex = 1 + std::max(0, dm->GetDrvIndexByGUID(kind, f->GetDefaultDriver(TBaseMainForm::dkExport)));
    p.InitialDir = f->GetDefaultDir(TBaseMainForm::dkExport);
    // AddFileNameExtension takes the dialog's index counted from 1, unlike GetDrvGUIDByIndex and
    // ExportFile, which get it less 1.
    ProposeName(p, dm->AddFileNameExtension(kind, p.FilterIndex, QFileInfo(doc->GetFilePath()).fileName()));
    const TFileDialogResult r = brvFileDialog(f, p);
    if (!r.Accepted)
        return;
    const QString folder = QFileInfo(r.FileName).absolutePath();
    const GUID driver = dm->GetDrvGUIDByIndex(kind, r.FilterIndex - 1);
    // Folder and driver are stored before the export runs, so the choice is kept even when the
    // export fails. The form holds them for this session and the ini file for later ones.
    f->SetDefaultDir(TBaseMainForm::dkExport, folder);
    f->SetDefaultDriver(TBaseMainForm::dkExport, driver);
    TIniManager* ini = GetIniManager();
    ini->SetIniString(QStringLiteral("Export"), QStringLiteral("Default Directory"), folder);
    ini->SetIniString(QStringLiteral("Export"), QStringLiteral("Default Driver"),
                      QString::fromStdString(GuidToString(driver)));
    const QString file = dm->AddFileNameExtension(kind, r.FilterIndex, r.FileName);
    if (!doc->ExportFile(f, 2, file, r.FilterIndex - 1)) {
        // Nothing was exported, so the history stays: the user may still want to go back.
        const QString error = dm->LastErrorText();
        brvMsgBox(f, error.isEmpty() ? FormatLangString(33027, file) : FormatLangString(33026, file, error),
                  QCoreApplication::applicationName(), MB_OK | MB_ICONERROR);
        return;
    }
    // Reached only after a successful export: from here on the earlier steps can no longer be
    // undone.
    doc->ClearUndo();
}

// Maps the type in the parameter to an import driver or, for three of the types, to another
// command run by name. A type that is not in the chain does nothing and shows no message.
void CCmdExecutor_MainWnd::ImportByType(const QString& parameter)
{
    TMainForm* f = m_MainForm;
    const QString type = FileType(parameter);
    // The driver manager is required for every type, even for those that go on to a command by
    // name.
    if (!f->GetDriversManager() || type.isEmpty())
        return;
    using namespace DocDriverNames;
    auto import = [f](const QString& driver) { f->ImportAsNewDocument(driver, QString(), true); };
    if (type == QLatin1StringView("type-acad"))
        import(CadDrawing);
    else if (type == QLatin1StringView("type-dgn"))
        import(Dgn);
    else if (type == QLatin1StringView("type-landxml"))
        import(LandXML);
    else if (type == QLatin1StringView("type-txtcsv"))
        import(TableData);
    else if (type == QLatin1StringView("type-gpsdatafile"))
        import(Gps1);
    else if (type == QLatin1StringView("type-gemramobilejob"))
        import(MobileJob);
    else if (type == QLatin1StringView("type-rasterimg"))
        f->ExecuteCommandByName(nullptr, QStringLiteral("image.load"), 0);
    else if (type == QLatin1StringView("type-zezovaviv"))
        f->ExecuteCommandByName(nullptr, QStringLiteral("xmq.fldbk.pregeo.import.datfile"), 0);
    else if (type == QLatin1StringView("type-tsdatafile"))
        f->ExecuteCommandByName(nullptr, QStringLiteral("xmq.fldbk.datarec.load"), 0);
}

// The counterpart of ImportByType, with fewer types. The table type is not symmetric: it is
// imported through TableData but exported through AsciiConfig.
void CCmdExecutor_MainWnd::ExportByType(const QString& parameter)
{
    TMainForm* f = m_MainForm;
    const QString type = FileType(parameter);
    if (!f->GetDriversManager() || type.isEmpty())
        return;
    using namespace DocDriverNames;
    if (type == QLatin1StringView("type-acad"))
        ExportDocument({CadDrawing});
    else if (type == QLatin1StringView("type-landxml"))
        ExportDocument({LandXML});
    else if (type == QLatin1StringView("type-txtcsv"))
        ExportDocument({AsciiConfig});
    else if (type == QLatin1StringView("type-zezovaviv"))
        f->ExecuteCommandByName(nullptr, QStringLiteral("xmq.fldbk.pregeo.export.datfile"), 0);
}

// Saving and loading share this path; the flag picks the driver kind, the remembered defaults, the
// title and the final call.
void CCmdExecutor_MainWnd::SymbolsFile(bool save)
{
    TMainForm* f = m_MainForm;
    CDriversManager* dm = f->GetDriversManager();
    CDocument* doc = f->GetActiveDocument();
    if (!dm || !doc)
        return;
    const int32_t kind = save ? CDriversManager::dkSymbolSave : CDriversManager::dkSymbolLoad;
    const TBaseMainForm::TDefaultKind defaults = save ? TBaseMainForm::dkSaveSym : TBaseMainForm::dkLoadSym;
    // ExportDocument narrows this same manager to a few drivers and does not widen it again, so
    // the filter is reset before the symbol file types are read.
    dm->ResetFilter();
    TFileDialogParams p;
    p.Save = save;
    p.Filter = dm->GetFilter(kind);
    p.Title = LoadLangString(save ? 22202 : 22201);
    p.InitialDir = f->GetDefaultDir(defaults);
    // The same shift from 0 to 1 as in ExportDocument, with the first file type when the
    // remembered driver is not found.
    p.FilterIndex = 1 + std::max(0, dm->GetDrvIndexByGUID(kind, f->GetDefaultDriver(defaults)));
    // The driver's extension, learned from a name of no meaning.
    p.DefaultExt = QFileInfo(dm->AddFileNameExtension(kind, p.FilterIndex, QStringLiteral("dummy.ext"))).suffix();
    const TFileDialogResult r = brvFileDialog(f, p);
    if (!r.Accepted)
        return;
    // Remembered for this session only.
    f->SetDefaultDir(defaults, QFileInfo(r.FileName).absolutePath());
    // The driver is remembered by its GUID and turned back into an index at the next call, so a
    // changed order of the drivers does not select a wrong one.
    f->SetDefaultDriver(defaults, dm->GetDrvGUIDByIndex(kind, r.FilterIndex - 1));
    // A name to save is completed with the driver's extension; a name to load is passed on exactly
    // as chosen.
    if (save)
        doc->ExportFile(f, 32, dm->AddFileNameExtension(kind, r.FilterIndex, r.FileName), r.FilterIndex - 1);
    else
        doc->ImportFile(f, 16, r.FileName, r.FilterIndex - 1);
}
