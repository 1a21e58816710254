/*
 * Checks three connected areas against real files under a temporary home: the layered BREVANT.INI
 * settings, the list of the about dialog, and the proxy dialog with its password store. The
 * fixture gives each test empty settings files, an empty password memory and a hook that collects
 * message boxes, so no dialog waits for a user. The dialogs are driven directly by clicking
 * buttons or calling their OK handler, and results are read back through the same readers that the
 * program offers. Parsers for update texts and ports need no files and are tested from plain
 * tables.
 */
#include "app/core/AppFolders.h"
#include "app/BrevantIni.h"
#include "app/DlgAbout.h"
#include "app/FileVersion.h"
#include "app/core/LangSupport.h"
#include "app/ProxyConfigDlg.h"
#include "app/ProxyPasswordStore.h"
#include "app/ProxySettings.h"

#include "platform/ini/IniFile.h"
#include "platform/ui/MessageBox.h"

#include "tests/app/AppTestEnv.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>

namespace {

// The three BREVANT.INI files of the test HOME, with the machine-wide one in a folder of ours.
class BrevantIniTest : public AppFolderTest {
protected:
    // The environment must be redirected before the paths are asked for, because the system file
    // is looked up through XDG_CONFIG_DIRS.
    void SetUp() override
    {
        AppFolderTest::SetUp();
        m_system = TestHome() + "/etc-xdg";
        QDir().mkpath(m_system);
        setenv("XDG_CONFIG_DIRS", QFile::encodeName(m_system).constData(), 1);
        // No secret service answers in tests: the password stays in memory.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // Without a display, the D-Bus library cannot start a session bus by itself either.
        unsetenv("DISPLAY");
        const auto paths = TBrevantIni::Paths();
        for (const QString& p : paths)
            QFile::remove(p);
        // The remembered password belongs to the process and not to the fixture, so one left by an
        // earlier test would still be there.
        TProxyPasswordStore::ForgetInMemory();
        // The lambda captures this fixture, so it must not outlive it; the hook that was there
        // before is kept for TearDown. Answering IDOK lets the code under test go on at once.
        m_hook = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            m_messages << text;
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMsgBoxHook(m_hook);
        AppFolderTest::TearDown();
    }

    // Folder standing in for the machine-wide configuration folder.
    QString m_system;
    // Texts of the message boxes in the order shown; tests that loop clear it for each case.
    QStringList m_messages;
    // Hook that was installed before SetUp, put back by TearDown.
    TMsgBoxHook m_hook;
};

// The path is worked out again on each call, so it can follow a file whose name on disk has
// changed in the meantime.
QString AllUsers()
{
    return TBrevantIni::Paths()[BREVANTINI_ALLUSERS];
}

} // namespace

TEST_F(BrevantIniTest, ThreeDistinctFilesAndTheMachineWideOneWins)
{
    const auto paths = TBrevantIni::Paths();
    EXPECT_EQ(paths[BREVANTINI_USER], TestHome() + "/.local/share/Brevant SW/BREVANT.INI");
    EXPECT_EQ(paths[BREVANTINI_ALLUSERS], TestHome() + "/.config/Brevant SW/BREVANT.INI");
    EXPECT_EQ(paths[BREVANTINI_SYSTEM], m_system + "/BREVANT.INI");

    // A new reader for each call, so that no value held by an earlier object can hide the file
    // just written.
    auto read = [] {
        TBrevantIni ini;
        bool found = false;
        const QString v = ini.ReadLastString("LIVEUPDATER", "KBT32_005T", &found);
        return found ? v : QStringLiteral("<none>");
    };
    EXPECT_EQ(read(), QStringLiteral("<none>"));
    // The files are written from the weakest to the strongest and none is removed, so each new
    // value has to win over those already there: 1, then 2, then 3.
    WriteTestFile(paths[BREVANTINI_USER], "[LIVEUPDATER]\nKBT32_005T=1,user\n");
    EXPECT_EQ(read(), QStringLiteral("1,user"));
    // Section and key are written in another case than the one asked for, so this step also needs
    // a lookup that ignores case.
    WriteTestFile(paths[BREVANTINI_ALLUSERS], "[LiveUpdater]\nkbt32_005t=2,all\n");
    EXPECT_EQ(read(), QStringLiteral("2,all"));
    WriteTestFile(paths[BREVANTINI_SYSTEM], "[LIVEUPDATER]\nKBT32_005T=3,system\n");
    EXPECT_EQ(read(), QStringLiteral("3,system"));
}

