// Galileo Psion, Psion PSN (with its options form), Nikon PSI and block files.

#include "drivers/Nikon/PsionPsiOptionsForm.h"
#include "tests/tsdrvNikon/NikonFixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

// Models 1, 2 and 3 share the row codes but not the layout or the meaning. Model 1 glues the value
// to its code, with an optional row number and dash in front; models 2 and 3 put a comma between
// them. The same ZN and DT rows land under different attributes by model: 55 and 53 in model 2, 52
// and 54 in model 3.
TEST_F(NikonDriver, GalileoRowsOfEachModel)
{
    struct {
        int32_t model;
        // The last row has no line end here, so a reader that waits for one would lose the value
        // being checked.
        const char* text;
        const char* station;
        const char* point;
        int attribute;
        // Angles are expected in radians, through Gon(). ZN shows why the model matters: 1.25
        // stays a plain 1.25 in model 2 but is an angle of 1.25 gon in model 3.
        double value;
    } const cases[] = {
        {1, "12-ST1001\n13-PN7\n14-AZ100", "1001", "7", 51, Gon(100)},
        {1, "ST1001\nPN7\nAZ100", "1001", "7", 51, Gon(100)},
        {1, "ST1001\nPN7\nZH -12.500", "1001", "7", 55, -12.5},
        {2, "ST,1001\nPT,7\nZN,1.25\nDT,10.00", "1001", "7", 55, 1.25},
        {2, "ST,1001\nPT,7\nDT,10.00", "1001", "7", 53, 10.0},
        {3, "ST,1001\nPT,7\nZN,1.25", "1001", "7", 52, Gon(1.25)},
        {3, "ST,1001\nPT,7\nDT,10.00", "1001", "7", 54, 10.0},
    };
    for (const auto& c : cases) {
        // In model 1 a dash has two readings: in "12-ST1001" it ends the row number, while in "ZH
        // -12.500" the blank before it leaves it as the sign of the value.
        const QJsonObject job = ImportJson(c.model, c.text);
        ASSERT_EQ(Stations(job).size(), 1) << c.text;
        EXPECT_EQ(StationAt(job, 0).value("name").toString(), c.station) << c.text;
        // An assertion that stops the test, because the next line indexes the first observation.
        ASSERT_EQ(Observations(job, 0).size(), 1) << c.text;
        const QJsonObject o = ObservationAt(job, 0, 0);
        EXPECT_EQ(o.value("name").toString(), c.point) << c.text;
        EXPECT_NEAR(Value(o, c.attribute), c.value, 1e-9) << c.text;
    }
}

TEST_F(NikonDriver, GalileoRowsThatAreIgnored)
{
    // before any station, a dash that is no minus sign, a row without comma, a PN of model 2
    EXPECT_EQ(Stations(ImportJson(1, "AZ100\nAB-CD\n")).size(), 0);
    // "PT 1001" lacks the comma and PN is no point row in model 2, so "PT,6" alone makes an
    // observation.
    const QJsonObject job = ImportJson(2, "ST,1\nPT 1001\nPN,5\nPT,6\n");
    ASSERT_EQ(Observations(job, 0).size(), 1);
    EXPECT_EQ(ObservationAt(job, 0, 0).value("name").toString(), "6");
}

TEST_F(NikonDriver, GalileoModeThreeMakesKnownPoints)
{
    // MO3 switches the book to coordinates: ST and PN then each begin a known point, IP gives its
    // code, and PX, PY and PZ its attributes 41, 42 and 43. MO1 switches back, so the closing ST1
    // is a station again.
    const QJsonObject job = ImportJson(1, "MO3\nST100\nIPCP\nPX1000\nPY2000\nPZ50\nPN101\nPX1\nMO1\nST1\n");
    ASSERT_EQ(KnownPoints(job).size(), 2);
    const QJsonObject p = KnownPointAt(job, 0);
    EXPECT_EQ(p.value("name").toString(), "100");
    EXPECT_EQ(p.value("code").toString(), "CP");
    EXPECT_DOUBLE_EQ(Value(p, 41), 1000.0);
    EXPECT_DOUBLE_EQ(Value(p, 42), 2000.0);
    EXPECT_DOUBLE_EQ(Value(p, 43), 50.0);
    // PX1 follows PN101, so it belongs to the second point; the first one keeps its 1000.
    EXPECT_DOUBLE_EQ(Value(KnownPointAt(job, 1), 41), 1.0);
    // Just ST1 counts: had ST100 been taken as a station in mode 3, there would be two.
    EXPECT_EQ(Stations(job).size(), 1);
}

