// tsdrvOrvik and rows that did not read whole (GSI and stake-out): a station, point or code row
// with a damaged byte still opens what it stood for, so that the rows after it stay with it and
// never reach the station, point or code before; the row is told once.

#include "platform/numbers/RealValue.h"
#include "tests/support/JobOutline.h"
#include "tests/support/ReadTable.h"
#include "tests/tsdrvOrvik/OrvikFixture.h"

namespace {

constexpr int32_t kRecorder = 10;
constexpr int32_t kStakeout = 6;

// The text with a NUL for its last character.
std::string Nul(std::string text)
{
    text.back() = '\0';
    return text;
}

std::string StationRow(int block, const std::string& name, double height)
{
    return GsiName(11, block, name) + GsiLength(84, 100) + GsiLength(85, 200) + GsiLength(88, height);
}
std::string Shot(int block, const std::string& name, const std::string& more = {})
{
    return GsiName(11, block, name) + GsiAngle(21, 50) + GsiAngle(22, 100) + GsiLength(31, 25) + more;
}
std::string CodeRow(int block, const std::string& code, const std::string& more = {})
{
    return GsiName(41, block, code) + more;
}

} // namespace

// GSI rows with one damaged byte, through the generic reader (model 1), the models whose code
// rows follow rules (8) and the recorder, and where their neighbours go.
TEST_F(OrvikDriver, ADamagedGsiRowKeepsItsNeighboursWhereTheyBelong)
{
    const std::string s1 = StationRow(1, "S1", 1.5), a = Shot(2, "A"), b = Shot(4, "B"), c = Shot(5, "C");
    struct {
        const char* what;
        int32_t model;
        QByteArray bytes;
        const char* layout;
        int64_t unread;
    } const cases[] = {
        {"a clean job", 1, GsiRows({s1, a, StationRow(3, "S2", 1.6), b}), "S1[A] S2[B]", 0},
        {"a station with a NUL in its name keeps its shots", 1,
         GsiRows({s1, a, StationRow(3, Nul("S2"), 1.6), b, c}), "S1[A] ~[B,C]", 1},
        {"the station a shot names after a damaged station row is that station", 1,
         GsiRows({s1, Shot(2, "A", GsiText(49, "S1")), StationRow(3, Nul("S2"), 1.6), Shot(4, "B", GsiText(49, "S2"))}),
         "S1[A] ~[B]", 1},
        {"a shot with a damaged name is left out with its code", 1,
         GsiRows({s1, CodeRow(2, "WALL"), Shot(3, Nul("A"), GsiText(71, "TREE")), b}), "S1[B/WALL]", 1},
        {"a damaged code is missing, never the code before", 1,
         GsiRows({s1, CodeRow(2, "WALL"), a, CodeRow(3, Nul("KERB")), b}), "S1[A/WALL,B]", 1},
        {"a shot's station word damaged: the shot is left out, the station stays", 1,
         GsiRows({s1, Shot(2, "A", GsiText(49, "S1")), Shot(3, "B", GsiText(49, Nul("S1"))),
                  Shot(4, "C", GsiText(49, "S1"))}),
         "S1[A,C]", 1},
        {"a shot's damaged instrument height: the set-up cannot be told", 1,
         GsiRows({s1, a, Shot(3, "B", GsiWord(88, "..06", Nul("15000"))), c}), "S1[A] ~[B,C]", 1},
        {"a station by rule A with a damaged name", 8,
         GsiRows({s1, a, CodeRow(3, "1", GsiText(42, Nul("P9")) + GsiText(43, "TREE") + GsiText(44, "1600")), b}),
         "S1[A] ~[B/TREE]", 1},
        {"a station by rule A whose code is damaged", 8,
         GsiRows({s1, a, CodeRow(3, Nul("1"), GsiText(42, "P9") + GsiText(43, "TREE") + GsiText(44, "1600")), b}),
         "S1[A] ~[B]", 1},
        // a letter in the height: the station stands without it
        {"a station by rule A whose height does not read", 8,
         GsiRows({s1, a, CodeRow(3, "1", GsiText(42, "P9") + GsiText(43, "TREE") + GsiText(44, "TALL")), b}),
         "S1[A] P9[B/TREE]", 1},
        {"the recorder: a code of the points to come that is damaged", kRecorder,
         GsiRows({s1, CodeRow(2, "3", GsiText(42, "WALL")), a, CodeRow(3, "3", GsiText(42, Nul("KERB"))), b}),
         "S1[A/WALL,B]", 1},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        TDRJobImp job;
        ASSERT_EQ(Import(c.model, c.bytes, job), S_OK);
        EXPECT_EQ(StationLayout(job).toStdString(), c.layout);
    });
    EXPECT_EQ(host->UnreadTotal(), total);
}

