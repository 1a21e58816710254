// The GSI readers of tsdrvOrvik: point rows, the station switch of word 49, the set-up step of
// word 88, the code-row rules of the models and of the recorder.

#include "tests/tsdrvOrvik/OrvikFixture.h"

namespace {

// Passed where the other cases pass 1 to 9 as the model, so recorder rows go through the same
// import call and differ only in the rules the cases below pin down.
constexpr int32_t kRecorder = 10;

// Words 84, 85 and 86 carry 100, 200 and 10 m, and the tests read word 84 back as value 41 of the
// station. Lengths go out in tenths of a millimetre, so a height of 1.5 is written as 15000.
std::string StationRow(int block, const std::string& name, double height)
{
    return GsiName(11, block, name) + GsiLength(84, 100) + GsiLength(85, 200) + GsiLength(86, 10) +
           GsiLength(88, height);
}
// The measured words are the same in each row: 50 gon, 100 gon and 25 m. `more` goes after them,
// so a word 49 or 88 in it stands at the end of the row yet still decides which station takes that
// same row.
std::string Observation(int block, const std::string& name, const std::string& more = {})
{
    return GsiName(11, block, name) + GsiAngle(21, 50) + GsiAngle(22, 100) + GsiLength(31, 25) + more;
}
// The code sits in the name place of word 41; `more` takes the words 42 to 44 that the rules of
// the model work on.
std::string CodeRow(int block, const std::string& code, const std::string& more = {})
{
    return GsiName(41, block, code) + more;
}

} // namespace

TEST_F(OrvikDriver, CoordinateRowAfterAnObservationGivesItItsCoordinates)
{
    // A row with the observation's name but no angle or distance. Its words 81, 82 and 83 come
    // back as values 41, 42 and 43.
    const std::string coords = GsiName(11, 3, "P2") + GsiLength(81, 5) + GsiLength(82, 6) + GsiLength(83, 7);
    for (int32_t model : {1, kRecorder}) {
        SCOPED_TRACE(model);
        const QJsonObject job = ImportJson(model, GsiRows({StationRow(1, "P1", 1.5), Observation(2, "P2"), coords}));
        ASSERT_EQ(JsonStations(job).size(), 1);
        EXPECT_DOUBLE_EQ(JsonStation(job, 0).value("instrumentHeight").toDouble(), 1.5);
        const QJsonObject obs = JsonObservation(job, 0, 0);
        EXPECT_DOUBLE_EQ(JsonValue(obs, 41), 5);
        EXPECT_DOUBLE_EQ(JsonValue(obs, 43), 7);
        EXPECT_NEAR(JsonValue(obs, 51), GonToRad(50), 1e-12);
        EXPECT_DOUBLE_EQ(JsonValue(obs, 54), 25);
        // The coordinates went into the open observation, so they must not turn up a second time
        // as a known point.
        EXPECT_TRUE(JsonKnownPoints(job).isEmpty());
    }
    // Before any station the recorder makes a known point of every coordinate row.
    const QJsonObject recorder = ImportJson(kRecorder, GsiRows({Observation(2, "P2"), coords}));
    ASSERT_EQ(JsonKnownPoints(recorder).size(), 1);
    EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(recorder, 0), 42), 6);
    // Same rows as above without the station row: here the coordinates go to the known point alone
    // and the observation stays without them.
    EXPECT_FALSE(HasValue(JsonObservation(recorder, 0, 0), 41));
    // The observation still needs a station to hang on, so the reader makes one and marks it as
    // implicit.
    EXPECT_TRUE(JsonStation(recorder, 0).value("implicit").toBool());
    // After a station a coordinate row with nothing open still keeps its coordinates.
    const QJsonObject kept = ImportJson(kRecorder, GsiRows({StationRow(1, "S", 1.5), coords}));
    ASSERT_EQ(JsonKnownPoints(kept).size(), 1);
    EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(kept, 0), 43), 7);
}

TEST_F(OrvikDriver, Word49SelectsStationsInTheOrderOfTheSwitches)
{
    // After the two station rows S2 is the current one, so A can reach S1 only through its word
    // 49. B names S1 again and must stay there, and C then moves on to S2.
    const QJsonObject job =
        ImportJson(1, GsiRows({StationRow(1, "S1", 1.5), StationRow(2, "S2", 1.6), CodeRow(3, "WALL"),
                               Observation(4, "A", GsiText(49, "S1")), Observation(5, "B", GsiText(49, "S1")),
                               CodeRow(6, "FENCE"), Observation(7, "C", GsiText(49, "S2"))}));
    // A switch goes back to a station already in the job; it adds none.
    ASSERT_EQ(JsonStations(job).size(), 2);
    ASSERT_EQ(JsonObservations(job, 0).size(), 2);
    ASSERT_EQ(JsonObservations(job, 1).size(), 1);
    EXPECT_EQ(NameOf(JsonObservation(job, 0, 1)), "B");
    // the switch clears the pending code: neither WALL nor FENCE reaches a point after it
    EXPECT_EQ(JsonObservation(job, 0, 0).value("code").toString(), "");
    EXPECT_EQ(JsonObservation(job, 1, 0).value("code").toString(), "");
}