// The PSN book under each options word the host may answer.
TEST_F(NikonDriver, PsnRenumbering)
{
    struct {
        // The options word in decimal. 1 multiplies station numbers by 100, 2 by 1000, and 16
        // renumbers the points too, so 17 is 16 + 1 and 18 is 16 + 2.
        const char* answer;
        const char* text;
        // With 17, station 3 becomes 300 and its point 12 becomes 312. With 2, "A1" is no number
        // to multiply, so that station and the point shot from it are dropped. With 18, 2147483 *
        // 1000 = 2147483000 still fits below 2147483647, but 3000000 * 1000 does not.
        QStringList stations;
        // With 0, point 5 bears the number of station 5 and comes out as "P_5". In the last case
        // the point at the undeclared station 9 is dropped, while point 2 is read although its
        // record runs over two lines.
        QStringList points;
    } const cases[] = {
        {"17", "STAZIONI\n3 1.55\nPUNTI\n12 3 10.00 95.0000 120.0000 1.60\n", {"300"}, {"312"}},
        {"0", "STAZIONI\n5 1.55\nPUNTI\n5 5 10.00 95.0000 120.0000 1.60\n", {"5"}, {"P_5"}},
        {"2", "STAZIONI\nA1 1.5\n3 1.5\nPUNTI\n1 A1 10 95 120 1.6\n2 3 10 95 120 1.6\n", {"3000"}, {"2"}},
        // a station number whose renumbering does not fit in 32 bits skips its records
        {"18", "STAZIONI\n2147483 1.5\n3000000 1.5\n", {"2147483000"}, {}},
        {"1", "STAZIONI\n7 1.5\nPUNTI\n1 9 10 95 120 1.6\n2 7 10 95\n120 1.6 FENCE\n", {"700"}, {"2"}},
    };
    for (const auto& c : cases) {
        // The answer has to be in place before the import, which asks for the options while it
        // runs.
        host->AddAnswer("PsionPsiOptionsForm", c.answer);
        const QJsonObject job = ImportJson(4, c.text);
        QStringList stations, points;
        for (const QJsonValue& s : Stations(job)) {
            stations << s.toObject().value("name").toString();
            for (const QJsonValue& o : s.toObject().value("observations").toArray())
                points << o.toObject().value("name").toString();
        }
        EXPECT_EQ(stations, c.stations) << c.answer << " " << c.text;
        EXPECT_EQ(points, c.points) << c.answer << " " << c.text;
        // An answer holds over several imports, as PsnTellsTheRecordsItCouldNotPlace relies on, so
        // the driver is unloaded and the fixture set up again before the next case gives another
        // word.
        loader.Unload();
        SetUp();
    }
}