// Both texts need two commas: "12,only" keeps the number 12 but leaves both empty. Later commas
// stay in the second text, so "5,a,b,c" gives "a" and "b,c". A number that cannot be read becomes
// 0 without losing the texts.
TEST(AboutUpdateInfo, NumberAndTwoTextsSplitAtTheFirstTwoCommas)
{
    struct {
        const char* value;
        int number;
        const char* first;
        const char* second;
    } const cases[] = {
        {"12,Giugno 2024,Correzioni", 12, "Giugno 2024", "Correzioni"},
        {"12,only", 12, "", ""},
        {"0,a,b", 0, "a", "b"},
        {"x,a,b", 0, "a", "b"},
        {"5,a,b,c", 5, "a", "b,c"},
        {"7", 7, "", ""},
    };
    for (const auto& c : cases) {
        const TUpdateInfo info = ParseUpdateInfo(QString::fromUtf8(c.value));
        EXPECT_EQ(info.Number, c.number) << c.value;
        EXPECT_EQ(info.First, QString::fromUtf8(c.first)) << c.value;
        EXPECT_EQ(info.Second, QString::fromUtf8(c.second)) << c.value;
    }
}

namespace {
// Module lookup that knows a single loaded module, so other.xmq is present on disk but counts as
// not loaded.
class TOneModule : public IXMQModuleLookup {
public:
    bool IsModuleLoaded(const QString& name) const override { return name == QLatin1String("loaded.xmq"); }
};
} // namespace

TEST_F(BrevantIniTest, AboutListsLoadedModulesUsableDriversAndEveryInstrumentDriver)
{
    for (const char* name : {"loaded.xmq", "other.xmq", "good.dvq", "bad.dvq", "notes.txt"})
        WriteTestFile(m_program + name, "x");
    // The written zero ends the version text inside the file. The array also has the zero that the
    // compiler adds, and sizeof minus 1 drops only that one.
    const char marked[] = "@(#)GemraFileVersion 2.5.0.17\0";
    WriteTestFile(m_program + "DRD/Leica.DRD", QByteArray(marked, sizeof marked - 1));
    WriteTestFile(m_program + "DRD/topcon.drd", "x");
    WriteTestFile(m_program + "DRD/.hidden.drd", "x");
    QFile::copy(TestDataDir() + "/shellwin/Version.ini", m_program + "Version.ini");
    WriteTestFile(AllUsers(), "[LIVEUPDATER]\nKBT32_005T=42,Maggio,Note varie\n");

    TOneModule modules;
    TDlgAbout dlg;
    dlg.SetModuleManager(&modules);
    // This check refuses bad.dvq alone, which must then be missing from the list although the file
    // exists.
    dlg.SetDriversManager([](const QString& name) { return name != QLatin1String("bad.dvq"); });
    dlg.FillInfoList();
    const QStringList lines = dlg.InfoList->toPlainText().split(u'\n');
    // Compares whole lines, so indentation and version must match exactly. The checks for absence
    // search the full text instead, to catch the name in any form.
    auto has = [&](const QString& line) { return lines.contains(line); };
    EXPECT_TRUE(has("    " + LoadLangString(500007) + " : Maggio"));
    EXPECT_TRUE(has("    " + LoadLangString(500008) + " : Note varie"));
    EXPECT_TRUE(has("    " + LoadLangString(500009) + " : 42"));
    EXPECT_TRUE(has("   loaded.xmq  (n/d)"));
    EXPECT_FALSE(dlg.InfoList->toPlainText().contains("other.xmq"));
    EXPECT_TRUE(has("   good.dvq  (n/d)"));
    EXPECT_FALSE(dlg.InfoList->toPlainText().contains("bad.dvq"));
    EXPECT_TRUE(has("   Leica.DRD  (2.5.0.17)"));
    EXPECT_TRUE(has("   topcon.drd  (n/d)"));
    EXPECT_FALSE(dlg.InfoList->toPlainText().contains(".hidden"));
    EXPECT_FALSE(dlg.InfoList->toPlainText().contains("notes.txt"));
    // Headings in order, each one blank and the message.
    const qsizetype modulesAt = lines.indexOf(" " + LoadLangString(500010));
    const qsizetype docsAt = lines.indexOf(" " + LoadLangString(500011));
    const qsizetype drdAt = lines.indexOf(" " + LoadLangString(500012));
    // indexOf gives -1 for a missing heading, and this chain fails then too: the first must be
    // above 0 and each of the others above the one before.
    EXPECT_TRUE(modulesAt > 0 && modulesAt < docsAt && docsAt < drdAt);
    EXPECT_TRUE(dlg.GemraVersion->text().startsWith(QStringLiteral("24.1.3 build 512  (")));

    // Without a module host or drivers manager every file is listed; the stand-in host has none.
    TDlgAbout all;
    all.FillInfoList();
    EXPECT_TRUE(all.InfoList->toPlainText().contains("other.xmq"));
    EXPECT_TRUE(all.InfoList->toPlainText().contains("bad.dvq"));
    TDlgAbout standIn;
    standIn.SetModuleManager(GetXMQModuleLookup());
    standIn.FillInfoList();
    // The .xmq files are still in the program folder; a lookup that reports none as loaded hides
    // them, unlike having no lookup at all.
    EXPECT_FALSE(standIn.InfoList->toPlainText().contains(".xmq"));
}

