// The tagged-record files, point lists and station books of tsdrvTrimble.

#include "tests/support/MangledInput.h"
#include "tests/support/ImportOutcome.h"
#include "tests/tsdrvTrimble/TrimbleFixture.h"

namespace {

// A model that reads tagged records by their numbered rows and falls back to a plain list when the
// rows carry no such number.
constexpr int32_t kTagged = 10;
// A plain list model: the first coordinate goes to 41 and the second to 42, the reverse of model
// 23.
constexpr int32_t kList = 6;

} // namespace

TEST_F(TrimbleDriver, NumberedCoordinateRowsMakeKnownPoints)
{
    // A row starts with a four-digit number and then its kind: 00011 is row 1 of kind 1, the
    // header, and 00012 is a coordinate row of kind 2. P2 has its first coordinate and two empty
    // fields.
    const QJsonObject job = ImportJson(kTagged, "00011:HEADER:x;\r\n00012:P1:100.000:200.000:10.000;\r\n"
                                                "00012:P2:5::;\r\n");
    ASSERT_EQ(JsonKnownPoints(job).size(), 2);
    const QJsonObject p1 = JsonKnownPoint(job, 0);
    EXPECT_EQ(NameOf(p1), "P1");
    EXPECT_DOUBLE_EQ(JsonValue(p1, 41), 100);
    EXPECT_DOUBLE_EQ(JsonValue(p1, 42), 200);
    EXPECT_DOUBLE_EQ(JsonValue(p1, 43), 10);
    // An empty field leaves the value out; it must not turn into a coordinate of zero.
    EXPECT_FALSE(HasValue(JsonKnownPoint(job, 1), 42));
}

TEST_F(TrimbleDriver, TaggedObservationRowsMakeStationsAndPoints)
{
    // The order of rows decides what they belong to. STS opens the station, and INH and STC after
    // it fill it in. PPC comes before the PPD of its point, so the code is held until P1 opens,
    // while PPH and the readings go to the point already open. P2 has its RTV before its RTH, the
    // reverse of P1.
    const QJsonObject job = ImportJson(18, "0001ENQ:x;\r\n0002STS:ST1;\r\n0003INH:1.550;\r\n0004STC:BASE;\r\n"
                                           "0005PPC:TREE;\r\n0006PPD:P1;\r\n0007PPH:1.300;\r\n0008RTH:100.0000;\r\n"
                                           "0009RTV:300.0000;\r\n0010RTD:25.500;\r\n0011PPD:P2;\r\n0012RTV:99.0000;\r\n"
                                           "0013RTH:5.0000;\r\n0014EOF:;\r\n0015PPD:P3;\r\n");
    ASSERT_EQ(JsonStations(job).size(), 1);
    const QJsonObject st = JsonStation(job, 0);
    EXPECT_EQ(NameOf(st), "ST1");
    EXPECT_DOUBLE_EQ(st.value("instrumentHeight").toDouble(), 1.55);
    EXPECT_EQ(st.value("code").toString(), "BASE");
    ASSERT_EQ(JsonObservations(job, 0).size(), 2); // nothing after EOF
    const QJsonObject p1 = JsonObservation(job, 0, 0);
    EXPECT_EQ(p1.value("code").toString(), "TREE");
    EXPECT_DOUBLE_EQ(p1.value("targetHeight").toDouble(), 1.3);
    // The distance is stored as read; the angles are converted from gon to radians.
    EXPECT_DOUBLE_EQ(JsonValue(p1, 54), 25.5);
    // beyond 200 gon the pair moves to face 2 once both angles are there
    EXPECT_NEAR(JsonValue(p1, 151), GonToRad(100), 1e-12);
    EXPECT_NEAR(JsonValue(p1, 152), GonToRad(300), 1e-12);
    // Value 51 may be absent or hold a huge negative filler; either counts as empty. A real angle
    // left there beside 151 would give the point both faces.
    EXPECT_FALSE(HasValue(p1, 51) && JsonValue(p1, 51) > -1e99);
    // The angles arrived in the order 99, then 5. Since 99 is not beyond 200 the pair stays in 51
    // and 52, whichever comes first.
    const QJsonObject p2 = JsonObservation(job, 0, 1);
    EXPECT_NEAR(JsonValue(p2, 51), GonToRad(5), 1e-12);
    EXPECT_NEAR(JsonValue(p2, 52), GonToRad(99), 1e-12);
}

