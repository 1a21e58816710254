// tsdrvOrvikB reading and writing GSI jobs through its sessions and through drdtool.

#include "platform/numbers/RealValue.h"
#include "platform/storage/Stream.h"
#include "tests/support/MangledInput.h"
#include "tests/support/ImportOutcome.h"
#include "tests/support/ReadTable.h"
#include "tests/support/TestEnv.h"
#include "tests/tsdrvOrvikB/GsiJobFixture.h"
#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One gon in radians: 200 gon are pi, so 100 * kGon is a right angle. Gon in a row reach the job
// as radians, and the expected values are converted with this.
constexpr double kGon = PIGRE / 200.0;

// An attribute the reader did not set comes back as the undefined real, not as 0, so the tests for
// missing values use IsUndefinedReal on this result.
double Value(const TDRObjectData& d, int32_t attribute)
{
    return d.values.Get(attribute);
}

QString Name(const TDRObjectData& d)
{
    return d.name.ToQString();
}

// Rows of GSI16 words: "idx", "info", data, sign.
QByteArray Word(const char* index, const char* info, const QByteArray& data, char sign = '+')
{
    // Word("84", "..00", "1000") gives "84..00+0000000000001000 ", 24 characters with the blank.
    // The index must have two characters and info four, as neither is padded; data longer than 16
    // is not cut and would break the width. The last digit of info is the unit: with 0 the number
    // counts millimetres, so 1000 reads as 1.0, and with 2 it counts 1e-5 gon, so 9000000 reads as
    // 90 gon.
    return QByteArray(index) + info + sign + data.rightJustified(16, '0') + ' ';
}

QByteArray Row(std::initializer_list<QByteArray> words)
{
    // The star marks a row whose words have 16 data characters. Words bring their own blank, so
    // they are joined without a separator: a row of two words is 1 + 2 * 24 + 2 = 51 bytes, and
    // the tests that cut rows depend on these positions.
    QByteArray r = "*";
    for (const QByteArray& w : words)
        r += w;
    return r + "\r\n";
}

// How many rows the host was told of under that label, over the whole test (the host adds the
// counts of one label together).
int64_t Told(const TDRHostImp& host, const char* label)
{
    // Stays 0 when the label was not told. The host keeps its counts for the whole test, so a test
    // with several imports takes the number before an import and subtracts it afterwards.
    int64_t n = 0;
    for (const auto& [kind, count] : host.Unread())
        if (kind == QLatin1String(label))
            n += count;
    return n;
}

// Has to match the driver's text letter for letter: Told compares whole labels, so a changed word
// on either side counts as 0 rows.
constexpr const char* kAfterTheEnd = "GSI rows from the first that is no point or code row on";

} // namespace

TEST_F(GsiJob, StationsObservationsKnownPointsAndTheFaceRule)
{
    TDRJobImp job;
    ASSERT_EQ(ImportFile(3, "station_job.gsi", job), S_OK);
    // Asserted before the stations are indexed: ASSERT leaves the test at a wrong size, where
    // EXPECT would go on to read an element that does not exist.
    ASSERT_EQ(job.Stations().size(), 2u) << "a second set-up when the instrument height changes by 2 mm";
    const auto& st1 = *job.Stations()[0];
    EXPECT_EQ(Name(st1.d), "ST1");
    EXPECT_DOUBLE_EQ(st1.instrumentHeight, 1.5);
    EXPECT_DOUBLE_EQ(Value(st1.d, DRA_EAST), 100.0);
    EXPECT_DOUBLE_EQ(Value(st1.d, DRA_HEIGHT), 10.0);
    ASSERT_EQ(st1.points.size(), 2u);
    const auto& p1 = st1.points[0]->d;
    EXPECT_EQ(Name(p1), "P_1~A") << "only the first tilde becomes an underscore";
    EXPECT_EQ(p1.code.ToQString(), "7");
    EXPECT_DOUBLE_EQ(st1.points[0]->targetHeight, 1.3);
    EXPECT_NEAR(Value(p1, DRA_HZ), 100 * kGon, 1e-15);
    EXPECT_DOUBLE_EQ(Value(p1, DRA_SDIST), 12.346);
    const auto& p2 = st1.points[1]->d;
    EXPECT_EQ(p2.code.ToQString(), "WALL") << "the pending code of the code row";
    // A face 2 reading has both its angles under the FACE2 attributes, here 200 gon for the
    // horizontal and 300 gon for the vertical one. 300 gon is beyond pi, which is 200 gon, so
    // DRA_V stays undefined instead of holding an angle of the wrong face.
    EXPECT_TRUE(IsUndefinedReal(Value(p2, DRA_V))) << "a vertical angle beyond pi is face 2";
    EXPECT_NEAR(Value(p2, DRA_HZ_FACE2), PIGRE, 1e-15);
    EXPECT_NEAR(Value(p2, DRA_V_FACE2), 300 * kGon, 1e-15);
    const auto& st2 = *job.Stations()[1];
    EXPECT_EQ(Name(st2.d), "ST1");
    // 1.5 against 1.502: the 2 mm between the two heights are what splits the readings into two
    // stations of the same name.
    EXPECT_DOUBLE_EQ(st2.instrumentHeight, 1.502);
    EXPECT_DOUBLE_EQ(Value(st2.d, DRA_NORTH), 200.0) << "the coordinates of the first set-up";
    ASSERT_EQ(st2.points.size(), 1u);
    EXPECT_EQ(st2.points[0]->d.code.ToQString(), "WALL");
    ASSERT_EQ(job.KnownPoints().size(), 1u);
    const auto& k1 = job.KnownPoints()[0]->d;
    EXPECT_EQ(k1.code.ToQString(), "FENC");
    EXPECT_DOUBLE_EQ(Value(k1, DRA_EAST), 123.456);
    EXPECT_DOUBLE_EQ(Value(k1, DRA_NORTH), -0.5);
}

TEST_F(GsiJob, UnitDigitsOfAGsi8Job)
{
    TDRJobImp job;
    ASSERT_EQ(ImportFile(3, "units_gsi8.gsi", job), S_OK);
    ASSERT_EQ(job.Stations().size(), 1u);
    const auto& pts = job.Stations()[0]->points;
    ASSERT_EQ(pts.size(), 3u) << "the row with an unknown angle unit has no observation";
    // Degrees, minutes and seconds: 123 degrees 45' 30" are 123 + 0.75 + 0.008333 = 123.758333
    // degrees. Read as a decimal number the same digits would give 123.4530, so the unit digit
    // decides the result.
    EXPECT_NEAR(Value(pts[0]->d, DRA_HZ), (123 + 45 / 60.0 + 30 / 3600.0) * PIGRE / 180, 1e-12);
    // Four decimals survive: a reader that took this word as whole millimetres could not return
    // 12.3456.
    EXPECT_DOUBLE_EQ(Value(pts[0]->d, DRA_SDIST), 12.3456);
    EXPECT_NEAR(Value(pts[1]->d, DRA_HZ), 123.45678 * PIGRE / 180, 1e-12);
    EXPECT_NEAR(Value(pts[1]->d, DRA_V), PIGRE / 2, 1e-12);
    // Feet are turned into metres with 3.280833 feet to the metre, so 10 feet are about 3.048 m.
    // The factor here has to be the reader's own, as the tolerance of 1e-12 would show another
    // rounding of it.
    EXPECT_NEAR(Value(pts[1]->d, DRA_HDIST), 10 / 3.280833, 1e-12);
    EXPECT_DOUBLE_EQ(Value(pts[1]->d, DRA_DHEIGHT), 0.12345);
    // The skipped row leaves no empty point behind: the next reading simply takes index 2.
    EXPECT_EQ(Name(pts[2]->d), "P4");
    EXPECT_NEAR(Value(pts[2]->d, DRA_SDIST), 1 / 3.280833, 1e-12);
}