// 0 means no valid port. Reading stops at the first character that is no digit, so "80a" gives 80,
// while blanks around the number are ignored. 65535 is the last value accepted, and 9999999999,
// too large for 32 bits, must give 0 and not a wrapped number.
TEST(ProxyPort, LeadingNumberFrom1To65535)
{
    struct {
        const char* text;
        int port;
    } const cases[] = {{"8080", 8080},   {"0", 0},         {"65536", 0}, {"abc", 0},        {"80a", 80},
                       {" 3128 ", 3128}, {"65535", 65535}, {"1", 1},     {"9999999999", 0}, {"-5", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseProxyPort(QString::fromLatin1(c.text)), c.port) << c.text;
}

TEST_F(BrevantIniTest, ProxyDialogValidatesPortAndAddressAndWritesNothingOnRefusal)
{
    // An empty port is accepted and stored as 80, but a typed "0" is refused, so the two must not
    // be treated alike. The address of blanks has a valid port, which shows that its message comes
    // from the address check.
    struct {
        const char* address;
        const char* port;
        int message; // 0: accepted
        int stored;
    } const cases[] = {
        {"proxy.local", "8080", 0, 8080}, {"proxy.local", "80a", 0, 80},       {"proxy.local", "", 0, 80},
        {"proxy.local", "0", 206012, 0},  {"proxy.local", "65536", 206012, 0}, {"proxy.local", "abc", 206012, 0},
        {"   ", "8080", 206011, 0},
    };
    for (const auto& c : cases) {
        // An accepted case leaves a file behind, which would make the check for no file fail in
        // the next refused case.
        QFile::remove(AllUsers());
        m_messages.clear();
        TProxyConfigDlg dlg;
        dlg.rbUseCustomSettings->click();
        EXPECT_TRUE(dlg.edProxyAddressHTTP->isEnabled());
        dlg.edProxyAddressHTTP->setText(QString::fromLatin1(c.address));
        dlg.edPortHTTP->setText(QString::fromLatin1(c.port));
        // The dialog is never shown modally, so its result stays 0 until the handler accepts it.
        dlg.btnOkClick();
        if (c.message) {
            EXPECT_EQ(m_messages, QStringList(LoadLangString(c.message))) << c.port;
            EXPECT_EQ(dlg.result(), 0) << "the dialog stays open";
            EXPECT_FALSE(QFile::exists(AllUsers())) << c.port;
        } else {
            EXPECT_TRUE(m_messages.isEmpty()) << c.port;
            EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
            // Read back from the settings and not from the dialog, to prove that the accepted
            // values were really written.
            const TProxySettings s = ReadProxySettings();
            EXPECT_EQ(s.Mode, 1);
            EXPECT_EQ(s.PortHTTP, c.stored) << c.port;
            EXPECT_EQ(s.AddressHTTP, QStringLiteral("proxy.local"));
        }
    }
}

TEST_F(BrevantIniTest, SystemSettingsWriteOnlyTheModeAndKeepTheServer)
{
    WriteTestFile(AllUsers(),
                  "[ProxySettings]\nMode=1\nProxyAddressHTTP=10.0.0.1\nProxyPortHTTP=3128\nProxyUserID=mario\n");
    TProxyConfigDlg dlg;
    EXPECT_TRUE(dlg.rbUseCustomSettings->isChecked());
    EXPECT_EQ(dlg.edPortHTTP->text(), QStringLiteral("3128"));
    dlg.rbUseSystemSettings->click();
    EXPECT_FALSE(dlg.edProxyAddressHTTP->isEnabled());
    EXPECT_FALSE(dlg.edPassword->isEnabled());
    dlg.edPortHTTP->setText("bad"); // disabled fields are neither checked nor written
    dlg.btnOkClick();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));

    // A second dialog loads its fields anew, so the old port 3128 here shows that "bad" was not
    // written.
    TProxyConfigDlg again;
    EXPECT_TRUE(again.rbUseSystemSettings->isChecked());
    EXPECT_EQ(again.edProxyAddressHTTP->text(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(again.edPortHTTP->text(), QStringLiteral("3128"));
    EXPECT_EQ(again.edUserName->text(), QStringLiteral("mario"));
    EXPECT_FALSE(again.edProxyAddressHTTP->isEnabled());

    // The stored mode is 0 from the first dialog; choosing the custom server and then cancelling
    // must leave it so.
    TProxyConfigDlg cancelled;
    cancelled.rbUseCustomSettings->click();
    cancelled.btnCancel->click();
    EXPECT_TRUE(ReadProxySettings().Mode == 0);
}

TEST_F(BrevantIniTest, ThePasswordNeverReachesAFileAndIsKeptForThisRunOnly)
{
    // An unusual text, so that finding it in a file cannot be a coincidence.
    const QString secret = QStringLiteral("s3gr3t0-Pw!");
    // A password an older version left in the file goes away with the next confirmation.
    WriteTestFile(AllUsers(), "[ProxySettings]\nProxyPassword=old-cipher\n");
    {
        TProxyConfigDlg dlg;
        EXPECT_EQ(dlg.edPassword->echoMode(), QLineEdit::Password);
        dlg.rbUseCustomSettings->click();
        dlg.edProxyAddressHTTP->setText("proxy.local");
        dlg.edPortHTTP->setText("8080");
        dlg.edUserName->setText("mario");
        dlg.edPassword->setText(secret);
        dlg.btnOkClick();
        ASSERT_EQ(dlg.result(), int(QDialog::Accepted));
    }
    const TProxySettings s = ReadProxySettings();
    EXPECT_EQ(s.UserID, QStringLiteral("mario"));
    EXPECT_EQ(s.Password, secret) << "modules still receive the password in this run";
    TProxyConfigDlg shown;
    EXPECT_EQ(shown.edPassword->text(), secret);

    // The Hidden flag matters: the settings lie under .config and .local, which the walk would
    // otherwise skip.
    QDirIterator it(TestHome(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        const QByteArray content = ReadTestFile(path);
        // Looks for the plain UTF-8 bytes of the password; an encoded form would not be noticed
        // here.
        EXPECT_FALSE(content.contains(secret.toUtf8())) << path.toStdString();
        EXPECT_FALSE(content.contains(QByteArray("old-cipher"))) << path.toStdString();
    }
    // With no files found the loop would check nothing and the test would pass for no reason.
    EXPECT_GT(files, 0);

    // A new run without a secret service asks again.
    TProxyPasswordStore::ForgetInMemory();
    EXPECT_EQ(ReadProxySettings().Password, QString());
    TProxyConfigDlg nextRun;
    EXPECT_EQ(nextRun.edPassword->text(), QString());
    // The user name comes back because it is kept in the file, unlike the password.
    EXPECT_EQ(nextRun.edUserName->text(), QStringLiteral("mario"));
}

TEST_F(BrevantIniTest, AFailedWriteIsReportedAndKeepsTheDialogOpen)
{
    // A folder where the settings file should be: no user, root included, can replace it.
    ASSERT_TRUE(QDir().mkpath(AllUsers()));
    // Both modes are tried because each writes the file on confirmation and has to report the
    // failure.
    for (const bool custom : {true, false}) {
        SCOPED_TRACE(custom ? "server" : "system settings");
        m_messages.clear();
        TProxyConfigDlg dlg;
        (custom ? dlg.rbUseCustomSettings : dlg.rbUseSystemSettings)->click();
        dlg.edProxyAddressHTTP->setText("proxy.local");
        dlg.edUserName->setText("mario");
        dlg.edPassword->setText("pw");
        dlg.btnOkClick();
        EXPECT_EQ(dlg.result(), 0) << "the dialog stays open";
        // Must stop the test on failure, since the next lines read the first message.
        ASSERT_EQ(m_messages.size(), 1);
        // Compares only the part of the message before its first placeholder; the path filled in
        // is checked separately below.
        EXPECT_TRUE(m_messages[0].startsWith(LoadLangString(206017).section(u'%', 0, 0)))
            << m_messages[0].toStdString();
        EXPECT_TRUE(m_messages[0].contains(QDir::toNativeSeparators(AllUsers())));
        EXPECT_TRUE(QFileInfo(AllUsers()).isDir());
        // Address and user are the key of the stored password. A failed write must leave no
        // password behind for settings that were never saved.
        EXPECT_EQ(TProxyPasswordStore::Load("proxy.local", "mario"), QString()) << "nothing is stored";
    }
}

// Confirming the system settings skips the server fields, yet it must still remove the old
// password entry while leaving the address beside it.
TEST_F(BrevantIniTest, AnOldClearTextPasswordGoesWhicheverModeIsConfirmed)
{
    WriteTestFile(AllUsers(), "[ProxySettings]\nMode=1\nProxyAddressHTTP=10.0.0.1\nProxyPassword=in-clear\n");
    TProxyConfigDlg dlg;
    dlg.rbUseSystemSettings->click();
    dlg.btnOkClick();
    ASSERT_EQ(dlg.result(), int(QDialog::Accepted));
    const QByteArray file = ReadTestFile(AllUsers());
    EXPECT_FALSE(file.contains("in-clear")) << file.constData();
    EXPECT_TRUE(file.contains("ProxyAddressHTTP=10.0.0.1")) << "the server is kept";
    EXPECT_TRUE(file.contains("Mode=0"));
}

TEST_F(BrevantIniTest, ModulesReadingFolder9990SeeWhatTheDialogWrote)
{
    // Whatever the case of the name already on disk, the two are one file.
    for (const char* existing : {"", "Brevant.ini", "brevant.INI"}) {
        SCOPED_TRACE(existing);
        const QString folder = TestHome() + "/.config/Brevant SW/";
        // Clears the folder so that each round starts with just the one spelling under test, or
        // with no file for the empty name.
        for (const QString& n : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + n);
        if (*existing)
            WriteTestFile(folder + existing, "[Other]\nKey=kept\n");
        EXPECT_EQ(AllUsers(), GetAppFolder(9990));
        TProxySettings s;
        s.Mode = 1;
        s.AddressHTTP = "proxy.local";
        s.PortHTTP = 3128;
        ASSERT_TRUE(WriteProxySettings(s));
        // Asked for again after the write, because in the first round the file did not exist
        // before it.
        const QString moduleView = GetAppFolder(9990);
        EXPECT_EQ(IniReadString(moduleView, "ProxySettings", "ProxyAddressHTTP"), "proxy.local");
        EXPECT_EQ(IniReadInteger(moduleView, "ProxySettings", "ProxyPortHTTP", 0), 3128);
        // On a file system that respects case, a wrong spelling would create a second file, and
        // dialog and modules would then read different settings.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
        if (*existing) {
            // The write must keep the spelling found on disk and the sections that have nothing to
            // do with the proxy.
            EXPECT_TRUE(moduleView.endsWith(existing));
            EXPECT_EQ(IniReadString(moduleView, "Other", "Key"), "kept");
        }
    }
}
