#include "app/AppMain.h"

#include "app/AppFolders.h"
#include "app/FirstRun.h"
#include "app/IniManager.h"
#include "app/LangSupport.h"
#include "app/ShellUtils.h"

#include "mainwindow/MainForm.h"

#include "platform/ui/MessageBox.h"

#include <QApplication>

#include <exception>
#include <memory>

namespace {

// The application's exception box.
void ShowException(const QString& text)
{
    brvMsgBox(nullptr, text, QStringLiteral("Brevant Suite"), MB_OK | MB_ICONERROR);
}

} // namespace

int GemraMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    return GemraStart(TAppStartupRecord());
}

int GemraStart(TAppStartupRecord record)
{
    // (The core library takes the application object here, brvCoreKSetVCLApp, once it exists.)
    // Start-up goes on when folders could not be made: the table has shown why.
    BuildFolderTable(record);
    InitIniManager();
    RunFirstRunSetup();
    // (The drawing-device and CAD-option libraries get folders 10100, 10500, 10501 and 10502
    // here, brvcSetFolder and gcSetFolder, once they exist.)

    bool cancelled = false;
    InitLanguage(nullptr, cancelled, false);
    if (cancelled)
        return -1;

    QApplication::setApplicationName(QStringLiteral("Brevant Suite"));
    // (The application icon and the data modules of the main window come here once they exist.)
    try {
        auto mainForm = std::make_unique<TMainForm>();
        SetAppMainForm(mainForm.get());
        brvCustomMsgBoxSetMainWndHandle(mainForm.get());
        mainForm->show();
        QApplication::exec();
        brvCustomMsgBoxSetMainWndHandle(nullptr);
        SetAppMainForm(nullptr);
    } catch (const std::exception& e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowException(QString());
    }
    return 0;
}