TEST_F(GsiJob, StationGroupsSkipAngleOnlyAndRepeatedReadings)
{
    TDRJobImp job;
    ASSERT_EQ(ImportFile(3, "station_group.gsi", job), S_OK);
    ASSERT_EQ(job.Stations().size(), 1u);
    const auto& pts = job.Stations()[0]->points;
    // The other rows of the group add no point, neither those with angles alone nor the repeats.
    // One reading is left, so a count above 1 means that one of the two rules no longer works.
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(Name(pts[0]->d), "A2");
    EXPECT_DOUBLE_EQ(Value(pts[0]->d, DRA_SDIST), 10.0);
    EXPECT_NEAR(Value(pts[0]->d, DRA_HZ), 60.001 * kGon, 1e-14);
}

TEST_F(GsiJob, FreeStationsGoToTheHostAsResections)
{
    TDRJobImp job;
    ASSERT_EQ(ImportFile(3, "free_station.gsi", job), S_OK);
    // The free station is handed over as a resection record with its targets and its result, and
    // is marked both solved and applied, so the host has nothing left to compute for it.
    ASSERT_EQ(job.Resections().size(), 1u);
    const TDRResection& r = *job.Resections()[0];
    EXPECT_TRUE(r.StationName() == u"FS01");
    EXPECT_TRUE(r.solved && r.applied);
    EXPECT_DOUBLE_EQ(r.InstrumentHeight(), 1.55);
    EXPECT_DOUBLE_EQ(r.StationN(), 200.0);
    ASSERT_EQ(r.ObservationCount(), 2);
    EXPECT_EQ(r.Target(1).name.ToQString(), "K2");
    EXPECT_DOUBLE_EQ(r.Target(0).targetHeight, 1.6);
    EXPECT_DOUBLE_EQ(r.Target(1).slopeDistance, 60.0);
    // The second target's direction is 100 gon, which is pi / 2.
    EXPECT_NEAR(r.Target(1).hz, PIGRE / 2, 1e-15);

    // more observations than the record holds: the first 16 are kept, nothing beyond
    QByteArray many = Row({Word("11", "9999", "APPFREESTATION")});
    // The observations stand between the marker row and the station row that closes them. Word
    // does not pad info, so the point number is brought to four characters here: i = 0 gives
    // "0100" and i = 19 gives "0119". The directions go up by 1000 units, or 0.01 gon, so no two
    // targets are alike.
    for (int i = 0; i < 20; ++i)
        many += Row({Word("11", QByteArray::number(100 + i).rightJustified(4, '0'), "T" + QByteArray::number(i)),
                     Word("21", ".102", QByteArray::number(i * 1000)), Word("31", "..00", "1000")});
    // Without this row the marker would have no station to belong to, and no resection would come
    // of the 20 readings.
    many += Row({Word("11", "0200", "FS02"), Word("84", "..00", "1000")});
    TDRJobImp job2;
    ASSERT_EQ(Import(3, many, job2), S_OK);
    ASSERT_EQ(job2.Resections().size(), 1u);
    // Of T0 to T19 the first 16 are kept, so index 15 is T15 and T16 to T19 are left out. The
    // import still succeeds: too many observations are not an error.
    EXPECT_EQ(job2.Resections()[0]->ObservationCount(), 16);
    EXPECT_EQ(job2.Resections()[0]->Target(15).name.ToQString(), "T15");
}

TEST_F(GsiJob, CodedJobs)
{
    TDRJobImp job;
    ASSERT_EQ(ImportFile(3, "coded_job.gsi", job), S_OK);
    ASSERT_EQ(job.Stations().size(), 1u);
    const auto& st = *job.Stations()[0];
    EXPECT_EQ(Name(st.d), "S1");
    EXPECT_EQ(st.d.code.ToQString(), "ROAD");
    EXPECT_DOUBLE_EQ(st.instrumentHeight, 1.65);
    ASSERT_EQ(st.points.size(), 2u) << "other first words are passed over";
    EXPECT_EQ(Name(st.points[0]->d), "P~10") << "coded jobs keep the tilde";
    EXPECT_DOUBLE_EQ(st.points[0]->targetHeight, 1.8);
    // The text of word 71 is found under the key GSI71 among the point's extra texts.
    EXPECT_EQ(st.points[0]->extraTexts.at(u"GSI71"), u"TR");
    EXPECT_NEAR(Value(st.points[0]->d, DRA_V), 90 * kGon, 1e-15);
    EXPECT_DOUBLE_EQ(st.points[1]->targetHeight, 1.8);
}

TEST_F(GsiJob, KnownPointsOfModel2)
{
    TDRJobImp job;
    ASSERT_EQ(ImportFile(2, "known_points.gsi", job), S_OK);
    EXPECT_TRUE(job.Stations().empty());
    // The size shows two rules at once: a second K2 or the K3 behind the word 51 row would make it
    // three.
    ASSERT_EQ(job.KnownPoints().size(), 2u) << "a repeated name is not added; word 51 ends the import";
    EXPECT_EQ(job.KnownPoints()[0]->d.code.ToQString(), "BASE");
    EXPECT_DOUBLE_EQ(Value(job.KnownPoints()[0]->d, DRA_HEIGHT), 0.3);
    EXPECT_EQ(job.KnownPoints()[1]->d.code.ToQString(), "CURB");
    EXPECT_DOUBLE_EQ(Value(job.KnownPoints()[1]->d, DRA_EAST), 4.0);
    // what the import passed over is told to the host: the repeated K2, and the word 51 row with
    // the K3 row after it
    using TUnread = std::vector<std::pair<QString, int64_t>>;
    // Compares the whole list with its order, so a further label or a row counted twice fails as
    // well. The word 51 row and the K3 row share one label, which makes its count 2.
    EXPECT_EQ(host->Unread(), (TUnread{{"GSI rows of points already read", 1}, {"GSI rows after the end of the points", 2}}));
    // a reading among the points is not a known point, and is said so
    TDRJobImp mixed;
    // P1 has a direction and no coordinate, K9 has an E coordinate. The import succeeds with K9
    // alone, so a reading in the file does not stop the known points behind it.
    ASSERT_EQ(Import(2, Row({Word("11", "0001", "P1"), Word("21", ".102", "100")}) +
                           Row({Word("11", "0002", "K9"), Word("81", "..00", "1000")}),
                     mixed),
              S_OK);
    ASSERT_EQ(mixed.KnownPoints().size(), 1u);
    // The label is new to this host, so its entry is the last one, behind the two left by the
    // first import.
    EXPECT_EQ(host->Unread().back(), (std::pair<QString, int64_t>{"GSI rows without coordinates", 1}));
}

