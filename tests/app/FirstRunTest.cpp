/*
 * Tests the setup that copies a template tree from the program folder into the user's folder at
 * each start. A case lays out template files, puts files of its own in the user folder, calls
 * RunFirstRunSetup and reads the results back. What happens to a file depends on its folder, on
 * its name and, for the language setting, on which of the two files is newer. Several cases run
 * the setup more than once, because it must also leave the right result when the user folder is
 * already filled.
 */
#include "tests/app/AppTestEnv.h"

#include "app/FirstRun.h"

#include "platform/ini/IniFile.h"

#include "tests/support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Adds an empty template folder to the program folder of the base fixture, so a test sees only the
// templates it writes itself. The base SetUp has to run first, as it sets m_program and m_user.
class FirstRunTest : public AppFolderTest {
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        m_template = m_program + "to_doc_folder/";
        QDir(m_template).removeRecursively();
    }
    void Template(const QString& rel, const QByteArray& content) { WriteTestFile(m_template + rel, content); }
    QByteArray User(const QString& rel) const { return ReadTestFile(m_user + rel); }
    // Files written one after the other can carry nearly the same time, so tests that depend on
    // which is newer set the times themselves. setFileTime works only on an open file.
    void SetTime(const QString& path, const QDateTime& t)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    }

    QString m_template;
};

