#include "app/AppMain.h"

#include "app/AppDebugLog.h"
#include "app/core/AppFolders.h"
#include "app/FirstRun.h"
#include "app/FormGlobalCADOptions.h"
#include "app/FormSplash.h"
#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "app/ShellUtils.h"

#include "mainwindow/MainForm.h"

#include "platform/cadengine/HatchRegistry.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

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
    // The drawing-device and CAD-option stores keep their options in the configuration folder.
    InitGlobalCadOptions(GetAppFolder(10100));
    // The CAD-option layer's folders: configuration, symbols, predefined and user symbols (the
    // hatch patterns are read from the last two). (The drawing-device layer's brvcSetFolder comes
    // here once it exists.)
    {
        const int folderIds[] = {10100, 10500, 10501, 10502};
        for (int i = 0; i < 4; ++i)
            gcSetFolder(i, GetAppFolderPath(folderIds[i]).GetPath());
    }

    bool cancelled = false;
    InitLanguage(nullptr, cancelled, false);
    if (cancelled)
        return -1;

    QApplication::setApplicationName(QStringLiteral("Brevant Suite"));
    // (The application icon and the data modules of the main window come here once they exist.)
    try {
        // The splash stands while the main window builds itself, and closes a little after it shows.
        QPointer<TFormSplash> splash = new TFormSplash;
        splash->show();
        auto mainForm = std::make_unique<TMainForm>();
        SetAppMainForm(mainForm.get());
        brvCustomMsgBoxSetMainWndHandle(mainForm.get());
        // Yes, No and Cancel in the user's language (read at each box: the language can change).
        SetMsgBoxButtonText([](int id) {
            switch (id) {
            case IDYES:
                return LoadLangString(414);
            case IDNO:
                return LoadLangString(416);
            case IDCANCEL:
                return LoadLangString(22660);
            default:
                return QString();
            }
        });
        mainForm->show();
        if (splash) {
            HideSplashProgress();
            splash->StartAutoClose();
        }
        // The debug log decides at the first idle pass, once the main window is up.
        QTimer::singleShot(0, mainForm.get(), &InitDebugLog);
        QApplication::exec();
        delete splash.data();
        brvCustomMsgBoxSetMainWndHandle(nullptr);
        SetAppMainForm(nullptr);
    } catch (const std::exception& e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowException(QString());
    }
    return 0;
}