TEST_F(NikonDriver, PsnSectionsValuesAndFailures)
{
    // Word 0 leaves the numbers as written, so the names below are those of the text.
    host->AddAnswer("PsionPsiOptionsForm", "0");
    const QJsonObject job =
        ImportJson(4, "intestazione\nSTAZIONI\n2 1.5\n3 1.6\nCOLLEGAMENTI\n2/3 11.00 100.0000 50.0000 1.5\n"
                      "COMMENTI\n9 9 9\nPUNTI\n12 2 10.00 95.0000 120.0000 1.60 FENCE\n"
                      "STAZ.BASE\nx 1000 2000 50\n");
    ASSERT_EQ(Stations(job).size(), 2);
    // Station 2 gets both the link to station 3 and point 12, in file order. The rows ahead of the
    // first heading and under COMMENTI add nothing.
    const QJsonArray obs = Observations(job, 0);
    ASSERT_EQ(obs.size(), 2);
    const QJsonObject link = obs[0].toObject();
    EXPECT_EQ(link.value("name").toString(), "3");
    // The values after the station pair run slope distance, zenith angle, horizontal angle: 11.00
    // goes to 54, 100.0000 to 52 and 50.0000 to 51.
    EXPECT_DOUBLE_EQ(Value(link, 54), 11.0);
    EXPECT_NEAR(Value(link, 52), Gon(100), 1e-12);
    EXPECT_NEAR(Value(link, 51), Gon(50), 1e-12);
    EXPECT_EQ(obs[1].toObject().value("code").toString(), "FENCE");
    // The STAZ.BASE row begins with "x", which names no declared station; its coordinates go to
    // the first station of the job.
    EXPECT_DOUBLE_EQ(Value(StationAt(job, 0), 41), 1000.0);
    EXPECT_DOUBLE_EQ(Value(StationAt(job, 0), 43), 50.0);

    HRESULT hr = S_OK;
    // A bare STAZ. section, unlike STAZIONI or STAZ.BASE, fails the whole import instead of being
    // skipped as unread rows.
    ImportJson(4, "STAZ.\n1 2 3 4\n", &hr);
    EXPECT_EQ(hr, HRESULT(0x80070007));
}

TEST_F(NikonDriver, PsnCancelLeavesTheJobUntouched)
{
    host->AddAnswer("PsionPsiOptionsForm", "Cancel");
    TDRJobImp job;
    // Import is called directly, with a job the test owns, so that the job can be looked at after
    // the call has failed.
    EXPECT_EQ(Import(4, Fixture("book.psn"), job), HRESULT(0x8008FFFF));
    EXPECT_EQ(JobToJson(job), JobToJson(TDRJobImp()));
}

// The form is tested on its own, without the driver. The word it takes and gives is the one
// PsnRenumbering feeds in as decimal text: 0x11 is 17.
TEST(PsionPsiOptionsForm, ControlsAndTheOptionsWordBothWays)
{
    struct {
        uint32_t in;
        const char* checked;
        bool points;
    } const cases[] = {{0x11, "rbStzRenMul100", true}, {0x02, "rbStzRenMul1000", false}, {0x10, "rbStzRenNone", true}};
    for (const auto& c : cases) {
        TPsionPsiOptionsForm form;
        form.SetOptions(c.in);
        EXPECT_EQ(form.windowTitle(), "Opzioni");
        EXPECT_EQ(form.size(), QSize(439, 211));
        // Controls are found by object name, so renaming one in the form breaks these lookups.
        auto* radio = form.findChild<QRadioButton*>(c.checked);
        ASSERT_TRUE(radio) << c.checked;
        EXPECT_TRUE(radio->isChecked()) << c.checked;
        auto* points = form.findChild<QCheckBox*>("cbPntRename");
        ASSERT_TRUE(points);
        EXPECT_EQ(points->isChecked(), c.points);
        // Reading the word back without touching a control must give the same word, or opening the
        // form and confirming it would change the options.
        EXPECT_EQ(form.Options(), c.in);
    }
    TPsionPsiOptionsForm form;
    form.SetOptions(0x11);
    // From 0x11, choosing the 1000 button replaces bit 0x01 by 0x02, and unticking the points box
    // clears 0x10, which leaves 0x02.
    form.findChild<QRadioButton*>("rbStzRenMul1000")->click();
    form.findChild<QCheckBox*>("cbPntRename")->click();
    // exec() blocks in its own event loop, so the click is queued beforehand and runs once that
    // loop has started. Clicking first would find no running dialog to close.
    QTimer::singleShot(0, &form, [&form] { form.findChild<QPushButton*>("btnOk")->click(); });
    EXPECT_EQ(form.exec(), 1);
    EXPECT_EQ(form.Options(), 0x02u);
    QTimer::singleShot(0, &form, [&form] { form.findChild<QPushButton*>("btnCancel")->click(); });
    // Cancel ends with 2, not with the 0 of a rejected QDialog, so a caller has to compare with
    // these values.
    EXPECT_EQ(form.exec(), 2);
    EXPECT_EQ(form.findChild<QPushButton*>("btnCancel")->text(), "Annulla");
    EXPECT_TRUE(form.findChild<QPushButton*>("btnOk")->isDefault());
}

