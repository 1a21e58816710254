// A damaged byte in a name, a code or a record's type is never read as the text around it: each
// reader gives the job of the same book without the damaged text (a point with a damaged name
// left out, a station without its name, a damaged code missing), and tells the row. '~' in the
// texts below stands for a NUL.

#include "tests/tsdrvSokkia/SokkiaFixture.h"

#include <QJsonDocument>

namespace {

class DamagedText : public SokkiaDriverTest {};

// The text with every '~' made a NUL.
QByteArray WithNuls(QByteArray b)
{
    b.replace('~', '\0');
    return b;
}

} // namespace

TEST_F(DamagedText, IsToldNeverCut)
{
    const struct {
        const char* what;
        int32_t model;
        const char* damaged; // '~' a NUL
        const char* same;    // the book whose job the damaged one gives
        int64_t told;        // rows told beyond those of the same book
    } cases[] = {
        // CSV: names, codes and the record type
        {"CSV observation name", 5, "1,S1,1.60,100,200,50,\"STN\"\n2,P~1,25.000,100.0000,50.0000,1.30,\"PT\"\n",
         "1,S1,1.60,100,200,50,\"STN\"\n", 1},
        {"CSV observation code", 5, "1,S1,1.60,100,200,50,\"STN\"\n2,P1,25.000,100.0000,50.0000,1.30,\"P~\"\n",
         "1,S1,1.60,100,200,50,\"STN\"\n2,P1,25.000,100.0000,50.0000,1.30\n", 1},
        {"CSV record type", 5, "1,S1,1.60,100,200,50,\"STN\"\n2~,P1,25.000,100.0000,50.0000,1.30,\"PT\"\n",
         "1,S1,1.60,100,200,50,\"STN\"\n", 1},
        // column books of models 7, 14 and 17
        {"book 14 point name", 14, "2 P1     STN   1.550\n4 P~     TREE  70.0000  99.0000  15.000   1.200\n",
         "2 P1     STN   1.550\n", 1},
        {"book 14 code", 14, "2 P1     STN   1.550\n4 P3     TR~E  70.0000  99.0000  15.000   1.200\n",
         "2 P1     STN   1.550\n4 P3           70.0000  99.0000  15.000   1.200\n", 1},
        {"book 17 code", 17, "1 ST9\n2 P1   50.0000  12.500    CU~B\n", "1 ST9\n2 P1   50.0000  12.500\n", 1},
        // SET comma job: a point's name, a station's code
        {"SET point name", 8,
         "A,SET3C,1\nM,d,ST1,BASE,1.550,0,0,5000.000,1000.000,100.000,0,,,,,,,,,,2\n"
         "P~,Ea,0100,WALL,1.300,x,25.000,100.0000,50.0000\n",
         "A,SET3C,1\nM,d,ST1,BASE,1.550,0,0,5000.000,1000.000,100.000,0,,,,,,,,,,2\n", 1},
        {"SET station code", 8, "A,SET3C,1\nM,d,ST1,BA~E,1.550,0,0,5000.000,1000.000,100.000,0,,,,,,,,,,2\n",
         "A,SET3C,1\nM,d,ST1,?,1.550,0,0,5000.000,1000.000,100.000,0,,,,,,,,,,2\n", 1},
        {"SET point code", 8,
         "A,SET3C,1\nM,d,ST1,BASE,1.550,0,0,5000.000,1000.000,100.000,0,,,,,,,,,,2\n"
         "P1,Ea,0100,WA~L,1.300,x,25.000,100.0000,50.0000\n",
         "A,SET3C,1\nM,d,ST1,BASE,1.550,0,0,5000.000,1000.000,100.000,0,,,,,,,,,,2\n"
         "P1,Ea,0100,?,1.300,x,25.000,100.0000,50.0000\n",
         1},
        {"SET flags", 8,
         "A,SET3C,1\nM,d,ST1,BASE,1.550,0,0,5000.000,1000.000,100.000,0,,,,,,,,,,2\n"
         "P1,Ea,~100,WALL,1.300,x,25.000,100.0000,50.0000\n",
         "A,SET3C,1\nM,d,ST1,BASE,1.550,0,0,5000.000,1000.000,100.000,0,,,,,,,,,,2\n", 1},
        // the point list with a header: a name, a Visible, a memo
        {"list point name", 10, "1\n2\n3\n4\n5\n6\n7\nVisible,Name,Meas.x,Meas.y,Meas.z,Memo\nY,A9,1,2,3,m\nY,A~,100.5,200.25,10.0,m\n",
         "1\n2\n3\n4\n5\n6\n7\nVisible,Name,Meas.x,Meas.y,Meas.z,Memo\nY,A9,1,2,3,m\n", 1},
        {"list hidden mark", 10, "1\n2\n3\n4\n5\n6\n7\nVisible,Name,Meas.x,Meas.y,Meas.z,Memo\nY,A9,1,2,3,m\nN~,A1,1,2,3,m\n",
         "1\n2\n3\n4\n5\n6\n7\nVisible,Name,Meas.x,Meas.y,Meas.z,Memo\nY,A9,1,2,3,m\n", 1},
        {"list memo", 10, "1\n2\n3\n4\n5\n6\n7\nVisible,Name,Meas.x,Meas.y,Meas.z,Memo\nY,A1,1,2,3,fi~st\n",
         "1\n2\n3\n4\n5\n6\n7\nVisible,Name,Meas.x,Meas.y,Meas.z,Memo\nY,A1,1,2,3,\n", 1},
        {"list column name", 10, "1\n2\n3\n4\n5\n6\n7\nVisible,Name,Meas.x,Meas.y,Meas.z,Me~o\nY,A1,1,2,3,first\n",
         "1\n2\n3\n4\n5\n6\n7\nVisible,Name,Meas.x,Meas.y,Meas.z\nY,A1,1,2,3\n", 1},
        // station blocks: an observation's name and its code line
        {"block observation name", 6, "1\n1.550\n5000.000 1000.000 100.000\n1~1 1.300 25.000 100.0000 50.0000\nFENCE\n",
         "1\n1.550\n5000.000 1000.000 100.000\n", 1},
        {"block code line", 6, "1\n1.550\n5000.000 1000.000 100.000\n101 1.300 25.000 100.0000 50.0000\nFE~CE\n",
         "1\n1.550\n5000.000 1000.000 100.000\n101 1.300 25.000 100.0000 50.0000\n\n", 1},
        // a name whose first letter is damaged may have been a station's ("S2", no code line) or a
        // point's: a station block after it is no code line, a lone code is no station number
        {"block station observation's first letter", 6,
         "1\n1.550\n5000.000 1000.000 100.000\n\x13"
         "2 1.500 40.000 100.0000 120.0000\n2\n1.500 1.300 1 30.000 100.0000 200.0000\n"
         "5030.000 1020.000 101.000\n102 1.300 12.000 99.0000 10.0000\nTREE\n",
         "1\n1.550\n5000.000 1000.000 100.000\n2\n1.500 1.300 1 30.000 100.0000 200.0000\n"
         "5030.000 1020.000 101.000\n102 1.300 12.000 99.0000 10.0000\nTREE\n",
         1},
        {"block point's first letter before a numeric code", 6,
         "1\n1.550\n5000.000 1000.000 100.000\n\x11"
         "01 1.300 25.000 100.0000 50.0000\n7\n102 1.300 12.000 99.0000 10.0000\nTREE\n",
         "1\n1.550\n5000.000 1000.000 100.000\n102 1.300 12.000 99.0000 10.0000\nTREE\n", 1},
    };
    for (const auto& c : cases) {
        const int64_t before = host->UnreadTotal();
        TDRJobImp same, damaged;
        const HRESULT sameResult = Import(c.model, WithNuls(c.same), same);
        const int64_t sameTold = host->UnreadTotal() - before;
        EXPECT_EQ(Import(c.model, WithNuls(c.damaged), damaged), sameResult) << c.what;
        EXPECT_EQ(QJsonDocument(JobJson(damaged)).toJson(QJsonDocument::Compact),
                  QJsonDocument(JobJson(same)).toJson(QJsonDocument::Compact))
            << c.what;
        EXPECT_EQ(host->UnreadTotal() - before - 2 * sameTold, c.told) << c.what;
    }
}

