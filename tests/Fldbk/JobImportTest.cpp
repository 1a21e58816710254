// Instrument jobs through the real GSI driver into a document: the points, their codes and
// values, the duplicate-code rule, the question before the irreversible change, the download.

#include "tests/Fldbk/FldbkFixture.h"
#include "tests/support/MangledInput.h"
#include "tests/support/TestEnv.h"
#include "drivers/host/DrHost.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <set>

namespace {

constexpr double kUndefined = -1e100;

// The points a job gives, worked out from the job as drdtool prints it: one per name, known
// points, then named stations, then observations, each with both plane coordinates.
std::map<QString, TDrawnPoint> ExpectedFromDrdtool(const QJsonObject& job)
{
    std::map<QString, TDrawnPoint> out;
    auto offer = [&](const QJsonObject& o) {
        const QJsonObject v = o.value("values").toObject();
        const QString name = o.value("name").toString();
        if (!v.contains("41") || !v.contains("42") || name.isEmpty() || out.count(name))
            return;
        QString label = o.value("remark").toString();
        if (label.isEmpty())
            label = o.value("altText").toString();
        out[name] = {label, o.value("code").toString(), v.value("41").toDouble(), v.value("42").toDouble(),
                     v.contains("43") ? v.value("43").toDouble() : kUndefined};
    };
    for (const QJsonValue& k : job.value("knownPoints").toArray())
        offer(k.toObject());
    const QJsonArray stations = job.value("stations").toArray();
    for (const QJsonValue& s : stations)
        if (!s.toObject().value("implicit").toBool())
            offer(s.toObject());
    for (const QJsonValue& s : stations)
        for (const QJsonValue& o : s.toObject().value("observations").toArray())
            offer(o.toObject());
    return out;
}

// The observations drdtool prints without coordinates of their own: the ones a reduction may place.
std::set<QString> ObservationsWithoutCoordinates(const QJsonObject& job)
{
    std::set<QString> out;
    for (const QJsonValue& s : job.value("stations").toArray())
        for (const QJsonValue& o : s.toObject().value("observations").toArray()) {
            const QJsonObject v = o.toObject().value("values").toObject();
            if (!v.contains("41") || !v.contains("42"))
                out.insert(o.toObject().value("name").toString());
        }
    return out;
}

// Every point with coordinates in the job is drawn as the job gives it; any other drawn point is
// an observation the reduction placed.
void ExpectSamePoints(const std::map<QString, TDrawnPoint>& drawn, const std::map<QString, TDrawnPoint>& expected,
                      const std::set<QString>& reducible, const QString& what)
{
    ASSERT_GE(drawn.size(), expected.size()) << qPrintable(what);
    for (const auto& [code, e] : expected) {
        const auto it = drawn.find(code);
        ASSERT_NE(it, drawn.end()) << qPrintable(what) << " " << qPrintable(code);
        const TDrawnPoint& d = it->second;
        EXPECT_EQ(d.name, e.name) << qPrintable(what) << " " << qPrintable(code);
        EXPECT_EQ(d.codeValue, e.codeValue) << qPrintable(what) << " " << qPrintable(code);
        EXPECT_DOUBLE_EQ(d.x, e.x) << qPrintable(what) << " " << qPrintable(code);
        EXPECT_DOUBLE_EQ(d.y, e.y) << qPrintable(what) << " " << qPrintable(code);
        EXPECT_DOUBLE_EQ(d.z, e.z) << qPrintable(what) << " " << qPrintable(code);
    }
    for (const auto& [code, d] : drawn) {
        if (!expected.count(code)) {
            EXPECT_TRUE(reducible.count(code)) << qPrintable(what) << " " << qPrintable(code);
        }
    }
}

} // namespace

