// A row that opens a station or a point and could not be read whole (its name or its record code
// damaged, its name missing) still opens one, damaged: what follows it stays with it and never
// reaches the station or point before. A damaged station keeps its place (printed "~" below) and
// its readings, from which nothing is placed; a damaged point is left out with its values. '~' in
// the texts stands for a NUL.

#include "tests/tsdrvNikon/NikonFixture.h"

#include <string>
#include <vector>

namespace {

// The job as "station:observation,observation | station:..." ("~" a damaged station), then
// " / " and the known points.
QString Outline(const QJsonObject& job)
{
    QStringList stations;
    for (const QJsonValue sv : Stations(job)) {
        const QJsonObject st = sv.toObject();
        QStringList names;
        for (const QJsonValue o : st.value("observations").toArray())
            names << o.toObject().value("name").toString();
        const QString name = st.value("damaged").toBool() ? QStringLiteral("~") : st.value("name").toString();
        stations << name + ':' + names.join(',');
    }
    QStringList known;
    for (const QJsonValue k : KnownPoints(job))
        known << k.toObject().value("name").toString();
    return stations.join(" | ") + " / " + known.join(',');
}

struct TNeighbourCase {
    const char* what;
    int32_t model;
    std::string text; // '~' a NUL
    const char* outline;
    int64_t damagedPoints; // measured and known points left out
    int64_t told;
};

} // namespace