// A station whose name is damaged stays without a name, so that its observations are not placed
// under the station before it; the row is told.
TEST_F(DamagedText, StationsWithADamagedNameStayNameless)
{
    const struct {
        const char* what;
        int32_t model;
        const char* text; // '~' a NUL
    } cases[] = {
        {"book 14", 14, "2 S1     STN   1.550\n2 S~     STN   1.550\n4 P3     TREE  70.0000  99.0000  15.000   1.200\n"},
        {"book 17", 17, "1 S1\n1 S~9\n2 P1   50.0000  12.500    CURB\n"},
        {"CSV", 5, "1,S1,1.60,100,200,50,\"STN\"\n1,S~,1.60,100,200,50,\"STN\"\n2,P1,25.000,100.0000,50.0000,1.30\n"},
        {"SET", 8,
         "A,SET3C,1\nM,d,S1,?,1.550,0,0,5000.000,1000.000,100.000,0,,,,,,,,,,2\n"
         "M,d,S~,?,1.550,0,0,5000.000,1000.000,100.000,0,,,,,,,,,,2\n"
         "P1,Ea,0100,WALL,1.300,x,25.000,100.0000,50.0000\n"},
    };
    for (const auto& c : cases) {
        const int64_t before = host->UnreadTotal();
        TDRJobImp job;
        Import(c.model, WithNuls(c.text), job);
        EXPECT_EQ(host->UnreadTotal() - before, 1) << c.what;
        ASSERT_EQ(job.Stations().size(), 2u) << c.what;
        EXPECT_EQ(Name(job.Stations()[1]->d), "") << c.what;
        EXPECT_TRUE(job.Stations()[0]->points.empty()) << c.what;
        EXPECT_EQ(job.Stations()[1]->points.size(), 1u) << c.what;
    }
}

