// The GSI observation rows of the Pardel instruments (code blocks, OCUPAR stations, observations
// and coordinate points) and AutoStation survey files.

#include "tests/support/MangledInput.h"
#include "tests/support/ImportOutcome.h"
#include "tests/tsdrvPardel/PardelFixture.h"
#include "tools/drdtool/JobJson.h"

namespace {

using PardelObservationRows = PardelDriverTest;
using PardelAutoStation = PardelDriverTest;

// One GSI16 word: index, four information characters, sign, data right-aligned in 16 zeros.
QByteArray Word(int index, const char* info, const QByteArray& data, char sign = '+')
{
    // Shorter data is padded with zeros but longer data is not cut, so more than 16 characters
    // would give an overlong word. Word(21, ".322", "1") yields "21.322+0000000000000001" and the
    // space that separates it from the next word.
    return QByteArray::number(index).rightJustified(2, '0') + info + sign + data.rightJustified(16, '0') + ' ';
}

// The leading star marks a row as GSI16, which is why the GSI8 case in CodesAndStations is written
// out by hand without it. Each word brings its own trailing space, so one also stands before the
// line end.
QByteArray Row(std::initializer_list<QByteArray> words)
{
    QByteArray row = "*";
    for (const QByteArray& w : words)
        row += w;
    return row + "\r\n";
}

// Name and both angles, with no distance word. The tests pass "1" where the angle itself does not
// matter: at this scale 10000000 is 100 gon, so 1 is 0.00001 gon.
QByteArray Observation(const char* name, const char* hz, const char* v)
{
    return Row({Word(11, "0001", name), Word(21, ".322", hz), Word(22, ".322", v)});
}

} // namespace

TEST_F(PardelObservationRows, FixtureJob)
{
    TDRJobImp job;
    ASSERT_EQ(Import(2, PardelFixture("obs.gsi"), job), S_OK);
    // The implicit station counts as one of the two and ST1 as the other, so the later code block
    // that is merely named OCUPAR must not add a third.
    ASSERT_EQ(job.Stations().size(), 2u);

    // before the first OCUPAR block: the host's implicit station
    const TDRStationImp* where = nullptr;
    const TDRMeasuredPointImp* p0 = ObservationNamed(job, u"P0", &where);
    ASSERT_NE(p0, nullptr);
    EXPECT_TRUE(where->implicit);
    // Angles pass through a unit conversion, hence the tolerance; the distance below has to match
    // to within rounding.
    EXPECT_NEAR(Value(p0->d, DRA_HZ), 100 * kGon, 1e-12);
    EXPECT_DOUBLE_EQ(Value(p0->d, DRA_SDIST), 12.0);

    const TDRMeasuredPointImp* p1 = ObservationNamed(job, u"P1");
    ASSERT_NE(p1, nullptr);
    // The code in force when an observation is read becomes its remark, not its code.
    EXPECT_EQ(p1->d.remark.ToQString(), "CODE1");
    EXPECT_DOUBLE_EQ(p1->targetHeight, 1.5);
    EXPECT_NEAR(Value(p1->d, DRA_V), 100 * kGon, 1e-12);

    const TDRStationImp* st1 = StationNamed(job, u"ST1");
    ASSERT_NE(st1, nullptr);
    // With no word 43 the station takes the code in force, the same PILLAR that P2 further down
    // carries as its remark.
    EXPECT_EQ(st1->d.code.ToQString(), "PILLAR") << "word 43 missing: the current code";
    EXPECT_DOUBLE_EQ(st1->instrumentHeight, 1.56);

    const TDRMeasuredPointImp* p2 = ObservationNamed(job, u"P2", &where);
    ASSERT_NE(p2, nullptr);
    // Both lookups return addresses inside the same job, so equal pointers prove that P2 hangs
    // under this very station and not under another of the same name.
    EXPECT_EQ(where, st1);
    EXPECT_NEAR(Value(p2->d, DRA_HZ_FACE2), 100 * kGon, 1e-12) << "250 gon is the second face";
    // The vertical angle decides the face and is stored as read: 250 gon stays 250 and is not
    // folded to 400 - 250 = 150. The horizontal angle moves to its second-face attribute along
    // with it.
    EXPECT_NEAR(Value(p2->d, DRA_V_FACE2), 250 * kGon, 1e-12);
    EXPECT_FALSE(p2->d.values.Has(DRA_SDIST)) << "a slope distance of 0 is not set";
    EXPECT_EQ(p2->d.remark.ToQString(), "PILLAR");

    const TDRMeasuredPointImp* p3 = ObservationNamed(job, u"P3");
    ASSERT_NE(p3, nullptr);
    EXPECT_EQ(p3->d.remark.ToQString(), "REM3") << "RE cleared the code, word 71 remarks";
    // A reader that accepted only distances above 0 would lose this one; zero is the value that
    // leaves the attribute unset, as P2 shows.
    EXPECT_DOUBLE_EQ(Value(p3->d, DRA_SDIST), -33.0) << "a negative distance as it stands";

    const TDRKnownPointImp* k1 = KnownNamed(job, u"K1");
    ASSERT_NE(k1, nullptr);
    EXPECT_DOUBLE_EQ(Value(k1->d, DRA_EAST), 1000.0);
    EXPECT_DOUBLE_EQ(Value(k1->d, DRA_NORTH), 2000.0);
    EXPECT_DOUBLE_EQ(Value(k1->d, DRA_HEIGHT), 100.0);
    // A coordinate point is expected bare, unlike the observations, whose remark holds the code in
    // force or word 71.
    EXPECT_TRUE(k1->d.code.IsEmpty() && k1->d.remark.IsEmpty());

    // a code block of three words named OCUPAR is a code, not a station
    const TDRMeasuredPointImp* p4 = ObservationNamed(job, u"P4", &where);
    ASSERT_NE(p4, nullptr);
    EXPECT_EQ(where, st1);
    // The short block has gone the way of any other code: OCUPAR is now the code in force and
    // reaches P4 as its remark, while ST1 stays the current station.
    EXPECT_EQ(p4->d.remark.ToQString(), "OCUPAR");
    EXPECT_DOUBLE_EQ(Value(p4->d, DRA_HDIST), 40.0);
    EXPECT_DOUBLE_EQ(Value(p4->d, DRA_DHEIGHT), -0.5);
    EXPECT_EQ(job.Drops().Total(), 0);
}