TEST_F(FldbkTest, GsiFixturesGiveThePointsDrdtoolPrints)
{
    const QStringList files = QDir(TestDataDir() + "/gsi").entryList({"*.gsi"}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 8);
    int withPoints = 0;
    for (const QString& file : files) {
        NewDocument();
        const TProcessRun r = RunDrdtool({"import", "tsdrvOrvikB", "3", Gsi(file)});
        ASSERT_TRUE(r.code == 0 || r.code == 3) << qPrintable(file) << qPrintable(r.err);
        const QJsonObject job = QJsonDocument::fromJson(r.out).object();
        const auto expected = ExpectedFromDrdtool(job);
        const TFldbkImportResult result = Import(OrvikB(), 2, Gsi(file));
        if (expected.empty()) {
            EXPECT_FALSE(result.placed) << qPrintable(file);
            EXPECT_FALSE(result.error.isEmpty()) << qPrintable(file);
        } else {
            ++withPoints;
            ASSERT_TRUE(result.placed) << qPrintable(file) << qPrintable(result.error);
            EXPECT_EQ(result.record.placed, int64_t(Points().size())) << qPrintable(file);
            EXPECT_EQ(result.record.renamed, 0) << qPrintable(file);
        }
        ExpectSamePoints(Points(), expected, ObservationsWithoutCoordinates(job), file);
        EXPECT_TRUE(m_Boxes.isEmpty()) << qPrintable(file) << ": nothing to ask in an empty drawing";
    }
    EXPECT_GE(withPoints, 4) << "most fixtures carry coordinates";
}

TEST_F(FldbkTest, StationJobGivesItsPointsWithCodesNamesAndValues)
{
    const TFldbkImportResult result = Import(OrvikB(), 2, Gsi("station_job.gsi"));
    ASSERT_TRUE(result.placed) << qPrintable(result.error);
    const auto points = Points();
    // the known point (last in the file), the station, which the job holds twice, and the two
    // observations with a distance (see the next test)
    ASSERT_EQ(points.size(), 4u);
    ASSERT_TRUE(points.count("ST1"));
    EXPECT_DOUBLE_EQ(points.at("ST1").x, 100.0);
    EXPECT_DOUBLE_EQ(points.at("ST1").y, 200.0);
    EXPECT_DOUBLE_EQ(points.at("ST1").z, 10.0);
    ASSERT_TRUE(points.count("K1"));
    EXPECT_DOUBLE_EQ(points.at("K1").x, 123.456);
    EXPECT_DOUBLE_EQ(points.at("K1").y, -0.5);
    EXPECT_DOUBLE_EQ(points.at("K1").z, 1.0);
    EXPECT_EQ(points.at("K1").codeValue, "FENC");
    EXPECT_TRUE(result.report.join('\n').contains("1 repeated point names")) << qPrintable(result.report.join('\n'));
    EXPECT_GT(result.record.notPlaced, 0);
    EXPECT_TRUE(result.report.first().contains(QString::number(result.record.placed)));
    ASSERT_EQ(m_Log.Records().size(), 1u);
    EXPECT_EQ(m_Log.Records()[0].driver, "TSDRVORVIKB.DRD");
    EXPECT_EQ(m_Log.Records()[0].placed, int64_t(points.size()));
}

