/*
 * Checks TIniFile and the one-call Ini functions against real files in temporary folders. Writes
 * are judged by the raw bytes on disk or by reading the file again, often through a second
 * instance, so that the writer's own memory can't hide a mistake. The tests pin down the lookup
 * rules, how an edit leaves the other lines alone, and what is left in memory and on disk when a
 * write is batched, refused or fails.
 */
#include "platform/ini/IniFile.h"

#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {
// Opened without the text flag, so line ends and stray bytes come back as they lie on disk. A file
// that can't be opened gives an empty array.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
// ASSERT_TRUE returns from this helper alone: after a failed open the caller's next line still
// runs.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Sfondo appears twice in one section and again in a second [GRAFICA] to show which match wins;
// Hex, Real and Bad try the number parsing. WritesKeepCommentsOrderAndLineEnds spells out the
// whole file again, so a change here has to be made there too.
const QByteArray kFixture = "; BrevantSuite settings\r\n"
                            "[Grafica]\r\n"
                            "Sfondo = 0,0,0\r\n"
                            "sfondo=255,255,255\r\n"
                            "Scala=%20500\r\n"
                            "\r\n"
                            "# keep me\r\n"
                            "[Backups]\r\n"
                            "MaxCount=5\r\n"
                            "Enabled=1\r\n"
                            "Hex=0x1F\r\n"
                            "Real=1,5\r\n"
                            "Bad=12abc\r\n"
                            "\r\n"
                            "[GRAFICA]\r\n"
                            "Sfondo=1,2,3\r\n";

// Gives each test a folder of its own that starts with test.ini alone;
// FailedWriteLeavesTheOldFileWhole counts on nothing else lying there.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("test.ini");
        WriteAll(path, kFixture);
    }
    QTemporaryDir dir;
    QString path;
};
} // namespace

// SFONDO stops at 0,0,0 and never reaches 255,255,255 or 1,2,3 further down. The lists follow the
// same rule: the second sfondo and the second [GRAFICA] add no entry, and the first spelling is
// the one listed.
TEST_F(IniFileTest, ReadsWithoutCaseAndFirstMatchWins)
{
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("grafica", "SFONDO", "x"), "0,0,0") << "first key of the first section";
    EXPECT_EQ(ini.ReadString("Grafica", "Scala", "x"), "%20500") << "values kept as written";
    EXPECT_EQ(ini.ReadString("Grafica", "Missing", "def"), "def");
    EXPECT_EQ(ini.ReadString("NoSection", "Sfondo", "def"), "def");
    EXPECT_EQ(ini.ReadSections(), QStringList({"Grafica", "Backups"}));
    EXPECT_EQ(ini.ReadSection("GRAFICA"), QStringList({"Sfondo", "Scala"}));
    EXPECT_TRUE(ini.ValueExists("backups", "maxcount"));
    EXPECT_FALSE(ini.ValueExists("backups", "count"));
}

// A number counts only if the whole text is one: 12abc gives the default, not 12. 0x1F is read as
// hex, 16 + 15 = 31, and the comma in 1,5 is the decimal sign.
TEST_F(IniFileTest, TypedReads)
{
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Backups", "MaxCount", -1), 5);
    EXPECT_EQ(ini.ReadInteger("Backups", "Hex", -1), 31);
    EXPECT_EQ(ini.ReadInteger("Backups", "Bad", -1), -1);
    EXPECT_EQ(ini.ReadInteger("Backups", "Missing", 7), 7);
    EXPECT_TRUE(ini.ReadBool("Backups", "Enabled", false));
    EXPECT_TRUE(ini.ReadBool("Backups", "Bad", true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Backups", "Real", 0), 1.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Backups", "Bad", -1e100), -1e100);
}

// The first write also makes the missing folders sub/folder. With no earlier line ends to follow,
// the new file gets plain LF.
TEST(IniFile, MissingFileGivesDefaultsAndWriteCreatesIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/folder/new.ini");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("A", "B", 42), 42);
    EXPECT_TRUE(ini.WriteInteger("A", "B", 3));
    EXPECT_EQ(ReadAll(path), QByteArray("[A]\nB=3\n"));
}

