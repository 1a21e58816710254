// The comma, column and block field books of tsdrvSokkia and its CSV point writer.

#include "tests/tsdrvSokkia/SokkiaFixture.h"
#include "tests/support/ImportOutcome.h"

#include <functional>
#include <span>

namespace {

// The last line gets its CR LF as well. A text that has to stop in the middle of a record
// therefore adds its tail with + after the call: Lines({"a"}) + "b" ends in an open "b".
QByteArray Lines(std::initializer_list<QByteArray> lines)
{
    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + "\r\n";
    return out;
}

// The station and first observation every comma job table starts from (model 5).
const QByteArray kCommaJob = Lines({"1,S1,1.60,100,200,50,\"STN\"", "2,P1,25.000,100.0000,50.0000,1.30,\"PT\""});

// The lines above a tagged point list's column header (model 10).
const QByteArray kTaggedHead = "Job,SOKKIA\r\nDate,2026-12-14\r\nx\r\nx\r\nx\r\nx\r\nx\r\n";
// The column header and the first point of every tagged point list table.
const QByteArray kTaggedList =
    kTaggedHead + Lines({"Visible,Name,Meas.x,Meas.y,Meas.z,Memo", "Y,A1,100.5,200.25,10.0,first"});

// The result of a tagged point list read that ended without its EOF line.
const HRESULT kIncomplete = HRESULT(0x80070007);

// Texts read as a comma job or a tagged point list, with the rows each should tell and the
// names it places.
struct TCommaJobRead {
    const char* what;
    QByteArray text;
    // Rows the host must be told of for this text alone, not a running total.
    int64_t unread;
    // Names joined by commas, so "S1,S2" also fixes the number and order of the stations.
    const char* stations;
    const char* points; // of the first station
};
struct TTaggedListRead {
    const char* what;
    QByteArray text;
    // Independent of unread: a read can end as kIncomplete with 0 rows told, or as S_OK with some
    // told.
    HRESULT result;
    int64_t unread;
    const char* points;
};

// Shared by the tables for models 5 and 10. The two helpers recheck the opening records after each
// text, so that a damaged or cut tail cannot change what was read before it without a test
// noticing.
class FieldBook : public SokkiaDriverTest {
protected:
    // Each text after kCommaJob: its station and first observation keep their values whatever
    // came after them, and all told rows are unreadable rows; more checks the first station too.
    void ReadCommaJobs(std::span<const TCommaJobRead> cases, const std::function<void(const TDRStationImp&)>& more = {})
    {
        ReadEach(5, cases, [&](const TCommaJobRead& c, const TDRJobImp& j) {
            // ASSERT leaves the lambda when the names differ, so Stations()[0] is not touched if
            // no station was read.
            ASSERT_EQ(Names(j.Stations()), c.stations);
            const auto& st = *j.Stations()[0];
            EXPECT_EQ(Names(st.points), c.points);
            EXPECT_DOUBLE_EQ(st.instrumentHeight, 1.6);
            // The station row "1,S1,1.60,100,200,50" holds instrument height, east, north and
            // height in that order, so the north is 200 and not 100.
            EXPECT_DOUBLE_EQ(Value(st.d, DRA_NORTH), 200);
            EXPECT_DOUBLE_EQ(Value(st.d, DRA_HEIGHT), 50);
            EXPECT_DOUBLE_EQ(Value(st.points[0]->d, DRA_SDIST), 25);
            EXPECT_DOUBLE_EQ(st.points[0]->targetHeight, 1.3);
            if (more)
                more(st);
        });
    }
    // Each text after kTaggedList: its first point keeps its values whatever came after it.
    void ReadTaggedLists(std::span<const TTaggedListRead> cases)
    {
        ReadEach(10, cases, [](const TTaggedListRead& c, const TDRJobImp& j) {
            EXPECT_EQ(Names(j.KnownPoints()), c.points);
            // A text whose column header lacks Name and Visible expects no points at all, so there
            // may be no first one to look at.
            if (!j.KnownPoints().empty()) {
                const auto& a1 = j.KnownPoints()[0]->d;
                // Meas.x is the east and Meas.z the height; the Memo column ends up in the remark,
                // not in the code.
                EXPECT_DOUBLE_EQ(Value(a1, DRA_EAST), 100.5);
                EXPECT_DOUBLE_EQ(Value(a1, DRA_HEIGHT), 10);
                EXPECT_EQ(a1.remark.ToQString(), "first");
            }
        });
    }
};

} // namespace

TEST_F(FieldBook, CsvPointWriter)
{
    TDRJobImp job;
    // The blanks around the name are there to be trimmed: the row must start "2,P7,". The values
    // and the code set next belong to the point added last, and P7 gets no height, which is
    // written as 0.000.
    job.AddKnownPoint(u" P7 ", nullptr);
    job.SetKnownPointValue(DRA_NORTH, 5012.5);
    job.SetKnownPointValue(DRA_EAST, 1020.25);
    job.SetKnownPointCode(u"WALL");
    // A point with a north but no east gets no row, and the export still succeeds.
    job.AddKnownPoint(u"NOXY", nullptr);
    job.SetKnownPointValue(DRA_NORTH, 1);
    // A letter outside ASCII must leave as the single byte E8, not as the two bytes of UTF-8. This
    // point has no code, which gives an empty pair of quotes.
    job.AddKnownPoint(u"Q\u00e8", nullptr);
    job.SetKnownPointValue(DRA_NORTH, 1);
    job.SetKnownPointValue(DRA_EAST, 2);
    job.SetKnownPointValue(DRA_HEIGHT, 3.25);
    // Starts as a failure, so the S_OK expected below has to be set by Export.
    HRESULT hr = E_FAIL;
    // The writer puts the north before the east, with three decimals: 5012.5 and 1020.25 become
    // "5012.500,1020.250". The station rows this model reads have the east first, so the two
    // orders must not be mixed up.
    EXPECT_EQ(Export(5, job, &hr), "2,P7,5012.500,1020.250,0.000,\"WALL\"\r\n"
                                   "2,Q\xe8,1.000,2.000,3.250,\"\"\r\n");
    EXPECT_EQ(hr, S_OK);
    TDRJobImp empty;
    // No points means no bytes and still S_OK, not a failure.
    EXPECT_EQ(Export(5, empty, &hr), "");
    EXPECT_EQ(hr, S_OK);
}