TEST_F(TrimbleDriver, TaggedFilesRefuseWhatTheyCannotPlace)
{
    // A file is refused when it has no row after its header, or has a row that cannot be placed.
    // "12STS" has two digits where four are due, XYZ is no known tag, and 00013 is a kind without
    // a coordinate reader.
    const struct {
        const char* label;
        QByteArray bytes;
        HRESULT hr;
    } cases[] = {
        {"empty", "", CO_E_SCM_ERROR},
        {"only a header", "00011:HEADER:x;\r\n", CO_E_SCM_ERROR},
        {"short code", "0001ENQ:x;\r\n0002STS:A;\r\n12STS:B;\r\n", CO_E_SCM_ERROR},
        {"unknown kind", "0001ENQ:x;\r\n0002STS:A;\r\n0003XYZ:B;\r\n", CO_E_SCM_ERROR},
        {"numbered row of kind 3", "00011:x;\r\n00012:P1:1:2:3;\r\n00013:P2;\r\n", CO_E_SCM_ERROR},
        {"numbered row without a name", "00011:x;\r\n00012::1:2;\r\n", CO_E_SCM_ERROR},
    };
    // Starts from S_OK, so a reader that reports nothing fails the comparison.
    for (const auto& c : cases) {
        HRESULT hr = S_OK;
        ImportJson(kTagged, c.bytes, &hr);
        EXPECT_EQ(hr, c.hr) << c.label;
    }
    // what was read before a bad row stays
    HRESULT hr = S_OK;
    // A failing result does not mean an empty job: P1 was stored before the row of kind 3 stopped
    // the read, and callers find it there.
    const QJsonObject kept = ImportJson(kTagged, "00011:x;\r\n00012:P1:1:2:3;\r\n00013:P2;\r\n", &hr);
    EXPECT_EQ(JsonKnownPoints(kept).size(), 1);
}

TEST_F(TrimbleDriver, PointListRows)
{
    TDRJobImp job;
    // The job already holds four points, to show that an import appends and that automatic names
    // count them.
    for (const char16_t* name : {u"K1", u"K2", u"K3", u"K4"})
        job.AddKnownPoint(name, nullptr);
    ASSERT_EQ(Import(kList,
                     ",100.0,200.0\r\nP1,100.0,200.0,10.0,TREE\r\nP2 100.0 200.0\r\nP3,1,2,TREE,OAK\r\n"
                     "P4 1 2 ROCK SMALL\r\nP5,1\r\nP6,1,2,3,OAK\r\n",
                     job),
              S_OK);
    const QJsonObject json = JobToJson(job);
    // Four points from before and six of the seven rows: "P5,1" makes none. The rows therefore
    // start at index 4.
    ASSERT_EQ(JsonKnownPoints(json).size(), 10);
    // The row without a name becomes the fifth point of the job, hence AutoP5 and not AutoP1.
    EXPECT_EQ(NameOf(JsonKnownPoint(json, 4)), "AutoP5");
    const QJsonObject p1 = JsonKnownPoint(json, 5);
    EXPECT_DOUBLE_EQ(JsonValue(p1, 41), 100);
    EXPECT_DOUBLE_EQ(JsonValue(p1, 42), 200);
    EXPECT_DOUBLE_EQ(JsonValue(p1, 43), 10);
    EXPECT_EQ(p1.value("code").toString(), "TREE");
    EXPECT_EQ(NameOf(JsonKnownPoint(json, 6)), "P2");
    EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(json, 6), 42), 200);
    // The fourth field of P3 is not a number, so the code starts there and takes in the rest of
    // the row. The fields are joined again with the row's own separator: a comma here, a blank for
    // P4 below.
    EXPECT_EQ(JsonKnownPoint(json, 7).value("code").toString(), "TREE,OAK");
    EXPECT_EQ(JsonKnownPoint(json, 8).value("code").toString(), "ROCK SMALL");
    // P5 has two fields: skipped; a numeric fourth field is the height, the fifth the code
    EXPECT_EQ(NameOf(JsonKnownPoint(json, 9)), "P6");
    EXPECT_EQ(JsonKnownPoint(json, 9).value("code").toString(), "OAK");

    // Model 23 takes the same row with its first coordinate going to 42.
    const QJsonObject swapped = ImportJson(23, "P1,100.0,200.0\r\n");
    EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(swapped, 0), 42), 100);
    EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(swapped, 0), 41), 200);
}