// An edit replaces only what follows the equals sign, so "Sfondo = 0,0,0" becomes "Sfondo =9,9,9":
// the space before the sign stays, the one after it goes with the old value. A new key lands after
// the last key of its section, ahead of the blank line, and a new section at the end behind a
// blank line, both with the file's CR LF.
TEST_F(IniFileTest, WritesKeepCommentsOrderAndLineEnds)
{
    TIniFile ini(path);
    ASSERT_TRUE(ini.WriteString("grafica", "SFONDO", "9,9,9"));
    ASSERT_TRUE(ini.WriteString("Backups", "NewKey", "x"));
    ASSERT_TRUE(ini.WriteString("Nuova", "K", "v"));
    const QByteArray expected = "; BrevantSuite settings\r\n"
                                "[Grafica]\r\n"
                                "Sfondo =9,9,9\r\n"
                                "sfondo=255,255,255\r\n"
                                "Scala=%20500\r\n"
                                "\r\n"
                                "# keep me\r\n"
                                "[Backups]\r\n"
                                "MaxCount=5\r\n"
                                "Enabled=1\r\n"
                                "Hex=0x1F\r\n"
                                "Real=1,5\r\n"
                                "Bad=12abc\r\n"
                                "NewKey=x\r\n"
                                "\r\n"
                                "[GRAFICA]\r\n"
                                "Sfondo=1,2,3\r\n"
                                "\r\n"
                                "[Nuova]\r\n"
                                "K=v\r\n";
    EXPECT_EQ(ReadAll(path), expected);
    TIniFile again(path);
    EXPECT_EQ(again.ReadString("Grafica", "Sfondo"), "9,9,9");
    EXPECT_EQ(again.ReadString("Nuova", "K"), "v");
}

// If only the first [Grafica] went, [GRAFICA] would become the match and SectionExists would still
// be true. The comment above the first section belongs to no section and stays.
TEST_F(IniFileTest, EraseKeyAndSection)
{
    TIniFile ini(path);
    ASSERT_TRUE(ini.EraseKey("BACKUPS", "enabled"));
    EXPECT_FALSE(ini.ValueExists("Backups", "Enabled"));
    ASSERT_TRUE(ini.EraseSection("grafica"));
    EXPECT_FALSE(ini.SectionExists("Grafica")) << "every section of that name goes";
    TIniFile again(path);
    EXPECT_EQ(again.ReadSections(), QStringList({"Backups"}));
    EXPECT_TRUE(ReadAll(path).startsWith("; BrevantSuite settings\r\n"));
}

// Instance a has already read 5 when b writes 9, so it must notice the newer file rather than
// answer from what it loaded. Its own write has to land on b's content for the same reason.
TEST_F(IniFileTest, SeesAnotherWritersChanges)
{
    TIniFile a(path);
    TIniFile b(path);
    EXPECT_EQ(a.ReadInteger("Backups", "MaxCount", 0), 5);
    ASSERT_TRUE(b.WriteInteger("Backups", "MaxCount", 9));
    EXPECT_EQ(a.ReadInteger("Backups", "MaxCount", 0), 9);
    ASSERT_TRUE(a.WriteInteger("Backups", "Enabled", 0)); // a's write must not undo b's
    EXPECT_EQ(TIniFile(path).ReadInteger("Backups", "MaxCount", 0), 9);
}

// Between BeginUpdate and EndUpdate the writes stay in memory, so a second instance still reads 5.
TEST_F(IniFileTest, BatchedWritesReachTheDiskAtTheEnd)
{
    TIniFile ini(path);
    ini.BeginUpdate();
    ini.WriteInteger("Backups", "MaxCount", 1);
    ini.WriteInteger("Backups", "Other", 2);
    EXPECT_EQ(TIniFile(path).ReadInteger("Backups", "MaxCount", 0), 5);
    EXPECT_TRUE(ini.EndUpdate());
    EXPECT_EQ(TIniFile(path).ReadInteger("Backups", "MaxCount", 0), 1);
    EXPECT_EQ(TIniFile(path).ReadInteger("Backups", "Other", 0), 2);
}

TEST_F(IniFileTest, FailedWriteLeavesTheOldFileWhole)
{
    // A file-size limit binds every user, root included: the new file cannot be written, as on
    // a full disk. Exceeding it raises SIGXFSZ, which must only fail the write.
    struct TSizeLimit {
        rlimit old{};
        void (*oldHandler)(int) = nullptr;
        // The signal is ignored before the limit drops, because by default it ends the process;
        // ignored, it leaves the write to fail with an error. Only the soft limit changes, so the
        // destructor can raise it again without privileges.
        TSizeLimit(rlim_t bytes)
        {
            getrlimit(RLIMIT_FSIZE, &old);
            oldHandler = signal(SIGXFSZ, SIG_IGN);
            rlimit lim = old;
            lim.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        // The limit goes first, so it is never in force with the old handler back.
        ~TSizeLimit()
        {
            setrlimit(RLIMIT_FSIZE, &old);
            signal(SIGXFSZ, oldHandler);
        }
    };
    TIniFile ini(path);
    {
        // The fixture can't fit in 64 bytes: its first four lines alone take 25 + 11 + 16 + 20 =
        // 72. The block lifts the limit before the retry below.
        const TSizeLimit limit(64);
        EXPECT_FALSE(ini.WriteInteger("Backups", "MaxCount", 99));
    }
    EXPECT_FALSE(ini.LastError().isEmpty());
    EXPECT_EQ(ReadAll(path), kFixture);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"test.ini"})
        << "no partial file is left behind";
    EXPECT_TRUE(ini.UpdateFile()) << "the change kept in memory is written once the disk has room";
    EXPECT_EQ(TIniFile(path).ReadInteger("Backups", "MaxCount", 0), 99);
}