TEST_F(FieldBook, CommaSeparatedJob)
{
    TDRJobImp job;
    ASSERT_EQ(Import(5, SokkiaFixture("job.csv"), job), S_OK);
    ASSERT_EQ(job.Stations().size(), 1u);
    const auto& st = *job.Stations()[0];
    EXPECT_EQ(Name(st.d), "S1");
    EXPECT_DOUBLE_EQ(st.instrumentHeight, 1.6);
    EXPECT_DOUBLE_EQ(Value(st.d, DRA_EAST), 100);
    EXPECT_DOUBLE_EQ(Value(st.d, DRA_NORTH), 200);
    EXPECT_DOUBLE_EQ(Value(st.d, DRA_HEIGHT), 50);
    EXPECT_EQ(Code(st.d), "STN");
    ASSERT_EQ(st.points.size(), 2u) << "the empty line is skipped; END stops before P9";
    const auto& p1 = *st.points[0];
    EXPECT_EQ(Name(p1.d), "P1");
    EXPECT_DOUBLE_EQ(Value(p1.d, DRA_SDIST), 25);
    // Angles are in gon in the file and in radians in the job: 100 gon is 100 * PI / 200, a
    // quarter turn.
    EXPECT_NEAR(Value(p1.d, DRA_V), 100 * kGon, 1e-12);
    EXPECT_NEAR(Value(p1.d, DRA_HZ), 50 * kGon, 1e-12);
    EXPECT_DOUBLE_EQ(p1.targetHeight, 1.3);
    EXPECT_EQ(Code(p1.d), "PT");
    const auto& p2 = *st.points[1];
    // A type 2 row has distance, vertical, horizontal and target height after the name; a type 5
    // row starts at the vertical angle. Reading it with the columns of type 2 would put the angle
    // 99 into the distance.
    EXPECT_TRUE(IsUndefinedReal(Value(p2.d, DRA_SDIST))) << "type 5 has no distance";
    EXPECT_NEAR(Value(p2.d, DRA_HZ), 150 * kGon, 1e-12);
    EXPECT_EQ(Code(p2.d), "WALL") << "a code without quotes as it stands";
}

TEST_F(FieldBook, CommaSeparatedRecordsRunningOutOfFields)
{
    TDRJobImp job;
    // Three ways to run out. The station stops after its name, so its height stays undefined; P
    // has a word with an open quote where its vertical angle is due, and is kept without the
    // angle; the code "A"B" ends at its second quote, giving A. The lines have their ends, so they
    // count as short and not as cut.
    ASSERT_EQ(Import(5, Lines({"1,ONLY", "2,P,10,\"unclosed", "2,Q,10,100,50,1.5,\"A\"B\""}), job), S_OK);
    ASSERT_EQ(job.Stations().size(), 1u);
    EXPECT_TRUE(IsUndefinedReal(job.Stations()[0]->instrumentHeight));
    ASSERT_EQ(job.Stations()[0]->points.size(), 2u);
    EXPECT_TRUE(IsUndefinedReal(Value(job.Stations()[0]->points[0]->d, DRA_V))) << "an unreadable angle";
    EXPECT_EQ(Code(job.Stations()[0]->points[1]->d), "A");
}

// A code the instrument quoted may hold a comma: the record is cut at the commas outside its
// quotes, and a doubled quote inside stands for one. Records without quotes read as ever.
TEST_F(FieldBook, CommaSeparatedJobKeepsTheCommasOfQuotedCodes)
{
    // In the row with "6"" PIPE, GAS" the outer quotes go, the doubled one becomes a single quote
    // and the comma stays: 6" PIPE, GAS. Quoting counts just at the start of a field, blanks
    // before it allowed. PIPE 6",X does not start with a quote and reads as an empty code.
    const struct {
        const char* what;
        QByteArray text;
        int64_t unread;
        const char* stationCode;
        const char* codes; // of the observations, joined by '|'
    } cases[] = {
        {"a comma in a code",
         Lines({"1,S1,1.60,100,200,50,\"STN\"", "2,P1,25.000,100.0000,50.0000,1.30,\"PALO, LUCE\"",
                "5,P2,99.0000,150.0000,1.50,WALL"}),
         0, "STN", "PALO, LUCE|WALL"},
        {"commas in the station's code", Lines({"1,S1,1.60,100,200,50,\"A,B, C\"", "5,P2,99.0000,150.0000,1.50,WALL"}),
         0, "A,B, C", "WALL"},
        {"a doubled quote in a code",
         Lines({"1,S1,1.60,100,200,50,STN", "2,P1,25,100,50,1.30,\"6\"\" PIPE, GAS\"",
                "5,P2,99.0000,150.0000,1.50,WALL"}),
         0, "STN", "6\" PIPE, GAS|WALL"},
        {"blanks before the quote", Lines({"1,S1,1.60,100,200,50, \"STN, 2\"", "5,P2,99.0000,150.0000,1.50,WALL"}), 0,
         "STN, 2", "WALL"},
        {"an empty quoted code", Lines({"1,S1,1.60,100,200,50,\"\"", "5,P2,99.0000,150.0000,1.50,\"\""}), 0, "", ""},
        {"a record without its name after them",
         Lines({"1,S1,1.60,100,200,50,\"STN, 1\"", "5", "5,P2,99.0000,150.0000,1.50,\"WALL, 2\""}), 1, "STN, 1",
         "WALL, 2"},
        {"no quotes: a comma ends the code",
         Lines({"1,S1,1.60,100,200,50,STN", "5,P2,99.0000,150.0000,1.50,PALO, LUCE"}), 0, "STN", "PALO"},
        {"a quote inside a code, as ever", Lines({"1,S1,1.60,100,200,50,STN", "5,P2,99.0000,150.0000,1.50,PIPE 6\",X"}),
         0, "STN", ""},
    };
    ReadEach(5, cases, [](const auto& c, const TDRJobImp& job) {
        ASSERT_EQ(job.Stations().size(), 1u);
        const auto& st = *job.Stations()[0];
        EXPECT_EQ(Code(st.d), QString::fromUtf8(c.stationCode));
        // The height is the field right before the station's code, so it shows that cutting at the
        // quotes has not shifted the numbers.
        EXPECT_DOUBLE_EQ(Value(st.d, DRA_HEIGHT), 50);
        QStringList codes;
        // The codes are joined in reading order, so where two are expected a lost, extra or
        // swapped observation changes the text too.
        for (const auto& p : st.points)
            codes << Code(p->d);
        EXPECT_EQ(codes.join('|'), QString::fromUtf8(c.codes));
        // The last record in each text is P2 with 150 gon and 1.50. Checking it shows that a
        // quoted comma or a nameless record earlier on did not upset the records after it.
        const auto& last = *st.points.back();
        EXPECT_EQ(Name(last.d), "P2");
        EXPECT_NEAR(Value(last.d, DRA_HZ), 150 * kGon, 1e-12);
        EXPECT_DOUBLE_EQ(last.targetHeight, 1.5);
    });
}