TEST_F(TrimbleDriver, StationBookHeightsAndAngles)
{
    // A book row repeats its station, so the reader has to decide when a new one starts: at
    // another name or at another instrument height. 1.500 and 1.5005 are still one station, 1.500
    // and 1.502 are two, and a height after a row without one also opens a station. Letter case in
    // the name does not count.
    const struct {
        const char* label;
        int32_t model;
        QByteArray bytes;
        int stations;
    } cases[] = {
        {"half a millimetre", 20, "A P1 0 x 1.500 1.3 100 50 10\r\nA P2 0 x 1.5005 1.3 100 60 10\r\n", 1},
        {"two millimetres", 20, "A P1 0 x 1.500 1.3 100 50 10\r\nA P2 0 x 1.502 1.3 100 60 10\r\n", 2},
        {"a height appears", 20, "A P1 0 x\r\nA P2 0 x 1.500\r\n", 2},
        {"name case ignored", 19, "A P1 0 x 1.5\r\na P2 0 x 1.5\r\n", 1},
    };
    for (const auto& c : cases) {
        const QJsonObject job = ImportJson(c.model, c.bytes);
        EXPECT_EQ(JsonStations(job).size(), c.stations) << c.label;
    }
    // Model 21 gives the vertical angle from the horizontal: 10 is stored as 100 - 10 = 90 gon in
    // 52. Words after the distance are added to the code of the fourth field, giving "CODE old
    // wall". Model 20, checked below, stores the 10 unchanged.
    const QJsonObject m21 = ImportJson(21, "A P1 0 CODE 1.5 1.3 10 50 12.5 old wall\r\n");
    const QJsonObject p = JsonObservation(m21, 0, 0);
    EXPECT_NEAR(JsonValue(p, 52), GonToRad(90), 1e-12);
    EXPECT_NEAR(JsonValue(p, 51), GonToRad(50), 1e-12);
    EXPECT_DOUBLE_EQ(JsonValue(p, 54), 12.5);
    EXPECT_DOUBLE_EQ(p.value("targetHeight").toDouble(), 1.3);
    EXPECT_EQ(p.value("code").toString(), "CODE old wall");
    EXPECT_NEAR(JsonValue(JsonObservation(ImportJson(20, "A P1 0 x 1.5 1.3 10 50 12.5\r\n"), 0, 0), 52), GonToRad(10), 1e-12);
    // A vertical reading of 300 is beyond 200 gon, so both angles go to 152 and 151, as in the
    // tagged files. The horizontal 50 moves along although it is small itself.
    const QJsonObject face2 = JsonObservation(ImportJson(20, "A P1 0 x 1.5 1.3 300 50 12.5\r\n"), 0, 0);
    EXPECT_NEAR(JsonValue(face2, 152), GonToRad(300), 1e-12);
    EXPECT_NEAR(JsonValue(face2, 151), GonToRad(50), 1e-12);
    // With bars the empty fields keep their places, so 1.5 is still the fifth field and the
    // instrument height. In model 19 the seventh field is no angle: 2.25 goes to 55 unconverted,
    // and the last field goes to 53 instead of 54.
    const QJsonObject m19 = JsonObservation(ImportJson(19, "A|P1|||1.5|1.3|2.25|50|12.5\r\n"), 0, 0);
    EXPECT_DOUBLE_EQ(JsonValue(m19, 55), 2.25);
    EXPECT_NEAR(JsonValue(m19, 51), GonToRad(50), 1e-12);
    EXPECT_DOUBLE_EQ(JsonValue(m19, 53), 12.5);
    // a blank in the station name shifts the fields that follow: a word where a height is due
    const int64_t before = host->UnreadTotal();
    // Split at its blanks, the row has MY as the station, ST as the point and 0 as the code, which
    // puts x where the instrument height is due. The row is refused whole, so no station MY is
    // left behind.
    const QJsonObject shifted = ImportJson(20, "MY ST P1 0 x 1.5 1.3 100 50 12.5\r\n");
    EXPECT_TRUE(JsonStations(shifted).isEmpty());
    EXPECT_EQ(host->UnreadTotal() - before, 1);
}