TEST_F(FirstRunTest, UserFilesSurviveAndSystemFilesAreRefreshed)
{
    Template("Config/default.rpr", "template rpr");
    Template("Config/default.typ", "template typ");
    Template("Geoids/Sys/italia.grd", "new geoid");
    // The two symbol files form a pair: the one under Predefined is replaced by the template, the
    // one directly in Symbols is kept.
    Template("Symbols/Predefined/base.sym", "new symbols");
    Template("Symbols/mine.sym", "template symbol");
    Template("Templates/empty.gpf", "template");
    Template("Sys/Predefined/default.rpr", "system rpr");
    Template(".gitkeep", "");

    WriteTestFile(m_user + "Config/default.rpr", "user rpr");
    WriteTestFile(m_user + "Geoids/Sys/italia.grd", "old geoid");
    WriteTestFile(m_user + "Symbols/mine.sym", "user symbol");
    WriteTestFile(m_user + "Symbols/Predefined/base.sym", "old symbols");
    // a read-only system file is replaced all the same
    QFile::setPermissions(m_user + "Symbols/Predefined/base.sym", QFileDevice::ReadOwner);
    // default.rpr is tried in Config and again in Sys/Predefined; the user's text must win in
    // both, so here the name counts for more than the folder.
    WriteTestFile(m_user + "Sys/Predefined/default.rpr", "user system rpr");

    RunFirstRunSetup();

    struct Case {
        const char* rel;
        QByteArray content;
    } cases[] = {
        {"Config/default.rpr", "user rpr"},     // never overwritten
        {"Config/default.typ", "template typ"}, // missing: copied
        {"Geoids/Sys/italia.grd", "new geoid"}, // system file: refreshed
        {"Symbols/Predefined/base.sym", "new symbols"},
        {"Symbols/mine.sym", "user symbol"}, // not a system folder: kept
        {"Templates/empty.gpf", "template"},
        {"Sys/Predefined/default.rpr", "user system rpr"}, // protected even in a system folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(User(c.rel), c.content) << c.rel;
    EXPECT_FALSE(QFileInfo::exists(m_user + ".gitkeep"));
    // No file ending in .brvnew may stay behind beside the replaced ones; the Hidden filter brings
    // names that start with a dot into the check.
    EXPECT_TRUE(QDir(m_user + "Symbols/Predefined").entryList({"*.brvnew"}, QDir::Files | QDir::Hidden).isEmpty());

    // a second start changes nothing the user made
    RunFirstRunSetup();
    for (const Case& c : cases)
        EXPECT_EQ(User(c.rel), c.content) << c.rel;
}

TEST_F(FirstRunTest, RoadSectionsAreClearedThenCopiedAgain)
{
    Template("Roads/Sections/Predefined/tipo1.sez", "template section");
    const QString sections = GetAppFolder(11102);
    // Both spellings of the extension must be cleared. The text file stays, and so does the
    // directory sub.sez, because only files are removed by that ending.
    WriteTestFile(sections + "old.sez", "old");
    WriteTestFile(sections + "UPPER.SEZ", "old");
    WriteTestFile(sections + "notes.txt", "kept");
    QDir().mkpath(sections + "sub.sez");
    RunFirstRunSetup();
    // Directories are listed too, so that the loss of sub.sez would show, and sorting by name
    // fixes the order for the comparison.
    const QStringList files = QDir(sections).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(files, QStringList({"notes.txt", "sub.sez", "tipo1.sez"}));
    EXPECT_EQ(ReadTestFile(sections + "tipo1.sez"), "template section");
}

TEST_F(FirstRunTest, ANewerInstallationLanguageIsPassedOn)
{
    const QString userLang = GetAppFolder(10100) + "Lang.ini";
    // The user has no Lang.ini yet, so the template is copied as it stands, including the value
    // xx.
    Template("Config/Lang.ini", "[LINGUA]\nID=xx\n");
    RunFirstRunSetup();
    ASSERT_EQ(IniReadString(userLang, "LINGUA", "ID"), "xx") << "the template is copied at the first start";
    IniWriteString(userLang, "LINGUA", "ID", "it");

    // the installation chose English after the user's file was written
    IniWriteString(m_template + "Config/Lang.ini", "LINGUA", "ID", "en");
    // The user's file is made 60 seconds older than the template, which is what lets "en" replace
    // "it".
    SetTime(userLang, QDateTime::currentDateTime().addSecs(-60));
    SetTime(m_template + "Config/Lang.ini", QDateTime::currentDateTime());
    RunFirstRunSetup();
    EXPECT_EQ(IniReadString(userLang, "LINGUA", "ID"), "en");

    // a newer template that asks for the language keeps the user's choice
    IniWriteString(m_template + "Config/Lang.ini", "LINGUA", "ID", "xx");
    // The times are the same as in the step before, so only the value xx can be the reason that
    // "en" stays.
    SetTime(userLang, QDateTime::currentDateTime().addSecs(-60));
    SetTime(m_template + "Config/Lang.ini", QDateTime::currentDateTime());
    RunFirstRunSetup();
    EXPECT_EQ(IniReadString(userLang, "LINGUA", "ID"), "en");

    // an older installation file does not override the user's later choice
    IniWriteString(userLang, "LINGUA", "ID", "de");
    // Now the template is an hour old and the user's file has just been written, so "de" must
    // survive although the template holds another value.
    SetTime(m_template + "Config/Lang.ini", QDateTime::currentDateTime().addSecs(-3600));
    RunFirstRunSetup();
    EXPECT_EQ(IniReadString(userLang, "LINGUA", "ID"), "de");
}

TEST_F(FirstRunTest, TheShippedTemplateGivesTheLanguageList)
{
    QDir(m_template).removeRecursively();
    // The first copy fails while the target's folder is missing; the second half then makes the
    // folder and copies again, and the assertion fails only if that does not work either.
    for (const QString& rel : ListTemplateFiles(TestBinDir() + "/to_doc_folder/"))
        ASSERT_TRUE(QFile::copy(TestBinDir() + "/to_doc_folder/" + rel, m_template + rel) ||
                    (QDir().mkpath(QFileInfo(m_template + rel).path()) &&
                     QFile::copy(TestBinDir() + "/to_doc_folder/" + rel, m_template + rel)));
    RunFirstRunSetup();
    const QString userLang = GetAppFolder(10100) + "Lang.ini";
    // The fallback of 0 is below 2, so a missing entry fails the check as well.
    EXPECT_GE(IniReadInteger(userLang, "ELENCO", "0", 0), 2);
}