TEST_F(FieldBook, TaggedPointList)
{
    TDRJobImp job;
    ASSERT_EQ(Import(10, SokkiaFixture("tagged.csv"), job), S_OK);
    ASSERT_EQ(job.KnownPoints().size(), 2u) << "Visible n is skipped";
    const auto& a1 = job.KnownPoints()[0]->d;
    EXPECT_EQ(Name(a1), "A1");
    EXPECT_EQ(a1.remark.ToQString(), "first");
    EXPECT_DOUBLE_EQ(Value(a1, DRA_EAST), 100.5);
    EXPECT_DOUBLE_EQ(Value(a1, DRA_NORTH), 200.25);
    EXPECT_DOUBLE_EQ(Value(a1, DRA_HEIGHT), 10);
    EXPECT_EQ(Name(job.KnownPoints()[1]->d), "A3");

    // Seven lines of three bytes each, so that the column header is the eighth line with text.
    // head.left(6) is therefore the first two lines whole, and the blank line put in after them
    // does not split a line.
    const QByteArray head = "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\n";
    // A column header without Visible fails and places nothing. A point that lacks its z also ends
    // the read with a failure, yet the point itself stays in the job.
    const struct {
        const char* what;
        QByteArray file;
        HRESULT result;
        size_t points;
    } cases[] = {
        {"EOF before the header", "x\r\nEOF\r\nz\r\n", S_OK, 0},
        // blank lines carry nothing, nor do they move the header from the eighth line with text
        {"a blank line after the points", head + "Name,Visible,Meas.x,Meas.y,Meas.z\r\nP,Y,1,2,3\r\n\r\nQ,Y,1,2,3\r\n",
         S_OK, 2},
        {"blank lines first", "\r\n \t\r\n" + head + "Name,Visible,Meas.x,Meas.y,Meas.z\r\nP,Y,1,2,3\r\n", S_OK, 1},
        {"a blank line among the first", "\r\n" + head.left(6) + "\r\n" + head.mid(6) +
                                             "Name,Visible,Meas.x,Meas.y,Meas.z\r\nP,Y,1,2,3\r\n",
         S_OK, 1},
        {"a header without Visible", head + "Name,Meas.x,Meas.y,Meas.z\r\nP,1,2,3\r\n", HRESULT(0x80070007), 0},
        {"a point without its z", head + "Name,Visible,Meas.x,Meas.y,Meas.z\r\nP,Y,1,2\r\n", HRESULT(0x80070007), 1},
        {"no EOF at the end", head + "Name,Visible,Meas.x,Meas.y,Meas.z\r\nP,yes,1,2,3", S_OK, 1},
    };
    for (const auto& c : cases) {
        TDRJobImp j;
        const HRESULT hr = Import(10, c.file, j);
        // Where S_OK is listed, a result that NothingReadFailure accepts for this job passes as
        // well. A listed failure has to match exactly.
        EXPECT_TRUE(hr == c.result || (c.result == S_OK && NothingReadFailure(hr, j))) << c.what;
        EXPECT_EQ(j.KnownPoints().size(), c.points) << c.what;
    }
}

// Two column layouts with the same idea: station records and observation records told apart by a
// code at the start of the line. They differ in columns and in which codes count, so each has its
// own fixture.
TEST_F(FieldBook, StationBookModels7And14)
{
    TDRJobImp j7;
    ASSERT_EQ(Import(7, SokkiaFixture("book7.txt"), j7), S_OK);
    ASSERT_EQ(j7.Stations().size(), 1u);
    EXPECT_EQ(Name(j7.Stations()[0]->d), "ST1");
    EXPECT_EQ(Code(j7.Stations()[0]->d), "BASE");
    EXPECT_DOUBLE_EQ(j7.Stations()[0]->instrumentHeight, 1.55);
    ASSERT_EQ(j7.Stations()[0]->points.size(), 2u) << "model 7 skips code 4";
    const auto& p1 = *j7.Stations()[0]->points[0];
    EXPECT_EQ(Code(p1.d), "WALL");
    EXPECT_NEAR(Value(p1.d, DRA_HZ), 50 * kGon, 1e-12);
    EXPECT_NEAR(Value(p1.d, DRA_V), 100 * kGon, 1e-12);
    EXPECT_DOUBLE_EQ(Value(p1.d, DRA_SDIST), 25);
    EXPECT_DOUBLE_EQ(p1.targetHeight, 1.3);
    EXPECT_EQ(Name(j7.Stations()[0]->points[1]->d), "P2");

    TDRJobImp j14;
    ASSERT_EQ(Import(14, SokkiaFixture("book14.txt"), j14), S_OK);
    ASSERT_EQ(j14.Stations().size(), 1u);
    EXPECT_EQ(Name(j14.Stations()[0]->d), "P1");
    EXPECT_EQ(Code(j14.Stations()[0]->d), "STN");
    EXPECT_DOUBLE_EQ(j14.Stations()[0]->instrumentHeight, 1.55);
    // The name may run into the columns of the code. Whether column 9 is blank decides between a
    // long name alone, as in LONGNAME1234, and a short name followed by a code, as in P3 with
    // TREE.
    const auto& pts = j14.Stations()[0]->points;
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(Name(pts[0]->d), "LONGNAME1234") << "column 9 is not a blank: no code";
    EXPECT_EQ(Code(pts[0]->d), "");
    EXPECT_EQ(Name(pts[1]->d), "P3");
    EXPECT_EQ(Code(pts[1]->d), "TREE");
    EXPECT_DOUBLE_EQ(pts[1]->targetHeight, 1.2);

    TDRJobImp none;
    // A file without lines and one that holds just EOF give the same result, which differs from
    // kIncomplete. The job can be reused because neither import places anything that is checked.
    EXPECT_EQ(Import(14, "", none), HRESULT(0x8007FFFF));
    EXPECT_EQ(Import(7, "EOF\r\n", none), HRESULT(0x8007FFFF));
}