// Rows of another format do not fit a list's or a book's rows (a word where a coordinate, a height
// or a reading is due; only a name): they are told, and nothing is made of them.
TEST_F(TrimbleDriver, ListsAndBooksTellRowsOfAnotherFormat)
{
    // These rows are separated by commas just like a list; what gives them away is the second
    // field, a word such as A1 or P1 where a coordinate is due.
    const QByteArray raw = "CO,Nikon RAW data format V2.00\r\nUP,A1,,1000.000,2000.000,100.000,CP\r\n"
                           "ST,A1,,A2,,1.550,0.0000\r\nSS,P1,1.600,25.000,100.0000,95.0000,10:00:00,TREE\r\n";
    // A run of blanks is not one separator but leaves empty fields. If it were, the second row
    // would read as point 104 at 1020 and 5020 and pass as a good list row.
    const QByteArray columns = "101        12          1000.000    5000.000  100.000 FENCE\r\n"
                               "104                    1020.000    5020.000  102.500 TREE\r\n";
    const QByteArray framed = "For R5|Adr 0002|KR      ST1             0.000 |X       1000.000 m   |\r\n"
                              "For R5|Adr 0004|KD1     P1             TREE|SD        12.345 m   |\r\n";
    // A refused row must neither leave names behind nor stop the read: P2 after the field book
    // rows is still found. Of the two rows with empty coordinates, P1 has a height and stays,
    // while P2 has just a code and is told. In a book one wrong word in a reading drops the whole
    // row, so P2 is missing there, and a double blank means an empty point name, not a wider gap.
    const struct {
        const char* what;
        int32_t model;
        QByteArray text;
        int64_t unread;
        const char* names;
    } cases[] = {
        {"a field book as a list", kList, raw, 4, ""},
        {"a column listing as a list", kList, columns, 2, ""},
        {"framed records as a list", kList, framed, 2, ""},
        {"a field book as a swapped list", 23, raw, 4, ""},
        {"a field book as the plain list of a tagged-record model", kTagged, raw, 4, ""},
        {"a field book among list rows", kList, "P1,100.0,200.0\r\n" + raw + "P2 300.0 400.0 10.0\r\n", 4, "P1,P2"},
        {"only a height still places a point", kList, "P1,,,10.0\r\nP2,,,TREE\r\n", 1, "P1"},
        {"a column listing as a book", 19, columns, 2, ""},
        {"framed records as a book", 20, framed, 2, ""},
        {"a field book as a book", 21, raw, 4, ""},
        {"a word for a reading", 20, "A P1 0 x 1.500 1.3 100 50 10\r\nA P2 0 x 1.500 1.3 TREE 50 10\r\n", 1, "A,P1"},
        {"a book row without its point name", 20, "A P1 0 x 1.500 1.3 100 50 10\r\nA  0 x 1.500 1.3 100 50 10\r\n", 1,
         "A,P1"},
    };
    // The lambda compares the names, and the unread column goes to the helper with the cases. The
    // total that comes back is then checked against what the host was told.
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        const QJsonObject job = ImportJson(c.model, c.text);
        EXPECT_EQ(JobNames(job).join(','), c.names);
    });
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
}

// Blank rows carry nothing in a tagged-record file: before its header row they would hide the
// kind of the file, between its rows they would end the read.
TEST_F(TrimbleDriver, TaggedFilesSkipBlankRows)
{
    // The blank rows hold nothing at all, or spaces and tabs, and stand both before the header and
    // between records. The first text also ends with \x1A, which must not be taken for a bad row.
    const struct {
        const char* what;
        QByteArray text;
        const char* names;
    } cases[] = {
        {"numbered rows", "\r\n \t\r\n00011:HEADER:x;\r\n\r\n00012:P1:100.000:200.000:10.000;\r\n\x1A", "P1"},
        {"tagged rows", "\r\n0001ENQ:x;\r\n\r\n0002STS:ST1;\r\n   \r\n0003PPD:P1;\r\n0004RTH:100.0000;\r\n", "ST1,P1"},
    };
    for (const auto& c : cases) {
        HRESULT hr = E_FAIL;
        const QJsonObject job = ImportJson(kTagged, c.text, &hr);
        // Either result is accepted here; the names compared next show whether the records were
        // read past the blank rows.
        EXPECT_TRUE(hr == S_OK || hr == DRD_E_NOTHING_READ) << c.what;
        EXPECT_EQ(JobNames(job).join(','), c.names) << c.what;
    }
    // The result differs from that of a file holding just a header row, which is CO_E_SCM_ERROR:
    // here no header was met at all.
    HRESULT hr = E_FAIL;
    ImportJson(kTagged, "\r\n \r\n", &hr);
    EXPECT_EQ(hr, DRD_E_NOTHING_READ) << "blank rows alone: nothing to import, and the host hears it";
}

