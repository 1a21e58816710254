// cad_host [--sample | --empty] [--gcad] [--tool pline] [--draw pline|polygon|arc|circle] [--report]
// [--image FILE] [--quit-after MS]: a document in a CAD window, maximised in a host that fills the
// screen. It asks nothing, fits all and prints "panel X Y W H", the main panel's rectangle on the
// screen. --draw starts that drawing tool (--tool pline is --draw pline); --image places a picture
// centred on (300, 420), a pixel of it about half a drawing unit.
//
// --gcad shows the full 2D CAD window (bar, status line, menus) instead of the bare base window;
// the host's main form then has Ctrl+Z and Ctrl+Y for edit.undo and edit.redo. --report prints
// "controls NAME,..." once shown, "model polylines=P vertices=A,B,... undo=U redo=R" after each
// finished change and "status scale=TEXT coords=TEXT" at exit.
#include "SampleDrawing.h"

#include "CmdExecutors/CmdExecutorBase.h"
#include "CmdExecutors/CommandMainForm.h"
#include "app/core/LangSupport.h"
#include "cad/CustomCursors.h"
#include "cad/CadWindowBase.h"
#include "cad/GCADPanel.h"
#include "cad/GCadForm.h"
#include "dialogs/FormRayRPoligon.h"
#include "document/CommandList.h"
#include "document/Document.h"
#include "document/DocumentImages.h"
#include "document/GemraCadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/GCadView.h"
#include "platform/com/SmartRef.h"
#include "platform/raster/LImage.h"
#include "platform/raster/RasterImage.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {
// The host's own executor for the two history commands (the program's CAD executor is not here).
class THostExecutor : public CCmdExecutorBase {
public:
    explicit THostExecutor(CDocument* doc) : m_Doc(doc) {}
    void UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked) override
    {
        CCmdExecutorBase::UpdateCommandSets(enabled, checked);
        if (!m_Doc->IsUndoEmpty())
            enabled->Add(2000);
        if (!m_Doc->IsRedoEmpty())
            enabled->Add(2001);
    }
    bool Execute(TCommandInvokePath* path, int32_t id, intptr_t parameter) override
    {
        if (id == 2000) {
            m_Doc->Undo();
            return true;
        }
        if (id == 2001) {
            m_Doc->Redo();
            return true;
        }
        return CCmdExecutorBase::Execute(path, id, parameter);
    }

private:
    CDocument* m_Doc;
};