// Model 17 covers two layouts, sections opened by a keyword such as STAZIONE and rows with a
// numeric record code; the test reads a fixture of each.
TEST_F(FieldBook, StationBookModel17)
{
    const QByteArray book = SokkiaFixture("book17.txt");
    TDRJobImp job;
    ASSERT_EQ(Import(17, book, job), S_OK);
    ASSERT_EQ(job.Stations().size(), 2u);
    const auto& s1 = *job.Stations()[0];
    EXPECT_EQ(Name(s1.d), "S1");
    EXPECT_DOUBLE_EQ(s1.instrumentHeight, 1.55);
    EXPECT_DOUBLE_EQ(Value(s1.d, DRA_NORTH), 5000);
    EXPECT_DOUBLE_EQ(Value(s1.d, DRA_EAST), 1000);
    EXPECT_DOUBLE_EQ(Value(s1.d, DRA_HEIGHT), 100);
    ASSERT_EQ(s1.points.size(), 3u);
    EXPECT_DOUBLE_EQ(s1.points[0]->targetHeight, 1.3) << "ST.SU takes the prism height";
    EXPECT_NEAR(Value(s1.points[0]->d, DRA_HZ), 120 * kGon, 1e-12);
    EXPECT_DOUBLE_EQ(Value(s1.points[1]->d, DRA_SDIST), 41);
    EXPECT_DOUBLE_EQ(s1.points[2]->targetHeight, 1.8);
    EXPECT_EQ(Code(s1.points[2]->d), "FENCE");
    const auto& s2 = *job.Stations()[1];
    EXPECT_EQ(Name(s2.d), "S2");
    ASSERT_EQ(s2.points.size(), 1u) << "the line without a keyword is skipped";
    EXPECT_DOUBLE_EQ(s2.points[0]->targetHeight, 1.4);

    TDRJobImp cut;
    // Takes off the last END and all that follows it. The closing line is required, so the import
    // fails, but the job is not emptied: a caller that gets this result may still hold both
    // stations.
    EXPECT_EQ(Import(17, book.left(book.lastIndexOf("END")), cut), HRESULT(0x8007FFFF));
    EXPECT_EQ(cut.Stations().size(), 2u) << "what was read stays";

    TDRJobImp codes;
    // The other layout, with rows such as "1 ST9" and "2 P1 50.0000 12.500 CURB". Its distance is
    // a horizontal one, so it is looked up under DRA_HDIST and not DRA_SDIST.
    ASSERT_EQ(Import(17, SokkiaFixture("book17codes.txt"), codes), S_OK);
    ASSERT_EQ(codes.Stations().size(), 1u);
    EXPECT_EQ(Name(codes.Stations()[0]->d), "ST9");
    ASSERT_EQ(codes.Stations()[0]->points.size(), 1u);
    EXPECT_DOUBLE_EQ(Value(codes.Stations()[0]->points[0]->d, DRA_HDIST), 12.5);
    EXPECT_EQ(Code(codes.Stations()[0]->points[0]->d), "CURB");
}

// A record code is parted from the name by a blank: a line whose code runs on ("101") holds a
// number of another layout, such as a coordinate list's point number, and is told instead of
// making a station. Blank lines before a book carry nothing, also before STAZIONE.
TEST_F(FieldBook, StationBooksTellLinesOfAnotherLayout)
{
    // Both rows start with 1, which is a station's record code in model 17, but the digits run on
    // to 101 and 103. Taking just the first digit would make two stations out of point numbers.
    const QByteArray coordinates = "101        12          1000.000    5000.000  100.000 FENCE\r\n"
                                   "103        short row\r\n";
    const QByteArray book17 = SokkiaFixture("book17.txt");
    // The run-on rows are put in front of sound books, so each case also shows that reading goes
    // on: "10 ST8" is told and ST9 is still the one station. With blank lines before book17 the
    // count of 1 is the book's own note line; the blank lines add nothing.
    const struct {
        const char* what;
        int32_t model;
        QByteArray text;
        int64_t unread;
        const char* stations;
    } cases[] = {
        {"a coordinate list as model 17", 17, coordinates, 2, ""},
        {"a coordinate list as model 14", 14, coordinates, 2, ""},
        {"a code run on, model 7", 7, "021 ST1          BASE         1.550\r\n" + SokkiaFixture("book7.txt"), 1, "ST1"},
        {"a code run on, model 14", 14, "20 P9     STN   1.550\r\n" + SokkiaFixture("book14.txt"), 1, "P1"},
        {"a code run on, model 17", 17, "10 ST8\r\n" + SokkiaFixture("book17codes.txt"), 1, "ST9"},
        {"blank lines before the sections", 17, "\r\n \t\r\n" + book17, 1, "S1,S2"},
        {"blank lines before the records", 14, "\r\n\r\n" + SokkiaFixture("book14.txt"), 0, "P1"},
    };
    // The counts in the table add up to 2 + 2 + 1 + 1 + 1 + 1 + 0 = 8. The host is shared by the
    // cases, so its list is compared once, after the last of them.
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        TDRJobImp j;
        EXPECT_EQ(Import(c.model, c.text, j), S_OK);
        EXPECT_EQ(Names(j.Stations()), c.stations);
    });
    EXPECT_EQ(host->Unread(), UnreadableRows(total));

    TDRJobImp blank;
    // The two empty inputs must stay distinct: lines that hold nothing give DRD_E_NOTHING_READ, no
    // lines at all give 0x8007FFFF.
    EXPECT_EQ(Import(17, "\r\n \r\n", blank), DRD_E_NOTHING_READ) << "blank lines alone: nothing to import, heard";
    EXPECT_EQ(Import(17, "", blank), HRESULT(0x8007FFFF)) << "a file without lines";
}