TEST_F(TrimbleDriver, ListReadersSurviveMangledInput)
{
    // One fixture for each way of reading: a list, tagged rows, numbered rows and a station book.
    // Models that share a reader are not repeated.
    const struct {
        int32_t model;
        QByteArray fixture;
    } readers[] = {{kList, "P1,100.0,200.0,10.0,TREE\r\nP2 100.0 200.0\r\n"},
                   {kTagged, "0001ENQ:x;\r\n0002STS:ST1;\r\n0003PPD:P1;\r\n0004RTH:100.0000;\r\n"},
                   {kTagged, "00011:x;\r\n00012:P1:1:2:3;\r\n"},
                   {20, "A P1 0 x 1.500 1.3 100 50 10\r\nB P2 0 x 1.5 1.3 100 60 10\r\n"}};
    for (const auto& r : readers) {
        // Damaged text may be read in part, so the content of the job is not checked, just that
        // the import returns one of the results a caller has to expect. Each input gets a fresh
        // job, which keeps points of an earlier one out of NothingReadFailure.
        ForEachMangledInput(r.fixture, [&](const TMangledInput& input) {
            TDRJobImp job;
            const HRESULT hr = Import(r.model, input.bytes, job);
            EXPECT_TRUE(hr == S_OK || hr == CO_E_SCM_ERROR || NothingReadFailure(hr, job))
                << r.model << " " << qPrintable(input.label);
        });
        // Unlike the damaged inputs, the line end variants carry the same rows, so the whole job
        // has to be equal. The first variant is the reference for the others.
        const std::vector<TMangledInput> variants = LineEndVariants(r.fixture);
        const QJsonObject first = ImportJson(r.model, variants.front().bytes);
        for (const TMangledInput& v : variants)
            EXPECT_EQ(ImportJson(r.model, v.bytes), first) << r.model << " " << qPrintable(v.label);
    }
}

// A list row too short to make a point is told; a point without a name is still a point, and a
// blank row, a lone comma or the end-of-file character of a transfer carry nothing to tell.
TEST_F(TrimbleDriver, PointListsTellTheRowsTheyCouldNotPlace)
{
    // A row with commas and one with blanks, both complete. The cases add their rows around these
    // two, so P1 and P2 are expected unless a case replaces them.
    const QByteArray list = "P1,100.0,200.0,10.0,TREE\r\nP2 300.0 400.0\r\n";
    QByteArray crOnly = list;
    crOnly.replace("\r\n", "\r");
    // Three fields are the least a row needs. "P3,500.0" has two and is told, but the comma at the
    // end of "P3,500.0," opens a third, empty field, and the row makes a point with one
    // coordinate. ",7,8" lacks just its name and becomes AutoP3, the third point. "P" alone is
    // told, because it has text, while "," has none and passes in silence.
    const struct {
        const char* what;
        int32_t model;
        QByteArray text;
        int64_t unread;
        const char* names;
    } cases[] = {
        {"a well-formed list", kList, list, 0, "P1,P2"},
        {"the last row cut short", kList, list + "P3,500.0\r\n", 1, "P1,P2"},
        {"the last row cut short, no line end", kList, list + "P3,500.0", 1, "P1,P2"},
        {"the last row cut short inside its name", kList, list + "P", 1, "P1,P2"},
        {"CR-only line ends and a row cut short", kList, crOnly + "P3 500.0\r", 1, "P1,P2"},
        {"a point without a name", kList, list + ",7,8\r\n", 0, "P1,P2,AutoP3"},
        {"a row cut short between rows", kList, "P1,100.0,200.0,10.0,TREE\r\nP9\r\nP2 300.0 400.0\r\n", 1, "P1,P2"},
        {"rows without data", kList, "\r\n" + list + ",\r\n \r\n\x1A", 0, "P1,P2"},
        {"a row cut short after its three fields", kList, list + "P3,500.0,", 0, "P1,P2,P3"},
        {"swapped coordinates", 23, list + "P3,500.0\r\n", 1, "P1,P2"},
        {"the plain list of a tagged-record model", kTagged, "P1,100.0,200.0,10.0,TREE\r\nP2,300.0\r\n", 1, "P1"},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        const QJsonObject job = ImportJson(c.model, c.text);
        EXPECT_EQ(JobNames(job).join(','), c.names);
        // the whole rows keep their values whatever came around them
        const QJsonObject p1 = JsonKnownPoint(job, 0);
        // The swap of model 23 applies to the good rows too, so the 100 of P1 is looked up in 42
        // there.
        EXPECT_DOUBLE_EQ(JsonValue(p1, c.model == 23 ? 42 : 41), 100);
        EXPECT_DOUBLE_EQ(JsonValue(p1, 43), 10);
        EXPECT_EQ(p1.value("code").toString(), "TREE");
        // Not for the other two models: model 23 has the 400 of P2 in 41, and the tagged-record
        // case has its P2 cut short.
        if (c.model == kList) {
            EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(job, 1), 42), 400);
        }
    });
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
}