TEST_F(PardelObservationRows, CodesAndStations)
{
    // An empty station switches off both station checks, so stationCode has no effect in such a
    // case. The RE case relies on this because it has no OCUPAR block; the remark is checked in
    // every case.
    struct TCase {
        const char* label;
        QByteArray bytes;
        const char16_t* station; // name of the last station
        const char* stationCode;
        const char* remark; // of observation T
    };
    const QByteArray ocupar = Word(41, "0001", "OCUPAR");
    // An OCUPAR block makes a station with four words, or with more when word 84 is among them;
    // FixtureJob covers three words, which make a plain code. A zero in word 43 gives the code
    // "0", whereas a missing word 43 takes the code in force. In the second case the station's own
    // code SC leaves KEEP in force, so T is remarked KEEP. In the GSI8 case the padding goes:
    // 000000S7 reads as S7 and 00000000 as 0.
    const TCase cases[] = {
        {"no word 42: station 100, no code: 0",
         Row({ocupar, Word(43, "....", "0"), Word(44, "...0", "1500"), Word(45, "....", "0")}) +
             Observation("T", "1", "1"),
         u"100", "0", ""},
        {"word 43 names the code",
         Row({Word(41, "0001", "KEEP")}) +
             Row({ocupar, Word(42, "....", "S9"), Word(43, "....", "SC"), Word(45, "....", "0")}) +
             Observation("T", "1", "1"),
         u"S9", "SC", "KEEP"},
        {"a station block by word 84 among more than four",
         Row({ocupar, Word(42, "....", "S8"), Word(43, "....", "0"), Word(45, "....", "0"), Word(46, "....", "0"),
              Word(84, "..00", "1000")}) +
             Observation("T", "1", "1"),
         u"S8", "0", ""},
        {"RE between observations",
         Row({Word(41, "0001", "CODE1")}) + Observation("A", "1", "1") +
             Row({Word(41, "0002", "RE"), Word(42, "....", "0"), Word(43, "....", "0"), Word(44, "....", "0")}) +
             Observation("T", "1", "1"),
         u"", "", ""},
        {"GSI8 rows",
         "410001+00OCUPAR 42....+000000S7 43....+00000000 44...0+00001200 \r\n"
         "110002+0000000T 21.322+10000000 22.322+10000000 \r\n",
         u"S7", "0", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        TDRJobImp job;
        // Each case gets a new job and, through Import, a new session, so a code left in force by
        // one case cannot show up as the remark of the next.
        ASSERT_EQ(Import(1, c.bytes, job), S_OK);
        const TDRStationImp* where = nullptr;
        const TDRMeasuredPointImp* t = ObservationNamed(job, u"T", &where);
        // The lookup sets where only when it finds T, so this check has to come before where is
        // dereferenced.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->d.remark.ToQString(), c.remark);
        if (*c.station) {
            EXPECT_EQ(where->d.name.Str(), c.station);
            EXPECT_EQ(where->d.code.ToQString(), c.stationCode);
        }
    }
}

TEST_F(PardelObservationRows, LineEndsAndMangledInput)
{
    const QByteArray fixture = PardelFixture("obs.gsi");
    TDRJobImp whole;
    // The unaltered fixture sets the expected result. The variants are compared with it as JSON,
    // which spares this test a list of fields to keep up to date.
    ASSERT_EQ(Import(1, fixture, whole), S_OK);
    for (const TMangledInput& v : LineEndVariants(fixture)) {
        TDRJobImp job;
        ASSERT_EQ(Import(1, v.bytes, job), S_OK);
        EXPECT_EQ(JobToJson(job), JobToJson(whole)) << qPrintable(v.label);
    }
    ForEachMangledInput(fixture, [&](const TMangledInput& v) {
        TDRJobImp job;
        const HRESULT hr = Import(11, v.bytes, job);
        // Damaged input may still hold readable rows, so both outcomes pass: success, or a failure
        // that NothingReadFailure accepts. What was read from it is not compared with anything.
        EXPECT_TRUE(hr == S_OK || NothingReadFailure(hr, job)) << qPrintable(v.label);
    });
}

TEST_F(PardelAutoStation, FixtureJob)
{
    TDRJobImp job;
    ASSERT_EQ(Import(9, PardelFixture("autostation.txt"), job), S_OK);
    // One is AutoSt, which the reader makes up for F and G records, the other is S1.
    ASSERT_EQ(job.Stations().size(), 2u);

    const TDRStationImp* autoSt = StationNamed(job, u"AutoSt");
    ASSERT_NE(autoSt, nullptr);
    EXPECT_EQ(autoSt->d.code.ToQString(), "AutoStation");
    EXPECT_DOUBLE_EQ(autoSt->instrumentHeight, 1.5);
    // A station is entered twice, as a station and as a known point of the same name, and its code
    // must reach both. S1 is checked the same way below.
    const TDRKnownPointImp* autoPoint = KnownNamed(job, u"AutoSt");
    ASSERT_NE(autoPoint, nullptr);
    EXPECT_EQ(autoPoint->d.code.ToQString(), "AutoStation");
    EXPECT_DOUBLE_EQ(Value(autoPoint->d, DRA_EAST), 0.0);

    const TDRStationImp* where = nullptr;
    const TDRMeasuredPointImp* t1 = ObservationNamed(job, u"T1", &where);
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(where, autoSt);
    EXPECT_NEAR(Value(t1->d, DRA_HZ), 50 * PIGRE / 180, 1e-12);
    EXPECT_NEAR(Value(t1->d, DRA_V), PIGRE / 2, 1e-12);
    EXPECT_DOUBLE_EQ(Value(t1->d, DRA_SDIST), 25.5);
    EXPECT_DOUBLE_EQ(t1->targetHeight, 1.6);
    EXPECT_EQ(t1->d.code.ToQString(), "CF");
    // One record gives two results: the observation under its station, and a known point of the
    // same name that holds the coordinates.
    const TDRKnownPointImp* t1Point = KnownNamed(job, u"T1");
    ASSERT_NE(t1Point, nullptr);
    EXPECT_DOUBLE_EQ(Value(t1Point->d, DRA_NORTH), 100.0);
    EXPECT_DOUBLE_EQ(Value(t1Point->d, DRA_EAST), 200.0);

    const TDRStationImp* s1 = StationNamed(job, u"S1");
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(s1->d.code.ToQString(), "SCODE");
    EXPECT_EQ(KnownNamed(job, u"S1")->d.code.ToQString(), "SCODE");
    EXPECT_DOUBLE_EQ(s1->instrumentHeight, 1.55);
    EXPECT_EQ(KnownNamed(job, u"P1")->d.code.ToQString(), "BC");
    EXPECT_DOUBLE_EQ(Value(KnownNamed(job, u"P1")->d, DRA_NORTH), 1010.0);

    const TDRMeasuredPointImp* t2 = ObservationNamed(job, u"T2", &where);
    ASSERT_NE(t2, nullptr);
    EXPECT_EQ(where, s1);
    // Presence and value are checked apart because the attribute exists while its number is
    // unusable. The GSI reader differs here: its slope distance of 0 leaves the attribute unset.
    ASSERT_TRUE(t2->d.values.Has(DRA_SDIST)) << "an empty slope distance is still set";
    EXPECT_FALSE(IsUsableReal(Value(t2->d, DRA_SDIST)));
    // The lookup on the left of && is finished before where is compared. The null test is needed
    // too, since where would still hold S1 from the T2 lookup if T3 were not found.
    EXPECT_EQ(ObservationNamed(job, u"T3", &where) != nullptr && where == s1, true) << "G joins the current station";
}

TEST_F(PardelAutoStation, RecordsBeforeAStationAndCodes)
{
    // Eight zeros between the coordinates and the code. The C record has 11 fields before them, so
    // CC lands in field 20.
    const QByteArray tail = ",0,0,0,0,0,0,0,0,";
    TDRJobImp job;
    ASSERT_EQ(Import(10,
                     "C,T0,0,0,0,5,0,1.5,1,2,3" + tail +
                         "CC\r\n"
                         "A,S1,1,2,3,1.5,0,0,0,0,0,0,0\r\n",
                     job),
              S_OK);
    const TDRStationImp* where = nullptr;
    const TDRMeasuredPointImp* t0 = ObservationNamed(job, u"T0", &where);
    ASSERT_NE(t0, nullptr) << "a C row before any station is kept";
    // T0 stays under the implicit station although an A record follows; S1 does not claim
    // observations read before it.
    EXPECT_TRUE(where->implicit);
    EXPECT_NE(KnownNamed(job, u"T0"), nullptr);
    EXPECT_EQ(StationNamed(job, u"AutoSt"), nullptr) << "only F and G rows make the automatic station";
    ASSERT_NE(StationNamed(job, u"S1"), nullptr);
    // The code is field 14 of an A record, as in the SCODE record of the next AutoStation test,
    // and this row stops at field 13.
    EXPECT_TRUE(StationNamed(job, u"S1")->d.code.IsEmpty()) << "an A row of 13 fields has no code";

    const QByteArray fixture = PardelFixture("autostation.txt");
    ForEachMangledInput(fixture, [&](const TMangledInput& v) {
        TDRJobImp mangled;
        const HRESULT hr = Import(9, v.bytes, mangled);
        EXPECT_TRUE(hr == S_OK || NothingReadFailure(hr, mangled)) << qPrintable(v.label);
    });
}

// Point rows of which nothing can be placed and rows that do not parse are told to the host;
// message rows, code blocks and rows of other words are not, and the whole rows keep their values.
TEST_F(PardelObservationRows, TellsTheRowsItCouldNotPlace)
{
    // The checks below fix the scales: 10000000 is 100 gon, 12000 is 12.0, 2000000 is 2000.0 and
    // the 1500 of word 44 is 1.5. These rows are part of each case, so a bad row next to them must
    // not disturb what they gave.
    const QByteArray job =
        Row({Word(41, "0001", "OCUPAR"), Word(42, "....", "ST1"), Word(43, "....", "SC"), Word(44, "...0", "1500")}) +
        Row({Word(11, "0002", "P1"), Word(21, ".322", "10000000"), Word(22, ".322", "9000000"),
             Word(31, "..00", "12000")}) +
        Row({Word(11, "0003", "K1"), Word(81, "..00", "1000000"), Word(82, "..00", "2000000")});
    // The copy detaches on its first change, so job keeps its CR LF ends for the other cases.
    QByteArray crOnly = job;
    crOnly.replace("\r\n", "\r");
    const QByteArray p2 = Word(11, "0004", "P2");
    // The unread column adds up to 6. Being counted and being dropped are separate matters:
    // "12x00" is counted once although P2 stays with its horizontal angle, and the row cut inside
    // its vertical angle keeps P2 without being counted. A row with a name and nothing else to
    // place is counted and leaves no point.
    struct {
        const char* what;
        QByteArray text;
        int64_t unread;
        const char* observations; // of station ST1
    } const cases[] = {
        {"a well-formed job", job, 0, "P1"},
        {"the last row cut inside its angle", job + "*" + p2 + "21.322+00000\r\n", 1, "P1"},
        {"the last row cut inside its angle, no line end", job + "*" + p2 + "21.322+00000", 1, "P1"},
        {"the last row cut inside its first word, no line end", job + "*110004+00000", 1, "P1"},
        {"CR-only line ends, the last row cut after its name", crOnly + "*" + p2, 1, "P1"},
        {"a point row with neither angle nor coordinates", job + Row({p2, Word(87, "..10", "1500")}), 1, "P1"},
        // the row keeps its horizontal angle, the distance is missing
        {"a row whose distance does not read", job + Row({p2, Word(21, ".322", "1"), Word(31, "..00", "12x00")}), 1,
         "P1,P2"},
        {"a row cut inside its vertical angle keeps its horizontal one",
         job + "*" + p2 + Word(21, ".322", "20000000") + "22.322+0000", 0, "P1,P2"},
        {"rows left aside on purpose",
         "@W127\r\n\r\n" + job +
             Row({Word(41, "0005", "OTHER"), Word(42, "....", "0"), Word(43, "....", "0"), Word(44, "....", "0")}) +
             Row({Word(51, "..00", "1"), Word(52, "..00", "2")}) + "   \r\n",
         0, "P1"},
    };
    // One host serves all cases, so its count keeps growing and the returned total is held against
    // it afterwards. An ASSERT that fails in here leaves only the lambda, not the test.
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        TDRJobImp read;
        ASSERT_EQ(Import(1, c.text, read), S_OK);
        const TDRStationImp* st1 = StationNamed(read, u"ST1");
        ASSERT_NE(st1, nullptr);
        EXPECT_DOUBLE_EQ(st1->instrumentHeight, 1.5);
        EXPECT_EQ(st1->d.code.ToQString(), "SC");
        // Comparing the full list of names shows stray points as well as missing ones, which
        // looking up P1 alone would not.
        EXPECT_EQ(Names(st1->points), c.observations);
        const TDRMeasuredPointImp* p1 = ObservationNamed(read, u"P1");
        ASSERT_NE(p1, nullptr);
        EXPECT_NEAR(Value(p1->d, DRA_HZ), 100 * kGon, 1e-12);
        EXPECT_DOUBLE_EQ(Value(p1->d, DRA_SDIST), 12.0);
        // K1 alone: a GSI observation such as P1 adds no known point, whereas an AutoStation C
        // record does.
        ASSERT_EQ(read.KnownPoints().size(), 1u);
        EXPECT_DOUBLE_EQ(Value(KnownNamed(read, u"K1")->d, DRA_NORTH), 2000.0);
    });
    // This has to run before the loop below, whose imports raise the host's count further.
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
    // every model of the reader tells it
    for (int32_t model : {2, 11, 12}) {
        // The table has already raised the count, so only the difference tells what this model
        // reported.
        const int64_t before = host->UnreadTotal();
        TDRJobImp read;
        ASSERT_EQ(Import(model, job + "*" + p2, read), S_OK);
        EXPECT_EQ(host->UnreadTotal() - before, 1) << model;
    }
}