namespace {

// The fixture with its first `from` made `to` ('~' a NUL in both); a `from` not found fails.
QByteArray Edited(const char* fixture, const char* from, const char* to)
{
    QByteArray text = SokkiaFixture(fixture);
    const QByteArray f = WithNuls(from);
    const qsizetype at = text.indexOf(f);
    EXPECT_GE(at, 0) << fixture << ": " << from;
    return at < 0 ? text : text.replace(at, f.size(), WithNuls(to));
}

} // namespace

// The SDR readers take a name or a code with a damaged byte for no text: cut at the byte it
// would be another name ("CP1" for "CP1<NUL>2", which would carry that point's coordinates) or
// another code ("BA" for "BA<NUL>E"). A point whose name is damaged is left out with its values
// and code, a damaged code is left out, and the record is told once.
TEST_F(DamagedText, SdrNamesAndCodesAreLeftOutNeverCut)
{
    const struct {
        const char* what;
        int32_t model;
        QByteArray damaged, same; // '~' a NUL
    } cases[] = {
        {"a second known point named as the first up to the NUL", 1,
         SokkiaFixture("job.sdr") + "08KI           CP1~25200.000        1300.000        102.500         PEG\r\n",
         SokkiaFixture("job.sdr")},
        {"a known point's name", 1, Edited("job.sdr", "  CP15100.000", "  C~15100.000"),
         Edited("job.sdr", "08KI             CP15100.000        1200.000        101.500         PILLAR          \r\n", "")},
        {"a target's name", 1, Edited("job.sdr", "  P230.000", "  ~230.000"),
         Edited("job.sdr", "09F1             ST1              P230.000          250.0000        150.0000        \r\n",
                "")},
        {"a station's code", 1, Edited("job.sdr", "BASE", "BA~E"), Edited("job.sdr", "BASE", "    ")},
        {"the job's name", 1, Edited("job.sdr", "FIELD1", "FI~LD1"), Edited("job.sdr", "FIELD1", "      ")},
        {"a padded code", 1, Edited("padded_codes.sdr", " 7A ", " 7~ "), Edited("padded_codes.sdr", " 7A ", "    ")},
        {"a coordinate list's point", 12, Edited("coords.sdr", "               D8.000", "       ~       D8.000"),
         Edited("coords.sdr", "08KI               D8.000           7.000           10.000          9X              \r\n",
                "")},
        // a byte put in before the code moves the code's columns: the code is left out with the
        // damaged number, never read shifted (" WALL", " 11")
        {"a NUL put in a target's distance", 1, Edited("job.sdr", "P125.000", "P12~5.000"),
         Edited("job.sdr", "P125.000          100.0000        50.0000         WALL",
                "P1                100.0000        50.0000             ")},
        {"a NUL put in front of a station's coordinate", 1,
         Edited("padded_codes.sdr", "ST1             5000.000", "ST1             ~5000.000"),
         Edited("padded_codes.sdr", "5000.000        1000.000        100.000         1.550           11  ",
                "                1000.000        100.000         1.550             ")},
        {"a NUL put in an SDR3 station's coordinate", 11, Edited("sdr3.sdr", "5000.000", "5~000.000"),
         Edited("sdr3.sdr",
                "5000.000        1000.000        100.000                     "
                "                                    1.600           STN",
                "                1000.000        100.000                     "
                "                                    1.600              ")},
        {"an SDR3 known point", 11, Edited("sdr3.sdr", "08TP0200", "08TP02~0"),
         Edited("sdr3.sdr", "08TP0200            5010.000        1010.000        101.000         CP              \r\n",
                "")},
        {"an SDR3 target", 11, Edited("sdr3.sdr", "0101  ", "01~1  "),
         Edited("sdr3.sdr",
                "16TP0012            0101            25.000          100.0000        50.0000         1.300           "
                "TREE            \r\n",
                "")},
    };
    for (const auto& c : cases) {
        const int64_t before = host->UnreadTotal();
        TDRJobImp same, damaged;
        ASSERT_EQ(Import(c.model, c.same, same), S_OK) << c.what;
        ASSERT_EQ(host->UnreadTotal(), before) << c.what;
        EXPECT_EQ(Import(c.model, WithNuls(c.damaged), damaged), S_OK) << c.what;
        EXPECT_EQ(QJsonDocument(JobJson(damaged)).toJson(QJsonDocument::Compact).toStdString(),
                  QJsonDocument(JobJson(same)).toJson(QJsonDocument::Compact).toStdString())
            << c.what;
        EXPECT_EQ(host->UnreadTotal() - before, 1) << c.what;
    }
}

