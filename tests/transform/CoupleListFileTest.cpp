// Couple-list files: the written text, reading back, "NAN" values, the .bak copy and loads that
// fail without losing the couples already entered.

#include "transform/rototransl/StandardRotoTraslaObj.h"

#include "tests/support/TestEnv.h"
#include "tests/transform/MakeCouple.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Gives an empty array for an empty file and for one that cannot be opened, so a caller that needs
// content has to check for it before comparing.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content. It returns void because ASSERT_TRUE requires that; a failed open
// leaves only this helper, and the calling test runs on. The file is closed when f goes out of
// scope, before the test loads it.
void WriteAll(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Gives each test its own temporary folder, removed afterwards. The tests that count the files in
// the folder depend on starting with an empty one.
class CoupleFile : public testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(CoupleFile, WritesTheDocumentedLayout)
{
    CStandardRotoTraslaObj obj;
    obj.AddCouple(Couple(1000, 2000, 1500.25, 2600.75, 1.0));
    // A negative weight marks a couple that is entered but not used. The undefined source checks
    // how missing coordinates are written.
    obj.AddCouple(Couple(UNDEFINED_REAL, UNDEFINED_REAL, 1510, 2610, -2.5));
    ASSERT_TRUE(obj.SaveCoupleList(Path("points.rtp")));
    const QByteArray want = ReadAll(TestDataDir() + "/transform/couples.rtp");
    ASSERT_FALSE(want.isEmpty());
    // The ini service may separate sections with a blank line.
    EXPECT_EQ(ReadAll(Path("points.rtp")).replace("\r\n", "\n").replace("\n\n", "\n").toStdString(),
              want.toStdString());
}

TEST_F(CoupleFile, RoundTripKeepsValuesFlagsAndUndefinedCoordinates)
{
    CStandardRotoTraslaObj obj;
    // With twelve decimals 1e-13 is written as zero, while a weight of 0.0 must come back as used
    // with weight zero, not as unused.
    obj.AddCouple(Couple(512345.123456789012, 4612345.000000000001, -0.5, 1e-13, 0.0));
    obj.AddCouple(Couple(1, 2, 3, 4, -3.0));
    // A huge number, a NaN and an infinity stand beside the undefined marker: the file holds NAN
    // for each of the four, and they load as UNDEFINED_REAL.
    obj.AddCouple(Couple(5e38, UNDEFINED_REAL, std::nan(""), INFINITY, 2.0));
    // Set to values other than the defaults so that the checks after loading can show they were
    // dropped.
    obj.GetCouple(0).srcEUID = 42;
    obj.GetCouple(0).residual = 1.5;
    ASSERT_TRUE(obj.SaveCoupleList(Path("a.igr")));
    const QByteArray text = ReadAll(Path("a.igr")).replace("\r\n", "\n");
    // The sign of the weight is split off in the file: -3 becomes Weight=3 with Use=0, and loading
    // joins the two again. Blank lines between sections are removed first because they are not
    // part of the comparison.
    EXPECT_TRUE(QByteArray(text)
                    .replace("\n\n", "\n")
                    .contains("[Point2]\nSrcX=1.000000000000\nSrcY=2.000000000000\nDstX=3.000000000000\nDstY=4."
                              "000000000000\nWeight=3.000000000000\nUse=0"))
        << text.constData();
    EXPECT_TRUE(QByteArray(text).replace("\n\n", "\n").contains("[Point3]\nSrcX=NAN\nSrcY=NAN\nDstX=NAN\nDstY=NAN\n"))
        << text.constData();

    CStandardRotoTraslaObj back;
    ASSERT_TRUE(back.LoadCoupleList(Path("a.igr")));
    ASSERT_EQ(back.GetCoupleCount(), 3);
    const SRotoTraslaCouple& c0 = back.GetCouple(0);
    EXPECT_NEAR(c0.srcX, 512345.123456789012, 1e-9);
    EXPECT_EQ(c0.dstY, 0.0);   // twelve decimals
    EXPECT_EQ(c0.weight, 0.0); // used, weight 0
    EXPECT_EQ(c0.srcEUID, 0u); // bindings and residuals are not stored
    EXPECT_EQ(c0.residual, UNDEFINED_REAL);
    EXPECT_EQ(back.GetCouple(1).weight, -3.0);
    const SRotoTraslaCouple& c2 = back.GetCouple(2);
    EXPECT_EQ(c2.srcX, UNDEFINED_REAL);
    EXPECT_EQ(c2.srcY, UNDEFINED_REAL);
    EXPECT_EQ(c2.dstX, UNDEFINED_REAL);
    EXPECT_EQ(c2.dstY, UNDEFINED_REAL);
    EXPECT_EQ(c2.weight, 2.0);
}

TEST_F(CoupleFile, ReadsTheValueRules)
{
    // Count=6 is matched by six numbered sections, but their numbers skip 6 and end at 7. The
    // sixth couple is therefore read from a missing section, and Point7 does not take its place.
    WriteAll(Path("r.rtp"), "[Header]\nFormat=BrvGeoRefPtList_v0100\nCount=6\n"
                            "[Point1]\nSrcX=nan\nSrcY=12abc\nDstX=1e39\nDstY= 7.5 \nWeight=0\nUse=0\n"
                            "[Point2]\nSrcX=1\nSrcY=2\nDstX=3\nDstY=4\nWeight=-2\nUse=1\n"
                            "[Point3]\nSrcX=1\nSrcY=2\nDstX=3\nDstY=4\nWeight=0\nUse=1\n"
                            "[Point4]\nSrcX=1\nSrcY=2\nDstX=3\nDstY=4\nWeight=NAN\nUse=1\n"
                            "[Point5]\nSrcX=1\nSrcY=2\nDstX=3\nDstY=4\nUse=1\n"
                            "[Point7]\nSrcX=1\n");
    CStandardRotoTraslaObj obj;
    ASSERT_TRUE(obj.LoadCoupleList(Path("r.rtp")));
    ASSERT_EQ(obj.GetCoupleCount(), 6);
    // Lower-case nan, a number with trailing letters and a value as large as 1e39 load as
    // undefined, while blanks around 7.5 are ignored.
    EXPECT_EQ(obj.GetCouple(0).srcX, UNDEFINED_REAL);
    EXPECT_EQ(obj.GetCouple(0).srcY, UNDEFINED_REAL);
    EXPECT_EQ(obj.GetCouple(0).dstX, UNDEFINED_REAL);
    EXPECT_EQ(obj.GetCouple(0).dstY, 7.5);
    // Zero has no usable sign, so an unused couple with weight 0 becomes -1; otherwise it would
    // look the same as a used couple of weight 0.
    EXPECT_EQ(obj.GetCouple(0).weight, -1.0); // unused with weight 0
    EXPECT_EQ(obj.GetCouple(1).weight, 2.0);  // magnitude, used
    EXPECT_EQ(obj.GetCouple(2).weight, 0.0);
    EXPECT_EQ(obj.GetCouple(3).weight, 1.0); // undefined weight
    EXPECT_EQ(obj.GetCouple(4).weight, 1.0); // missing weight
    // A missing section: undefined coordinates, not used.
    EXPECT_EQ(obj.GetCouple(5).srcX, UNDEFINED_REAL);
    EXPECT_EQ(obj.GetCouple(5).weight, -1.0);

    // Zero couples is a valid list, unlike a missing or negative count: the load succeeds and
    // replaces the six couples already held.
    WriteAll(Path("empty.rtp"), "[Header]\nFormat=BrvGeoRefPtList_v0100\nCount=0\n");
    EXPECT_TRUE(obj.LoadCoupleList(Path("empty.rtp")));
    EXPECT_EQ(obj.GetCoupleCount(), 0);
}

TEST_F(CoupleFile, FailedLoadKeepsTheCouplesEntered)
{
    // Each file breaks a single rule of the header: another version in the tag, the tag in other
    // letter case, no count, a negative count, and a count far beyond the sections present. The
    // name missing.rtp is never written, so it covers a file that does not exist.
    WriteAll(Path("tag.rtp"), "[Header]\nFormat=BrvGeoRefPtList_v0101\nCount=1\n[Point1]\nSrcX=1\n");
    WriteAll(Path("case.rtp"), "[Header]\nFormat=brvgeorefptlist_v0100\nCount=1\n");
    WriteAll(Path("nocount.rtp"), "[Header]\nFormat=BrvGeoRefPtList_v0100\n");
    WriteAll(Path("negative.rtp"), "[Header]\nFormat=BrvGeoRefPtList_v0100\nCount=-3\n");
    WriteAll(Path("huge.rtp"), "[Header]\nFormat=BrvGeoRefPtList_v0100\nCount=2000000000\n");
    for (const char* name : {"tag.rtp", "case.rtp", "nocount.rtp", "negative.rtp", "huge.rtp", "missing.rtp"}) {
        // A new object for each name, so that one failed load cannot hide the effect of another.
        CStandardRotoTraslaObj obj;
        obj.AddCouple(Couple(1, 2, 3, 4, 1));
        obj.AddCouple(Couple(5, 6, 7, 8, -1));
        EXPECT_FALSE(obj.LoadCoupleList(Path(name))) << name;
        ASSERT_EQ(obj.GetCoupleCount(), 2) << name;
        EXPECT_EQ(obj.GetCouple(1).dstY, 8) << name;
    }
}

TEST_F(CoupleFile, SavingOverAFileKeepsItsContentInTheBak)
{
    CStandardRotoTraslaObj first, second;
    // The first list is longer than the second, so sections left over from it would be visible
    // after the second save.
    first.AddCouple(Couple(1, 2, 3, 4, 1));
    first.AddCouple(Couple(5, 6, 7, 8, 1));
    first.AddCouple(Couple(9, 10, 11, 12, 1));
    second.AddCouple(Couple(100, 200, 300, 400, 1));
    ASSERT_TRUE(first.SaveCoupleList(Path("points.rtp")));
    const QByteArray old = ReadAll(Path("points.rtp"));
    // There was no earlier file to keep, so the first save must not make a backup.
    EXPECT_FALSE(QFile::exists(Path("points.bak")));
    // An older backup must not block the save or survive it: the .bak always takes the content
    // just replaced.
    WriteAll(Path("points.bak"), "stale");
    ASSERT_TRUE(second.SaveCoupleList(Path("points.rtp")));
    EXPECT_EQ(ReadAll(Path("points.bak")), old);
    // The new file holds only the new couples: no section of the longer old list survives.
    const QByteArray now = ReadAll(Path("points.rtp"));
    EXPECT_TRUE(now.contains("Count=1"));
    EXPECT_FALSE(now.contains("[Point2]"));
    CStandardRotoTraslaObj back;
    ASSERT_TRUE(back.LoadCoupleList(Path("points.rtp")));
    EXPECT_EQ(back.GetCoupleCount(), 1);
    // Only the extension changes for the backup; no leftovers in the folder.
    ASSERT_TRUE(second.SaveCoupleList(Path("plain")));
    // The second save is the one that makes plain.bak, because only then is there a file to back
    // up.
    ASSERT_TRUE(second.SaveCoupleList(Path("plain")));
    EXPECT_TRUE(QFile::exists(Path("plain.bak")));
    // The four are points.rtp, points.bak, plain and plain.bak. Hidden files are listed too, so a
    // temporary file with a leading dot would raise the count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

TEST_F(CoupleFile, FailedSaveLeavesTheOldFileWhole)
{
    CStandardRotoTraslaObj obj;
    obj.AddCouple(Couple(1, 2, 3, 4, 1));
    ASSERT_TRUE(obj.SaveCoupleList(Path("keep.rtp")));
    const QByteArray old = ReadAll(Path("keep.rtp"));
    // A folder in the way of the backup: the save stops before touching the file.
    ASSERT_TRUE(QDir(dir.path()).mkpath("keep.bak/inside"));
    // Changes the list, so a save that wrote the file in spite of the blocked backup would alter
    // its bytes.
    obj.AddCouple(Couple(5, 6, 7, 8, 1));
    EXPECT_FALSE(obj.SaveCoupleList(Path("keep.rtp")));
    EXPECT_EQ(ReadAll(Path("keep.rtp")), old);
    // A folder in the way of the file itself: nothing replaced, no temporary file left.
    ASSERT_TRUE(QDir(dir.path()).mkpath("taken.rtp/inside"));
    EXPECT_FALSE(obj.SaveCoupleList(Path("taken.rtp")));
    EXPECT_FALSE(obj.SaveCoupleList(Path("no/such/folder/x.rtp")));
    // Only keep.rtp is left. The two folders made above are not counted, since the filter lists
    // files only.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(CoupleFile, SavingOverAFileKeepsItsMode)
{
    namespace fs = std::filesystem;
    using fs::perms;
    CStandardRotoTraslaObj obj;
    obj.AddCouple(Couple(1, 2, 3, 4, 1));
    const fs::path file = QFile::encodeName(Path("shared.rtp")).toStdString();
    ASSERT_TRUE(obj.SaveCoupleList(Path("shared.rtp")));
    // A file saved for the first time is expected to be readable by everyone and writable by its
    // owner.
    EXPECT_EQ(fs::status(file).permissions(),
              perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
    // Neither mode equals that of a new file, and one is narrower and the other wider for the
    // group. A save that puts a new file in place of the old one has to carry the mode over to
    // pass both.
    for (const perms mode : {perms::owner_read | perms::owner_write,
                             perms::owner_read | perms::owner_write | perms::group_read | perms::group_write}) {
        fs::permissions(file, mode);
        obj.AddCouple(Couple(5, 6, 7, 8, 1));
        ASSERT_TRUE(obj.SaveCoupleList(Path("shared.rtp")));
        EXPECT_EQ(fs::status(file).permissions(), mode);
    }
}

} // namespace

// A count the file's own sections do not back is a damaged file, not a million undefined
// couples; a list of thousands of couples loads whole and in order.
TEST_F(CoupleFile, CountIsCheckedAgainstTheFileAndBigListsLoad)
{
    CStandardRotoTraslaObj obj;
    obj.AddCouple(Couple(1, 2, 3, 4, 1));
    EXPECT_FALSE(obj.LoadCoupleList(TestDataDir() + "/transform/count_beyond_file.rtp"));
    EXPECT_EQ(obj.GetCoupleCount(), 1);
    // Three couples are announced but only two distinct ones exist: [Pointless] has no number
    // after the prefix, and the second [Point2] repeats a section. Counting section names by their
    // prefix alone would find four and accept the file.
    WriteAll(Path("short.rtp"), "[Header]\nFormat=BrvGeoRefPtList_v0100\nCount=3\n"
                                "[Point1]\nSrcX=1\n[Point2]\nSrcX=2\n[Pointless]\n[Point2]\nSrcX=3\n");
    EXPECT_FALSE(obj.LoadCoupleList(Path("short.rtp")));
    EXPECT_EQ(obj.GetCoupleCount(), 1);

    constexpr int kCouples = 20000;
    QByteArray text = "[Header]\r\nFormat=BrvGeoRefPtList_v0100\r\nCount=20000\r\n";
    // The marker %1 appears three times and the first arg fills them all. For i = 10000 this gives
    // SrcX=10000, SrcY=20000, DstX=30000 and Use=0.
    for (int i = 1; i <= kCouples; ++i)
        text += QStringLiteral("[Point%1]\r\nSrcX=%1\r\nSrcY=%2\r\nDstX=%3\r\nDstY=0.5\r\nWeight=2\r\nUse=%4\r\n")
                    .arg(i)
                    .arg(i * 2)
                    .arg(i * 3)
                    .arg(i % 2)
                    .toLatin1();
    WriteAll(Path("big.rtp"), text);
    ASSERT_TRUE(obj.LoadCoupleList(Path("big.rtp")));
    // The couple entered at the start is replaced, not added to, so the count is 20000 and not
    // 20001.
    ASSERT_EQ(obj.GetCoupleCount(), kCouples);
    // Looks at both ends and the middle. Sections are numbered from 1 and couples from 0, so index
    // 9999 must hold Point10000; an order sorted by name as text would put another section there.
    for (int i : {0, 1, 9999, kCouples - 1}) {
        const SRotoTraslaCouple& c = obj.GetCouple(i);
        EXPECT_EQ(c.srcX, i + 1);
        EXPECT_EQ(c.srcY, 2 * (i + 1));
        EXPECT_EQ(c.dstX, 3 * (i + 1));
        EXPECT_EQ(c.dstY, 0.5);
        // Odd sections have Use=1 and keep weight 2; even ones are unused and load as -2.
        EXPECT_EQ(c.weight, (i + 1) % 2 ? 2.0 : -2.0);
    }
}