// A row that is no point or code row ends a job's read, as the format has it; that row and the
// rows after it are told, not dropped without a word (a stray first line lost the whole job).
TEST_F(GsiJob, RowsAfterTheEndOfTheJobAreTold)
{
    // Two good rows. With the stray row in front the read ends at once and 1 + 2 = 3 rows are
    // told; with the stray row behind them both are read and 1 is told.
    const QByteArray points = Row({Word("11", "0001", "ST"), Word("84", "..00", "1000")}) +
                              Row({Word("11", "0002", "P1"), Word("21", ".102", "100")});
    const QByteArray stray = Row({Word("51", "..00", "1")});
    const struct {
        const char* what;
        QByteArray text;
        int64_t told;
    } cases[] = {
        {"a whole job", points, 0},
        {"a stray row first", stray + points, 3},
        {"a stray row last", points + stray, 1},
    };
    for (const auto& c : cases) {
        TDRJobImp job;
        // The same host serves the three cases, so both counts are taken anew before each import.
        const int64_t before = host->UnreadTotal(), beforeHere = Told(*host, kAfterTheEnd);
        const HRESULT hr = Import(1, c.text, job);
        // The stray row in front leaves the job empty, and an import that read nothing may return
        // a failure. NothingReadFailure lets that through without accepting a failure in general.
        ASSERT_TRUE(hr == S_OK || NothingReadFailure(hr, job)) << c.what;
        EXPECT_EQ(Told(*host, kAfterTheEnd) - beforeHere, c.told) << c.what;
        EXPECT_EQ(host->UnreadTotal() - before, c.told) << c.what << ": told once, under that label";
    }
}

TEST_F(GsiJob, Model1PassesOverTheStationsOwnPoint)
{
    // The station is written "ST" and its own point "st", so this also shows that the names are
    // compared without regard to case. Model 1 keeps P1 alone, while model 3 keeps both points.
    const QByteArray rows = Row({Word("11", "0001", "ST"), Word("84", "..00", "1000")}) +
                            Row({Word("11", "0002", "st"), Word("21", ".102", "100")}) +
                            Row({Word("11", "0003", "P1"), Word("21", ".102", "200")});
    TDRJobImp m1, m3;
    ASSERT_EQ(Import(1, rows, m1), S_OK);
    ASSERT_EQ(Import(3, rows, m3), S_OK);
    EXPECT_EQ(m1.Stations()[0]->points.size(), 1u);
    EXPECT_EQ(m3.Stations()[0]->points.size(), 2u);
}

TEST_F(GsiJob, OptionsOfOrvikBIni)
{
    // One set of rows read twice. The third row carries a code in word 41, a station name in 42
    // and an instrument height in 43; the options decide whether it starts station S2 and which
    // point gets TREE.
    const QByteArray rows = Row({Word("11", "0001", "ST"), Word("84", "..00", "1000")}) +
                            Row({Word("11", "0002", "P1"), Word("21", ".102", "100")}) +
                            Row({Word("41", "0003", "TREE"), Word("42", "....", "S2"), Word("43", "....", "1450")}) +
                            Row({Word("11", "0004", "P2"), Word("21", ".102", "200")});
    TDRJobImp plain;
    ASSERT_EQ(Import(3, rows, plain), S_OK);
    ASSERT_EQ(plain.Stations().size(), 2u) << "code rows 42/43 start a station";
    EXPECT_EQ(Name(plain.Stations()[1]->d), "S2");
    EXPECT_DOUBLE_EQ(plain.Stations()[1]->instrumentHeight, 1.45);
    EXPECT_TRUE(plain.Stations()[1]->points[0]->d.code.IsEmpty()) << "the new station clears the pending code";

    // Written after the driver was loaded and after a first import, so the file has to be read
    // again for a later session. Both spellings of yes, "Y" and "yes", are expected to count.
    WriteOptions("[Options]\r\nApplyLabel41ToCurrentMs=Y\r\nDisableNewStnFromCoding=yes\r\n");
    TDRJobImp options;
    ASSERT_EQ(Import(3, rows, options), S_OK);
    // With no station made from the code row, P2 stays with ST. TREE goes back to P1, the point
    // measured before the code row, and does not wait for P2.
    ASSERT_EQ(options.Stations().size(), 1u);
    const auto& pts = options.Stations()[0]->points;
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0]->d.code.ToQString(), "TREE") << "the code goes to the current measured point";
    EXPECT_TRUE(pts[1]->d.code.IsEmpty());
}

// The shared table of mangled input: each line end reads the same job; a cut file or noise keeps
// the points of the rows it still holds whole, and a row it cannot read is told to the host.
TEST_F(GsiJob, MangledInputKeepsEveryWholeRowOrSaysWhatItPassedOver)
{
    const QByteArray fixture = Row({Word("11", "0001", "ST"), Word("84", "..00", "1000")}) +
                               Row({Word("11", "0002", "P1"), Word("21", ".102", "100")}) +
                               Row({Word("11", "0003", "P2"), Word("21", ".102", "200")});
    // A different line end loses nothing, so here success and both points are demanded, unlike for
    // the cut and noisy inputs below.
    for (const TMangledInput& m : LineEndVariants(fixture)) {
        TDRJobImp job;
        ASSERT_EQ(Import(3, m.bytes, job), S_OK) << qPrintable(m.label);
        ASSERT_EQ(job.Stations().size(), 1u) << qPrintable(m.label);
        EXPECT_EQ(job.Stations()[0]->points.size(), 2u) << qPrintable(m.label);
    }
    ForEachMangledInput(fixture, [&](const TMangledInput& m) {
        TDRJobImp job;
        // Taken inside the callback because the host is shared by all inputs; a count from before
        // the loop would let an early input's rows stand in for a later one's.
        const int64_t before = host->UnreadTotal();
        const HRESULT hr = Import(3, m.bytes, job);
        // Looks idle but refuses the other success codes, such as S_FALSE: an import either
        // succeeds plainly or fails.
        EXPECT_TRUE(hr == S_OK || FAILED(hr)) << qPrintable(m.label);
        size_t points = 0;
        for (const auto& st : job.Stations())
            points += st->points.size();
        // a non-empty input gives points or a word to the host, never silence; the rows are whole
        // in the fixture, so a cut file keeps at least the rows before the cut
        if (hr == S_OK && !m.bytes.trimmed().isEmpty() && m.bytes.size() >= fixture.size()) {
            EXPECT_TRUE(points > 0 || host->UnreadTotal() > before) << qPrintable(m.label);
        }
        // cut after the last word's blank: only the line end is missing
        if (fixture.startsWith(m.bytes) && m.bytes.size() > fixture.lastIndexOf(' ')) {
            EXPECT_EQ(points, 2u) << qPrintable(m.label);
        }
        // cut inside a word (words of 23 characters and a blank after the row's '*'): the row's
        // whole words are kept and the host hears of the rest
        if (fixture.startsWith(m.bytes) && !m.bytes.isEmpty() && m.bytes.back() != '\r') {
            // Counts the characters behind the star of the last row. A cut at 80 bytes has its
            // last line feed at index 50, so inRow is 80 - 51 - 1 = 28, and 28 % 24 = 4 means four
            // characters into the second word. A cut right behind a line feed gives -1.
            const qsizetype inRow = m.bytes.size() - (m.bytes.lastIndexOf('\n') + 1) - 1;
            // Remainder 0 is a cut behind a blank and 23 a cut right before it; in both the last
            // word is whole, so nothing needs to be told. Any other remainder leaves part of a
            // word.
            if (inRow >= 0 && inRow % 24 != 0 && inRow % 24 != 23) {
                EXPECT_GT(host->UnreadTotal(), before) << qPrintable(m.label);
            }
        }
    });
    // the station's row cut in the middle of its N coordinate keeps its E coordinate
    TDRJobImp job;
    const QByteArray row = Row({Word("11", "0001", "ST"), Word("84", "..00", "1000"), Word("85", "..00", "2000")});
    const int64_t before = host->UnreadTotal(), cutBefore = Told(*host, "GSI words cut off at the end of a row");
    // Word 85 starts at index 49, behind the star and two words, so 61 characters are kept and the
    // last word is "85..00+00000". It has a sign and some digits, and must not be taken for a
    // coordinate of 0.
    ASSERT_EQ(Import(3, row.left(row.indexOf("85..00") + 12), job), S_OK);
    ASSERT_EQ(job.Stations().size(), 1u);
    EXPECT_DOUBLE_EQ(Value(job.Stations()[0]->d, DRA_EAST), 1.0);
    // Both counts go up by exactly one, so the cut word is told under its own label and the row is
    // not reported a second time as invalid.
    EXPECT_EQ(host->UnreadTotal(), before + 1);
    EXPECT_EQ(Told(*host, "GSI words cut off at the end of a row"), cutBefore + 1);
}