TEST_F(OrvikDriver, Word49FollowsTheStationOfItsNameWhenASetUpShiftedTheOrder)
{
    // S1 gets a second set-up (a new height), so the job holds S1, S1, S2: the second switch
    // must reach S2 and not the second S1.
    const QJsonObject job =
        ImportJson(1, GsiRows({StationRow(1, "S1", 1.5), Observation(2, "A", GsiLength(88, 1.5)),
                               Observation(3, "B", GsiLength(88, 1.7)), StationRow(4, "S2", 1.6),
                               Observation(5, "C", GsiText(49, "S1")), Observation(6, "D", GsiText(49, "S2"))}));
    // The rows before the second station row give S1 at 1.5 with A and S1 at 1.7 with B; S2
    // follows as the third station.
    ASSERT_EQ(JsonStations(job).size(), 3);
    EXPECT_EQ(NameOf(JsonStation(job, 1)), "S1");
    EXPECT_DOUBLE_EQ(JsonStation(job, 1).value("instrumentHeight").toDouble(), 1.7);
    EXPECT_DOUBLE_EQ(JsonValue(JsonStation(job, 1), 41), 100); // the set-up keeps the station's place
    // C names S1 and joins A in the first set-up, not B in the later one at 1.7.
    ASSERT_EQ(JsonObservations(job, 0).size(), 2);
    EXPECT_EQ(NameOf(JsonObservation(job, 0, 1)), "C");
    ASSERT_EQ(JsonObservations(job, 2).size(), 1);
    EXPECT_EQ(NameOf(JsonObservation(job, 2, 0)), "D");
}

// A height in word 88 of an observation is compared with that of the current set-up. From 1.5, a
// second height of 1.502 is 2 mm away and opens a set-up in models 1, 5, 7 and 9, while 1.5005 is
// half a millimetre away and opens none. The recorder stays with one station even at 2 mm.
TEST_F(OrvikDriver, ObservationHeightsMakeANewSetUpBeyondAMillimetre)
{
    const struct {
        double second;
        int32_t model;
        int stations;
    } cases[] = {{1.502, 1, 2},         {1.502, 5, 2},  {1.502, 7, 2}, {1.502, 9, 2},
                 {1.502, kRecorder, 1}, {1.5005, 1, 1}, {1.5005, 8, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.model << " " << c.second);
        const QJsonObject job =
            ImportJson(c.model, GsiRows({StationRow(1, "A", 1.5), Observation(2, "P1", GsiLength(88, 1.5)),
                                         Observation(3, "P2", GsiLength(88, c.second))}));
        ASSERT_EQ(JsonStations(job).size(), c.stations);
        // The new set-up is the same station under another height, so it takes over the name.
        EXPECT_EQ(NameOf(JsonStation(job, c.stations - 1)), "A");
        // With two stations the last holds P2 alone (3 - 2 = 1); with one it holds both P1 and P2
        // (3 - 1 = 2).
        EXPECT_EQ(JsonObservations(job, c.stations - 1).size(), 3 - c.stations);
    }
}