// A station book row cut short before its code field is told; one with its code field is read
// with what it has.
TEST_F(TrimbleDriver, StationBooksTellTheRowsTheyCouldNotPlace)
{
    // Both rows have the same station and instrument height, so they make one station with two
    // points and the names read A,P1,P2.
    const QByteArray book = "A P1 0 x 1.500 1.3 100 50 10\r\nA P2 0 y 1.500 1.3 100 60 20\r\n";
    QByteArray crOnly = book;
    crOnly.replace("\r\n", "\r");
    // The code is the fourth field: "A P3 0" ends before it and is told, while "A P3 0 z" reaches
    // it and is read. The latter has no instrument height, which differs from the 1.5 before it,
    // so a second A appears in the names. Bars and blanks both separate in model 20, as "A|P3"
    // shows, and a row of bars alone is blank. The refused row "B" must not open a station, even
    // as the first row.
    const struct {
        const char* what;
        int32_t model;
        QByteArray text;
        int64_t unread;
        const char* names;
    } cases[] = {
        {"a well-formed book", 20, book, 0, "A,P1,P2"},
        {"the last row cut short", 20, book + "A P3 0\r\n", 1, "A,P1,P2"},
        {"the last row cut short, no line end", 20, book + "A P3", 1, "A,P1,P2"},
        {"CR-only line ends and a row cut short", 20, crOnly + "A|P3\r", 1, "A,P1,P2"},
        {"a row with only a station name", 19, "B\r\n" + book, 1, "A,P1,P2"},
        // without an instrument height it opens a station of its own
        {"a row cut short after its code field", 21, book + "A P3 0 z", 0, "A,P1,P2,A,P3"},
        {"rows without data", 20, "\r\n" + book + "||\r\n\x1A", 0, "A,P1,P2"},
    };
    for (const auto& c : cases) {
        // The host's count runs on from case to case, so the difference is compared, not the
        // total.
        const int64_t before = host->UnreadTotal();
        const QJsonObject job = ImportJson(c.model, c.text);
        EXPECT_EQ(host->UnreadTotal() - before, c.unread) << c.what;
        EXPECT_EQ(JobNames(job).join(','), c.names) << c.what;
        // Station 0 and its second observation are A and P2 in all the cases, because the added
        // rows either are refused or open a later station.
        EXPECT_DOUBLE_EQ(JsonStation(job, 0).value("instrumentHeight").toDouble(), 1.5) << c.what;
        EXPECT_DOUBLE_EQ(JsonObservation(job, 0, 1).value("targetHeight").toDouble(), 1.3) << c.what;
        EXPECT_EQ(JsonObservation(job, 0, 1).value("code").toString(), "y") << c.what;
    }
}

