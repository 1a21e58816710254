// cad_host [--sample] [--quit-after MS] [--draw pline|polygon|arc|circle]: a document in a CAD
// window, maximised in a host that fills the screen. It asks nothing, fits all and prints
// "panel X Y W H", the main panel's rectangle on the screen. --draw starts that drawing tool.
#include "SampleDrawing.h"

#include "CmdExecutors/CommandMainForm.h"
#include "app/LangSupport.h"
#include "cad/CustomCursors.h"
#include "cad/CadWindowBase.h"
#include "cad/GCADPanel.h"
#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "platform/cadengine/GCadView.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    bool sample = false;
    int quitAfter = -1;
    QString draw;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--sample"))
            sample = true;
        else if (args[i] == QLatin1String("--quit-after") && i + 1 < args.size())
            quitAfter = args[++i].toInt();
        else if (args[i] == QLatin1String("--draw") && i + 1 < args.size())
            draw = args[++i];
        else {
            std::fprintf(stderr, "usage: cad_host [--sample] [--quit-after MS] [--draw pline|polygon|arc|circle]\n");
            return 2;
        }
    }
    // The program's message texts, from the build's folder beside this one.
    LoadMessageFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Lang"), 1040);
    LoadCustomCursors();
    TCommandMainForm host;
    host.setWindowTitle(QStringLiteral("GemraStudio CAD host"));
    auto* mdi = new QMdiArea(&host);
    host.setCentralWidget(mdi);
    CDocument doc(nullptr, nullptr, nullptr, 1);
    doc.CreateCadManager(&host);
    if (sample)
        cadsample::Build(*doc.GetGemraCadManager());

    SCadWindowParams params;
    params.pDoc = &doc;
    params.ViewName = QStringLiteral("GEMRA_MAIN_VIEW");
    auto* window = new TCadWindowBase(nullptr, &params);
    window->setWindowTitle(QStringLiteral("Drawing"));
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
    std::fflush(stdout);
    if (quitAfter >= 0)
        QTimer::singleShot(quitAfter, &app, &QApplication::quit);
    const int rc = app.exec();
    // The window goes before the document it shows.
    delete sub;
    return rc;
}
