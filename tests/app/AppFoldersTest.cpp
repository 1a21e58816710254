/*
 * Checks the table that maps numeric ids to folders, which the fixture builds over a program
 * folder and a home folder set apart for the tests. The cases read paths back through GetAppFolder
 * and compare them with expected text and with what is on the disk. The last case builds the table
 * again from a record that must fail, with a message box hook in place to catch what the user
 * would be shown.
 */
#include "tests/app/AppTestEnv.h"

#include "platform/ui/MessageBox.h"

#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

TEST_F(AppFolderTest, IdsResolveUnderTheProgramAndTheUserFolders)
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u'/';
    ASSERT_TRUE(docs.startsWith(TestHome())) << "the test must not see the real documents folder";
    const QString user = docs + QStringLiteral("Brevant SW/Brevant Suite/");
    struct Case {
        int id;
        QString path;
    } cases[] = {
        {0, m_program},
        {200, m_program},
        {201, m_program + "DRD/"},
        {300, m_program},
        {500, m_program + "Lang/"},
        {502, m_program + "Lang/DRD/"},
        {601, m_program + "Reports/Catasto/"},
        {700, m_program + "Help/"},
        {100, docs},
        {10000, user},
        {10100, user + "Config/"},
        {10312, user + "RefSys/IGM/"},
        {10501, user + "Symbols/Predefined/"},
        {11102, user + "Roads/Sections/Predefined/"},
        {11500, user + "DebugLogs/"},
        {30000, user + "Jobs/Imported/PardelZubra/"},
        {9900, QDir::tempPath() + u'/'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetAppFolder(c.id), c.path) << c.id;
        // SetUp removes the user folder after its first build, so a user folder found here was
        // made after that removal and is no leftover of an earlier test.
        EXPECT_TRUE(QFileInfo(c.path).isDir()) << c.id << " was not created";
    }
    EXPECT_EQ(m_user, user);
}

TEST_F(AppFolderTest, UnknownIdsGiveTheUnknownText)
{
    // Several of these sit right beside a known id (1 by 0, 9902 by 9901, 10001 by 10000), so a
    // lookup that settles for the nearest entry would fail here.
    for (int id : {42, -1, 1, 9902, 10001, 99999}) {
        EXPECT_EQ(GetAppFolder(id), APPFOLDER_UNKNOWN) << id;
        EXPECT_TRUE(GetAppFolderPath(id).IsEmpty()) << id;
    }
}

TEST_F(AppFolderTest, EveryTemporaryFileRequestCreatesANewEmptyFile)
{
    const QString a = GetAppFolder(9901);
    const QString b = GetAppFolder(9901);
    EXPECT_NE(a, b);
    // The file must already exist when its path is returned, so the two requests leave two files
    // in the temporary folder, and the loop removes them.
    for (const QString& f : {a, b}) {
        const QFileInfo fi(f);
        EXPECT_TRUE(fi.isFile()) << f.toStdString();
        EXPECT_EQ(fi.size(), 0);
        EXPECT_EQ(fi.absolutePath() + u'/', GetAppFolder(9900));
        EXPECT_TRUE(fi.fileName().startsWith(QLatin1String("Brv")));
        QFile::remove(f);
    }
}

TEST_F(AppFolderTest, AllUsersSettingsFileLiesInTheTestConfigFolder)
{
    const QString ini = GetAppFolder(9990);
    EXPECT_TRUE(ini.startsWith(TestHome())) << ini.toStdString();
    EXPECT_TRUE(ini.endsWith(QLatin1String("/Brevant SW/BREVANT.INI")));
}

TEST_F(AppFolderTest, AFolderThatCannotBeMadeIsReportedOnceAndTheTableStillAnswers)
{
    // a file where the company folder should be
    const QString docs = GetAppFolder(100);
    // This file takes the name that companyFolder gets below, so no directory of that name can be
    // made.
    WriteTestFile(docs + "Blocked", "not a folder");
    QStringList shown;
    auto old = SetMsgBoxHook([&](const QString& text, const QString& caption, unsigned flags) {
        shown << text + u'|' + caption;
        EXPECT_EQ(flags, MB_ICONERROR | MB_SYSTEMMODAL);
        return IDOK;
    });
    // The record goes straight to BuildFolderTable, because Rebuild would add APPFOLDERS_SILENT
    // and no box would reach the hook.
    TAppStartupRecord record;
    record.programFolder = m_program;
    record.companyFolder = "Blocked";
    EXPECT_FALSE(BuildFolderTable(record));
    SetMsgBoxHook(old);
    EXPECT_EQ(shown, QStringList{"Could not create folders!|Error"});
    // The path is still answered in full although its folder could not be created.
    EXPECT_EQ(GetAppFolder(10100), docs + "Blocked/Brevant Suite/Config/");
    EXPECT_EQ(GetAppFolder(500), m_program + "Lang/");

    // silent: no box, still false
    record.flags = APPFOLDERS_SILENT;
    shown.clear();
    old = SetMsgBoxHook([&](const QString& text, const QString&, unsigned) {
        shown << text;
        return IDOK;
    });
    EXPECT_FALSE(BuildFolderTable(record));
    SetMsgBoxHook(old);
    EXPECT_TRUE(shown.isEmpty());
}