TEST_F(GsiJob, MalformedInputKeepsWhatWasRead)
{
    const QByteArray good = Row({Word("11", "0001", "ST"), Word("84", "..00", "1000")}) +
                            Row({Word("11", "0002", "P1"), Word("21", ".102", "100")});
    const QByteArray after = Row({Word("11", "0004", "P9"), Word("21", ".102", "300")});
    QByteArray p3 = Row({Word("11", "0003", "P3"), Word("21", ".102", "200")});
    // Takes off the line end, so that the cases can put a tail, or bytes in the middle, on the
    // same row.
    p3.chop(2);
    // points: the names of the first station's points; invalid: the rows told to the host as
    // unreadable, which are passed over so that the rows after them are read, or as not read
    // after a row that ends the read
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* points;
        int64_t invalid;
    } cases[] = {
        {"empty file", "", "", 0},
        {"third row starts with word 51: the read ends, the rest is told", good + Row({Word("51", "0003", "1")}) + after,
         "P1", 2},
        {"a row that cannot be parsed", good + "this is not GSI\r\n" + after, "P1 P9", 1},
        // the row's words before the tail read whole and stay
        {"a point row ending in a very long tail", good + p3 + QByteArray(100000, 'x') + "\r\n" + after, "P1 P3 P9", 1},
        {"two very long lines", good + QByteArray(5000, 'x') + "\n" + QByteArray(3000, 'y') + "\n" + after, "P1 P9", 2},
        {"a message row", good + "@W127\r\n" + after, "P1", 2},
        {"CR-only line ends", QByteArray(good + after).replace("\r\n", "\r"), "P1 P9", 0},
        {"a blank in place of a sign", good + "*110003 00000000000000P3 21.102 0000000000000100 \r\n" + after,
         "P1 P3 P9", 0},
        {"a word without its sign", good + "*110003+00000000000000P3 21.1020000000000000100 \r\n" + after, "P1 P9", 1},
        {"a NUL inside a row", good + p3.left(30) + QByteArray(1, '\0') + p3.mid(30) + "\r\n" + after, "P1 P9", 1},
        {"GSI8 words behind the GSI16 mark", good + "*110003+000000P3 21.102+20000000 \r\n" + after, "P1 P9", 1},
        {"binary junk before a row", good + QByteArray("\0\x01\xff\x1a", 4) + after, "P1", 1},
    };
    // The rows are read by model 3. Two kinds of bad row differ in effect: text that is no GSI
    // costs its own row, and P9 is still read, while a word 51 row or an "@" row ends the read, so
    // the P9 row behind it is told too. That is why the first kind counts 1 for a row and the
    // second counts 2.
    for (const Case& c : cases) {
        TDRJobImp job;
        const int64_t before = host->UnreadTotal();
        const HRESULT hr = Import(3, c.bytes, job);
        EXPECT_TRUE(hr == S_OK || NothingReadFailure(hr, job)) << c.what;
        QStringList names;
        // The empty file leaves no station to index; the list of names then stays empty and equals
        // the expected "".
        if (!job.Stations().empty())
            for (const auto& p : job.Stations()[0]->points)
                names << Name(p->d);
        // One string checks names, order and number together: a point read twice or out of turn
        // shows as well as a lost one.
        EXPECT_EQ(names.join(' '), QLatin1String(c.points)) << c.what;
        // The total over all labels, because the cases mix unreadable rows with rows left behind
        // the end of the read.
        EXPECT_EQ(host->UnreadTotal() - before, c.invalid) << c.what;
    }
    ASSERT_FALSE(host->Unread().empty());
    EXPECT_GT(Told(*host, "invalid GSI rows"), 0);

    // the known-point and coded-job readers pass them over alike
    const int64_t before = host->UnreadTotal();
    TDRJobImp known;
    // The unreadable line stands between two good points, so 2 points and a count of 1 show that
    // this reader also goes on behind it.
    const QByteArray k1 = Row({Word("11", "0001", "K1"), Word("81", "..00", "1000"), Word("82", "..00", "2000")});
    const QByteArray k2 = Row({Word("11", "0002", "K2"), Word("81", "..00", "3000"), Word("82", "..00", "4000")});
    EXPECT_EQ(Import(2, k1 + "garbage\r\n" + k2, known), S_OK);
    EXPECT_EQ(known.KnownPoints().size(), 2u);
    EXPECT_EQ(host->UnreadTotal() - before, 1);
}

// ---- export ----

namespace {

// The numbered keys are attributes: 41 to 43 are E, N and height, 51 and 52 the horizontal and
// vertical angle, 54 the slope distance. The job has a point with two texts, a station without
// height or observations, and negative coordinates. Its lengths are whole millimetres, so the
// export does not round them.
const char* const kJob = R"({
  "stations": [
    {"name": "S1", "code": "BASE", "instrumentHeight": 1.625, "values": {"41": 1000.125, "42": 2000.5, "43": 100.25},
     "observations": [
       {"name": "P1", "code": "KERB", "targetHeight": 1.5, "values": {"51": 1.0, "52": 1.5, "54": 25.125}},
       {"name": "P2", "altText": "TREE", "code": "X", "values": {"51": 3.0, "52": 1.6, "54": 12.5}}
     ]},
    {"name": "S2", "values": {"41": -5.5, "42": 7.25}, "observations": []}
  ],
  "knownPoints": [
    {"name": "K1", "code": "PEG", "values": {"41": 10.5, "42": -20.25, "43": 3.125}}
  ]
})";

} // namespace

TEST(GsiExport, TheRowsOfAStationJob)
{
    // Holds the gaps the exporter has to fill: P1 has no vertical angle, and P2 has neither angle
    // and a horizontal distance under 53 in place of a slope distance.
    const QString job = WriteHomeFile("one-station.json", R"({"stations": [{"name": "S1", "values": {"41": 1.5},
      "observations": [{"name": "P1", "values": {"51": 1.5707963267948966, "54": 12.3454}},
                       {"name": "P2", "targetHeight": 1.3, "values": {"53": 8.0}}]}]})");
    const QString target = TestHome() + "/one-station.gsi";
    const TProcessRun r = RunDrdtool({"export", "tsdrvOrvikB", "3", job, target});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    // Lengths are rounded up to the next millimetre: 12.3454 m are 12345.4 mm and become 12346.
    // The angle of pi / 2 is 100 gon, written as 10000000. A missing vertical angle is written as
    // the same 100 gon, and P2's 8 m go into word 31 as they are. P2 has no direction and so no
    // word 21; word 71 is written as zeros when there is no code.
    EXPECT_EQ(ReadWholeFile(target),
              "*110000+00000000000000S1 84..00+0000000000001500 71....+0000000000000000 \r\n"
              "*110001+00000000000000P1 21..02+0000000010000000 22..02+0000000010000000 31..00+0000000000012346 "
              "71....+0000000000000000 \r\n"
              "*110002+00000000000000P2 22..02+0000000010000000 31..00+0000000000008000 87..00+0000000000001300 "
              "71....+0000000000000000 \r\n");
}