TEST_F(NikonDriver, DamagedStationsAndPointsKeepWhatFollowsThem)
{
    host->AddAnswer("PsionPsiOptionsForm", "0");
    const char* const raw = "CO,Angle Units: Gons\nUP,A1,,1000.000,2000.000,100.000,CP\n"
                            "ST,A1,,A2,,1.600,0.0000\nSS,P1,1.600,25.000,100.0000,95.0000,10:00:00,TREE\n";
    const QByteArray rawAfter = "F1,A1,1.600,50.000,200.0000,100.0000,10:01:00\nSS,P2,1.5,9.0,10.0,99.0,t,KERB\n";
    const char* const tripod = "OC,OP1,N 5000.000,E 1000.000,EL100.000\nLS,HI1.500,HR1.600\n"
                               "SS,OP1,FP2,AR100.0000,ZE95.0000,SD25.000,--TREE\n";
    const char* const psi = "1,0,MG,S1,BASE,1.500\n1,2,MG,P8,TREE,25.000,100.0000,95.0000,1.600\n";
    const char* const psiAfter = "1,2,MG,P9,KERB,20.000,50.0000,95.0000,1.600\n";
    const char* const galileo = "1-ST1001\n3-HS1.550\n4-PN12\n8-DT25.000\n";
    const std::string rawText = std::string(raw), tripodText = tripod;
    const std::vector<TNeighbourCase> cases = {
        // Nikon RAW: the station's own readings stay off A1
        {"RAW station name", 14, (rawText + "ST,A~2,1.500\n" + rawAfter.constData()), "A1:P1 | ~:A1,P2 / A1",
         0, 1},
        {"RAW station record code", 14, (rawText + "S~,A2,1.500\n" + rawAfter.constData()),
         "A1:P1 | ~:A1,P2 / A1", 0, 1},
        {"RAW station record code, its first letter", 14, (rawText + "~T,A2,1.500\n" + rawAfter.constData()),
         "A1:P1 | ~:A1,P2 / A1", 0, 1},
        {"RAW station record code, its separator", 14, (rawText + "ST~A2,1.500\n" + rawAfter.constData()),
         "A1:P1 | ~:A1,P2 / A1", 0, 1},
        {"RAW station without a name", 14, (rawText + "ST,,1.500\n" + rawAfter.constData()),
         "A1:P1 | ~:A1,P2 / A1", 0, 1},
        {"RAW station after a resection", 14,
         (rawText + "CO,Start of Resection\nF1,A1,1.6,50.0,0.0,100.0,t\nST,R~1,1.5\nSS,P3,1.5,9.0,10.0,99.0,t,\n"),
         "A1:P1 | Resection2:A1 | ~:P3 / A1", 0, 1},
        {"RAW observation name", 14, (rawText + "SS,P~2,1.5,9.0,10.0,99.0,t,KERB\nSS,P3,1.5,9.0,10.0,99.0,t,\n"),
         "A1:P1,P3 / A1", 1, 1},
        {"RAW face reading name", 14, (rawText + "F1,A~2,1.600,50.000,200.0000,100.0000,t\n"),
         "A1:P1 / A1", 1, 1},
        {"RAW known point name", 14, (rawText + "UP,A~3,,1.0,2.0,3.0,FENCE\n"), "A1:P1 / A1", 1, 1},
        // Tripod RAW: a set-up of a station that cannot be told; the readings after it that name
        // their station go to that one, those that do not stay on the damaged one
        {"Tripod station name", 16,
         (tripodText + "OC,OP~3,N 5100.000,E 1100.000\nLS,HI1.4,HR1.5\nSS,FP4,AR1.0,ZE95.0,SD5.0\n"
                       "SS,OP3,FP5,AR2.0,ZE95.0,SD6.0\n"),
         "1:2 | ~:4 | 3:5 / ", 0, 1},
        {"Tripod set-up record code", 16,
         (tripodText + "O~,OP3,N 5100.000,E 1100.000\nLS,HI1.4,HR1.5\nSS,FP4,AR1.0,ZE95.0,SD5.0\n"
                       "SS,OP3,FP5,AR2.0,ZE95.0,SD6.0\n"),
         "1:2 | ~:4 | 3:5 / ", 0, 1},
        {"Tripod station tag", 16,
         (tripodText + "OC,O~3,N 5100.000,E 1100.000\nSS,FP4,AR1.0,ZE95.0,SD5.0\n"), "1:2 | ~:4 / ", 0, 1},
        {"Tripod set-up heights of a damaged station", 16,
         (tripodText + "LS,OP~3,HI1.4,HR1.5\nSS,FP4,AR1.0,ZE95.0,SD5.0\n"), "1:2 | ~:4 / ", 0, 1},
        {"Tripod reading from a damaged station", 16,
         (tripodText + "SS,OP~3,FP4,AR1.0,ZE95.0,SD5.0\nSS,OP1,FP5,AR1.0,ZE95.0,SD5.0\n"), "1:2,5 / ", 1, 1},
        {"Tripod reading of a damaged target", 16,
         (tripodText + "SS,OP1,FP~4,AR1.0,ZE95.0,SD5.0,--KERB\n"), "1:2 / ", 1, 1},
        {"Tripod traverse leg of a damaged foresight with a backsight", 16,
         (tripodText + "FD,OP1,FP~4,BP2,AR1.0,ZE95.0,SD5.0\n"), "1:2 / ", 1, 1},
        {"Tripod backsight reading of a damaged backsight", 16,
         (tripodText + "BK,OP1,BP3,BS0.0,BC0.0\nBR,OP1,BP~3,AR1.0,ZE95.0,SD5.0\n"), "1:2 / ", 1, 1},
        {"Tripod known point name", 16, (tripodText + "SP,PN1~0,N 1.0,E 2.0,EL3.0,--CP\n"), "1:2 / ", 1, 1},
        // PSI: a station row of a damaged name or kind
        {"PSI station name", 13, (std::string(psi) + "1,0,MG,S~2,BASE,1.5\n" + psiAfter),
         "S1:P8 | ~:P9 / ", 0, 1},
        {"PSI station kind", 13, (std::string(psi) + "1,~,MG,S2,BASE,1.5\n" + psiAfter), "S1:P8 | ~:P9 / ",
         0, 1},
        {"PSI observation name", 13, (std::string(psi) + "1,2,MG,P~9,KERB,20.000,50.0000,95.0000,1.600\n"),
         "S1:P8 / ", 1, 1},
        {"PSI known point name", 13, (std::string(psi) + "1,1,MG,P~7,5000.000,1000.000,100.000,CP\n"),
         "S1:P8 / ", 1, 1},
        // Galileo: every value is a row of its own, so they follow the damaged station or point
        {"Galileo station name", 1, (std::string(galileo) + "9-ST10~2\n10-HS1.5\n11-PN13\n12-DT5.0\n"),
         "1001:12 | ~:13 / ", 0, 1},
        {"Galileo station record code", 1, (std::string(galileo) + "9-S~1002\n10-HS1.5\n11-PN13\n12-DT5.0\n"),
         "1001:12 | ~:13 / ", 0, 1},
        {"Galileo point name", 1, (std::string(galileo) + "11-PN1~\n12-DT5.0\n13-AZ1.0\n"), "1001:12 / ", 1,
         1},
        {"Galileo point record code", 1, (std::string(galileo) + "11-P~13\n12-DT5.0\n13-AZ1.0\n"),
         "1001:12 / ", 1, 1},
        {"Galileo model 2 station name", 2, "ST,1001\nPT,12\nDT,25.0\nST,10~2\nPT,13\nDT,5.0\n",
         "1001:12 | ~:13 / ", 0, 1},
        {"Galileo mode 3 point name", 1, "1-MO3\n2-PN5\n3-IPCP\n4-PN~6\n5-IPFENCE\n", " / 5", 1, 1},
        // PSN: the base station is the first one, which a damaged name must not shift
        {"PSN first station name", 4, "STAZIONI\n~3 1.55\n4 1.60\nPUNTI\n12 4 10.00 95.0000 120.0000 1.60\n",
         "~: | 4:12 / ", 0, 1},
        // a damaged section header: its records are no records of the section before
        {"PSN section header", 4, "STAZIONI\n3 1.55\nPU~TI\n12 3 10.00 95.0000 120.0000 1.60\n", "3: / ", 0, 1},
        // the record files' station book: a station of a damaged name or height
        // (the block file: below)
    };
    for (const TNeighbourCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t before = host->UnreadTotal();
        TDRJobImp job;
        const HRESULT hr = Import(c.model, WithNuls(c.text.c_str()), job);
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(Outline(JobToJson(job)), c.outline);
        EXPECT_EQ(job.DamagedMeasuredPointCount() + job.DamagedKnownPointCount(), c.damagedPoints);
        EXPECT_EQ(host->UnreadTotal() - before, c.told);
    }
}