// Tagged observation rows: a reading or target height before any point, and a height or code held
// for a station or point that never comes, are told; rows after EOF and the kinds that carry
// nothing for a job are not.
TEST_F(TrimbleDriver, TaggedRecordsTellTheRowsTheyCouldNotPlace)
{
    // The cases put rows numbered 0010 and up between these two parts, ahead of 0004. The numbers
    // need not rise; the order in the file is what counts.
    const QByteArray head = "0001ENQ:x;\r\n0002STS:ST1;\r\n0003INH:1.550;\r\n";
    const QByteArray point = "0004PPD:P1;\r\n0005PPH:1.300;\r\n0006RTH:100.0000;\r\n0007RTV:100.0000;\r\n"
                             "0008RTD:25.500;\r\n";
    QByteArray crOnly = head + "0010RTV:90.0000;\r\n" + point;
    crOnly.replace("\r\n", "\r");
    // Rows are counted, not groups: two readings before a point tell 2, and an INH and an STC held
    // for a station that never comes also tell 2, although neither was wrong when it was read.
    // "RTH:12" cut short is still a number, so nothing shows that it is incomplete. An empty
    // "RTH:;" carries no reading and is not told, even before any point. PPC:LOST comes after EOF
    // and is never held.
    const struct {
        const char* what;
        QByteArray text;
        int64_t unread;
        const char* names;
    } cases[] = {
        {"a well-formed job", head + point, 0, "ST1,P1"},
        {"readings before any point", head + "0010RTH:5.0000;\r\n0011RTD:3.000;\r\n" + point, 2, "ST1,P1"},
        {"a target height before any point", head + "0010PPH:1.800;\r\n" + point, 1, "ST1,P1"},
        {"CR-only line ends and a reading before any point", crOnly, 1, "ST1,P1"},
        {"cut short after a point code", head + "0010PPC:TREE;\r\n", 1, "ST1"},
        {"a station height and code without a station", "0001ENQ:x;\r\n0002STL:1;\r\n0003INH:1.550;\r\n0004STC:BASE", 2,
         ""},
        {"the last reading cut short", head + point + "0009PPD:P2;\r\n0010RTH:12", 0, "ST1,P1,P2"},
        {"rows left aside on purpose",
         head +
             "0010TMP:20;\r\n0011PRS:1013;\r\n0012PPM:0;\r\n0013PSM:0;\r\n0014PPT:1;\r\n0015PFH:x;\r\n"
             "0016DAT:010199;\r\n0017TIM:1200;\r\n0018RTH:;\r\n" +
             point + "0020EOF:;\r\n0021RTD:9.000;\r\n0022PPC:LOST;\r\n",
         0, "ST1,P1"},
    };
    for (const auto& c : cases) {
        const int64_t before = host->UnreadTotal();
        const QJsonObject job = ImportJson(18, c.text);
        EXPECT_EQ(host->UnreadTotal() - before, c.unread) << c.what;
        EXPECT_EQ(JobNames(job).join(','), c.names) << c.what;
        // The case without a station leaves an empty job, with nothing further to compare.
        if (JsonStations(job).isEmpty())
            continue;
        EXPECT_DOUBLE_EQ(JsonStation(job, 0).value("instrumentHeight").toDouble(), 1.55) << c.what;
        // The case cut short after its point code has ST1 but no point under it.
        if (JsonObservations(job, 0).isEmpty())
            continue;
        // P1 has to end up with its own rows' values, not with the 1.800, 5.0000 or 3.000 that
        // stood before it.
        const QJsonObject p1 = JsonObservation(job, 0, 0);
        EXPECT_DOUBLE_EQ(p1.value("targetHeight").toDouble(), 1.3) << c.what;
        EXPECT_NEAR(JsonValue(p1, 51), GonToRad(100), 1e-12) << c.what;
        EXPECT_DOUBLE_EQ(JsonValue(p1, 54), 25.5) << c.what;
    }
    // a station that comes takes the height and code held for it
    const int64_t before = host->UnreadTotal();
    // Here INH and STC come before STS, the reverse of the well-formed job. They wait for the
    // station and are told just when the file ends without one, so this read leaves the unread
    // count as it was.
    const QJsonObject job = ImportJson(18, "0001ENQ:x;\r\n0002STL:1;\r\n0003INH:1.550;\r\n0004STC:BASE;\r\n"
                                           "0005STS:ST1;\r\n");
    EXPECT_EQ(host->UnreadTotal(), before);
    EXPECT_EQ(JsonStation(job, 0).value("code").toString(), "BASE");
    EXPECT_DOUBLE_EQ(JsonStation(job, 0).value("instrumentHeight").toDouble(), 1.55);
}