TEST(GsiExport, KnownPointsOnlyWhenThereIsNoStation)
{
    const QString job = WriteHomeFile("points.json", R"({"knownPoints": [{"name": "P5", "code": "ABC",
      "values": {"41": 0.125, "42": 0.0004, "43": 0.5}}]})");
    const QString target = TestHome() + "/points.gsi";
    ASSERT_EQ(RunDrdtool({"export", "tsdrvOrvikB", "1", job, target}).code, 0);
    // Rounded up here too: 0.0004 m are 0.4 mm and become 1, while 0.125 m are exactly 125. Known
    // points use words 81 to 83, not the 84 of a station's E coordinate, which is how a reader
    // tells them apart.
    EXPECT_EQ(ReadWholeFile(target), "*110000+00000000000000P5 81..00+0000000000000125 82..00+0000000000000001 "
                                     "83..00+0000000000000500 71....+0000000000000ABC \r\n");
}

TEST(GsiExport, DrdtoolSaysHowManyRowsItCouldNotReadAndExitsThree)
{
    // The middle row has words of 8 data characters behind a star that announces 16, so its words
    // do not have the expected width and the row cannot be read.
    const QByteArray rows = "*110001+00000000000000P1 21.102+0000000010000000 \r\n"
                            "*110002+000000P2 21.102+20000000 \r\n"
                            "*110003+00000000000000P3 21.102+0000000030000000 \r\n";
    const TProcessRun r = RunDrdtool({"import", "tsdrvOrvikB", "3", WriteHomeFile("invalid.gsi", rows)});
    // Code 3 stands for a job that was read in part: the JSON still goes to standard output and
    // the count of lost rows to standard error, so a caller has to look at both.
    EXPECT_EQ(r.code, 3) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains("could not read all of")) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains("  1 invalid GSI rows")) << qPrintable(r.err);
    const QJsonArray st = QJsonDocument::fromJson(r.out).object().value("stations").toArray();
    // None of the rows sets up a station, yet the readings come back under one.
    ASSERT_EQ(st.size(), 1);
    EXPECT_EQ(st[0].toObject().value("observations").toArray().size(), 2) << "the row after it is read";
}

TEST(GsiExport, ExportThenImportGivesTheSameJob)
{
    const QString target = TestHome() + "/roundtrip.gsi";
    const TProcessRun exp = RunDrdtool({"export", "tsdrvOrvikB", "3", WriteHomeFile("roundtrip.json", kJob), target});
    ASSERT_EQ(exp.code, 0) << qPrintable(exp.err);
    const TProcessRun imp = RunDrdtool({"import", "tsdrvOrvikB", "3", target});
    ASSERT_EQ(imp.code, 0) << qPrintable(imp.err);
    const QJsonObject in = QJsonDocument::fromJson(kJob).object();
    const QJsonObject out = QJsonDocument::fromJson(imp.out).object();
    // angles travel in 1e-5 gon rounded up, lengths in whole millimetres
    auto sameValues = [](const QJsonObject& a, const QJsonObject& b, const QString& what) {
        // The sets of keys are compared first, so a value that was lost and one that was invented
        // both fail, which a loop over one side's keys would not show.
        EXPECT_EQ(a.keys(), b.keys()) << qPrintable(what);
        for (const QString& k : a.keys()) {
            // Of the keys that start with 5, 53 and 54 are distances and are held to 1e-9 like the
            // coordinates. The angles may differ by one step of the file, 1e-5 gon: 1.0 rad is
            // 63.661977 gon and comes back as 63.66198.
            const double tolerance = k.startsWith(u'5') && k != "54" && k != "53" ? 1e-5 * PIGRE / 200 : 1e-9;
            EXPECT_NEAR(a.value(k).toDouble(), b.value(k).toDouble(), tolerance) << qPrintable(what + " " + k);
        }
    };
    const QJsonArray si = in.value("stations").toArray(), so = out.value("stations").toArray();
    ASSERT_EQ(si.size(), so.size());
    for (qsizetype s = 0; s < si.size(); ++s) {
        const QJsonObject a = si[s].toObject(), b = so[s].toObject();
        EXPECT_EQ(a.value("name"), b.value("name"));
        EXPECT_EQ(a.value("code").toString(), b.value("code").toString());
        // Brings a missing key and a null to the same null value. S2 has no instrument height, and
        // either way of writing that is accepted, but a number is not.
        EXPECT_EQ(a.value("instrumentHeight").isDouble() ? a.value("instrumentHeight") : QJsonValue(),
                  b.value("instrumentHeight").isDouble() ? b.value("instrumentHeight") : QJsonValue());
        sameValues(a.value("values").toObject(), b.value("values").toObject(), a.value("name").toString());
        const QJsonArray oi = a.value("observations").toArray(), oo = b.value("observations").toArray();
        ASSERT_EQ(oi.size(), oo.size());
        for (qsizetype k = 0; k < oi.size(); ++k) {
            const QJsonObject x = oi[k].toObject(), y = oo[k].toObject();
            EXPECT_EQ(x.value("name"), y.value("name"));
            // A row has one word 71 for two texts. P1 has no second text and comes back with KERB;
            // P2 has TREE and X, and comes back with TREE, so X is lost on the way.
            const QString code =
                x.value("altText").toString().isEmpty() ? x.value("code").toString() : x.value("altText").toString();
            EXPECT_EQ(y.value("code").toString(), code) << "word 71 carries the second text before the code";
            EXPECT_EQ(x.value("targetHeight").isDouble() ? x.value("targetHeight") : QJsonValue(),
                      y.value("targetHeight").isDouble() ? y.value("targetHeight") : QJsonValue());
            sameValues(x.value("values").toObject(), y.value("values").toObject(), x.value("name").toString());
        }
    }
    const QJsonArray ki = in.value("knownPoints").toArray(), ko = out.value("knownPoints").toArray();
    ASSERT_EQ(ki.size(), ko.size());
    EXPECT_EQ(ko[0].toObject().value("code").toString(), "PEG");
    sameValues(ki[0].toObject().value("values").toObject(), ko[0].toObject().value("values").toObject(), "K1");
}