TEST_F(FieldBook, StationBlocks)
{
    TDRJobImp job;
    ASSERT_EQ(Import(6, SokkiaFixture("blocks.txt"), job), S_OK);
    ASSERT_EQ(job.Stations().size(), 2u);
    const auto& s1 = *job.Stations()[0];
    // A block opens with a bare station number, and the reader puts an S in front of it: the line
    // "1" becomes S1. Instrument height and coordinates follow on lines of their own.
    EXPECT_EQ(Name(s1.d), "S1");
    EXPECT_DOUBLE_EQ(s1.instrumentHeight, 1.55);
    EXPECT_DOUBLE_EQ(Value(s1.d, DRA_NORTH), 5000);
    EXPECT_DOUBLE_EQ(Value(s1.d, DRA_EAST), 1000);
    EXPECT_DOUBLE_EQ(Value(s1.d, DRA_HEIGHT), 100);
    ASSERT_EQ(s1.points.size(), 2u);
    EXPECT_EQ(Name(s1.points[0]->d), "101");
    EXPECT_EQ(Code(s1.points[0]->d), "FENCE");
    // The reader expects a code line after an observation unless its name starts with S. Expecting
    // one here would swallow the number line of the next station as a code.
    EXPECT_EQ(Name(s1.points[1]->d), "S2") << "a name with S has no code line";
    const auto& s2 = *job.Stations()[1];
    EXPECT_EQ(Name(s2.d), "S2");
    ASSERT_EQ(s2.points.size(), 2u);
    // From the second station on, the height line also carries a reading back to an earlier
    // station. In "1.5 1.3 1 30 100 200" that is target height 1.3, station number 1, slope
    // distance 30, vertical 100 and horizontal 200 gon, and it becomes the station's first
    // observation.
    const auto& back = *s2.points[0];
    EXPECT_EQ(Name(back.d), "S1") << "the set-up line's backsight";
    EXPECT_DOUBLE_EQ(back.targetHeight, 1.3);
    EXPECT_DOUBLE_EQ(Value(back.d, DRA_SDIST), 30);
    EXPECT_NEAR(Value(back.d, DRA_HZ), 200 * kGon, 1e-12);
    // A height written without a decimal point is divided by 1000, so 1300 is 1.3 m, while 1.3
    // stays as it is.
    EXPECT_DOUBLE_EQ(s2.points[1]->targetHeight, 1.3) << "1300 without a point is millimetres";
    EXPECT_EQ(Code(s2.points[1]->d), "TREE OAK");

    // An empty line has two meanings. Where a number, height, coordinate or observation is due it
    // is skipped; right after an observation it is that observation's empty code, so "B 1.3 1 100
    // 0" next is a new point and not A's code. Incomplete records fail with 0x80070007 but leave
    // what they had begun: "A 1.3 1" still counts as a point.
    const struct {
        const char* what;
        QByteArray file;
        HRESULT result;
        size_t stations, points;
    } cases[] = {
        {"a repeated station number continues the station",
         Lines({"1", "1.5", "1 2 3", "A 1.3 1 100 0", "x", "1", "B 1.3 1 100 0", "y"}), S_OK, 1, 2},
        {"an incomplete observation", Lines({"1", "1.5", "1 2 3", "A 1.3 1"}), HRESULT(0x80070007), 1, 1},
        // blank lines carry nothing: the record due is the next line with text
        {"an empty line where a record is due", Lines({"1", "1.5", "1 2 3", "", "A 1.3 1 100 0", "x"}), S_OK, 1, 1},
        {"blank lines first", Lines({"", " \t", "1", "1.5", "1 2 3", "A 1.3 1 100 0", "x"}), S_OK, 1, 1},
        {"blanks and tabs at the ends of the lines",
         Lines({"1 \t ", "1.5 ", "1 2 3\t", "A 1.3 1 100 0 ", "x ", "2 ", "1.5 1.3 1 30 100 200 ", "4 5 6 "}), S_OK, 2,
         1},
        {"an empty code line gives an empty code", Lines({"1", "1.5", "1 2 3", "A 1.3 1 100 0", "", "B 1.3 1 100 0"}),
         S_OK, 1, 2},
        {"a short coordinate line ends the read", Lines({"1", "1.5", "1 2", "A 1.3 1 100 0"}), S_OK, 1, 0},
        {"an incomplete set-up of a second station", Lines({"1", "1.5", "1 2 3", "2", "1.5 1.3"}), HRESULT(0x80070007),
         2, 1},
    };
    for (const auto& c : cases) {
        TDRJobImp j;
        EXPECT_EQ(Import(6, c.file, j), c.result) << c.what;
        ASSERT_EQ(j.Stations().size(), c.stations) << c.what;
        // The count is that of the last station, which each text has. For the incomplete second
        // set-up "1.5 1.3" it is 1, the backsight begun from that line.
        EXPECT_EQ(j.Stations().back()->points.size(), c.points) << c.what;
    }
}