// The station job's radiated observations, reduced by hand: ST1 at (100, 200, 10), instrument
// height 1.5, no orientation and no backsight, so Hz is the azimuth.
// - the first: Hz 100 gon, Z 100 gon, sd 12.346, target 1.3: (112.346, 200, 10 + 1.5 - 1.3)
// - P2, read in face 2 (Hz 200, V 300 gon) is face 1 Hz 0, Z 100: sd 5 due north: (100, 205, 11.5)
// - P3 has angles only and stays out.
TEST_F(FldbkTest, AStationJobPlacesItsRadiatedObservations)
{
    const TFldbkImportResult result = Import(OrvikB(), 2, Gsi("station_job.gsi"));
    ASSERT_TRUE(result.placed) << qPrintable(result.error);
    const auto points = Points();
    const TDrawnPoint* first = nullptr;
    for (const auto& [code, p] : points)
        if (code.startsWith("P") && code.contains("1"))
            first = &p;
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->x, 112.346, 1e-9);
    EXPECT_NEAR(first->y, 200, 1e-9);
    EXPECT_NEAR(first->z, 10.2, 1e-9);
    EXPECT_EQ(first->codeValue, "7");
    ASSERT_TRUE(points.count("P2"));
    EXPECT_NEAR(points.at("P2").x, 100, 1e-9);
    EXPECT_NEAR(points.at("P2").y, 205, 1e-9);
    EXPECT_NEAR(points.at("P2").z, 11.5, 1e-9);
    EXPECT_FALSE(points.count("P3"));
    const QString report = result.report.join('\n');
    EXPECT_TRUE(report.contains("2 observations reduced to coordinates")) << qPrintable(report);
    EXPECT_TRUE(report.contains("1 stations without orientation: their horizontal angles were taken as azimuths"))
        << qPrintable(report);
    EXPECT_TRUE(report.contains("1 observations without a horizontal angle or a distance not placed"))
        << qPrintable(report);
}

TEST_F(FldbkTest, CodesAlreadyInTheDrawingTakeTheNextFreeCodeAndAreReported)
{
    AddPointWithUndo("K1", 1, 2);
    AddPointWithUndo("K2", 5, 6);
    // the job: known point K2 (4, 5, 0.6), then station K1 (1, 2, 0.3)
    const TFldbkImportResult result = Import(OrvikB(), 2, Gsi("known_points.gsi"));
    ASSERT_TRUE(result.placed) << qPrintable(result.error);
    const auto points = Points();
    ASSERT_EQ(points.size(), 4u);
    // the drawing's points keep their codes and places
    EXPECT_DOUBLE_EQ(points.at("K1").x, 1.0);
    EXPECT_DOUBLE_EQ(points.at("K2").x, 5.0);
    // K2 takes K3; K1 then finds K2 and K3 taken and takes K4
    EXPECT_DOUBLE_EQ(points.at("K3").x, 4.0);
    EXPECT_DOUBLE_EQ(points.at("K3").z, 0.6);
    EXPECT_DOUBLE_EQ(points.at("K4").y, 2.0);
    EXPECT_DOUBLE_EQ(points.at("K4").z, 0.3);
    EXPECT_EQ(result.record.renamed, 2);
    const QString report = result.report.join('\n');
    EXPECT_TRUE(report.contains("2 codes already in the drawing were made unique")) << qPrintable(report);
    EXPECT_TRUE(report.contains("Code K2 taken: the new point is K3")) << qPrintable(report);
    EXPECT_TRUE(report.contains("Code K1 taken: the new point is K4")) << qPrintable(report);
    EXPECT_EQ(m_Boxes.size(), 1) << "the undo history goes only after the question";
    EXPECT_TRUE(m_Doc->IsUndoEmpty());
}

TEST_F(FldbkTest, ARefusedIrreversibleChangeChangesNothing)
{
    AddPointWithUndo("A", 1, 2);
    const int before = EntityCount();
    m_BoxAnswer = IDNO;
    const TFldbkImportResult result = Import(OrvikB(), 2, Gsi("station_job.gsi"));
    EXPECT_FALSE(result.placed);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(m_Boxes.size(), 1);
    EXPECT_EQ(EntityCount(), before);
    EXPECT_FALSE(m_Doc->IsUndoEmpty()) << "the history stays when the user says no";
    EXPECT_TRUE(m_Log.Records().empty());
}

