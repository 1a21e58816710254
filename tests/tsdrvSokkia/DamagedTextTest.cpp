// A damaged byte in a name, a code or a record's type is never read as the text around it: each
// reader gives the job of the same book without the damaged text (a point with a damaged name
// left out, a station without its name, a damaged code missing), and tells the row. '~' in the
// texts below stands for a NUL.

#include "tests/tsdrvSokkia/SokkiaFixture.h"

#include <QJsonDocument>

namespace {

class DamagedText : public SokkiaDriverTest {};

// The text with every '~' made a NUL.
QByteArray WithNuls(const char* text)
{
    QByteArray b(text);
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