// A damaged station takes its own values; the station before keeps its own, and a damaged point
// gives none of its values to the point before.
TEST_F(NikonDriver, DamagedRowsCarryNoValueToTheirNeighbours)
{
    // the height of the damaged station's row stays with it
    QJsonObject job = ImportJson(14, WithNuls("ST,A1,1.600\nSS,P1,1.6,25.0,100.0,95.0,t,\nST,A~2,1.500\n"));
    ASSERT_EQ(Stations(job).size(), 2);
    EXPECT_DOUBLE_EQ(StationAt(job, 0).value("instrumentHeight").toDouble(), 1.6);
    EXPECT_TRUE(StationAt(job, 1).value("damaged").toBool());
    EXPECT_DOUBLE_EQ(StationAt(job, 1).value("instrumentHeight").toDouble(), 1.5);
    EXPECT_FALSE(StationAt(job, 0).contains("damaged"));
    // Galileo: the distance of a damaged point is not the point before's
    job = ImportJson(1, WithNuls("1-ST1001\n4-PN12\n8-DT25.000\n11-PN1~\n12-DT5.0\n"));
    EXPECT_DOUBLE_EQ(Value(ObservationAt(job, 0, 0), 54), 25.0);
    // Tripod: the place of a damaged set-up is not the current station's
    job = ImportJson(16, WithNuls("OC,OP1,N 5000.000,E 1000.000\nSS,OP1,FP2,AR1.0,ZE95.0,SD5.0\n"
                                  "OC,OP~1,N 6000.000,E 2000.000\n"));
    EXPECT_DOUBLE_EQ(Value(StationAt(job, 0), 42), 5000.0);
    // PSN: the base station's coordinates go to the first station, damaged, not to the second
    job = ImportJson(4, WithNuls("STAZIONI\n~3 1.55\n4 1.60\nSTAZ.\n1000.0 2000.0 100.0\n"));
    ASSERT_EQ(Stations(job).size(), 2);
    EXPECT_FALSE(HasValue(StationAt(job, 1), 41));
}

// The record and block files: a station that cannot be read whole keeps its place, damaged, so
// that the observations after it are not placed under the one before it.
TEST_F(NikonDriver, DamagedStationsOfRecordAndBlockFilesKeepTheirObservations)
{
    const auto records = RecordFile;
    const auto block = [](const char* kind, const char* name, int rows, int badRow = -1) {
        QByteArray b = WithNuls(kind) + "\r\nx\r\n" + WithNuls(name) + "\r\n";
        for (int i = 3; i < rows; ++i)
            b += (i == badRow ? "abc" : "1.5") + QByteArray("\r\n");
        return b;
    };
    const QByteArray first = block("@ST", "#S1", 14) + block("@SS", "#P1", 23);
    const QByteArray after = block("@SS", "#P2", 23);
    const char* const s1 = "1|S1|0|1.500|0.0|";
    const char* const p1 = "2|P1|1.600|TREE|100.0000|95.0000|25.000|";
    const char* const p2 = "2|P2|1.600|KERB|100.0000|95.0000|25.000|";
    const struct {
        const char* what;
        int32_t model;
        QByteArray text;
        const char* outline;
        int64_t told;
    } cases[] = {
        {"station book station name", 5, records({s1, p1, "1|S~2|0|1.500|0.0|", p2}), "S1:P1 | ~:P2 / ", 1},
        {"station book station height", 5, records({s1, p1, "1|S2|0|tall|0.0|", p2}), "S1:P1 | ~:P2 / ", 1},
        {"block station name", 28, first + block("@ST", "#S~2", 14) + after, "S1:P1 | ~:P2 / ", 14},
        {"block station kind", 28, first + block("@S~", "#S2", 14) + after, "S1:P1 | ~:P2 / ", 14},
        {"block station height", 28, first + block("@ST", "#S2", 14, 6) + after, "S1:P1 | ~:P2 / ", 14},
        {"block station a row short", 28, first + block("@ST", "#S2", 13) + after, "S1:P1 | ~:P2 / ", 13},
        {"block observation kind", 28, first + block("@S~", "#P2", 23), "S1:P1 / ", 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t before = host->UnreadTotal();
        EXPECT_EQ(Outline(ImportJson(c.model, c.text)), c.outline);
        EXPECT_EQ(host->UnreadTotal() - before, c.told);
    }
}
