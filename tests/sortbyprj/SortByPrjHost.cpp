// sortbyprj_host [--quit-after MS]: a kerb and its points in a CAD window with the
// sort-by-projection dialog over it, for a look under a virtual display.
#include "SortByPrjFixture.h"

#include "CmdExecutors/CommandMainForm.h"
#include "app/core/AppFolders.h"
#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "cad/GCADPanel.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/GCadView.h"
#include "survey/sortbyprj/SortPtsByPrjCommand.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int quitAfter = -1;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // The option counts only when a value follows it; as the last argument it falls through to
        // the usage message and exit code 2. Text that is not a number converts to 0, which quits
        // as soon as the event loop runs.
        if (args[i] == QLatin1String("--quit-after") && i + 1 < args.size())
            quitAfter = args[++i].toInt();
        else {
            std::fprintf(stderr, "usage: sortbyprj_host [--quit-after MS]\n");
            return 2;
        }
    }
    TAppStartupRecord record;
    record.programFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    record.flags |= APPFOLDERS_SILENT;
    BuildFolderTable(record);
    LoadMessageFile(record.programFolder + QStringLiteral("/Lang"), 1040);
    TCommandMainForm host;
    host.setWindowTitle(QStringLiteral("GemraStudio sort-by-projection host"));
    auto* mdi = new QMdiArea(&host);
    host.setCentralWidget(mdi);
    CDocument doc(nullptr, nullptr, nullptr, 1);
    doc.CreateCadManager(&host);
    BuildKerb(*doc.GetCadManager());

    SCadWindowParams params;
    params.pDoc = &doc;
    params.ViewName = QStringLiteral("GEMRA_MAIN_VIEW");
    auto* window = new TCadWindowBase(nullptr, &params);
    window->setWindowTitle(QStringLiteral("Drawing"));
    QMdiSubWindow* sub = mdi->addSubWindow(window);
    host.setGeometry(host.screen()->availableGeometry());
    host.show();
    sub->showMaximized();
    // Handles the pending show and resize events first, so that FitAll works with the laid-out
    // size of the view.
    app.processEvents();
    window->GetMainCADPanel()->GetView()->FitAll(40, 40);
    // The default of -1 starts no timer, so the host then stays until the dialog is finished.
    if (quitAfter >= 0)
        QTimer::singleShot(quitAfter, &app, [] {
            // Closes an open modal dialog before quitting, so that a call waiting on it can
            // return.
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
            QApplication::quit();
        });
    // A zero timeout fires only once app.exec() is running, after the window setup above.
    // Capturing by reference works because these locals outlive the event loop.
    QTimer::singleShot(0, &host, [&] {
        const bool ok = RunSortPointsByProjection(&doc, window, &host);
        std::printf("dialog %s, %d selected\n", ok ? "ok" : "cancelled", doc.GetCadManager()->GetSelEntityCount());
        std::fflush(stdout);
        QApplication::quit();
    });
    const int rc = app.exec();
    // The window was given a pointer to doc, so it goes while doc still exists. Locals are
    // destroyed in reverse order: left to its parent, the window would die with host, after doc.
    delete sub;
    return rc;
}