TEST_F(FieldBook, SetCommaJob)
{
    TDRJobImp job;
    ASSERT_EQ(Import(8, SokkiaFixture("set.csv"), job), S_OK);
    // The order comes from the last field of the station row: 2 means north before east, 1 the
    // other way round.
    EXPECT_EQ(job.CoordinateOrder(), 2);
    ASSERT_EQ(job.Stations().size(), 1u);
    const auto& st = *job.Stations()[0];
    EXPECT_EQ(Name(st.d), "ST1");
    EXPECT_EQ(Code(st.d), "BASE");
    EXPECT_DOUBLE_EQ(st.instrumentHeight, 1.55);
    EXPECT_DOUBLE_EQ(Value(st.d, DRA_NORTH), 5000);
    ASSERT_EQ(st.points.size(), 4u) << "Xx is skipped; the empty line does not end the read";
    EXPECT_EQ(Code(st.points[0]->d), "WALL");
    EXPECT_DOUBLE_EQ(Value(st.points[0]->d, DRA_SDIST), 25);
    const auto& p2 = *st.points[1];
    EXPECT_TRUE(IsUndefinedReal(Value(p2.d, DRA_SDIST))) << "Ee has no distance";
    // In this mode the file gives the angle from the horizon, while the job keeps it from the
    // zenith, so 10 gon up becomes 100 - 10 = 90 gon.
    EXPECT_NEAR(Value(p2.d, DRA_V), 90 * kGon, 1e-12) << "vertical mode 2: 100 - 10 gon";
    EXPECT_EQ(Code(p2.d), "") << "a code with ? is not set";
    const auto& p4 = *st.points[2];
    EXPECT_EQ(Name(p4.d), "P4");
    // The coordinates of an Fd row are found by counting back from its end, so a change in the
    // number of fields before them does no harm, but one after them would.
    EXPECT_DOUBLE_EQ(Value(p4.d, DRA_NORTH), 5200) << "Fd: the fourth-last field";
    EXPECT_DOUBLE_EQ(Value(p4.d, DRA_HEIGHT), 102);
    EXPECT_NEAR(Value(st.points[3]->d, DRA_HZ), 390 * kGon, 1e-9) << "horizontal mode 1";
    ASSERT_EQ(job.KnownPoints().size(), 1u);
    EXPECT_EQ(Code(job.KnownPoints()[0]->d), "PILLAR");
    EXPECT_DOUBLE_EQ(Value(job.KnownPoints()[0]->d, DRA_EAST), 1200);

    // A station row that lacks just its last field, counted as 20 from 0. Each text adds it: m +
    // "2" for north first, m + "1" for east first.
    const QByteArray m = "M,d,ST,?,1.5,0,0,5000,1000,100,0,,,,,,,,,,";
    // Too few fields for a record ends the read with a failure. Flags that do not read, as 0130 or
    // the short 01, cost just their own line, and the import still returns S_OK.
    const struct {
        const char* what;
        QByteArray file;
        HRESULT result;
    } cases[] = {
        {"an unknown instrument", Lines({"A,SET9X", "P,Ea,0100,,1,x,1,1,1"}), HRESULT(0x80070007)},
        {"an incomplete station", Lines({"M,d,ST,?,1.5"}), HRESULT(0x80070007)},
        {"an incomplete point", Lines({m + "2", "P,Ea,0100,,1,x,1"}), HRESULT(0x80070007)},
        {"bad flags skip the line", Lines({m + "2", "P,Ea,0130,,1,x,1,1,1", "P,Ea,01"}), S_OK},
    };
    for (const auto& c : cases) {
        TDRJobImp j;
        EXPECT_EQ(Import(8, c.file, j), c.result) << c.what;
    }

    TDRJobImp swapped;
    // One station row with order 1 governs all coordinates after it. The known point 7,8,9 gets
    // north 8. In "F,Fd,0100,,7,8,9," the empty field after the last comma counts, so the
    // fourth-last field is 7, and with this order it is the east.
    ASSERT_EQ(Import(8, Lines({m + "1", "K,Ed,0100,,0,x,7,8,9", "F,Fd,0100,,7,8,9,"}), swapped), S_OK);
    EXPECT_EQ(swapped.CoordinateOrder(), 1);
    EXPECT_DOUBLE_EQ(Value(swapped.Stations()[0]->d, DRA_NORTH), 1000) << "field 20 = 1 swaps 41 and 42";
    EXPECT_DOUBLE_EQ(Value(swapped.KnownPoints()[0]->d, DRA_NORTH), 8);
    EXPECT_DOUBLE_EQ(Value(swapped.Stations()[0]->points[0]->d, DRA_EAST), 7);
}

// A station or an observation that ends before its name places nothing and is told; records of
// the other types, and the rest after END, are left aside on purpose.
TEST_F(FieldBook, CommaSeparatedJobTellsTheRecordsItCouldNotPlace)
{
    // Adds a whole second observation to the common start, so each tail below follows two sound
    // points that must survive it.
    const QByteArray job = kCommaJob + Lines({"5,P2,99.0000,150.0000,1.50,WALL"});
    // How far a record gets decides its fate. No name, or a word as its first number, as MG in
    // "2,0,MG,P1", means nothing is placed and the row is told. A word later on, as WALL in
    // "5,P4,99.0000,WALL,1.5", costs that value alone, though the row is told too. "2,P3,12.5" is
    // kept with a line end and left out without one, since 12.5 may be the start of a longer
    // number. After "end", in small letters, neither "2" nor "1,S9" is told.
    const TCommaJobRead cases[] = {
        {"a well-formed job", job, 0, "S1", "P1,P2"},
        {"the last observation cut before its name", job + "2\r\n", 1, "S1", "P1,P2"},
        {"the last observation cut before its name, no line end", job + "2", 1, "S1", "P1,P2"},
        {"CR-only line ends and the last station cut before its name", CrOnly(job) + "1", 1, "S1", "P1,P2"},
        {"an observation without a name field among the others", job + "5\r\n2,P3,10,100,50,1.5\r\n", 1, "S1",
         "P1,P2,P3"},
        {"a short last observation with its line end is kept", job + "2,P3,12.5\r\n", 0, "S1", "P1,P2,P3"},
        {"a word where a record's first number is due: another format's rows",
         job + Lines({"1,0,MG,S1,,1.5", "2,0,MG,P1,,1,1,1", "5,P4,WALL,99.0000,1.5"}), 3, "S1", "P1,P2"},
        // a word where a later number is due is a damaged number: the observation keeps its other
        // values without that one, and is told
        {"a word further on leaves that value missing and is told", job + "5,P4,99.0000,WALL,1.5\r\n", 1, "S1",
         "P1,P2,P4"},
        {"blank numbers are no words", job + "2,P3,,100,,1.5\r\n", 0, "S1", "P1,P2,P3"},
        {"the last observation cut in its distance, no line end", job + "2,P3,12.5", 1, "S1", "P1,P2"},
        {"an empty name is still a name", job + "2,,12.5,100,50,1.5\r\n", 0, "S1", "P1,P2,"},
        {"records left aside on purpose",
         Lines({"Type,Name,Height", "3,BS,1,2", "9", ""}) + job + Lines({"end", "2", "1,S9"}), 0, "S1", "P1,P2"},
    };
    // the whole observation after the first keeps its values too
    ReadCommaJobs(cases, [](const TDRStationImp& st) {
        // P2 is the second observation in each of these texts, so index 1 is valid here. The
        // tables that may lose P2 must not use this check.
        EXPECT_NEAR(Value(st.points[1]->d, DRA_HZ), 150 * kGon, 1e-12);
        EXPECT_EQ(Code(st.points[1]->d), "WALL");
    });
}