TEST_F(OrvikDriver, CodeRowsFollowTheRulesOfTheirModel)
{
    // Word 43 is written here as plain text without a unit, and 1450 has to come back as 1.45 m,
    // so these heights count in millimetres, unlike the tenths that GsiLength writes.
    const std::string p9height = GsiText(42, "P9") + GsiText(43, "1450");
    // Each code row stands between station S at 1.5 and observation X. Two stations mean that the
    // row opened P9; one means that S went on, and then `pointCode` shows whether the row left a
    // code for X. The same row can do either: code 7 with P9 and 1450 opens a station in model 3
    // and has no effect in model 8. A height of zeros opens none, even with a name beside it.
    const struct {
        const char* label;
        int32_t model;
        std::string code;
        int stations;        // after the code row and one observation
        const char* station; // the last station's name
        double height;       // its instrument height
        const char* pointCode;
    } cases[] = {
        {"model 3: code row starts a station", 3, CodeRow(2, "7", p9height), 2, "P9", 1.45, ""},
        {"model 3: zeros leave only the code", 3, CodeRow(2, "7", GsiText(42, "P9") + GsiText(43, "0000")), 1, "S", 1.5,
         "7"},
        {"model 8: same row changes nothing", 8, CodeRow(2, "7", p9height), 1, "S", 1.5, ""},
        {"model 8: rule A", 8, CodeRow(2, "1", GsiText(42, "P9") + GsiText(43, "TREE") + GsiText(44, "1450")), 2, "P9",
         1.45, "TREE"},
        {"recorder: rule A takes 43 and 44 the other way", kRecorder,
         CodeRow(2, "30", GsiText(42, "P9") + GsiText(43, "1450") + GsiText(44, "TREE")), 2, "P9", 1.45, "TREE"},
        {"model 9: rule C", 9, CodeRow(2, "3", GsiText(42, "WALL")), 1, "S", 1.5, "WALL"},
        {"recorder: rule C by code 51", kRecorder, CodeRow(2, "51", GsiText(42, "WALL")), 1, "S", 1.5, "WALL"},
        {"model 8: 51 without 42 keeps the code", 8, CodeRow(2, "51"), 1, "S", 1.5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QJsonObject job = ImportJson(c.model, GsiRows({StationRow(1, "S", 1.5), c.code, Observation(3, "X")}));
        // An ASSERT leaves the whole test, so a wrong count here also skips the cases after it;
        // the indexes below rely on this count.
        ASSERT_EQ(JsonStations(job).size(), c.stations);
        const QJsonObject last = JsonStation(job, c.stations - 1);
        EXPECT_EQ(NameOf(last), c.station);
        EXPECT_NEAR(last.value("instrumentHeight").toDouble(), c.height, 1e-9);
        // X must sit in the last station, which shows that a station opened by a code row takes
        // the observations that follow.
        ASSERT_EQ(JsonObservations(job, c.stations - 1).size(), 1);
        EXPECT_EQ(JsonObservation(job, c.stations - 1, 0).value("code").toString(), c.pointCode);
    }
}

TEST_F(OrvikDriver, TargetHeightRowsSetTheHeightOfTheObservationsThatFollow)
{
    // The code that sets the height depends on the model: 4 is tried for model 8 and the recorder,
    // 50 for model 9. In each, 1300 in word 42 means 1.3 m.
    for (const auto& [model, code] : {std::pair{8, "4"}, {9, "50"}, {kRecorder, "4"}}) {
        SCOPED_TRACE(model);
        const QJsonObject job =
            ImportJson(model, GsiRows({StationRow(1, "S", 1.5), CodeRow(2, code, GsiText(42, "1300")),
                                       Observation(3, "X"), CodeRow(4, "50"), Observation(5, "Y")}));
        EXPECT_NEAR(JsonObservation(job, 0, 0).value("targetHeight").toDouble(), 1.3, 1e-9);
        // a 50 without word 42 leaves the height as it was
        EXPECT_NEAR(JsonObservation(job, 0, 1).value("targetHeight").toDouble(), 1.3, 1e-9);
    }
}

TEST_F(OrvikDriver, NamesAndRemarksStayAsWritten)
{
    // No code row comes before, so the code of A~1 can come only from its word 71. Padding turns
    // 0000 into sixteen zeros, in which the written ones cannot be told from the filling; one zero
    // has to remain, so that the code is "0" and not empty.
    const QJsonObject job =
        ImportJson(1, GsiRows({StationRow(1, "S", 1.5), Observation(2, "A~1", GsiText(71, "0000"))}));
    const QJsonObject obs = JsonObservation(job, 0, 0);
    EXPECT_EQ(NameOf(obs), "A~1");
    EXPECT_EQ(obs.value("code").toString(), "0");
}

TEST_F(OrvikDriver, ARowOfAnotherKindEndsTheRead)
{
    QByteArray bytes = GsiRows({StationRow(1, "S", 1.5), Observation(2, "A")});
    // The row begins with word 21 where a point row has 11 and a code row 41.
    bytes += "*210003+0000000010000000 \r\n";
    bytes += GsiRows({Observation(4, "B")});
    const QJsonObject job = ImportJson(1, bytes);
    ASSERT_EQ(JsonObservations(job, 0).size(), 1);
    EXPECT_EQ(NameOf(JsonObservation(job, 0, 0)), "A");
    // the observation after it is not read, and is told
    EXPECT_EQ(host->UnreadTotal(), 1);
}

TEST_F(OrvikDriver, GsiReadersTellTheRowsTheyCouldNotPlace)
{
    const QByteArray job = GsiRows({StationRow(1, "S", 1.5), Observation(2, "A"), Observation(3, "B")});
    // The replace works on a copy, as the other cases still need the CR LF rows.
    QByteArray crOnly = job;
    crOnly.replace("\r\n", "\r");
    // A word takes 24 characters and the row starts with an asterisk. The first 14 characters
    // therefore end six places into the name, and the first 60 hold the name and the first angle
    // whole (1 + 24 + 24 = 49) but only part of the second angle.
    const QByteArray rowC = GsiRows({Observation(4, "C")});
    // The row up to the end of its name; the cases add an angle of five digits instead of sixteen,
    // which leaves no whole measured word.
    const QByteArray nameOfC = QByteArray::fromStdString("*" + GsiName(11, 4, "C"));
    const QByteArray otherKind = "*210005+0000000010000000 \r\n";
    // `unread` counts rows, not damaged words. A row of another kind is not counted itself, only
    // the two rows after it, whereas the line that holds no word is counted along with the row
    // after it, which also gives 2.
    struct {
        const char* what;
        int32_t model;
        QByteArray text;
        int64_t unread;
        const char* observations;
    } const cases[] = {
        {"a well-formed job", 1, job, 0, "A,B"},
        {"the last row cut short inside its name", 1, job + rowC.left(14), 1, "A,B"},
        {"the last row cut short inside its name, with a line end", 1, job + rowC.left(14) + "\r\n", 1, "A,B"},
        {"the last row cut short after its name", 1, job + nameOfC + "21.102+00000", 1, "A,B"},
        {"the last row cut short after its angle keeps the observation", 1, job + rowC.left(60), 0, "A,B,C"},
        {"CR-only line ends and a row cut short", 1, crOnly + rowC.left(14), 1, "A,B"},
        {"the recorder, a row cut short", kRecorder, job + nameOfC + "21.102+00000", 1, "A,B"},
        {"rows after a row of another kind", 1, job + otherKind + rowC + GsiRows({CodeRow(6, "WALL")}), 2, "A,B"},
        {"rows after one that holds no word", 1, job + "no GSI here\r\n" + rowC, 2, "A,B"},
        {"a target height that does not read", 9, job + GsiRows({CodeRow(4, "4", GsiText(42, "TALL"))}), 1, "A,B"},
        // a point row with its name only marks the application, a code of no rule has no use
        {"rows left aside on purpose", 8,
         GsiRows({GsiName(11, 9999, "APPMARK")}) + job + "\r\n   \r\n" +
             GsiRows({CodeRow(4, "7"), CodeRow(5, "1", GsiText(42, "0") + GsiText(43, "X") + GsiText(44, "0"))}) +
             "@end of the transfer\r\n\x1a",
         0, "A,B"},
    };
    // The host adds up over all imports of the test, so the sum of the expected counts is kept for
    // the check at the end.
    int64_t total = 0;
    for (const auto& c : cases) {
        total += c.unread;
        // Taken before the import, so that the difference is what this case alone has told.
        const int64_t before = host->UnreadTotal();
        const QJsonObject read = ImportJson(c.model, c.text);
        EXPECT_EQ(host->UnreadTotal() - before, c.unread) << c.what;
        // Also holds for the code row 1 with a zero name and height among the rows left aside: it
        // must not open a station.
        ASSERT_EQ(JsonStations(read).size(), 1) << c.what;
        QStringList names;
        for (const QJsonValue p : JsonObservations(read, 0))
            names << NameOf(p.toObject());
        EXPECT_EQ(names.join(','), c.observations) << c.what;
        // the well-formed rows keep their values whatever came around them
        const QJsonObject station = JsonStation(read, 0);
        EXPECT_EQ(NameOf(station), "S") << c.what;
        EXPECT_DOUBLE_EQ(station.value("instrumentHeight").toDouble(), 1.5) << c.what;
        EXPECT_DOUBLE_EQ(JsonValue(station, 41), 100) << c.what;
        // Only A and B are looked at, the two that each case has; C comes through in just one of
        // them, with its second angle cut.
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(JsonValue(JsonObservation(read, 0, i), 51), GonToRad(50), 1e-12) << c.what;
            EXPECT_DOUBLE_EQ(JsonValue(JsonObservation(read, 0, i), 54), 25) << c.what;
        }
    }
    using TUnread = std::vector<std::pair<QString, int64_t>>;
    // The rows told by the separate imports end up in one entry under one text, with the counts
    // summed: 10 for the cases above.
    EXPECT_EQ(host->Unread(), (TUnread{{"unreadable rows", total}}));
}