TEST_F(NikonDriver, PsiRows)
{
    // The second field is the kind of row: 0 station, 1 known point, 2 observation. The last line
    // holds another family (2,2), another kind (1,3) and a station row too short to use; none of
    // them may add to the counts below.
    const QJsonObject job = ImportJson(13, "1,0,MM,S1,,1.500\n"
                                           "1,2,MM,P1,,10,1600,1600\n"
                                           "1,0,MD,S1,BASE,1.6\n"
                                           "1,1,MG,P7,5000.000,1000.000,100.000\n"
                                           "1,2,MG,P8,TREE,25,100,300\n"
                                           "1,2,MG,P9,,25,100,90,1.7\n"
                                           "2,2,MG,PX,,25,100,90\n1,3,MG,PY,,25,100,90\n1,0\n");
    ASSERT_EQ(Stations(job).size(), 2);
    EXPECT_DOUBLE_EQ(StationAt(job, 0).value("instrumentHeight").toDouble(), 1.5);
    // 1600 of the 6400 mils in a turn is a quarter turn. The unit comes from each row's third
    // field, so the MG rows further down are read in gon within the same file.
    EXPECT_NEAR(Value(ObservationAt(job, 0, 0), 51), std::numbers::pi / 2, 1e-9); // mils
    EXPECT_EQ(StationAt(job, 1).value("code").toString(), "BASE");
    const QJsonObject p7 = KnownPointAt(job, 0);
    // A known point row gives attribute 42 first and 41 second: 5000.000 comes before 1000.000 in
    // the text.
    EXPECT_DOUBLE_EQ(Value(p7, 41), 1000.0);
    EXPECT_DOUBLE_EQ(Value(p7, 42), 5000.0);
    const QJsonArray obs = Observations(job, 1);
    ASSERT_EQ(obs.size(), 2);
    // A zenith angle of 300 gon lies past the half turn at 200, so it is a second face reading and
    // is stored under 152, leaving 52 empty.
    EXPECT_NEAR(Value(obs[0].toObject(), 152), Gon(300), 1e-9);
    EXPECT_FALSE(HasValue(obs[0].toObject(), 52));
    // P8's row ends after its angles, so no number may appear as target height, whether the key is
    // missing or holds something else.
    EXPECT_FALSE(obs[0].toObject().contains("targetHeight") && obs[0].toObject().value("targetHeight").isDouble());
    EXPECT_DOUBLE_EQ(obs[1].toObject().value("targetHeight").toDouble(), 1.7);
}

TEST_F(NikonDriver, PsiStationRowsKeepAnUnusedStation)
{
    // "s1" comes before any observation and differs from S1 just in case, so it updates the
    // waiting station to 1.6. Once P has been shot the station is in use, and the third row opens
    // a second one instead of overwriting it with 1.7.
    const QJsonObject job = ImportJson(13, "1,0,MG,S1,,1.5\n1,0,MG,s1,,1.6\n1,2,MG,P,,1,1,1\n1,0,MG,S1,,1.7\n");
    ASSERT_EQ(Stations(job).size(), 2);
    EXPECT_DOUBLE_EQ(StationAt(job, 0).value("instrumentHeight").toDouble(), 1.6);
}

