// A damaged row that opens a station in the readers of tsdrvOthers still opens one, marked
// damaged, so that what follows it stays with it and never reaches the station before; the row
// is told once. Pitagora finds a point's station by its place among the station rows: a damaged
// station row keeps its place, and the stations after it keep theirs.

#include "tests/support/JobOutline.h"
#include "tests/support/ReadTable.h"
#include "tests/tsdrvOthers/OthersFixture.h"

namespace {

constexpr int32_t kHiTarget = 2, kCorvanto = 3, kPitagora = 4, kZeiss = 5;

struct TDamagedRowCase {
    const char* what;
    int32_t model;
    QByteArray text;
    int64_t unread;
    const char* outline;
};

QByteArray Measurement(const char* label, const char* point)
{
    return ZeissRow({{8, label}, {22, point}, {28, "CODE"}, {39, "10.000"}, {54, "50.0000"}, {70, "99.0000"}});
}

QByteArray Input(const char* target, const char* instrument)
{
    return ZeissRow({{8, "INPUT"}, {39, target}, {54, instrument}});
}

} // namespace

TEST_F(OthersDriver, DamagedRowsKeepWhatFollowsOffTheRowBefore)
{
    const QByteArray nul(1, '\0');
    const QByteArray pit = Fixture("job.pit");
    const QByteArray csv = Fixture("field.csv");
    const QByteArray hiTarget = "STA     ST1,0,0,0,200.5,100.25,10,1.55\r\n"
                                "SD      P1,100.0000,95.0000,12.5,0,0,0,1.3\r\n"
                                "STA     ST2,0,0,0,1,2,3,1.5\r\n"
                                "SD      P2,1,2,3,0,0,0,1.3\r\n";
    const QByteArray zeiss =
        Input("1.300", "1.500") + Measurement("ST1", "P1") + Input("1.200", "1.500") + Measurement("ST1", "P2");
    const TDamagedRowCase cases[] = {
        {"Pitagora", kPitagora, pit, 0,
         "1000/ h1.55 []: 1001/ h1.3 [51 52 54], 3000/ h1.6 [51 52 54]; 2000/ h0 []: 2002/ [51], 1000/ h1.4 [51 52 "
         "53]; "
         "3000/ h1.45 []: "},
        // the second station row: 2002 and the link back from 2000 stay with it, 3000 keeps its
        // place and the link to it from 1000
        {"Pitagora: a NUL in a station's name", kPitagora, Damaged(pit, "2000|0.000", "2" + nul + "00|0.000"), 1,
         "1000/ h1.55 []: 1001/ h1.3 [51 52 54], 3000/ h1.6 [51 52 54]; / h0 [] damaged: 2002/ [51], 1000/ h1.4 [51 52 "
         "53]; "
         "3000/ h1.45 []: "},
        {"Pitagora: a station row cut short", kPitagora, Damaged(pit, "2000|0.000|0", "2000|0.000"), 1,
         "1000/ h1.55 []: 1001/ h1.3 [51 52 54], 3000/ h1.6 [51 52 54]; / [] damaged: 2002/ [51], 1000/ h1.4 [51 52 "
         "53]; "
         "3000/ h1.45 []: "},
        // a section header with a damaged byte still ends the points: the links after it are
        // the one header's it fits, or left out and told, never read as points of station 1000
        {"Pitagora: a NUL in a section header", kPitagora, Damaged(pit, "AVANTI", "AVA" + nul + "TI"), 1,
         "1000/ h1.55 []: 1001/ h1.3 [51 52 54], 3000/ h1.6 [51 52 54]; 2000/ h0 []: 2002/ [51], 1000/ h1.4 [51 52 "
         "53]; 3000/ h1.45 []: "},
        {"Pitagora: a section header of which only the start reads", kPitagora,
         Damaged(pit, "COLLEGAMENTI AVANTI", "COLLEGAMENTI " + nul), 2,
         "1000/ h1.55 []: 1001/ h1.3 [51 52 54]; 2000/ h0 []: 2002/ [51], 1000/ h1.4 [51 52 53]; 3000/ h1.45 []: "},
        // a row that does not read whole still opens the set-up the clean one opens (the same
        // station at another instrument height), so that the stations after it keep their places
        {"Corvanto", kCorvanto, csv, 0,
         "A/ h1.5 []: P1/TREE h1.3 [51 52 54], P2/ h1.3 [151 152 54]; A/ h1.6 []: P3/ h1.3 [51 52 54]; B/ h1.45 []: "
         "A/BASE h1.6 [51 52 54]"},
        {"Corvanto: a letter in a new set-up's angle", kCorvanto, Damaged(csv, "300.0000", "300x0000"), 1,
         "A/ h1.5 []: P1/TREE h1.3 [51 52 54], P2/ h1.3 [151 152 54]; A/ h1.6 []: ; B/ h1.45 []: A/BASE h1.6 [51 52 "
         "54]"},
        {"Corvanto: a NUL in a new set-up's point name", kCorvanto, Damaged(csv, "P3", "P" + nul), 1,
         "A/ h1.5 []: P1/TREE h1.3 [51 52 54], P2/ h1.3 [151 152 54]; A/ h1.6 []: ; B/ h1.45 []: A/BASE h1.6 [51 52 "
         "54]"},
        {"Corvanto: a NUL in a new set-up's station name", kCorvanto, Damaged(csv, "A;1.600", nul + ";1.600"), 1,
         "A/ h1.5 []: P1/TREE h1.3 [51 52 54], P2/ h1.3 [151 152 54]; / h1.6 [] damaged: ; B/ h1.45 []: A/BASE h1.6 [51 "
         "52 54]"},
        {"Corvanto: the first station's name damaged, the row after it at its height", kCorvanto,
         Damaged(csv, "A;1.500;P1", QByteArray("\x01;1.500;P1")), 1,
         "/ h1.5 [] damaged: P2/ h1.3 [151 152 54]; A/ h1.6 []: P3/ h1.3 [51 52 54]; B/ h1.45 []: A/BASE h1.6 [51 52 "
         "54]"},
        {"HiTarget", kHiTarget, hiTarget, 0,
         "ST1/ h1.55 [41 42 43]: P1/ h1.3 [51 52 54]; ST2/ h1.5 [41 42 43]: P2/ h1.3 [51 52 54]"},
        {"HiTarget: a NUL in a station's name", kHiTarget, Damaged(hiTarget, "ST2,", "S" + nul + "2,"), 1,
         "ST1/ h1.55 [41 42 43]: P1/ h1.3 [51 52 54]; / [] damaged: P2/ h1.3 [51 52 54]"},
        {"HiTarget: a NUL in a station's tag", kHiTarget, Damaged(hiTarget, "STA     ST2", "S" + nul + "A     ST2"), 1,
         "ST1/ h1.55 [41 42 43]: P1/ h1.3 [51 52 54]; / [] damaged: P2/ h1.3 [51 52 54]"},
        {"HiTarget: a letter in a station's height", kHiTarget, Damaged(hiTarget, "3,1.5", "3,1x5"), 1,
         "ST1/ h1.55 [41 42 43]: P1/ h1.3 [51 52 54]; / [] damaged: P2/ h1.3 [51 52 54]"},
        {"HiTarget: a station row cut short", kHiTarget, Damaged(hiTarget, ",1,2,3,1.5", ",1,2"), 1,
         "ST1/ h1.55 [41 42 43]: P1/ h1.3 [51 52 54]; / [] damaged: P2/ h1.3 [51 52 54]"},
        {"Zeiss", kZeiss, zeiss, 0, "ST1/ h1.5 []: P1/CODE h1.3 [51 52 54], P2/CODE h1.2 [51 52 54]"},
        // a target height that does not read is not there: the one before does not carry on
        {"Zeiss: a NUL in a target height", kZeiss, Damaged(zeiss, "1.200", "1.2" + nul + "0"), 1,
         "ST1/ h1.5 []: P1/CODE h1.3 [51 52 54], P2/CODE [51 52 54]"},
        // an instrument height that does not read may be a new set-up's: its points stay off ST1
        {"Zeiss: a NUL in an instrument height", kZeiss,
         Damaged(zeiss, "1.200" + QByteArray(10, ' ') + "1.500", "1.200" + QByteArray(10, ' ') + "1.5" + nul + "0"), 1,
         "ST1/ h1.5 []: P1/CODE h1.3 [51 52 54]; / [] damaged: P2/CODE h1.2 [51 52 54]"},
        {"Zeiss: a NUL in an INPUT label", kZeiss,
         Damaged(zeiss, "INPUT" + QByteArray(26, ' ') + "1.200", "IN" + nul + "UT" + QByteArray(26, ' ') + "1.200"), 1,
         "ST1/ h1.5 []: P1/CODE h1.3 [51 52 54]; / [] damaged: P2/CODE [51 52 54]"},
    };
    ReadEachTellingUnread(*host, cases, [&](const TDamagedRowCase& c) {
        TDRJobImp job;
        EXPECT_EQ(Import(c.model, c.text, job), S_OK);
        EXPECT_EQ(JobOutline(job), c.outline);
    });
}