TEST_F(GsiJob, ExportedRowsReadBackWithLongNamesAndFaceTwoOnlyObservations)
{
    TDRJobImp job;
    TSmartRef<IDRStation> st;
    // Names of 20 and 19 characters against the 16 that a word holds. The second point's short
    // name shows that other rows are not affected by the cut.
    ASSERT_EQ(job.AddStation(u"STATION-NAME-OF-20CH", st.Put()), S_OK);
    st->SetValue(DRA_EAST, 100.0);
    st->SetInstrumentHeight(1.5);
    TSmartRef<IDRMeasuredPoint> face1, face2;
    ASSERT_EQ(job.AddMeasuredPoint(u"POINT-NAME-OF-20-CH", face1.Put()), S_OK);
    face1->SetValue(DRA_HZ, 100 * kGon);
    face1->SetValue(DRA_V, 90 * kGon);
    face1->SetValue(DRA_SDIST, 12.5);
    // a single reading in face 2, as the readers store every vertical angle above 200 gon
    ASSERT_EQ(job.AddMeasuredPoint(u"F2", face2.Put()), S_OK);
    // The vertical angle of 310 gon matters: the row has no mark for the face, and the reader
    // tells face 2 by a vertical angle above 200 gon.
    face2->SetValue(DRA_HZ_FACE2, 250 * kGon);
    face2->SetValue(DRA_V_FACE2, 310 * kGon);
    face2->SetValue(DRA_SDIST, 20.0);
    const QByteArray text = Export(job);
    for (const QByteArray& line : text.split('\n')) {
        if (!line.isEmpty()) {
            // Splitting took the line feed, so the star and the carriage return are left besides
            // the words. A name written with its full 20 characters would make the row 4 too long
            // and move the words behind it.
            EXPECT_EQ((line.size() - 2) % 24, 0) << "every word has its width: " << line.constData();
        }
    }
    // angles are rounded up to the next 1e-5 gon
    EXPECT_TRUE(text.contains("*110001+POINT-NAME-OF-20 21..02+000000001000000")) << text.constData();
    EXPECT_TRUE(text.contains("*110002+00000000000000F2 21..02+000000002500000")) << text.constData();
    EXPECT_TRUE(text.contains(" 22..02+0000000031000000 31..00+0000000000020000")) << text.constData();

    TDRJobImp back;
    ASSERT_EQ(Import(3, text, back), S_OK);
    ASSERT_EQ(back.Stations().size(), 1u);
    const auto& s = *back.Stations()[0];
    EXPECT_EQ(Name(s.d), "STATION-NAME-OF-");
    EXPECT_DOUBLE_EQ(s.instrumentHeight, 1.5);
    ASSERT_EQ(s.points.size(), 2u) << "no row is lost";
    EXPECT_EQ(Name(s.points[0]->d), "POINT-NAME-OF-20");
    // Twice the step of 1e-5 gon, as rounding up can move an angle by nearly a whole step and the
    // conversions add a little more.
    constexpr double kRounding = 2e-5 * kGon;
    EXPECT_NEAR(Value(s.points[0]->d, DRA_V), 90 * kGon, kRounding);
    const auto& f2 = s.points[1]->d;
    // Both face 1 angles have to stay undefined. The exporter wrote the face 2 angles into the
    // same words 21 and 22 that face 1 uses, so a reader that ignored the size of the angle would
    // file them here.
    EXPECT_TRUE(IsUndefinedReal(Value(f2, DRA_HZ)));
    EXPECT_TRUE(IsUndefinedReal(Value(f2, DRA_V))) << "no invented face 1 vertical angle";
    EXPECT_NEAR(Value(f2, DRA_HZ_FACE2), 250 * kGon, kRounding);
    EXPECT_NEAR(Value(f2, DRA_V_FACE2), 310 * kGon, kRounding);
    EXPECT_DOUBLE_EQ(Value(f2, DRA_SDIST), 20.0);

    // known points only: the same cut
    TDRJobImp points;
    TSmartRef<IDRKnownPoint> k;
    ASSERT_EQ(points.AddKnownPoint(u"KNOWN-POINT-NAME-20C", k.Put()), S_OK);
    k->SetValue(DRA_EAST, 1.0);
    TDRJobImp pointsBack;
    // Read with model 2, the reader for known points. E = 1.0 comes back as well, so the longer
    // name did not push the coordinate word out of place.
    ASSERT_EQ(Import(2, Export(points), pointsBack), S_OK);
    ASSERT_EQ(pointsBack.KnownPoints().size(), 1u);
    EXPECT_EQ(Name(pointsBack.KnownPoints()[0]->d), "KNOWN-POINT-NAME");
    EXPECT_DOUBLE_EQ(Value(pointsBack.KnownPoints()[0]->d, DRA_EAST), 1.0);
}

TEST_F(GsiJob, InfiniteAndOversizedValuesAreWrittenAsMissing)
{
    TDRJobImp job;
    TSmartRef<IDRStation> st;
    ASSERT_EQ(job.AddStation(u"S", st.Put()), S_OK);
    st->SetValue(DRA_EAST, 1.5);
    // 1e20 m would need 24 digits in millimetres and the word has 16. A number cut to fit would
    // read back as a believable wrong coordinate, so such a value is left out like a missing one.
    st->SetValue(DRA_NORTH, 1e20);
    st->SetValue(DRA_HEIGHT, HUGE_VAL);
    st->SetInstrumentHeight(-HUGE_VAL);
    TSmartRef<IDRMeasuredPoint> p;
    ASSERT_EQ(job.AddMeasuredPoint(u"P", p.Put()), S_OK);
    p->SetValue(DRA_HZ, PIGRE / 2);
    p->SetValue(DRA_V, HUGE_VAL);
    p->SetValue(DRA_SDIST, 1e300);
    // The one usable distance. It may stand for the slope distance because the vertical angle is
    // also missing and is written as horizontal, where the two distances are equal.
    p->SetValue(DRA_HDIST, 7.5);
    p->SetTargetHeight(std::nan(""));
    const QByteArray text = Export(job);
    EXPECT_FALSE(text.contains("inf")) << text.constData();
    // The station row has no word 85, 86 or 88 and the point row no word 87: a missing length
    // leaves its word out, while a missing vertical angle is filled in with 100 gon.
    EXPECT_EQ(text.toStdString(), "*110000+000000000000000S 84..00+0000000000001500 71....+0000000000000000 \r\n"
                                  "*110001+000000000000000P 21..02+0000000010000000 22..02+0000000010000000 "
                                  "31..00+0000000000007500 71....+0000000000000000 \r\n")
        << "a missing vertical angle is horizontal and the horizontal distance stands in for the slope distance";
    TDRJobImp back;
    ASSERT_EQ(Import(3, text, back), S_OK);
    ASSERT_EQ(back.Stations().size(), 1u);
    // The infinite height comes back as undefined and not as 0, since its word is absent from the
    // row.
    EXPECT_TRUE(IsUndefinedReal(back.Stations()[0]->instrumentHeight));
    ASSERT_EQ(back.Stations()[0]->points.size(), 1u);
    EXPECT_DOUBLE_EQ(Value(back.Stations()[0]->points[0]->d, DRA_SDIST), 7.5);
}