TEST_F(NikonDriver, BlockFile)
{
    const QJsonObject job = ImportJson(28, Fixture("blocks.txt"));
    ASSERT_EQ(Stations(job).size(), 1); // the station block after END is not read
    const QJsonObject st = StationAt(job, 0);
    EXPECT_EQ(st.value("name").toString(), "S100");
    EXPECT_DOUBLE_EQ(st.value("instrumentHeight").toDouble(), 1.55);
    EXPECT_DOUBLE_EQ(Value(st, 42), 2000.0);
    const QJsonObject o = ObservationAt(job, 0, 0);
    EXPECT_EQ(o.value("name").toString(), "P1");
    EXPECT_DOUBLE_EQ(o.value("targetHeight").toDouble(), 1.6);
    EXPECT_NEAR(Value(o, 51), Gon(100), 1e-12);
    EXPECT_DOUBLE_EQ(Value(o, 55), 1.25);
    EXPECT_DOUBLE_EQ(Value(o, 53), 24.5);
    EXPECT_DOUBLE_EQ(Value(o, 43), 101.0);

    // a block of 22 rows adds nothing; without END every block is read
    QByteArray text = "@ST\nx\n#S1\n1\n2\n3\n1.5\n0\n0\n0\n0\n0\n0\n0\n@SS\nx\n#P\n";
    // The block already has three rows (@SS, x, #P); i = 3 to 21 adds 19 more, which makes 22, one
    // short of an observation.
    for (int i = 3; i < 22; ++i)
        text += "0\n";
    const QJsonObject short22 = ImportJson(28, text);
    ASSERT_EQ(Stations(short22).size(), 1);
    EXPECT_EQ(Observations(short22, 0).size(), 0);
    // The 23rd row completes the block.
    EXPECT_EQ(Observations(ImportJson(28, text + "0\n"), 0).size(), 1);

    // an editor's blanks at the ends of the rows hide neither a block's kind nor END
    QByteArray padded = Fixture("blocks.txt");
    // This relies on the fixture having CRLF line ends; with bare LF nothing would be replaced and
    // the padded file would equal the first one.
    padded.replace("\r\n", "  \r\n");
    const QJsonObject paddedJob = ImportJson(28, padded);
    ASSERT_EQ(Stations(paddedJob).size(), 1);
    EXPECT_EQ(StationAt(paddedJob, 0).value("name").toString(), "S100");
    ASSERT_EQ(Observations(paddedJob, 0).size(), 1);
    EXPECT_EQ(ObservationAt(paddedJob, 0, 0).value("name").toString(), "P1");
    EXPECT_DOUBLE_EQ(Value(ObservationAt(paddedJob, 0, 0), 53), 24.5);
}

// Rows of a Galileo book that carried data and reached nothing of the job are told as unreadable
// rows; what was read around them keeps its values, and rows left aside on purpose are not told.
TEST_F(NikonDriver, GalileoTellsTheRowsItCouldNotPlace)
{
    const QByteArray book1 = "1-ST1001\n2-ISBASE\n3-HS1.550\n4-PN12\n5-HP1.600\n6-AZ100.0000\n7-ZN95.0000\n";
    const QByteArray book2 = "ST,1001\nIS,BASE\nHS,1.550\nPT,12\nHP,1.600\nAZ,100.0000\n";
    QByteArray crOnly = book1;
    // A lone CR must end a row as well; otherwise the whole book would be a single row.
    crOnly.replace('\n', '\r');
    struct {
        const char* what;
        int32_t model;
        QByteArray text;
        // Each row counts by itself: PN5, AZ100 and HS1.5 ahead of the first station make 3.
        int64_t unread;
        // Names joined by commas, so "12," means point 12 followed by a point without a name.
        const char* observations;
    } const cases[] = {
        {"a well-formed book", 1, book1, 0, "12"},
        {"a well-formed book of model 2", 2, book2, 0, "12"},
        {"the last row cut short inside its code", 1, book1 + "8-PN13\n9-D", 1, "12,13"},
        {"the last row cut short after its line number", 1, book1 + "8-PN13\n9\n", 1, "12,13"},
        {"the last row of model 2 cut short before its comma", 2, book2 + "PT", 1, "12"},
        {"CR-only line ends and a row cut short", 1, crOnly + "8-PN13\r9-\r", 1, "12,13"},
        {"a book that starts without a station row", 1, "PN5\nAZ100\nHS1.5\n" + book1, 3, "12"},
        {"a point row of model 2 without its comma", 2, book2 + "PT 13\n", 1, "12"},
        {"a minus sign glued to its code", 1, book1 + "8-PN13\nPX-12.5\n", 1, "12,13"},
        {"distances that are no numbers", 1, book1 + "8-PN13\n9-DTabc\n10-DOx\n", 2, "12,13"},
        // a nameless point is still placed, and a value left blank is no value to read
        {"a point without a name and a blank distance", 1, book1 + "8-PN\n9-DT\n", 0, "12,"},
        {"rows left aside on purpose",
         2,
         "TITOLO\n\nPN,1\nPX,1\n" + book2 + "XX,5\nPN,13\nPX,2\n\n", 0, "12"},
        {"rows of model 1 left aside on purpose",
         1,
         "TITLE-X\n\n" + book1 + "8-XX5\n9-PT13\n10-MOx\n11-MO3\n12-AZ5\n13-MO7\n14-PN5\n15-AB-CD\n16-MO1\n", 0,
         "12"},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        const QJsonObject read = ImportJson(c.model, c.text);
        // Inside the lambda a failed ASSERT leaves this case alone, and the remaining cases still
        // run.
        ASSERT_EQ(JsonNames(Stations(read)), "1001");
        EXPECT_EQ(JsonNames(Observations(read, 0)), c.observations);
        const QJsonObject st = StationAt(read, 0);
        EXPECT_EQ(st.value("code").toString(), "BASE");
        // In the book that starts without a station row, the early HS1.5 must not reach the
        // station declared after it, so the height stays 1.55.
        EXPECT_DOUBLE_EQ(st.value("instrumentHeight").toDouble(), 1.55);
        const QJsonObject p = ObservationAt(read, 0, 0);
        EXPECT_DOUBLE_EQ(p.value("targetHeight").toDouble(), 1.6);
        EXPECT_NEAR(Value(p, 51), Gon(100), 1e-12);
    });
    // The host's count runs on from one import to the next, so it is compared with the sum over
    // the table, not with the last case.
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
}

