/*
 * Runs the whole program start with a first-run language picker, once cancelled and once
 * confirmed. GemraStart blocks, so the button press and the polling timer are set up before it is
 * called. The template's ID, xx, matches no listed language.
 */
#include "tests/app/AppTestEnv.h"

#include "app/AppMain.h"
#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"

#include "platform/ini/IniFile.h"

#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTimer>

namespace {
// Windows are recognised by object name, because other top-level widgets may exist as well.
int MainWindowCount()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->objectName() == QLatin1String("MainForm") ? 1 : 0;
    return n;
}
} // namespace

TEST_F(AppFolderTest, CancellingThePickerAtTheFirstStartEndsWithMinusOneAndNoWindow)
{
    // the installation's template asks for the language
    WriteTestFile(m_program + "to_doc_folder/Config/Lang.ini",
                  "[LINGUA]\nID=xx\n[ELENCO]\n0=2\n1=[it]Italiano\n2=[en]English\n");
    PressInModalDialog("btnCancel");
    TAppStartupRecord record;
    record.programFolder = m_program;
    EXPECT_EQ(GemraStart(record), -1);
    EXPECT_EQ(MainWindowCount(), 0);
    EXPECT_TRUE(QFileInfo::exists(GetAppFolder(10100) + "Lang.ini")) << "the first-run copy happened before";
    EXPECT_EQ(GetCurrentLangId(), -1);
}

TEST_F(AppFolderTest, StartUpShowsTheMainWindowInTheChosenLanguage)
{
    WriteTestFile(m_program + "to_doc_folder/Config/Lang.ini",
                  "[LINGUA]\nID=xx\n[ELENCO]\n0=2\n1=[it]Italiano\n2=[en]English\n");
    PressInModalDialog("btnOk", 1);
    // Stays at -1 if the poll never saw a main window.
    int windows = -1;
    // once the main window runs, look at it and close it
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The picker is modal and comes first, so the poll waits until it has gone.
        if (QApplication::activeModalWidget() || MainWindowCount() == 0)
            return;
        // Stopped first, so that events handled during closing cannot start this again.
        poll.stop();
        windows = MainWindowCount();
        QApplication::closeAllWindows();
        QApplication::quit();
    });
    poll.start(20);
    TAppStartupRecord record;
    record.programFolder = m_program;
    EXPECT_EQ(GemraStart(record), 0);
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(GetCurrentLangId(), 1033);
    // The choice is saved in the copied file, not in the template.
    EXPECT_EQ(IniReadString(GetAppFolder(10100) + "Lang.ini", "LINGUA", "ID"), "en");
    EXPECT_EQ(GetIniManager()->FileName(), GetAppFolder(10100) + "BrevantSuite.ini");
}