QString ModelLine(CDocument& doc)
{
    CCadManager* m = doc.GetCadManager();
    QStringList vertices;
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e))
        if (e->GetObjectID() == ECadObjType::PLine)
            vertices << QString::number(static_cast<CEntityPLine*>(e)->GetVertexCount());
    return QStringLiteral("model polylines=%1 vertices=%2 undo=%3 redo=%4")
        .arg(vertices.size())
        .arg(vertices.join(QLatin1Char(',')))
        .arg(doc.GetUndoCount())
        .arg(doc.GetUndoList() ? doc.GetUndoList()->GetRedoCount() : 0);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    bool sample = false, gcad = false, report = false;
    QString tool, draw, image;
    int quitAfter = -1;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--sample"))
            sample = true;
        else if (args[i] == QLatin1String("--empty"))
            sample = false;
        else if (args[i] == QLatin1String("--gcad"))
            gcad = true;
        else if (args[i] == QLatin1String("--report"))
            report = true;
        else if (args[i] == QLatin1String("--tool") && i + 1 < args.size())
            tool = args[++i];
        else if (args[i] == QLatin1String("--draw") && i + 1 < args.size())
            draw = args[++i];
        else if (args[i] == QLatin1String("--image") && i + 1 < args.size())
            image = args[++i];
        else if (args[i] == QLatin1String("--quit-after") && i + 1 < args.size())
            quitAfter = args[++i].toInt();
        else {
            std::fprintf(stderr, "usage: cad_host [--sample | --empty] [--gcad] [--tool pline] "
                                 "[--draw pline|polygon|arc|circle] [--report] [--image FILE] [--quit-after MS]\n");
            return 2;
        }
    }
    if (!tool.isEmpty() && tool != QLatin1String("pline")) {
        std::fprintf(stderr, "cad_host: unknown tool \"%s\" (only pline)\n", qPrintable(tool));
        return 2;
    }
    if (!tool.isEmpty())
        draw = tool;
    // The program's message texts, from the build's folder beside this one.
    LoadMessageFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Lang"), 1040);
    LoadCustomCursors();
    // The tools' questions open the program's dialogs (the polygon, the polyline attributes).
    InstallPolygonAndPLineAttributeDialogs();
    TCommandMainForm host;
    host.setWindowTitle(QStringLiteral("GemraStudio CAD host"));
    auto* mdi = new QMdiArea(&host);
    host.setCentralWidget(mdi);
    // The main window's history actions, which the CAD window's local actions copy.
    auto* undo = new QAction(QStringLiteral("Annulla"), &host);
    undo->setObjectName(QStringLiteral("ActionUndo"));
    undo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    auto* redo = new QAction(QStringLiteral("Ripeti"), &host);
    redo->setObjectName(QStringLiteral("ActionRedo"));
    redo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Y")));
    host.addAction(undo);
    host.addAction(redo);
    host.RegisterCmdComp(undo, 2000, &host, QStringLiteral("edit.undo"));
    host.RegisterCmdComp(redo, 2001, &host, QStringLiteral("edit.redo"));

    CDocument doc(nullptr, nullptr, nullptr, 1);
    doc.CreateCadManager(&host);
    if (sample)
        cadsample::Build(*doc.GetGemraCadManager());
    if (!image.isEmpty()) {
        TSmartRef<KImgMgr::ILImage> picture;
        if (imgLoadFromFile(image, picture.Put()) != S_OK || !picture) {
            std::fprintf(stderr, "cad_host: cannot read \"%s\"\n", qPrintable(image));
            return 2;
        }
        gcIMAGEPARAMS2 p;
        p.hImage = picture->ShareHandle();
        p.OriginX = 300;
        p.OriginY = 420;
        p.InvScaleX = p.InvScaleY = 0.0005;
        CreateImageEntity(&doc, image, p, 0, false);
        rasterRelease(p.hImage);
    }

    SCadWindowParams params;
    params.pDoc = &doc;
    params.ViewName = QStringLiteral("GEMRA_MAIN_VIEW");
    TCadWindowBase* window = gcad ? new TGCadForm(nullptr, &params) : new TCadWindowBase(nullptr, &params);
    if (!gcad)
        window->setWindowTitle(QStringLiteral("Drawing"));
    window->AddExecutor(new THostExecutor(&doc), true);
    QMdiSubWindow* sub = mdi->addSubWindow(window);
    host.setGeometry(host.screen()->availableGeometry());
    host.show();
    sub->showMaximized();
    app.processEvents();
    TGCADPanel* panel = window->GetMainCADPanel();
    panel->GetView()->FitAll(10, 10);
    window->ActivateDefaultTool();
    if (draw == QLatin1String("pline") || draw == QLatin1String("polygon"))
        window->SetPLineTracker(nullptr, draw == QLatin1String("pline") ? 1 : 2, nullptr);
    else if (draw == QLatin1String("arc") || draw == QLatin1String("circle"))
        window->SetCircleTracker(nullptr, draw == QLatin1String("circle"), nullptr);
    const QPoint at = panel->mapToGlobal(QPoint(0, 0));
    std::printf("panel %d %d %d %d\n", at.x(), at.y(), panel->width(), panel->height());
    auto* gform = dynamic_cast<TGCadForm*>(window);
    if (report && gform)
        std::printf("controls %s\n", qPrintable(gform->ControlNames().join(QLatin1Char(','))));
    std::fflush(stdout);
    // The model line whenever the history changed: a change is finished once it is a step.
    QString lastModel;
    QTimer watch;
    if (report) {
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const QString now = ModelLine(doc);
            if (now != lastModel) {
                lastModel = now;
                std::printf("%s\n", qPrintable(now));
                std::fflush(stdout);
            }
        });
        watch.start(100);
    }
    if (quitAfter >= 0)
        QTimer::singleShot(quitAfter, &app, &QApplication::quit);
    const int rc = app.exec();
    if (report && gform)
        std::printf("status scale=%s coords=%s\n", qPrintable(gform->sbLbl_Scale->text()),
                    qPrintable(gform->sbLbl_Coords->text()));
    // The window goes before the document it shows.
    delete sub;
    return rc;
}