// PSN records of which nothing could be placed are told; a record cut short after its station is
// placed with what it has.
TEST_F(NikonDriver, PsnTellsTheRecordsItCouldNotPlace)
{
    // 17 renumbers both stations and points, so stations 3 and 4 read as 300 and 400, and point 12
    // as 312.
    host->AddAnswer("PsionPsiOptionsForm", "17");
    const QByteArray book = "STAZIONI\n3 1.55\n4 1.60\nPUNTI\n12 3 10.00 95.0000 120.0000 1.60\n";
    QByteArray crOnly = book;
    crOnly.replace('\n', '\r');
    struct {
        const char* what;
        QByteArray text;
        int64_t unread;
        // A link is named after its target's renumbered station: "3/4" gives 400. "3" without a
        // partner and "3/9" with an undeclared one are the two records told.
        const char* observations;
    } const cases[] = {
        {"a well-formed book", book, 0, "312"},
        {"the last point cut short before its station", book + "13\n", 1, "312"},
        {"the last point cut short before its station, no line end", book + "13", 1, "312"},
        {"the last point cut short after its station", book + "13 3", 0, "312,313"},
        {"CR-only line ends and a point cut short", crOnly + "13 3 1 1 1 1\r14\r", 1, "312,313"},
        {"a point at a station never declared", book + "14 9 10 95 120 1.6\n", 1, "312"},
        {"a point and a station the renumbering cannot take",
         book + "X1 3 10 95 120 1.6\nSTAZIONI\nB7 1.5\n", 2, "312"},
        {"links without their two stations",
         book + "COLLEGAMENTI\n3 11 100 50 1.5\n3/9 11 100 50 1.5\n3/4 11 100 50 1.5\n", 2, "312,400"},
        {"a base station without coordinates", book + "STAZ.BASE\nx\n", 1, "312"},
        {"rows left aside on purpose", "intestazione 1 2\n" + book + "COMMENTI\nrilievo 1 2\n\n", 0, "312"},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        const QJsonObject read = ImportJson(4, c.text);
        // The same two stations are expected in each case, so the station "B7", which cannot be
        // multiplied, must not slip in under its raw name.
        ASSERT_EQ(JsonNames(Stations(read)), "300,400");
        EXPECT_EQ(JsonNames(Observations(read, 0)), c.observations);
        EXPECT_DOUBLE_EQ(StationAt(read, 0).value("instrumentHeight").toDouble(), 1.55);
        const QJsonObject p = ObservationAt(read, 0, 0);
        EXPECT_DOUBLE_EQ(Value(p, 54), 10.0);
        EXPECT_NEAR(Value(p, 52), Gon(95), 1e-12);
        EXPECT_NEAR(Value(p, 51), Gon(120), 1e-12);
        EXPECT_DOUBLE_EQ(p.value("targetHeight").toDouble(), 1.6);
    });
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
}

