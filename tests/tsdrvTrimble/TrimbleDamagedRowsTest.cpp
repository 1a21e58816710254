// A damaged row that opens a station or a point in the tagged records of tsdrvTrimble: it still
// opens one, marked damaged, so that the heights, codes and readings after it stay with it and
// never reach the station or point before it; the row is told once. A damaged vertical angle
// takes the horizontal one with it, since the face comes of it.

#include "tests/support/JobOutline.h"
#include "tests/tsdrvTrimble/TrimbleFixture.h"

namespace {

constexpr int32_t kTagged = 18;

struct TDamagedRowCase {
    const char* what;
    QByteArray text;
    int64_t unread;
    const char* outline;
};

QByteArray Rows(const char* rows)
{
    QByteArray bytes(rows);
    return bytes.replace('\n', "\r\n");
}

} // namespace

TEST_F(TrimbleDriver, TaggedDamagedRowsKeepWhatFollowsOffTheRowBefore)
{
    const QByteArray nul(1, '\0');
    const QByteArray tagged = Fixture("tagged.txt");
    const QByteArray stations = Rows("0001ENQ:JOB1;\n0002STS:ST1;\n0003INH:1.550;\n0004PPD:P1;\n0005RTH:100.0000;\n"
                                     "0006STS:ST2;\n0007INH:1.600;\n0008STC:PILLAR;\n0009PPD:P2;\n0010RTH:150.0000;\n"
                                     "0011EOF:;\n");
    const QByteArray face2 = Rows("0001ENQ:JOB1;\n0002STS:ST1;\n0003PPD:P1;\n0004RTH:150.5000;\n0005RTV:250.0000;\n"
                                  "0006RTD:32.125;\n0007EOF:;\n");
    const QByteArray verticalFirst = Rows("0001ENQ:JOB1;\n0002STS:ST1;\n0003PPD:P1;\n0004RTV:250.0000;\n"
                                          "0005RTH:150.5000;\n0006RTD:32.125;\n0007EOF:;\n");
    const TDamagedRowCase cases[] = {
        {"the fixture", tagged, 0, "ST1/BASE h1.55 []: P1/TREE h1.3 [51 52 54], P2/ h1.4 [51 52 54]"},
        // P1's code, height and readings leave with it: P2 takes none of them
        {"a NUL in a point's name", Damaged(tagged, "PPD:P1", "PPD:P" + nul), 1,
         "ST1/BASE h1.55 []: P2/ h1.4 [51 52 54]; left out 1+0"},
        {"a NUL in a point row's kind", Damaged(tagged, "0006PPD", "0006P" + nul + "D"), 1,
         "ST1/BASE h1.55 []: P2/ h1.4 [51 52 54]; left out 1+0"},
        {"a NUL in a point row's number", Damaged(tagged, "0006PPD", "0" + nul + "06PPD"), 1,
         "ST1/BASE h1.55 []: P2/ h1.4 [51 52 54]; left out 1+0"},
        {"two stations", stations, 0, "ST1/ h1.55 []: P1/ [51]; ST2/PILLAR h1.6 []: P2/ [51]"},
        // the height and code after a damaged station row stay off ST1, and so does its point
        {"a NUL in a station's name", Damaged(stations, "STS:ST2", "STS:S" + nul + "2"), 1,
         "ST1/ h1.55 []: P1/ [51]; /PILLAR h1.6 [] damaged: P2/ [51]"},
        {"a NUL in a station row's kind", Damaged(stations, "0006STS", "0006S" + nul + "S"), 1,
         "ST1/ h1.55 []: P1/ [51]; /PILLAR h1.6 [] damaged: P2/ [51]"},
        {"a station row's kind all damaged", Damaged(stations, "0006STS", "0006" + nul + nul + nul), 1,
         "ST1/ h1.55 []: P1/ [51]; /PILLAR h1.6 [] damaged: P2/ [51]; left out 1+0"},
        // a reading's row kind that may be no station's or point's leaves the rest where it is
        {"a NUL in a reading row's kind", Damaged(stations, "0010RTH", "0010R" + nul + "H"), 1,
         "ST1/ h1.55 []: P1/ [51]; ST2/PILLAR h1.6 []: P2/ []"},
        // face 2 is told by the vertical angle: without it the horizontal one is left out
        {"a face-2 reading", face2, 0, "ST1/ []: P1/ [151 152 54]"},
        {"a NUL in a face-2 vertical angle", Damaged(face2, "RTV:250", "RTV:2" + nul + "0"), 1, "ST1/ []: P1/ [54]"},
        {"a letter for a face-2 vertical angle's last digit", Damaged(face2, "250.0000", "250.000x"), 1,
         "ST1/ []: P1/ [54]"},
        {"a NUL in a vertical angle before the horizontal one", Damaged(verticalFirst, "RTV:250", "RTV:" + nul + "50"),
         1, "ST1/ []: P1/ [54]"},
        // a damaged horizontal angle leaves the vertical one on the face it tells
        {"a NUL in a face-2 horizontal angle", Damaged(face2, "RTH:150", "RTH:1" + nul + "0"), 1,
         "ST1/ []: P1/ [152 54]"},
    };
    ReadEachTellingUnread(*host, cases, [&](const TDamagedRowCase& c) {
        TDRJobImp job;
        EXPECT_EQ(Import(kTagged, c.text, job), S_OK);
        EXPECT_EQ(JobOutline(job), c.outline);
    });
}