TEST_F(FldbkTest, TheSameFileAgainAsksFirst)
{
    ASSERT_TRUE(Import(OrvikB(), 2, Gsi("station_job.gsi")).placed);
    const int after = EntityCount();
    ASSERT_TRUE(m_Boxes.isEmpty());
    m_BoxAnswer = IDNO;
    TFldbkImportResult again = Import(OrvikB(), 2, Gsi("station_job.gsi"));
    EXPECT_TRUE(again.cancelled);
    ASSERT_EQ(m_Boxes.size(), 1);
    EXPECT_TRUE(m_Boxes[0].contains("already imported")) << qPrintable(m_Boxes[0]);
    EXPECT_EQ(EntityCount(), after);
    m_BoxAnswer = IDYES;
    again = Import(OrvikB(), 2, Gsi("station_job.gsi"));
    ASSERT_TRUE(again.placed);
    EXPECT_EQ(again.record.renamed, again.record.placed) << "every code of the job is taken now";
    EXPECT_EQ(m_Log.Records().size(), 2u);
}

TEST_F(FldbkTest, DownloadFillsTheJobThroughTheModelsControlForm)
{
    const QString folder = TestDriverSettingsFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile canned(folder + "download.txt");
    ASSERT_TRUE(canned.open(QIODevice::WriteOnly));
    canned.write("JOB FIELD\nKP B1 10.5 20.25 3.125\nKP B2 11 21 -1e100\nST S1 1.5\nMP P1 1.0 1.5 20 1.3\n");
    canned.close();
    const TFldbkImportResult result = Import(TestDriver(), 1, QString(), true);
    ASSERT_TRUE(result.placed) << qPrintable(result.error);
    const auto points = Points();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_DOUBLE_EQ(points.at("B1").x, 10.5);
    EXPECT_DOUBLE_EQ(points.at("B1").y, 20.25);
    EXPECT_DOUBLE_EQ(points.at("B1").z, 3.125);
    EXPECT_DOUBLE_EQ(points.at("B2").z, kUndefined);
    EXPECT_TRUE(m_Log.Records()[0].file.isEmpty());
    EXPECT_TRUE(result.report.join('\n').contains("1 observations from stations without coordinates"))
        << qPrintable(result.report.join('\n'));
    EXPECT_TRUE(result.report.join('\n').contains("1 stations without coordinates"));

    // a model without a control form is not asked to download
    NewDocument();
    const TFldbkImportResult refused = Import(TestDriver(), 0, QString(), true);
    EXPECT_FALSE(refused.placed);
    EXPECT_TRUE(refused.error.contains("cannot receive from the instrument")) << qPrintable(refused.error);
    EXPECT_EQ(EntityCount(), 0);
}

// A Nikon RAW set-up oriented on a backsight the job does not name records its backsight reading
// without a point name or a distance ("F1,,1.500,,0.0000,110.5344,..."): the import takes it as
// the station's orientation and places every shot, without calling that reading a fault. Its
// station record gives back bearing 0 and circle reading 0: the instrument's orientation, 0.
TEST_F(FldbkTest, ANikonJobWithAnUnnamedBacksightPlacesItsShotsWithoutAFalseWarning)
{
    QByteArray rows = ReadWholeFile(TestDataDir() + "/nikon/backsight_unnamed.raw");
    ASSERT_TRUE(rows.contains("\nF1,,1.500,,0.0000,110.5344,"));
    // the station's coordinates, given by a coordinate record of its name, so that it is reduced
    rows.replace("ST,1,", "UP,1,,1000.000,2000.000,100.000,\nST,1,");
    const TFldbkImportResult r =
        Import(TestBinDir() + "/DRD/tsdrvNikon.drd", 14, WriteHomeFile("backsight_unnamed.raw", rows));
    ASSERT_TRUE(r.placed) << qPrintable(r.error);
    const QString report = r.report.join('\n');
    EXPECT_TRUE(report.contains("3 observations reduced to coordinates from their stations")) << qPrintable(report);
    EXPECT_TRUE(report.contains("1 stations oriented by the orientation the instrument gave")) << qPrintable(report);
    EXPECT_FALSE(report.contains("not placed")) << qPrintable(report);
    EXPECT_FALSE(report.contains("could not")) << qPrintable(report);
    EXPECT_EQ(r.record.notPlaced, 0);

    // Hz is the azimuth (back bearing 0 - circle reading 0 on the backsight); from the
    // station (1000, 2000, 100), instrument height 1.6: E = E0 + sd sin Z sin Hz,
    // N = N0 + sd sin Z cos Hz, H = H0 + 1.6 + sd cos Z - target height
    const auto points = Points();
    ASSERT_EQ(points.size(), 4u);
    const struct {
        const char* code;
        double sd, hz, z, ht;
    } shots[] = {{"101", 25.123, 35.1234, 99.8765, 1.5}, {"102", 18.456, 120.4567, 101.2345, 1.5},
                 {"103", 42.789, 250.0001, 100.5, 1.3}};
    constexpr double kGon = 3.14159265358979323846 / 200.0;
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.code);
        ASSERT_TRUE(points.count(shot.code));
        const TDrawnPoint& p = points.at(shot.code);
        const double hd = shot.sd * std::sin(shot.z * kGon);
        EXPECT_NEAR(p.x, 1000 + hd * std::sin(shot.hz * kGon), 1e-6);
        EXPECT_NEAR(p.y, 2000 + hd * std::cos(shot.hz * kGon), 1e-6);
        EXPECT_NEAR(p.z, 100 + 1.6 + shot.sd * std::cos(shot.z * kGon) - shot.ht, 1e-6);
    }
    ASSERT_TRUE(points.count("1"));
    EXPECT_DOUBLE_EQ(points.at("1").x, 1000);
}