// A job with one value missing in turn, written by the exporter and read back: every object comes
// back, every value it had comes back, and a missing one stays missing (but for the vertical
// angle, which the exporter writes as horizontal).
TEST_F(GsiJob, ExportedJobsWithAValueMissingReimportWhole)
{
    enum TObject { None, Known, Station, Observation };
    // The heights are fields of their own and not attributes, so they need a number that can stand
    // in the same column of the table.
    constexpr int32_t kHeight = 0; // the instrument or target height
    struct TGap {
        const char* label;
        TObject object;
        int32_t attribute;
    } const gaps[] = {
        {"nothing missing", None, 0},
        {"known point E", Known, DRA_EAST},
        {"known point N", Known, DRA_NORTH},
        {"known point H", Known, DRA_HEIGHT},
        {"station E", Station, DRA_EAST},
        {"station N", Station, DRA_NORTH},
        {"station H", Station, DRA_HEIGHT},
        {"instrument height", Station, kHeight},
        {"horizontal angle", Observation, DRA_HZ},
        {"vertical angle", Observation, DRA_V},
        {"slope distance", Observation, DRA_SDIST},
        {"target height", Observation, kHeight},
    };
    const struct {
        int32_t attribute;
        double value;
    } knownValues[] = {{DRA_EAST, 1000.123}, {DRA_NORTH, 2000.456}, {DRA_HEIGHT, 100.789}},
      stationValues[] = {{DRA_EAST, 1010.5}, {DRA_NORTH, 2010.25}, {DRA_HEIGHT, 101.5}},
      observationValues[] = {{DRA_HZ, 123.4567 * kGon}, {DRA_V, 98.7654 * kGon}, {DRA_SDIST, 45.678}};
    constexpr double kInstrument = 1.55, kTarget = 1.7;
    // Two steps of 1e-5 gon, to leave room for rounding up and for the conversion to radians.
    constexpr double kAngleRounding = 2e-5 * kGon;

    for (const TGap& gap : gaps) {
        SCOPED_TRACE(gap.label);
        // False only when object and attribute both match the gap. With "station N" missing, the
        // known point still gets its N coordinate. The same test decides what is written into the
        // job and what is expected back, so the two cannot drift apart.
        auto kept = [&](TObject o, int32_t attribute) { return gap.object != o || gap.attribute != attribute; };
        TDRJobImp job;
        TSmartRef<IDRKnownPoint> k;
        ASSERT_EQ(job.AddKnownPoint(u"K1", k.Put()), S_OK);
        for (const auto& v : knownValues)
            if (kept(Known, v.attribute))
                k->SetValue(v.attribute, v.value);
        TSmartRef<IDRStation> st;
        ASSERT_EQ(job.AddStation(u"S1", st.Put()), S_OK);
        for (const auto& v : stationValues)
            if (kept(Station, v.attribute))
                st->SetValue(v.attribute, v.value);
        if (kept(Station, kHeight))
            st->SetInstrumentHeight(kInstrument);
        // Both points get the same gap, so a row that was dropped, or taken for another kind
        // because of the missing word, shows in the number of points.
        for (const char16_t* name : {u"P1", u"P2"}) {
            TSmartRef<IDRMeasuredPoint> p;
            ASSERT_EQ(job.AddMeasuredPoint(name, p.Put()), S_OK);
            for (const auto& v : observationValues)
                if (kept(Observation, v.attribute))
                    p->SetValue(v.attribute, v.value);
            if (kept(Observation, kHeight))
                p->SetTargetHeight(kTarget);
        }

        const QByteArray text = Export(job);
        TDRJobImp back;
        ASSERT_EQ(Import(3, text, back), S_OK);
        // Compared with 0 and not with an earlier count, since none of these imports may report
        // anything. A row told for one gap therefore fails the later gaps as well.
        EXPECT_EQ(host->UnreadTotal(), 0);
        ASSERT_EQ(back.KnownPoints().size(), 1u) << text.constData();
        ASSERT_EQ(back.Stations().size(), 1u) << text.constData();
        const auto& s = *back.Stations()[0];
        EXPECT_EQ(Name(s.d), "S1");
        ASSERT_EQ(s.points.size(), 2u) << text.constData();

        auto check = [&](const TDRObjectData& d, TObject o, int32_t attribute, double value, double tolerance) {
            // Three outcomes: a value that was set comes back within the tolerance, a missing
            // vertical angle comes back as 100 gon, and any other missing value stays undefined.
            const double got = Value(d, attribute);
            if (kept(o, attribute))
                EXPECT_NEAR(got, value, tolerance) << attribute;
            else if (attribute == DRA_V)
                EXPECT_NEAR(got, PIGRE / 2, kAngleRounding) << "written as horizontal";
            else
                EXPECT_TRUE(IsUndefinedReal(got)) << attribute;
        };
        for (const auto& v : knownValues)
            check(back.KnownPoints()[0]->d, Known, v.attribute, v.value, 1e-9);
        for (const auto& v : stationValues)
            check(s.d, Station, v.attribute, v.value, 1e-9);
        if (kept(Station, kHeight))
            EXPECT_DOUBLE_EQ(s.instrumentHeight, kInstrument);
        else
            EXPECT_FALSE(IsUsableReal(s.instrumentHeight, USABLE_LIMIT_DIALOG));
        for (const auto& p : s.points) {
            // 45.678 m is a whole number of millimetres and has to come back within 1e-9, while
            // the angles get the rounding tolerance.
            for (const auto& v : observationValues)
                check(p->d, Observation, v.attribute, v.value, v.attribute == DRA_SDIST ? 1e-9 : kAngleRounding);
            if (kept(Observation, kHeight))
                EXPECT_DOUBLE_EQ(p->targetHeight, kTarget);
            else
                EXPECT_FALSE(IsUsableReal(p->targetHeight, USABLE_LIMIT_DIALOG));
        }
    }
}

// Rows told apart by any word of their kind: an instrument height alone makes a station, a target
// height alone a reading, but not on a row of target coordinates.
TEST_F(GsiJob, RowsAreKnownByAnyWordOfTheirKind)
{
    // The third row has a vertical angle besides word 88, and the angle wins: it is a reading, and
    // the instrument height does not start a second station. In the fourth row the N coordinate
    // wins over word 87 in the same way, so K1 is a known point and not a third reading.
    const QByteArray rows = Row({Word("11", "0001", "S1"), Word("88", "..00", "1500")}) +
                            Row({Word("11", "0002", "P1"), Word("87", "..00", "1700")}) +
                            Row({Word("11", "0003", "P2"), Word("22", "..02", "9000000"), Word("88", "..00", "1500")}) +
                            Row({Word("11", "0004", "K1"), Word("82", "..00", "5000"), Word("87", "..00", "1700")});
    TDRJobImp job;
    ASSERT_EQ(Import(3, rows, job), S_OK);
    // The count of 1 depends on the P2 row, which repeats the height of 1500 that made S1.
    ASSERT_EQ(job.Stations().size(), 1u);
    const auto& s = *job.Stations()[0];
    EXPECT_EQ(Name(s.d), "S1");
    EXPECT_DOUBLE_EQ(s.instrumentHeight, 1.5);
    ASSERT_EQ(s.points.size(), 2u);
    EXPECT_EQ(Name(s.points[0]->d), "P1");
    EXPECT_DOUBLE_EQ(s.points[0]->targetHeight, 1.7);
    EXPECT_EQ(Name(s.points[1]->d), "P2");
    EXPECT_NEAR(Value(s.points[1]->d, DRA_V), 90 * kGon, 1e-12);
    ASSERT_EQ(job.KnownPoints().size(), 1u);
    EXPECT_DOUBLE_EQ(Value(job.KnownPoints()[0]->d, DRA_NORTH), 5.0);
}

TEST(GsiExport, DrdtoolReimportsAStationWithoutEAndAReadingWithoutHz)
{
    // E is missing from the station and the horizontal angle from the reading, the values of words
    // 84 and 21. The reader must know both rows by the words that remain.
    const QString json = WriteHomeFile("gaps.json", R"({"stations": [{"name": "S1", "instrumentHeight": 1.55,
      "values": {"42": 2010.25, "43": 101.5},
      "observations": [{"name": "P1", "targetHeight": 1.7, "values": {"52": 1.55, "54": 45.678}}]}]})");
    const QString gsi = TestHome() + "/gaps.gsi";
    ASSERT_EQ(RunDrdtool({"export", "tsdrvOrvikB", "3", json, gsi}).code, 0);
    const QByteArray text = ReadWholeFile(gsi);
    // The blank in front ties the search to the start of a word, so digits inside another word's
    // data cannot match. A missing value must leave no word, since one filled with zeros would
    // read back as a real 0.
    EXPECT_FALSE(text.contains(" 84..")) << text.constData();
    EXPECT_FALSE(text.contains(" 21..")) << text.constData();
    const TProcessRun r = RunDrdtool({"import", "tsdrvOrvikB", "3", gsi});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    const QJsonArray st = QJsonDocument::fromJson(r.out).object().value("stations").toArray();
    ASSERT_EQ(st.size(), 1) << r.out.constData();
    const QJsonObject s = st[0].toObject();
    EXPECT_EQ(s.value("name").toString(), "S1");
    EXPECT_DOUBLE_EQ(s.value("values").toObject().value("42").toDouble(), 2010.25);
    const QJsonArray obs = s.value("observations").toArray();
    ASSERT_EQ(obs.size(), 1);
    EXPECT_DOUBLE_EQ(obs[0].toObject().value("values").toObject().value("54").toDouble(), 45.678);
    EXPECT_DOUBLE_EQ(obs[0].toObject().value("targetHeight").toDouble(), 1.7);
}