// A point line that ends the read with nothing of it placed is told; hidden points, the lines
// before the column header and those after EOF are not.
TEST_F(FieldBook, TaggedPointListTellsTheLineItCouldNotPlace)
{
    // The second point is marked with a small y, which counts as visible like Y.
    const QByteArray list = kTaggedList + Lines({"y,A3,101.5,201.25,11.0,"});
    // Result and told rows follow different rules. "Y,A4,1" has a name, so it is placed and not
    // told, but lacks coordinates, so the result is kIncomplete. "Y,,1,2,3,x" has no name: it is
    // told and ends the read, so A4 on the next line is not placed. A file that ends before its
    // column header returns S_OK and tells its lines with text, 7 for kTaggedHead; the blank line
    // in front is not counted.
    const TTaggedListRead cases[] = {
        {"a well-formed list", list + "EOF\r\n", S_OK, 0, "A1,A3"},
        {"the last point cut before its name", list + "Y\r\n", kIncomplete, 1, "A1,A3"},
        {"the last point cut before its name, no line end", list + "Y,", kIncomplete, 1, "A1,A3"},
        {"CR-only line ends and the last point cut inside its Visible field", CrOnly(list) + ",", kIncomplete, 1,
         "A1,A3"},
        {"a point without a name", list + "Y,,1,2,3,x\r\nY,A4,1,2,3,\r\n", kIncomplete, 1, "A1,A3"},
        {"the last point cut inside its coordinates is kept", list + "Y,A4,1", kIncomplete, 0, "A1,A3,A4"},
        {"a header without Name or Visible", kTaggedHead + Lines({"Meas.x,Meas.y,Meas.z", "1,2,3"}), kIncomplete, 1,
         ""},
        {"lines left aside on purpose", list + Lines({"N,A2,1,2,3,hidden", "EOF", "Y,,1,2,3", "x"}), S_OK, 0, "A1,A3"},
        {"a blank line at the end", list + "\r\n \r\n", S_OK, 0, "A1,A3"},
        // lines that end before a column header naming Name and Visible placed nothing
        {"a file that ends before its column header", "\r\n" + kTaggedHead, S_OK, 7, ""},
        {"a short file of another format", "\r\nS1;;0;0;0;1.50;ST\r\nP2;;10;0;0;1.80;TREE\r\n", S_OK, 2, ""},
    };
    ReadTaggedLists(cases);
}

