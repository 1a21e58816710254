// tsdrvOrvikB and GSI rows that did not read whole: a station, point or code row with a damaged
// byte still opens what it stood for, so that the rows after it stay with it and never reach the
// station, point or code before; the row is told once.

#include "platform/numbers/RealValue.h"
#include "tests/support/JobOutline.h"
#include "tests/support/ReadTable.h"
#include "tests/tsdrvOrvikB/GsiJobFixture.h"

#include <QStringList>

namespace {

// One GSI16 word; data may hold a NUL.
QByteArray Word(const char* index, const char* info, const QByteArray& data)
{
    return QByteArray(index) + info + '+' + data.rightJustified(16, '0') + ' ';
}

QByteArray Row(std::initializer_list<QByteArray> words)
{
    QByteArray r = "*";
    for (const QByteArray& w : words)
        r += w;
    return r + "\r\n";
}

// The text with a NUL for its last character: "ST2" becomes "ST<NUL>".
QByteArray Nul(const char* text)
{
    QByteArray t(text);
    t[t.size() - 1] = '\0';
    return t;
}

QByteArray Station(const QByteArray& name, const char* height = "1500")
{
    return Row({Word("11", "0001", name), Word("84", "..00", "1000000"), Word("85", "..00", "2000000"),
                Word("88", "..00", height)});
}
QByteArray Shot(const QByteArray& name, std::initializer_list<QByteArray> more = {})
{
    QByteArray r = "*" + Word("11", "0002", name) + Word("21", ".102", "1000000") + Word("22", ".102", "9000000") +
                   Word("31", "..00", "12000");
    for (const QByteArray& w : more)
        r += w;
    return r + "\r\n";
}
QByteArray Code(const QByteArray& code, std::initializer_list<QByteArray> more = {})
{
    QByteArray r = "*" + Word("41", "0003", code);
    for (const QByteArray& w : more)
        r += w;
    return r + "\r\n";
}

QByteArray ReadFixture(const char* name)
{
    QFile f(TestDataDir() + QStringLiteral("/gsi/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

} // namespace

// Rows of the general job reader with one damaged byte, and where their neighbours go.
TEST_F(GsiJob, ADamagedRowKeepsItsNeighboursWhereTheyBelong)
{
    const QByteArray st1 = Station("ST1"), a1 = Shot("A1"), b1 = Shot("B1"), c1 = Shot("C1");
    const QByteArray repeated = "A2 21.102+0000000006000000"; // station_group.gsi's reading passed over
    struct {
        const char* what;
        QByteArray bytes;
        const char* layout;
        int64_t unread;
        int64_t damagedPoints;
    } const cases[] = {
        {"a clean job", st1 + a1 + Station("ST2") + b1 + c1, "ST1[A1] ST2[B1,C1]", 0, 0},
        {"a station with a NUL in its name keeps its shots", st1 + a1 + Station(Nul("ST2")) + b1 + c1,
         "ST1[A1] ~[B1,C1]", 1, 0},
        {"the first station damaged: its shots join no other station", Station(Nul("ST1")) + a1 + Station("ST2") + b1,
         "~[A1] ST2[B1]", 1, 0},
        {"a station whose name's first word index is damaged",
         st1 + a1 + QByteArray("*1\0", 3) + Station("ST2").mid(3) + b1, "ST1[A1] ~[B1]", 1, 0},
        {"a shot with a damaged name is left out with its code and heights",
         st1 + Shot(Nul("A1"), {Word("87", "..00", "1800"), Word("71", "....", "TREE")}) + b1, "ST1[B1]", 1, 1},
        {"a damaged code is missing, never the code before",
         st1 + Code("CODE1") + a1 + Code(Nul("WALL")) + b1, "ST1[A1/CODE1,B1]", 1, 0},
        {"a damaged code word of a shot is missing, never the code row's",
         st1 + Code("CODE1") + Shot("A1", {Word("71", "....", Nul("KERB"))}), "ST1[A1]", 1, 0},
        {"a code row that makes a station, with a damaged name",
         st1 + a1 + Code("7", {Word("42", "....", Nul("S9")), Word("43", "....", "1500")}) + b1, "ST1[A1] ~[B1]", 1,
         0},
        {"a code row that makes a station, with a damaged code", st1 + a1 + Code(Nul("7"), {Word("42", "....", "S9"),
                                                                                           Word("43", "....", "1500")}) +
                                                                     b1,
         "ST1[A1] S9[B1]", 1, 0},
        {"a shot's damaged instrument height: the set-up cannot be told",
         st1 + a1 + Shot("B1", {Word("88", "..00", Nul("1500"))}) + c1, "ST1[A1] ~[B1,C1]", 1, 0},
        {"a free-station marker whose word index is damaged: its readings join no station before",
         QByteArray(ReadFixture("free_station.gsi")).replace("*119999", QByteArray("*1\0" "9999", 7)),
         "~[K1,K2] FS01[]", 1, 0},
        // a station group passes over a reading repeated with a distance: one whose Hz label is
        // damaged is passed over as the clean one is, never kept as another reading of A2
        {"a repeated reading's label damaged in place of a digit",
         ReadFixture("station_group.gsi").replace(repeated, QByteArray("A2 2\0.102+0000000006000000", 26)), "ST2[A2]", 1,
         0},
        {"a repeated reading's label with a NUL put in",
         ReadFixture("station_group.gsi").replace(repeated, QByteArray("A2 2\0" "1.102+0000000006000000", 27)),
         "ST2[A2]", 1, 0},
        {"a row of no kind that can be told is passed over", st1 + a1 + QByteArray("*\0\0\0\r\n", 6) + b1, "ST1[A1,B1]", 1, 0},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        TDRJobImp job;
        ASSERT_EQ(Import(3, c.bytes, job), S_OK);
        EXPECT_EQ(StationLayout(job).toStdString(), c.layout);
        EXPECT_EQ(job.DamagedMeasuredPointCount(), c.damagedPoints);
    });
    EXPECT_EQ(host->UnreadTotal(), total);
}

// The fixtures with a NUL in a station's name, through every model that reads a job: the job is
// the clean one with that station nameless, its shots its own (the shots after the station in
// obs_before_station.gsi stay off the implicit station; the two set-ups of station_job.gsi stay
// two).
TEST_F(GsiJob, FixtureStationsWithADamagedNameKeepTheirShots)
{
    for (const char* fixture : {"obs_before_station.gsi", "station_job.gsi", "station_group.gsi", "units_gsi8.gsi"}) {
        const QByteArray clean = ReadFixture(fixture);
        const QByteArray name = QByteArray(fixture) == "station_group.gsi" ? "ST2"
                                : QByteArray(fixture) == "units_gsi8.gsi"  ? "S1"
                                                                           : "ST1";
        QByteArray damaged = clean;
        const qsizetype at = damaged.indexOf(name + ' ');
        ASSERT_GE(at, 0) << fixture;
        damaged[at + name.size() - 1] = '\0';
        for (int32_t model = 1; model <= 14; ++model) {
            if (model == 2)
                continue; // known points only
            SCOPED_TRACE(std::string(fixture) + " model " + std::to_string(model));
            TDRJobImp before, after;
            const int64_t start = host->UnreadTotal();
            ASSERT_EQ(Import(model, clean, before), S_OK);
            const int64_t told = host->UnreadTotal();
            ASSERT_EQ(Import(model, damaged, after), S_OK);
            EXPECT_EQ(host->UnreadTotal() - told, told - start + 1) << "the damaged row, once";
            QString expected = StationLayout(before);
            expected.replace(QString::fromLatin1(name) + QLatin1Char('['), QStringLiteral("~["));
            EXPECT_EQ(StationLayout(after).toStdString(), expected.toStdString());
            // the damaged station keeps its instrument height and coordinates, and nothing else is it
            int damagedStations = 0;
            for (const auto& st : after.Stations())
                if (st->damaged) {
                    ++damagedStations;
                    EXPECT_TRUE(IsUsableReal(st->instrumentHeight));
                    EXPECT_TRUE(st->d.name.ToQString().isEmpty());
                }
            EXPECT_GE(damagedStations, 1);
        }
    }
}

// A damaged word of a row is missing from what the row gives; the row's other words stay.
TEST_F(GsiJob, ADamagedWordIsMissingNotTakenFromANeighbour)
{
    const QByteArray st = Row({Word("11", "0001", "ST1"), Word("84", "..00", "1000000"), Word("87", "..00", "1300"),
                               Word("88", "..00", "1500")});
    const QByteArray st2 = Row({Word("11", "0003", "ST2"), Word("84", "..00", "1000000"),
                                Word("87", "..00", Nul("1400")), Word("88", "..00", "1600")});
    TDRJobImp job;
    ASSERT_EQ(Import(3, st + Shot("A1") + st2 + Shot("B1") +
                            Row({Word("11", "0004", "C1"), Word("21", ".102", "1000000"),
                                 Word("22", ".102", Nul("30000000")), Word("31", "..00", "12000")}),
                        job),
              S_OK);
    ASSERT_EQ(StationLayout(job), "ST1[A1] ST2[B1,C1]");
    const auto& a1 = *job.Stations()[0]->points[0];
    EXPECT_DOUBLE_EQ(a1.targetHeight, 1.3);
    const auto& st2Read = *job.Stations()[1];
    EXPECT_DOUBLE_EQ(st2Read.instrumentHeight, 1.6) << "the station's other words stay";
    EXPECT_FALSE(IsUsableReal(st2Read.points[0]->targetHeight)) << "not the target height of ST1";
    // without its vertical angle, the face of the horizontal one cannot be told: both are missing
    const auto& c1 = st2Read.points[1]->d;
    EXPECT_FALSE(c1.values.Has(DRA_HZ));
    EXPECT_FALSE(c1.values.Has(DRA_HZ_FACE2));
    EXPECT_DOUBLE_EQ(c1.values.Get(DRA_SDIST), 12.0);
}

// Model 2 (known points) and coded jobs: a damaged name leaves its point out with its code, a
// damaged code row leaves the points after it without a code, a damaged station keeps its shots.
TEST_F(GsiJob, KnownPointsAndCodedJobsWithDamagedRows)
{
    const QByteArray k1 = Row({Word("11", "0001", Nul("K1")), Word("84", "..00", "1000"), Word("71", "....", "BASE")});
    const QByteArray k2 = Row({Word("11", "0003", "K2"), Word("81", "..00", "4000")});
    const QByteArray k3 = Row({Word("11", "0005", "K3"), Word("81", "..00", "5000")});
    TDRJobImp known;
    const int64_t before = host->UnreadTotal();
    ASSERT_EQ(Import(2, k1 + Code("CURB") + k2 + Code(Nul("WALL")) + k3, known), S_OK);
    EXPECT_EQ(host->UnreadTotal() - before, 2);
    ASSERT_EQ(Names(known.KnownPoints()), "K2,K3");
    EXPECT_EQ(known.DamagedKnownPointCount(), 1);
    EXPECT_EQ(known.KnownPoints()[0]->d.code.ToQString(), "CURB");
    EXPECT_EQ(known.KnownPoints()[1]->d.code.ToQString(), "") << "not CURB";

    QByteArray coded = ReadFixture("coded_job.gsi");
    TDRJobImp clean, damaged;
    ASSERT_EQ(Import(3, coded, clean), S_OK);
    ASSERT_TRUE(StationLayout(clean).startsWith("S1[P")) << qPrintable(StationLayout(clean));
    coded.replace("00000000000000S1 44", QByteArray("00000000000000S\0 44", 19));
    ASSERT_EQ(Import(3, coded, damaged), S_OK);
    EXPECT_EQ(StationLayout(damaged), QString(StationLayout(clean)).replace("S1[", "~["));
    EXPECT_DOUBLE_EQ(damaged.Stations()[0]->instrumentHeight, 1.65);
    // a NUL put in front of the station's name word: the word cannot be told, the station is damaged
    QByteArray pushed = ReadFixture("coded_job.gsi");
    pushed.replace("ROAD 43", QByteArray("ROAD \0" "43", 8));
    TDRJobImp pushedJob;
    ASSERT_EQ(Import(3, pushed, pushedJob), S_OK);
    EXPECT_EQ(StationLayout(pushedJob), StationLayout(damaged));
    // a damaged word index of a header row: the file is still read as a coded job
    QByteArray header = ReadFixture("coded_job.gsi");
    header[qsizetype(header.indexOf(" 42") + 2)] = '\0';
    TDRJobImp headerJob;
    ASSERT_EQ(Import(3, header, headerJob), S_OK);
    EXPECT_EQ(StationLayout(headerJob), StationLayout(clean));
}