// A, B, C, F and G records too short to place are told to the host; the header, D, E, U and
// records of other letters are not, and the whole records keep their values.
TEST_F(PardelAutoStation, TellsTheRecordsItCouldNotPlace)
{
    // Angles here have 7200 units to the degree: 720000 is checked as 100 degrees below. The A and
    // C records also leave a known point each, hence the list S1,P1,T2.
    const QByteArray job = "A,S1,1000,2000,100,1.55,0,0,0,0,0,0,0,SCODE\r\n"
                           "B,P1,BC,1010,2010,101,0,0\r\n"
                           "C,T2,720000,648000,0,25.5,0,1.3,1020,2020,102,0,0,0,0,0,0,0,0,CC\r\n";
    QByteArray crOnly = job;
    crOnly.replace("\r\n", "\r");
    // The CR-only case counts 2, one for the cut A and one for the cut B. A B record with an empty
    // name is not counted, and its point shows as the trailing comma in "S1,P1,T2,". In the last
    // case AB is no known letter and ",P9" has none at all, so both are passed over uncounted.
    struct {
        const char* what;
        QByteArray text;
        int64_t unread;
        const char* observations; // of station S1
        const char* knownPoints;
    } const cases[] = {
        {"a well-formed job", job, 0, "T2", "S1,P1,T2"},
        {"the last observation cut short", job + "C,T3,720000,64\r\n", 1, "T2", "S1,P1,T2"},
        {"the last observation cut short, no line end", job + "G,T3,720000,648000,0,25", 1, "T2", "S1,P1,T2"},
        {"the last record cut after its letter, no line end", job + "B", 1, "T2", "S1,P1,T2"},
        {"CR-only line ends, a station and a point cut short", crOnly + "A,S2,1,2,3\rB,P2,C", 2, "T2", "S1,P1,T2"},
        {"an automatic observation cut short before any station", "F,T0,1,2\r\n" + job, 1, "T2", "S1,P1,T2"},
        // a record without a name is still handed to the job, which keeps it under no name
        {"a point record without a name", job + "B,,BC,1,2,3,0,0\r\n", 0, "T2", "S1,P1,T2,"},
        {"records left aside on purpose",
         job + " H,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17\r\n\r\nD,1,2\r\nE,1\r\nU,x\r\nX,1,2\r\nAB,P8,1,2,3\r\n"
               ",P9,1,2\r\n",
         0, "T2", "S1,P1,T2"},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        TDRJobImp read;
        ASSERT_EQ(Import(9, c.text, read), S_OK);
        // A cut F record must not leave the automatic station behind: "F,T0,1,2" is too short to
        // place, so no station is made for it.
        EXPECT_EQ(StationNamed(read, u"AutoSt"), nullptr);
        const TDRStationImp* s1 = StationNamed(read, u"S1");
        ASSERT_NE(s1, nullptr);
        EXPECT_DOUBLE_EQ(s1->instrumentHeight, 1.55);
        EXPECT_EQ(s1->d.code.ToQString(), "SCODE");
        EXPECT_EQ(Names(s1->points), c.observations);
        // The order is part of the check and follows the records: station, point, observation.
        EXPECT_EQ(Names(read.KnownPoints()), c.knownPoints);
        EXPECT_DOUBLE_EQ(Value(KnownNamed(read, u"P1")->d, DRA_NORTH), 1010.0);
        const TDRMeasuredPointImp* t2 = ObservationNamed(read, u"T2");
        ASSERT_NE(t2, nullptr);
        EXPECT_NEAR(Value(t2->d, DRA_HZ), 100 * PIGRE / 180, 1e-12);
        EXPECT_DOUBLE_EQ(Value(t2->d, DRA_SDIST), 25.5);
        EXPECT_EQ(t2->d.code.ToQString(), "CC");
    });
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
    TDRJobImp read;
    // Taken after the table's imports, so that the cut "C,T3" at the end is the one record that
    // makes the difference.
    const int64_t before = host->UnreadTotal();
    ASSERT_EQ(Import(10, job + "C,T3", read), S_OK);
    EXPECT_EQ(host->UnreadTotal() - before, 1) << "model 10 tells it too";
}