// Written as it stands, the first value would become the line MaxCount=1 and a new section. CR and
// LF are both refused, even as the last character. Unlike a write that fails on the disk, a
// refused one is not kept in memory, so the key still reads 5.
TEST_F(IniFileTest, LineBreaksAreRefusedAndTheFileStaysAsItWas)
{
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    for (const Case c : {Case{"Backups", "MaxCount", "1\n[Injected]\nEvil=1"}, Case{"Backups", "MaxCount", "1\r2"},
                         Case{"Backups", "Max\nCount", "1"}, Case{"Backups", "New\r\nKey", "1"},
                         Case{"Back\nups", "MaxCount", "1"}, Case{"Backups", "MaxCount", "7\n"}}) {
        SCOPED_TRACE(QString("%1/%2/%3").arg(c.section, c.key, c.value).toStdString());
        TIniFile ini(path);
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value));
        EXPECT_FALSE(ini.LastError().isEmpty());
        EXPECT_EQ(ReadAll(path), kFixture);
        EXPECT_EQ(ini.ReadInteger("Backups", "MaxCount", 0), 5);
        EXPECT_FALSE(ini.SectionExists("Injected"));
        // A later write must not carry the refused change along.
        ASSERT_TRUE(ini.WriteInteger("Backups", "Enabled", 0));
        EXPECT_FALSE(TIniFile(path).SectionExists("Injected"));
        EXPECT_EQ(TIniFile(path).ReadInteger("Backups", "MaxCount", 0), 5);
        // The write of Enabled changed the file; the next byte comparison needs the fixture back.
        WriteAll(path, kFixture);
    }
    EXPECT_FALSE(IniWriteString(path, "A", "B", "x\ny"));
    EXPECT_EQ(ReadAll(path), kFixture);
}

TEST_F(IniFileTest, FailedWriteOverAFolderLeavesItAlone)
{
    // A path whose target is a folder cannot be replaced by a file, whoever runs the test.
    const QString folderPath = dir.filePath("folder.ini");
    ASSERT_TRUE(QDir().mkpath(folderPath));
    // Had the write replaced the folder, ReadAll below would give no bytes instead of this text.
    WriteAll(folderPath + "/inside", "keep");
    TIniFile ini(folderPath);
    EXPECT_FALSE(ini.WriteString("A", "B", "C"));
    EXPECT_EQ(ReadAll(folderPath + "/inside"), QByteArray("keep"));
}

// E0 is à in Windows-1252, but followed by a line feed it is not valid UTF-8. A new line follows
// the file's encoding: è goes out as the single byte E8, not as C3 A8.
TEST(IniFile, Windows1252FilesStayInTheirEncoding)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.ini");
    WriteAll(path, "[Lingua]\nNome=Citt\xE0\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Lingua", "Nome"), QString::fromUtf8("Citt\xC3\xA0"));
    ASSERT_TRUE(ini.WriteString("Lingua", "Altro", QString::fromUtf8("\xC3\xA8")));
    EXPECT_EQ(ReadAll(path), QByteArray("[Lingua]\nNome=Citt\xE0\nAltro=\xE8\n"));
}

// Compared exactly, so enough digits must be written for 1.0 / 3.0 to come back as the same
// double. The default 7 is none of the values, so a lost entry can't pass, not even for 0.0. With
// a digit count the decimals are fixed: 2.5 becomes 2.500.
TEST(IniFile, FloatsReadBackTheSameValue)
{
    QTemporaryDir dir;
    TIniFile ini(dir.filePath("f.ini"));
    for (double v : {0.1, -1e100, 1234567.891, 1.0 / 3.0, 0.0}) {
        ASSERT_TRUE(ini.WriteFloat("F", "V", v));
        EXPECT_EQ(TIniFile(dir.filePath("f.ini")).ReadFloat("F", "V", 7), v);
    }
    ASSERT_TRUE(ini.WriteFloat("F", "D", 2.5, 3));
    EXPECT_EQ(ini.ReadString("F", "D"), "2.500");
}