// A job saved as UTF-8 by a text editor starts with a byte-order mark: the first row is still
// the station it was, for every kind of import.
TEST_F(GsiJob, AByteOrderMarkInFrontOfTheFirstRowChangesNothing)
{
    QFile f(TestDataDir() + QStringLiteral("/gsi/station_job.gsi"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray job = f.readAll();
    for (int32_t model = 1; model <= 4; ++model) {
        TDRJobImp plain, marked;
        const int64_t before = host->UnreadTotal();
        ASSERT_EQ(Import(model, job, plain), S_OK) << model;
        // What these rows tell the host without the mark. The marked import has to add the same
        // number again, hence the second subtraction below.
        const int64_t plainUnread = host->UnreadTotal() - before;
        // The three bytes of the mark stand in front of the star. A reader that took them as part
        // of the row would lose the first station's row and with it the name and coordinates.
        ASSERT_EQ(Import(model, "\xEF\xBB\xBF" + job, marked), S_OK) << model;
        EXPECT_EQ(host->UnreadTotal() - before - plainUnread, plainUnread) << model;
        ASSERT_EQ(marked.Stations().size(), plain.Stations().size()) << model;
        ASSERT_EQ(marked.KnownPoints().size(), plain.KnownPoints().size()) << model;
        for (size_t i = 0; i < plain.Stations().size(); ++i) {
            EXPECT_EQ(Name(marked.Stations()[i]->d), Name(plain.Stations()[i]->d)) << model;
            EXPECT_EQ(marked.Stations()[i]->points.size(), plain.Stations()[i]->points.size()) << model;
        }
    }
    // The loop compares two imports with each other and would pass if both were wrong alike, so
    // the first station's name is checked once against the known value.
    TDRJobImp first;
    ASSERT_EQ(Import(3, "\xEF\xBB\xBF" + job, first), S_OK);
    ASSERT_FALSE(first.Stations().empty());
    EXPECT_EQ(Name(first.Stations()[0]->d), "ST1");
}

// Rows a job import reads and that give the job nothing: a point name alone (a file cut right
// after the first word of a row), a free-station marker whose station row never comes, and code
// rows at the end that no point row follows to take their code. Each is told to the host under
// its own word, never an empty job without a word.
TEST_F(GsiJob, RowsThatGiveTheJobNothingAreTold)
{
    // The building blocks of the cases: the first two give the job something, the last three give
    // it nothing unless the right row follows them.
    const QByteArray station = Row({Word("11", "0001", "ST"), Word("84", "..00", "1000")});
    const QByteArray point = Row({Word("11", "0002", "P1"), Word("21", ".102", "100")});
    const QByteArray nameAlone = Row({Word("11", "0003", "P2")});
    const QByteArray code = Row({Word("41", "0004", "WALL")});
    const QByteArray marker = Row({Word("11", "9999", "APPFREESTATION")});
    constexpr const char* kWithoutValues = "GSI rows without values";
    constexpr const char* kMarker = "GSI free-station rows without their station row";
    constexpr const char* kCode = "GSI code rows without a point row after them";
    const struct {
        const char* what;
        QByteArray text;
        const char* told; // the word the host hears, or none
        int64_t rows;
        const char* points; // of the job's first station
    } cases[] = {
        {"a point name alone", nameAlone, kWithoutValues, 1, ""},
        {"a file cut right after the first word", nameAlone.left(nameAlone.indexOf(' ') + 1), kWithoutValues, 1, ""},
        {"a point name and its code", Row({Word("11", "0003", "P2"), Word("71", "....", "TREE")}), kWithoutValues, 1,
         ""},
        {"a point name alone among whole rows", station + nameAlone + point, kWithoutValues, 1, "P1"},
        {"a code row alone", code, kCode, 1, ""},
        {"code rows after the last point", station + point + code + code, kCode, 2, "P1"},
        {"the free-station marker alone", marker, kMarker, 1, ""},
        {"the free-station marker without its station row", marker + point, kMarker, 1, "P1"},
        {"a code row before its point", station + code + point, nullptr, 0, "P1"},
        {"a code row that makes a station", Row({Word("41", "0004", "7"), Word("42", "....", "S1"),
                                                 Word("43", "....", "1500")}),
         nullptr, 0, ""},
        {"a free station with its station row",
         marker + point + Row({Word("11", "0005", "FS"), Word("84", "..00", "1000")}), nullptr, 0, "P1"},
    };
    // Repeated code rows are counted row by row, so two of them give 2. In the three cases without
    // a label nothing may be told: the code finds its point or makes a station, and the marker
    // finds its station row.
    for (const auto& c : cases) {
        TDRJobImp job;
        // A null label cannot be looked up, so such a case is judged by the total alone.
        const int64_t before = host->UnreadTotal(), beforeHere = c.told ? Told(*host, c.told) : 0;
        const HRESULT hr = Import(3, c.text, job);
        // an import from which nothing could be read may be refused as well
        EXPECT_TRUE(hr == S_OK || (FAILED(hr) && job.Stations().empty())) << c.what;
        EXPECT_EQ(host->UnreadTotal() - before, c.rows) << c.what << ": told once, under that word";
        if (c.told) {
            EXPECT_EQ(Told(*host, c.told) - beforeHere, c.rows) << c.what;
        }
        // The marker without its station row still leaves P1 in the job: the reading is kept
        // although no resection comes of it.
        EXPECT_EQ(job.Stations().empty() ? QString() : Names(job.Stations()[0]->points), QLatin1String(c.points))
            << c.what;
    }
}

// Every GSI fixture cut after each of its bytes, as the shared table of mangled input cuts it: a
// cut that leaves the job empty is told to the host, never an empty job without a word.
TEST_F(GsiJob, CutFixturesNeverGiveAnEmptyJobWithoutAWord)
{
    for (const char* fixture : {"coded_job.gsi", "free_station.gsi", "known_points.gsi", "no_station.gsi",
                                "obs_before_station.gsi", "station_group.gsi", "station_job.gsi", "units_gsi8.gsi"}) {
        const QByteArray whole = ReadWholeFile(TestDataDir() + "/gsi/" + fixture);
        ASSERT_FALSE(whole.isEmpty()) << fixture;
        ForEachMangledInput(whole, [&](const TMangledInput& m) {
            // Blank input has nothing to report. The other test keeps to beginnings of the file
            // and turns away noise, whose bytes differ from the fixture. The return leaves the
            // callback and goes on with the next input.
            if (m.bytes.trimmed().isEmpty() || !whole.startsWith(m.bytes))
                return; // not a cut of the fixture, or nothing in it
            for (const int32_t model : {1, 3}) {
                TDRJobImp job;
                const int64_t before = host->UnreadTotal();
                const HRESULT hr = Import(model, m.bytes, job);
                // Resections count as content: a file with a free station may give the job one of
                // those and no known point.
                const bool empty = job.Stations().empty() && job.KnownPoints().empty() && job.Resections().empty();
                // A failure together with a partly filled job is refused, so a caller may take a
                // failed import as one that added nothing.
                EXPECT_TRUE(hr == S_OK || (FAILED(hr) && empty)) << fixture << " " << qPrintable(m.label);
                // A failed import has already said that nothing was read. The case that must not
                // pass is success with an empty job and an unchanged count, because a user would
                // take it for a file without data.
                if (empty && hr == S_OK) {
                    EXPECT_GT(host->UnreadTotal(), before)
                        << fixture << " model " << model << ", " << qPrintable(m.label) << ": " << m.bytes.constData();
                }
            }
        });
    }
}
