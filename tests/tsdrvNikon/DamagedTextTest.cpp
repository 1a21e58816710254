// A damaged byte in a name, a code, a record code or a tag is never read as the text around it:
// each reader gives the job of the same book without the damaged text (a point with a damaged
// name left out, a damaged code or tagged value missing), and tells the row. '~' in the texts
// below stands for a NUL.

#include "tests/tsdrvNikon/NikonFixture.h"

#include <QJsonDocument>

namespace {

struct TDamagedTextCase {
    const char* what;
    int32_t model;
    const char* damaged; // '~' a NUL
    const char* same;    // the book whose job the damaged one gives
    int64_t told;        // rows told beyond those of the same book
};

} // namespace

TEST_F(NikonDriver, DamagedNamesCodesAndTagsAreToldNeverCut)
{
    host->AddAnswer("PsionPsiOptionsForm", "0");
    const TDamagedTextCase cases[] = {
        // Nikon RAW: the known point A1<NUL>2 is no second A1, and A2 keeps its own
        {"RAW known point name", 14,
         "UP,A1,,1000.000,2000.000,100.000,CP\nUP,A1~2,,1100.000,2000.000,101.000\nST,A1,,A2,,1.550,0.0000\n",
         "UP,A1,,1000.000,2000.000,100.000,CP\nST,A1,,A2,,1.550,0.0000\n", 1},
        {"RAW known point name, model 30", 30, "UP,A1~2,,1100.000,2000.000,101.000\nST,A1,1.5\n", "ST,A1,1.5\n", 1},
        {"RAW observation code", 14, "ST,A1,1.5\nSS,P1,1.600,25.000,100.0000,95.0000,10:00:00,TR~E\n",
         "ST,A1,1.5\nSS,P1,1.600,25.000,100.0000,95.0000,10:00:00,\n", 1},
        {"RAW observation name", 14, "ST,A1,1.5\nSS,P~1,1.600,25.000,100.0000,95.0000,10:00:00,TREE\n",
         "ST,A1,1.5\n", 1},
        {"RAW face reading name", 14, "ST,A1,,A2,,1.550,0.0000\nF1,A~2,1.600,50.000,200.0000,100.0000,10:01:00\n",
         "ST,A1,,A2,,1.550,0.0000\n", 1},
        {"RAW known point code", 14, "UP,A1,,1000.000,2000.000,100.000,T~REE\n", "UP,A1,,1000.000,2000.000,100.000,\n",
         1},
        {"RAW observation code of a NUL alone", 14, "ST,A1,1.5\nSS,P1,1.600,25.000,100.0000,95.0000,10:00:00,~\n",
         "ST,A1,1.5\nSS,P1,1.600,25.000,100.0000,95.0000,10:00:00,\n", 1},
        // (a station's damaged name or record code opens a damaged station: DamagedNeighboursTest)
        {"RAW record code", 14, "ST,A1,1.5\nF~,P1,1.600,25.000,100.0000,95.0000,10:00:00\n", "ST,A1,1.5\n", 1},
        {"RAW units comment", 14, "CO,Dist Units: Fe~t\nUP,P1,,100,200,5\n", "UP,P1,,100,200,5\n", 1},
        // Tripod RAW and RW5: a tag that holds a NUL or that the layout does not know
        {"Tripod easting tag with a NUL", 16, "OC,OP1,N 5000.000,E~ 1000.000,EL100.000\n",
         "OC,OP1,N 5000.000,EL100.000\n", 1},
        {"Tripod easting tag of another letter", 16, "OC,OP1,N 5000.000,X 1000.000,EL100.000\n",
         "OC,OP1,N 5000.000,EL100.000\n", 1},
        {"RW5 angle tag", 23, "OC,OP1,N 5000.000,E 1000.000\nLS,HI1.5,HR1.6\nSS,OP1,FP2,A~R270.00000,SD10.000\n",
         "OC,OP1,N 5000.000,E 1000.000\nLS,HI1.5,HR1.6\nSS,OP1,FP2,SD10.000\n", 1},
        {"Tripod target name", 16, "OC,OP1,N 5000.000,E 1000.000\nSS,OP1,FP2~1,AR100.0000,SD25.000\n",
         "OC,OP1,N 5000.000,E 1000.000\n", 1},
        {"Tripod description", 16, "OC,OP1,N 5000.000,E 1000.000\nSS,OP1,FP2,AR100.0000,SD25.000,--TR~E\n",
         "OC,OP1,N 5000.000,E 1000.000\nSS,OP1,FP2,AR100.0000,SD25.000\n", 1},
        {"Tripod unit code", 16, "MO,AD0,UN~,AU1\nOC,OP1,N 5000.000,E 1000.000\n",
         "MO,AD0,AU1\nOC,OP1,N 5000.000,E 1000.000\n", 1},
        {"Tripod record code", 16, "OC,OP1,N 5000.000,E 1000.000\nS~,OP1,FP2,AR100.0000,SD25.000\n",
         "OC,OP1,N 5000.000,E 1000.000\n", 1},
        // PSI: a point's name and a code
        {"PSI known point name", 13, "1,1,MG,P~7,5000.000,1000.000,100.000,CP\n", "", 1},
        {"PSI observation code", 13, "1,0,MG,S1,BASE,1.500\n1,2,MG,P8,TR~E,25.000,100.0000,95.0000,1.600\n",
         "1,0,MG,S1,BASE,1.500\n1,2,MG,P8,,25.000,100.0000,95.0000,1.600\n", 1},
        // Galileo: a point is left out with its values, so that they go to no other point
        {"Galileo point name", 1, "1-ST1001\n3-HS1.550\n4-PN1~\n8-DT25.000\n", "1-ST1001\n3-HS1.550\n", 1},
        {"Galileo code", 1, "1-ST1001\n4-PN12\n5-IPTR~E\n", "1-ST1001\n4-PN12\n", 1},
        // PSN: a point's name and its code
        {"PSN point name", 4, "STAZIONI\n2 1.5\nPUNTI\n1~2 2 10.00 95.0000 120.0000 1.60 FENCE\n", "STAZIONI\n2 1.5\n",
         1},
        {"PSN code", 4, "STAZIONI\n2 1.5\nPUNTI\n12 2 10.00 95.0000 120.0000 1.60 FEN~E\n",
         "STAZIONI\n2 1.5\nPUNTI\n12 2 10.00 95.0000 120.0000 1.60\n", 1},
    };
    for (const TDamagedTextCase& c : cases) {
        const int64_t before = host->UnreadTotal();
        const QJsonObject same = ImportJson(c.model, WithNuls(c.same));
        const int64_t sameTold = host->UnreadTotal() - before;
        const QJsonObject damaged = ImportJson(c.model, WithNuls(c.damaged));
        EXPECT_EQ(QJsonDocument(damaged).toJson(QJsonDocument::Compact),
                  QJsonDocument(same).toJson(QJsonDocument::Compact))
            << c.what;
        EXPECT_EQ(host->UnreadTotal() - before - 2 * sameTold, c.told) << c.what;
    }
}