TEST(IniFile, PrivateProfileCalls)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lang.ini");
    EXPECT_EQ(IniReadString(path, "LINGUA", "ID", "1040"), "1040");
    ASSERT_TRUE(IniWriteString(path, "LINGUA", "ID", "1033"));
    EXPECT_EQ(IniReadInteger(path, "lingua", "id", 0), 1033);
}

namespace {
// A fixture of tests/data/ini copied into a fresh folder, so writes leave the original alone.
QString CopyIniFixture(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile::copy(TestDataDir() + "/ini/" + name, path);
    // QFile::copy carries the source's permissions over, so a read-only source would otherwise
    // give a copy that can't be written.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}
} // namespace

// Files from other programs: a doubled byte order mark, CR-only line ends, one value in
// Windows-1252 among UTF-8 ones. Each reads as meant and a write changes only its own line.
TEST(IniFile, ForeignFilesReadAsMeantAndKeepTheirBytes)
{
    struct Case {
        const char* file;
        const char* section;
        const char* key;
        QString value;      // what the key reads
        const char* write;  // the key written (to a new value)
        QByteArray written; // the file's bytes after the write
    };
    // EF BB BF is the UTF-8 byte order mark; all three in double_bom.ini are written back where
    // they were. In cr_only.ini Nuovo is a new key, and its line must end in a bare CR like the
    // others. In mixed_encoding.ini E9 stays one byte beside the UTF-8 C3 A0 of another line.
    const std::vector<Case> cases = {
        {"double_bom.ini", "Rilievo", "Operatore", "Rossi", "Operatore",
         "\xEF\xBB\xBF\xEF\xBB\xBF[Rilievo]\r\nOperatore=new\r\n\xEF\xBB\xBF[Strumento]\r\nModello=1200"},
        {"double_bom.ini", "Strumento", "Modello", "1200", "Modello",
         "\xEF\xBB\xBF\xEF\xBB\xBF[Rilievo]\r\nOperatore=Rossi\r\n\xEF\xBB\xBF[Strumento]\r\nModello=new"},
        {"cr_only.ini", "Rilievo", "Quota", "12.5", "Nuovo",
         "; old Mac file\r[Rilievo]\rOperatore=Rossi\rQuota=12.5\rNuovo=new\r"},
        {"mixed_encoding.ini", "Luoghi", "Nome", QString::fromUtf8("Citt\xC3\xA0"), "Ultimo",
         "[Luoghi]\nNome=Citt\xC3\xA0\nAltro=caf\xE9\nUltimo=new\n"},
        {"mixed_encoding.ini", "Luoghi", "Altro", QString::fromUtf8("caf\xC3\xA9"), "Altro",
         "[Luoghi]\nNome=Citt\xC3\xA0\nAltro=new\nUltimo=ok\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.key);
        QTemporaryDir dir;
        const QString path = CopyIniFixture(dir, c.file);
        const QByteArray original = ReadAll(path);
        // A fixture that was not copied reads as empty; stop here rather than compare nothing with
        // nothing.
        ASSERT_FALSE(original.isEmpty());
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString(c.section, c.key), c.value);
        // writing the value it holds changes nothing; writing another touches one line
        ASSERT_TRUE(ini.WriteString(c.section, c.key, c.value));
        ASSERT_TRUE(ini.UpdateFile());
        EXPECT_EQ(ReadAll(path), original);
        ASSERT_TRUE(ini.WriteString(c.section, c.write, "new"));
        EXPECT_EQ(ReadAll(path), c.written);
    }
    // a second mark is no text, so no section name starts with it
    QTemporaryDir dir;
    EXPECT_EQ(TIniFile(CopyIniFixture(dir, "double_bom.ini")).ReadSections(), QStringList({"Rilievo", "Strumento"}));
    // an edited value in a Windows-1252 line stays in it; one the code page cannot hold is UTF-8
    const QString mixed = CopyIniFixture(dir, "mixed_encoding.ini");
    // The é in Altro comes out as the single byte E9, while Nome, already UTF-8, takes the euro
    // sign as E2 82 AC.
    TIniFile ini(mixed);
    ASSERT_TRUE(ini.WriteString("Luoghi", "Altro", QString::fromUtf8("th\xC3\xA9")));
    ASSERT_TRUE(ini.WriteString("Luoghi", "Nome", QString::fromUtf8("Citt\xC3\xA0 \xE2\x82\xAC")));
    EXPECT_EQ(ReadAll(mixed), QByteArray("[Luoghi]\nNome=Citt\xC3\xA0 \xE2\x82\xAC\nAltro=th\xE9\nUltimo=ok\n"));
}