// A Nikon RAW set-up oriented on a back bearing with no backsight point: its station record
// gives the bearing (50 gon) and the circle reading on the backsight, and every reading r lies at
// bearing 50 + r - that circle reading, whether the header says the circle was zeroed on the
// backsight or set to azimuths. Read by the real driver and placed by the field book's import.
TEST_F(FldbkTest, ANikonStationOrientedByItsBackBearingPlacesItsShotsAtTheirBearings)
{
    // Worked out by hand from the station (1000, 2000, 100), instrument height 1.6, both shots
    // level (zenith 100 gon: horizontal distance = slope distance, no rise), target height 1.5:
    // 101, 10 m at bearing 50 gon (45 deg): E = 1000 + 10 sin 45 = 1007.0710678118654755,
    //      N = 2000 + 10 cos 45 = 2007.0710678118654755
    // 102, 20 m at bearing 150 gon (135 deg): E = 1000 + 20 sin 135 = 1014.142135623730950,
    //      N = 2000 + 20 cos 135 = 1985.857864376269050
    // H = 100 + 1.6 + 0 - 1.5 = 100.1 for both
    const struct {
        const char* code;
        double e, n, h;
    } want[] = {{"101", 1007.0710678118654755, 2007.0710678118654755, 100.1},
                {"102", 1014.142135623730950, 1985.857864376269050, 100.1}};
    const struct {
        const char* what;
        const char* header;
        const char* station;     // the bearing, then the circle reading on the backsight
        const char* readings[3]; // horizontal readings of the backsight, 101 and 102
    } cases[] = {
        {"zeroed on the backsight", "HA zero to BS", "50.0000,0.0000", {"0.0000", "0.0000", "100.0000"}},
        {"set to azimuths, the row's circle reading 0", "Azimuth", "50.0000,0.0000", {"0.0000", "0.0000", "100.0000"}},
        {"set to azimuths, the circle on it", "Azimuth", "50.0000,50.0000", {"50.0000", "50.0000", "150.0000"}},
        {"zeroed, a row without its circle reading", "HA zero to BS", "50.0000", {"0.0000", "0.0000", "100.0000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NewDocument();
        const QByteArray rows = QByteArray("CO,Nikon RAW data format V2.00\nCO,Dist Units: Metres\n"
                                           "CO,Angle Units: Gons\nCO,Coord Order: ENZ\nCO,HA Raw data: ") +
                                c.header + "\nUP,1,,1000.000,2000.000,100.000,\nST,1,,,,1.600," + c.station +
                                "\nF1,,1.500,," + c.readings[0] + ",100.0000,13:47:08\nSS,101,1.500,10.000," +
                                c.readings[1] + ",100.0000,13:48:10,\nSS,102,1.500,20.000," + c.readings[2] +
                                ",100.0000,13:48:55,\n";
        const TFldbkImportResult r =
            Import(TestBinDir() + "/DRD/tsdrvNikon.drd", 14, WriteHomeFile("back_bearing.raw", rows));
        ASSERT_TRUE(r.placed) << qPrintable(r.error);
        const QString report = r.report.join('\n');
        EXPECT_TRUE(report.contains("2 observations reduced to coordinates")) << qPrintable(report);
        EXPECT_TRUE(report.contains("1 stations oriented by the orientation the instrument gave"))
            << qPrintable(report);
        EXPECT_FALSE(report.contains("taken as azimuths")) << qPrintable(report);
        EXPECT_EQ(r.record.notPlaced, 0);
        const auto points = Points();
        ASSERT_EQ(points.size(), 3u);
        for (const auto& w : want) {
            SCOPED_TRACE(w.code);
            ASSERT_TRUE(points.count(w.code));
            EXPECT_NEAR(points.at(w.code).x, w.e, 1e-9);
            EXPECT_NEAR(points.at(w.code).y, w.n, 1e-9);
            EXPECT_NEAR(points.at(w.code).z, w.h, 1e-9);
        }
    }
}

// Mangled jobs: cut files, each kind of line end and noise. The import never crashes or hangs;
// it places exactly the points drdtool reads from the same bytes or says why it placed none, and
// whatever drdtool reports as dropped (exit code 3) the import's report names too.
TEST_F(FldbkTest, MangledJobsPlaceWhatTheReaderKeepsAndNameWhatItDrops)
{
    for (const char* fixture : {"obs_before_station.gsi", "station_job.gsi"}) {
        QFile f(Gsi(fixture));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        NewDocument();
        const std::map<QString, TDrawnPoint> whole = (Import(OrvikB(), 2, Gsi(fixture)), Points());
        ASSERT_FALSE(whole.empty()) << fixture;
        for (const TMangledInput& variant : LineEndVariants(bytes)) {
            NewDocument();
            const TFldbkImportResult r = Import(OrvikB(), 2, WriteHomeFile("variant.gsi", variant.bytes));
            ASSERT_TRUE(r.placed) << fixture << " " << qPrintable(variant.label) << qPrintable(r.error);
            ExpectSamePoints(Points(), whole, {}, QString::fromLatin1(fixture) + " " + variant.label);
        }
        int compared = 0;
        ForEachMangledInput(bytes, [&](const TMangledInput& in) {
            NewDocument();
            const QString path = WriteHomeFile("mangled.gsi", in.bytes);
            const TFldbkImportResult r = Import(OrvikB(), 2, path);
            const QString what = QString::fromLatin1(fixture) + " " + in.label;
            EXPECT_TRUE(r.placed || !r.error.isEmpty()) << qPrintable(what) << ": nothing placed without a word";
            // drdtool as the reference on the noise and on cuts at every 16th byte: a process a case
            if (in.label.startsWith(QStringLiteral("cut after ")) && in.label.section(u' ', 2, 2).toInt() % 16)
                return;
            ++compared;
            const TProcessRun tool = RunDrdtool({"import", "tsdrvOrvikB", "3", path});
            if (tool.code != 0 && tool.code != 3)
                return; // drdtool refuses the file too; the import said why above
            const QJsonObject job = QJsonDocument::fromJson(tool.out).object();
            ExpectSamePoints(Points(), ExpectedFromDrdtool(job), ObservationsWithoutCoordinates(job), what);
            if (tool.code == 3 && r.placed)
                EXPECT_GT(r.report.size(), 1)
                    << qPrintable(what) << ": drdtool reported drops: " << qPrintable(tool.err);
        });
        EXPECT_GT(compared, 30) << fixture;
    }
}