// PSI station, known point and observation rows too short for their kind, and observations before
// any station, are told; other families and kinds are not.
TEST_F(NikonDriver, PsiTellsTheRowsItCouldNotPlace)
{
    const QByteArray psi = "1,0,MG,S1,BASE,1.500\n1,1,MG,P7,5000.000,1000.000,100.000,CP\n"
                           "1,2,MG,P8,TREE,25.000,100.0000,95.0000,1.600\n";
    QByteArray crOnly = psi;
    crOnly.replace('\n', '\r');
    struct {
        const char* what;
        QByteArray text;
        int64_t unread;
        // When the row of S2 is cut before its height no station is opened, and P9 after it goes
        // to S1, which is still the current one.
        const char* observations;
        const char* knownPoints;
    } const cases[] = {
        {"a well-formed file", psi, 0, "P8", "P7"},
        {"the last observation cut short", psi + "1,2,MG,P9,,25.0\n", 1, "P8", "P7"},
        {"the last observation cut short, no line end", psi + "1,2,MG,P9,,25.0", 1, "P8", "P7"},
        {"the last row cut short before its name", psi + "1,2,M", 1, "P8", "P7"},
        {"CR-only line ends and a row cut short", crOnly + "1,1,MG,P9,1,2\r1,2,MG,P10", 2, "P8", "P7"},
        {"a file that starts without a station row", "1,2,MG,P0,,1,100,100\n" + psi, 1, "P8", "P7"},
        {"a station cut short before its height", psi + "1,0,MG,S2\n1,2,MG,P9,,1,100,100\n", 1, "P8,P9", "P7"},
        // a nameless row with all its fields is placed, nameless
        {"rows without a name", psi + "1,2,MG,,,25,100,95\n1,1,MG,,1,2,3\n", 0, "P8,", "P7,"},
        {"rows left aside on purpose", "intestazione\n\n2,2,MG,PX,,25,100,90\n1,3,MG\n1,4,MG,PY,,25\n1,\n7\n" + psi,
         0, "P8", "P7"},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        const QJsonObject read = ImportJson(13, c.text);
        ASSERT_EQ(JsonNames(Stations(read)), "S1");
        EXPECT_EQ(JsonNames(Observations(read, 0)), c.observations);
        EXPECT_EQ(JsonNames(KnownPoints(read)), c.knownPoints);
        const QJsonObject st = StationAt(read, 0);
        EXPECT_EQ(st.value("code").toString(), "BASE");
        EXPECT_DOUBLE_EQ(st.value("instrumentHeight").toDouble(), 1.5);
        EXPECT_DOUBLE_EQ(Value(KnownPointAt(read, 0), 41), 1000.0);
        EXPECT_DOUBLE_EQ(Value(KnownPointAt(read, 0), 42), 5000.0);
        const QJsonObject p = ObservationAt(read, 0, 0);
        EXPECT_EQ(p.value("code").toString(), "TREE");
        EXPECT_DOUBLE_EQ(Value(p, 54), 25.0);
        EXPECT_NEAR(Value(p, 51), Gon(100), 1e-12);
        EXPECT_NEAR(Value(p, 52), Gon(95), 1e-12);
        EXPECT_DOUBLE_EQ(p.value("targetHeight").toDouble(), 1.6);
    });
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
}

TEST_F(NikonDriver, PsionBookFixturesTellNothing)
{
    // The answer is there for the PSN book, model 4, whose import asks for the options.
    host->AddAnswer("PsionPsiOptionsForm", "17");
    const struct {
        int32_t model;
        const char* fixture;
    } books[] = {{1, "galileo1.txt"}, {2, "galileo2.txt"}, {3, "galileo2.txt"}, {4, "book.psn"}, {13, "survey.psi"}};
    for (const auto& b : books) {
        EXPECT_FALSE(Stations(ImportJson(b.model, Fixture(b.fixture))).isEmpty()) << b.fixture;
        // The total is not reset between books, so one told row would also fail the books after
        // it; the first failure printed names the book to look at.
        EXPECT_EQ(host->UnreadTotal(), 0) << b.model << " " << b.fixture;
    }
}
