// What the document's interface for drivers and modules asks of the windows: commands by id, the
// main window, the contour-line options dialog, the proxy settings and the automatic typologies.

#include "CmdExecutors/InOutIntObject.h"
#include "app/core/LangSupport.h"
#include "app/ProxySettings.h"
#include "cadastre/CatastoObject.h"
#include "dialogs/AutoLabelSettings.h"
#include "document/CadastreTransfers.h"
#include "document/DocumentHooks.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainWndLink.h"
#include "platform/raster/LImage.h"
#include "platform/ui/FileDialogs.h"
#include "terrain/FormCDLOptions.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

#include <QImageReader>
#include <QWidget>

namespace {
// The open dialog of raster images: every format the image reader knows under the program's
// name for them, then every file, as the program's other open dialogs offer.
QString AskImageFile(QObject* owner)
{
    QStringList patterns;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(f);
    TFileDialogParams p;
    p.Filter = LoadLangString(22901) + QLatin1Char('|') + patterns.join(QLatin1Char(';')) + QLatin1Char('|') +
               LoadLangString(22900);
    const TFileDialogResult r = brvFileDialog(qobject_cast<QWidget*>(owner), p);
    return r.Accepted ? r.FileName : QString();
}
} // namespace

void RegisterDocumentInterfaceHooks()
{
    TDocumentHooks& hooks = DocumentHooks();
    hooks.ExecuteCommand = [](int32_t id, intptr_t parameter) {
        TMainWndLink* link = TMainWndLink::Instance();
        return link && link->ExecuteCommand(nullptr, id, parameter);
    };
    hooks.MainWindow = []() -> QObject* {
        TMainWndLink* link = TMainWndLink::Instance();
        return link ? static_cast<QObject*>(link->MainForm()) : nullptr;
    };
    hooks.ShowContourLineOptions = [](CDocument* document, SContourStyle* normal, SContourStyle* index,
                                      SCDLOptionValues& values) {
        TMainWndLink* link = TMainWndLink::Instance();
        QWidget* owner = link ? static_cast<QWidget*>(link->MainForm()) : nullptr;
        return TFormCDLOptions::Ask(owner, document, normal, index, values);
    };
    hooks.AutoTypologies = []() { return GetAutoLabelSettings().AutoTypologies; };
    hooks.CadastreOrientation = [](CDocument* document, bool create, GfxRotoTransStreamableCoeffs& record) {
        TMainWndLink* link = TMainWndLink::Instance();
        TMainForm* form = link ? link->MainForm() : nullptr;
        if (!form || !document)
            return false;
        if (create)
            form->CreateCadastreObject(document);
        CCatastoObject* c = form->GetCadastreObject();
        CStandardRotoTraslaObj* o = c && c->GetDocument() == document && c->m_bOriented ? c->GetOrientation() : nullptr;
        record = GfxRotoTransStreamableCoeffs{};
        return o && o->GetSolverParams(&record) && record.kind != 0;
    };
    InstallProxySettingsHook();
    InstallInOutObjectHooks();
    imgSetOpenFileAsker(&AskImageFile);
}