// A station line that ends before its name, and a point line without its subtype or with flags that
// do not read, place nothing and are told; notes and unknown subtypes are left aside on purpose.
TEST_F(FieldBook, SetCommaJobTellsTheRecordsItCouldNotPlace)
{
    // Ea rows have distance, vertical and horizontal after the x; Ee rows lack the distance. The
    // two points cover both, so a reader that mixes the layouts fails on the first case already.
    const QByteArray job =
        Lines({"A,SET3C,1", "M,2026.12.14,ST1,BASE,1.550,0,0,5000.000,1000.000,100.000,0,,,,,,,,,,2",
               "P1,Ea,0100,WALL,1.300,x,25.000,100.0000,50.0000", "P2,Ee,0100,,1.300,x,100.0000,60.0000"});
    // Without a line end a row must reach all the fields of its subtype to be placed.
    // "P3,Ee,0100,,1.3,x,100.0000,70.0000" does; "P3,Ea,0101,,1.300,x,2" does not, as its 2 may be
    // the start of 25.000. With a line end a short row counts as written that way: the point is
    // placed, nothing is told, and the result is kIncomplete. Subtypes are matched by case, so ee
    // is as unknown as Xx and is skipped without being told.
    const struct {
        const char* what;
        QByteArray text;
        HRESULT result;
        int64_t unread;
        const char* points;
    } cases[] = {
        {"a well-formed job", job, S_OK, 0, "P1,P2"},
        {"the last point cut inside its flags", job + "P3,Ea,01\r\n", S_OK, 1, "P1,P2"},
        {"the last point cut before its flags, no line end", job + "P3,Ea", S_OK, 1, "P1,P2"},
        {"CR-only line ends and the last point cut before its subtype", CrOnly(job) + "P3,", S_OK, 1, "P1,P2"},
        {"a point whose flags do not read, among the others",
         job + Lines({"P3,Ea,01x9,,1.3,x,1,100,0", "P4,Ee,0100,,1,x,100,0"}), S_OK, 1, "P1,P2,P4"},
        // a last line without its line end that stops before its record's fields was cut: its last
        // number would be read short, so nothing of it is placed
        {"a station line cut before its name", job + "M,2026.12.14", S_OK, 1, "P1,P2"},
        {"a station line cut in its coordinates", job + "M,2026.12.14,ST2,,1.5,0,0,5000.000,10", S_OK, 1, "P1,P2"},
        {"the last point cut in its distance", job + "P3,Ea,0101,,1.300,x,2", S_OK, 1, "P1,P2"},
        {"the last point cut in its target height", job + "P3,Ea,0100,CODE,1.3", S_OK, 1, "P1,P2"},
        {"the last point cut in its coordinates", job + "P3,Ed,0100,CP,0,x,5100.000,12", S_OK, 1, "P1,P2"},
        {"the last point cut in a detail's coordinates", job + "P3,Fd,0100,DET,5200.000,13", S_OK, 1, "P1,P2"},
        {"a whole last point without its line end", job + "P3,Ee,0100,,1.3,x,100.0000,70.0000", S_OK, 0,
         "P1,P2,P3"},
        {"a short last point with its line end is read as ever", job + "P3,Ea,0100,CODE,1.3\r\n", kIncomplete, 0,
         "P1,P2,P3"},
        {"records left aside on purpose", job + Lines({"N,note", "", " ,x", "P5,Xx,0100,SKIP", "P6,ee,0100,,1,x,1,1"}),
         S_OK, 0, "P1,P2"},
    };
    ReadEach(8, cases, [](const auto& c, const TDRJobImp& j) {
        // ST1 has to be the one station even after a cut row for ST2. If ST2 were opened, later
        // points would go to it.
        ASSERT_EQ(Names(j.Stations()), "ST1");
        const auto& st = *j.Stations()[0];
        EXPECT_EQ(Names(st.points), c.points);
        EXPECT_DOUBLE_EQ(st.instrumentHeight, 1.55);
        EXPECT_DOUBLE_EQ(Value(st.d, DRA_NORTH), 5000);
        EXPECT_DOUBLE_EQ(Value(st.points[0]->d, DRA_SDIST), 25);
        EXPECT_EQ(Code(st.points[0]->d), "WALL");
        // P2 is an Ee row, so its two numbers are vertical 100 and horizontal 60 gon.
        EXPECT_NEAR(Value(st.points[1]->d, DRA_HZ), 60 * kGon, 1e-12);
    });
}

// Every record of the comma-separated job ends with its code, so a last record without its line
// end that stops in one of its numbers was cut by a broken transfer: it is not placed and is
// told. One that stops in its code, or a short one with its line end, is read as ever.
TEST_F(FieldBook, CommaSeparatedJobLeavesALastRecordCutInItsNumbers)
{
    const QByteArray job = kCommaJob;
    // "5,P2,99.0000,15" may be 150.0000 cut short, and storing 15 gon would give a believable but
    // wrong direction, so the point is dropped and told. The same text with CR LF is kept. Once a
    // record has reached its code its numbers are whole, and "WA" for WALL does no harm to them.
    // In the CR-only case the tail is added after CrOnly, so that it stays open.
    const TCommaJobRead cases[] = {
        {"a sound job", job + "5,P2,99.0000,150.0000,1.50,WALL\r\n", 0, "S1", "P1,P2"},
        {"an observation cut in its horizontal angle", job + "5,P2,99.0000,15", 1, "S1", "P1"},
        {"an observation cut in its target height", job + "2,P2,30.000,99.0000,150.0000,1.", 1, "S1", "P1"},
        {"an observation cut after a comma", job + "2,P2,30.000,", 1, "S1", "P1"},
        {"an observation cut in its code", job + "5,P2,99.0000,150.0000,1.50,WA", 0, "S1", "P1,P2"},
        {"a whole observation without a line end", job + "5,P2,99.0000,150.0000,1.50,WALL", 0, "S1", "P1,P2"},
        {"a short observation with its line end", job + "5,P2,99.0000,15\r\n", 0, "S1", "P1,P2"},
        {"CR-only line ends, an observation cut", CrOnly(job) + "5,P2,99.0000,15", 1, "S1", "P1"},
        {"a station cut in its height", job + "1,S2,1.60,100,200,5", 1, "S1", "P1"},
        {"a whole station without a line end", job + "1,S2,1.60,100,200,50,\"STN\"", 0, "S1,S2", "P1"},
    };
    // Called without the extra check, because several of these texts leave P1 as the only
    // observation and there is no second one to look at.
    ReadCommaJobs(cases);
}

// The header names the columns of every point line: a last line without its line end that has
// fewer fields and stops in a coordinate was cut inside it, and is not placed but told.
TEST_F(FieldBook, TaggedPointListLeavesALastLineCutInACoordinate)
{
    const QByteArray list = kTaggedList;
    // These cuts fall in Meas.z, the last coordinate: "1" may be the start of 11.0, and a height
    // of 1 would look sound. The Memo column after it tells the cases apart: a line that reaches
    // it, even with "fi" for a longer word, has its coordinates whole. A cut hidden point is not
    // told, since it would not have been placed in any case.
    const TTaggedListRead cases[] = {
        {"a sound list", list + "y,A3,101.5,201.25,11.0,\r\nEOF\r\n", S_OK, 0, "A1,A3"},
        {"a point cut in its height", list + "y,A3,101.5,201.25,1", S_OK, 1, "A1"},
        {"a point cut in its memo", list + "y,A3,101.5,201.25,11.0,fi", S_OK, 0, "A1,A3"},
        {"a whole point without a line end", list + "y,A3,101.5,201.25,11.0,second", S_OK, 0, "A1,A3"},
        {"a short point with its line end", list + "y,A3,101.5,201.25,1\r\n", S_OK, 0, "A1,A3"},
        {"CR-only line ends, a point cut", CrOnly(list) + "y,A3,101.5,201.25,1", S_OK, 1, "A1"},
        {"a hidden point cut, which places nothing anyway", list + "n,A3,101.5,201.25,1", S_OK, 0, "A1"},
    };
    // The helper also checks A1 each time, so a cut last line cannot disturb the point before it.
    ReadTaggedLists(cases);
}