// Damaged names of the 149-byte record files and of the block file: no point under a cut name.
TEST_F(NikonDriver, DamagedNamesOfRecordAndBlockFilesAreTold)
{
    const auto records = RecordFile;
    struct {
        const char* what;
        int32_t model;
        QByteArray damaged, same;
    } const files[] = {
        {"Nome: job name", 6, records({"Nome: LA~ORO", "P1|CP|5000.000|1000.000|100.000|"}),
         records({"Nome: ", "P1|CP|5000.000|1000.000|100.000|"})},
        {"Nome: point name", 6, records({"Nome: LAVORO", "P~1|CP|5000.000|1000.000|100.000|"}), records({"Nome: LAVORO"})},
        {"Nome: code", 6, records({"Nome: LAVORO", "P1|C~P|5000.000|1000.000|100.000|"}),
         records({"Nome: LAVORO", "P1||5000.000|1000.000|100.000|"})},
        {"station book point name", 5, records({"1|S1|0|1.500|0.0|", "2|P~1|1.600|TREE|100.0000|95.0000|25.000|"}),
         records({"1|S1|0|1.500|0.0|"})},
        {"station book code", 5, records({"1|S1|0|1.500|0.0|", "2|P1|1.600|TR~E|100.0000|95.0000|25.000|"}),
         records({"1|S1|0|1.500|0.0|", "2|P1|1.600||100.0000|95.0000|25.000|"})},
    };
    for (const auto& f : files) {
        const int64_t before = host->UnreadTotal();
        const QJsonObject same = ImportJson(f.model, f.same);
        EXPECT_EQ(host->UnreadTotal(), before) << f.what;
        EXPECT_EQ(ImportJson(f.model, f.damaged), same) << f.what;
        EXPECT_EQ(host->UnreadTotal() - before, 1) << f.what;
    }
    // the block file: a block whose name holds a NUL is a block lost, as one whose number does not read
    QByteArray blocks = Fixture("blocks.txt");
    const qsizetype at = blocks.indexOf("#P1");
    ASSERT_GE(at, 0);
    blocks[at + 2] = '\0';
    const int64_t before = host->UnreadTotal();
    const QJsonObject job = ImportJson(28, blocks);
    EXPECT_GT(host->UnreadTotal(), before);
    for (const QJsonValue o : Observations(job, 0))
        EXPECT_NE(o.toObject().value("name").toString(), "P") << "a name cut at its NUL";
}

// The PSN reader's stop is told in words, in the host's language.
TEST_F(NikonDriver, PsnStopIsToldInWords)
{
    host->AddAnswer("PsionPsiOptionsForm", "0");
    host->ClearFailure();
    HRESULT hr = S_OK;
    ImportJson(4, "STAZ.\n1 2 3 4\n", &hr);
    EXPECT_EQ(hr, HRESULT(0x80070007));
    EXPECT_TRUE(host->Failure().contains(QStringLiteral("PSN"))) << qPrintable(host->Failure());
    EXPECT_TRUE(host->Failure().contains(QStringLiteral("stazione base"))) << qPrintable(host->Failure());
}