// A row that opens a station and could not be read whole (its name, its record type or its
// keyword damaged) still opens one, damaged: the readings after it go to it, never to the station
// before, and nothing is placed from it. The row is told once.
TEST_F(DamagedText, ADamagedStationKeepsItsReadingsOffTheOneBefore)
{
    const char* sdr = "00NMSDR33 V04-04.02                     211111\n"
                      "02TP             ST15000.000        1000.000        100.000         1.550\n"
                      "09F1             ST1              P125.000          100.0000        50.0000\n"
                      "02TP             S~25010.000        1010.000        100.000         1.550\n"
                      "09F1              S2              P925.000          100.0000        50.0000\n";
    // the fixture's station again as 13, its name damaged, and an observation from it
    const QByteArray sdr3Fixture = SokkiaFixture("sdr3.sdr");
    const QByteArray sdr3Station = sdr3Fixture.mid(sdr3Fixture.indexOf("15RK"));
    const QByteArray sdr3Observation = sdr3Fixture.mid(sdr3Fixture.indexOf("16TP0012"));
    const QByteArray sdr3 = sdr3Fixture + sdr3Station.left(sdr3Station.indexOf('\n') + 1).replace("0012", "00~3") +
                            "19RK0013\r\n" +
                            sdr3Observation.left(sdr3Observation.indexOf('\n') + 1).replace("0012", "0013");
    const char* block = "1\n1.550\n5000.000 1000.000 100.000\n101 1.300 25.000 100.0000 50.0000\nFENCE\n"
                        "~\n1.500 1.300 1 30.000 100.0000 200.0000\n5030.000 1020.000 101.000\n"
                        "102 1.300 12.000 99.0000 10.0000\nTREE\n";
    const struct {
        const char* what;
        int32_t model;
        QByteArray text; // '~' a NUL
        size_t firstReadings, damagedReadings;
        int64_t told = 1; // the book's own note line is told as well
    } cases[] = {
        {"SDR station name", 1, sdr, 1, 1},
        // the observations name their station: those of a damaged one are not known as its own
        {"SDR3 station name", 11, sdr3, 1, 0},
        {"CSV station name", 5, "1,S1,1.60,100,200,50\n2,P1,25.000,100.0000,50.0000,1.30\n1,S~,1.60,100,200,50\n"
                                "2,P2,25.000,100.0000,50.0000,1.30\n", 1, 1},
        {"CSV record type", 5, "1,S1,1.60,100,200,50\n2,P1,25.000,100.0000,50.0000,1.30\n~,S2,1.60,100,200,50\n"
                               "2,P2,25.000,100.0000,50.0000,1.30\n", 1, 1},
        {"SET station key", 8,
         "A,SET3C,1\nM,d,S1,?,1.550,0,0,5000.000,1000.000,100.000,0,,,,,,,,,,2\n"
         "P1,Ea,0100,WALL,1.300,x,25.000,100.0000,50.0000\n"
         "~,d,S2,?,1.550,0,0,5000.000,1000.000,100.000,0,,,,,,,,,,2\n"
         "P2,Ea,0100,WALL,1.300,x,25.000,100.0000,50.0000\n", 1, 1},
        // the set-up line's backsight reading and the point after it
        {"station block number", 6, block, 1, 2},
        {"book 14 record code", 14, "2 S1     STN   1.550\n4 P3     TREE  70.0000  99.0000  15.000   1.200\n"
                                    "~ S2     STN   1.550\n4 P4     TREE  70.0000  99.0000  15.000   1.200\n", 1, 1},
        {"book 7 record code", 7,
         "02 ST1          BASE         1.550\n03 P1           WALL         50.0000  100.0000 25.000   1.300\n"
         "0~ ST2          BASE         1.550\n03 P2           WALL         50.0000  100.0000 25.000   1.300\n",
         1, 1},
        {"book 17 section keyword", 17, SokkiaFixture("book17.txt").replace("STAZIONE S2", "STA~IONE S2"), 3, 1, 2},
        {"book 17 section name", 17, SokkiaFixture("book17.txt").replace("STAZIONE S2", "STAZIONE S~"), 3, 1, 2},
    };
    for (const auto& c : cases) {
        const int64_t before = host->UnreadTotal();
        TDRJobImp job;
        EXPECT_EQ(Import(c.model, WithNuls(c.text), job), S_OK) << c.what;
        EXPECT_EQ(host->UnreadTotal() - before, c.told) << c.what;
        ASSERT_EQ(job.Stations().size(), 2u) << c.what;
        EXPECT_FALSE(job.Stations()[0]->damaged) << c.what;
        EXPECT_TRUE(job.Stations()[1]->damaged) << c.what;
        EXPECT_EQ(Name(job.Stations()[1]->d), "") << c.what;
        EXPECT_EQ(job.Stations()[0]->points.size(), c.firstReadings) << c.what;
        EXPECT_EQ(job.Stations()[1]->points.size(), c.damagedReadings) << c.what;
    }
}