// A target height that did not read is missing for the observations after it, not the one before.
TEST_F(OrvikDriver, ADamagedTargetHeightIsMissingNotTheOneBefore)
{
    TDRJobImp job;
    ASSERT_EQ(Import(9, GsiRows({StationRow(1, "S1", 1.5), CodeRow(2, "4", GsiWord(42, "..06", "18000")), Shot(3, "A"),
                                  CodeRow(4, "4", GsiWord(42, "..06", Nul("19000"))), Shot(5, "B")}),
                     job),
              S_OK);
    ASSERT_EQ(StationLayout(job), "S1[A,B]");
    EXPECT_DOUBLE_EQ(job.Stations()[0]->points[0]->targetHeight, 1.8);
    EXPECT_FALSE(IsUsableReal(job.Stations()[0]->points[1]->targetHeight));
}

// Stake-out rows with a damaged byte: a station row keeps its observations, a damaged height is
// missing for the rows after it, a damaged code that may have marked a station lets none of the
// rows after it reach the station before.
TEST_F(OrvikDriver, ADamagedStakeoutRowKeepsItsNeighboursWhereTheyBelong)
{
    using namespace std::string_view_literals;
    const auto bytes = [](std::string_view text) { return QByteArray(text.data(), qsizetype(text.size())); };
    const QByteArray header = "*-*-*-*-*-* DATA BLOCK PUNTI PER RILIEVO *-*-*-*-*-*\r\n";
    const QByteArray s1 = "S1;;0;0;0;1.50;ST\r\nP2;;10;0;0;1.80;TREE\r\n";
    struct {
        const char* what;
        QByteArray bytes;
        const char* layout;
        const char* known;
        int64_t unread;
    } const cases[] = {
        {"a clean block", header + s1 + "S2;;20;0;0;1.60;ST A\r\nP3;;1;2;0;;X\r\n", "S1[P2/TREE,S2/A] S2[S1,P3/X]",
         "S1,P2,S2,P3", 0},
        {"a station with a NUL in its name keeps its observations",
         header + s1 + bytes("S\0;;20;0;0;1.60;ST A\r\nP3;;1;2;0;;X\r\n"sv), "S1[P2/TREE] ~[S1,P3/X]", "S1,P2,P3", 1},
        {"a station whose coordinate is damaged still stands",
         header + s1 + bytes("S2;;2\0;0;0;1.60;ST A\r\nP3;;1;2;0;;X\r\n"sv), "S1[P2/TREE,S2/A] S2[S1,P3/X]",
         "S1,P2,S2,P3", 1},
        {"a damaged code may have marked a station",
         header + s1 + bytes("P3;;5;6;0;1.80;S\0 B\r\nP4;;1;2;0;;X\r\n"sv), "S1[P2/TREE,P3] ~[P4/X]",
         "S1,P2,P3,P4", 1},
        {"a damaged byte put into a station's mark",
         header + s1 + bytes("P3;;5;6;0;1.80;S\x01T\r\nP4;;1;2;0;;X\r\n"sv), "S1[P2/TREE,P3] ~[P4/X]",
         "S1,P2,P3,P4", 1},
        {"a damaged code that cannot have marked a station opens none",
         header + s1 + bytes("P3;;5;6;0;1.80;TR\0E\r\nP4;;1;2;0;;X\r\n"sv), "S1[P2/TREE,P3,P4/X]",
         "S1,P2,P3,P4", 1},
        {"nor does a point's code with a control byte for its first character",
         header + s1 + bytes("P3;;5;6;0;1.80;\x14REE\r\nS2;;20;0;0;1.60;ST A\r\nP4;;1;2;0;;X\r\n"sv),
         "S1[P2/TREE,P3,S2/A] S2[S1,P4/X]", "S1,P2,P3,S2,P4", 1},
        {"a point with a damaged name is left out",
         header + s1 + bytes("P\0;;5;6;0;1.70;KERB\r\nP4;;1;2;0;;X\r\n"sv), "S1[P2/TREE,P4/X]", "S1,P2,P4", 1},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        TDRJobImp job;
        ASSERT_EQ(Import(kStakeout, c.bytes, job), S_OK);
        EXPECT_EQ(StationLayout(job).toStdString(), c.layout);
        EXPECT_EQ(Names(job.KnownPoints()), c.known);
    });
    EXPECT_EQ(host->UnreadTotal(), total);

    // the height of a row whose name is damaged is still the height of the rows after it, and a
    // damaged height is missing for them, never the one before
    TDRJobImp job;
    ASSERT_EQ(Import(kStakeout,
                     header + s1 + bytes("P\0;;5;6;0;1.70\r\nP4;;1;2;0;;X\r\nP5;;1;2;0;1.\0;Y\r\nP6;;3;4;0;;Z\r\n"sv),
                     job),
              S_OK);
    ASSERT_EQ(StationLayout(job), "S1[P2/TREE,P4/X,P5/Y,P6/Z]");
    EXPECT_DOUBLE_EQ(job.Stations()[0]->points[1]->targetHeight, 1.7);
    EXPECT_FALSE(IsUsableReal(job.Stations()[0]->points[3]->targetHeight));
}