// The STX and ETX lines that frame a transfer are no record and no damage, whatever a control byte
// left in a field counts as: the framed file gives the job of the file and tells what it tells.
TEST_F(DamagedText, TransferFramingIsNoDamage)
{
    const struct {
        int32_t model;
        const char* fixture;
    } cases[] = {{5, "job.csv"}, {6, "blocks.txt"}, {8, "set.csv"}, {10, "tagged.csv"}, {14, "book14.txt"},
                 {17, "book17.txt"}};
    for (const auto& c : cases) {
        const int64_t before = host->UnreadTotal();
        TDRJobImp plain, framed;
        const HRESULT hr = Import(c.model, SokkiaFixture(c.fixture), plain);
        const int64_t told = host->UnreadTotal() - before;
        EXPECT_EQ(Import(c.model, "\x02\r\n" + SokkiaFixture(c.fixture) + "\x03\r\n", framed), hr) << c.fixture;
        EXPECT_EQ(QJsonDocument(JobJson(framed)).toJson(QJsonDocument::Compact).toStdString(),
                  QJsonDocument(JobJson(plain)).toJson(QJsonDocument::Compact).toStdString())
            << c.fixture;
        EXPECT_EQ(host->UnreadTotal() - before, 2 * told) << c.fixture;
    }
}
