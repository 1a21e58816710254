// A damaged item that opens a station or a point in a Geodimeter job or area (its name or its
// label holding a damaged byte) still opens one, marked damaged: the code, heights and values
// after it stay with it and never reach the station or point before it; the item is told once.
// A damaged vertical angle takes the point's horizontal readings with it, since the face comes of
// it.

#include "tests/support/JobOutline.h"
#include "tests/tsdrvGeotronics/GeotronicsFixture.h"

namespace {

struct TDamagedRowCase {
    const char* what;
    int32_t model;
    QByteArray text;
    int64_t unread;
    const char* outline;
    HRESULT result = S_OK;
};

} // namespace

TEST_F(Geotronics, DamagedRowsKeepWhatFollowsOffTheRowBefore)
{
    const QByteArray nul(1, '\0');
    const QByteArray job = Fixture("job.job"), area = Fixture("job.are"), p20 = Fixture("p20.job");
    const QByteArray heights = "2=ST1\r\n3=1.500\r\n5=1\r\n7=10.0000\r\n3=1.600\r\n5=2\r\n7=20.0000\r\n4=WALL\r\n";
    const QByteArray codesFirst = "2=ST1\r\n5=1\r\n7=10.0000\r\n4=WALL\r\n5=2\r\n7=20.0000\r\n";
    const char* clean = "ST1/BASE h1.55 [41 42 43]: 101/FENCE h1.3 [51 52 54], 102/ [51 52 54]; "
                        "ST2/ h1.6 []: 103/ [51 52 54]";
    const TDamagedRowCase cases[] = {
        {"the job", 1, job, 0, clean},
        // 101's code, height and readings leave with it: the station keeps its own code
        {"a NUL in a point's name", 1, Damaged(job, "5=101", "5=1" + nul + "1"), 1,
         "ST1/BASE h1.55 [41 42 43]: 102/ [51 52 54]; ST2/ h1.6 []: 103/ [51 52 54]; left out 1+0"},
        {"a NUL in a point's label", 1, Damaged(job, "5=101", "5" + nul + "=101"), 1,
         "ST1/BASE h1.55 [41 42 43]: 102/ [51 52 54]; ST2/ h1.6 []: 103/ [51 52 54]; left out 1+0"},
        {"a label all damaged", 1, Damaged(job, "5=101", nul + "=101"), 1,
         "ST1/BASE h1.55 [41 42 43]: ; /FENCE [] damaged: 102/ [51 52 54]; ST2/ h1.6 []: 103/ [51 52 54]"},
        // the set-up's height and points stay off ST1
        {"a NUL in a station's name", 1, Damaged(job, "2=ST2", "2=S" + nul + "2"), 1,
         "ST1/BASE h1.55 [41 42 43]: 101/FENCE h1.3 [51 52 54], 102/ [51 52 54]; / h1.6 [] damaged: 103/ [51 52 54]"},
        {"a NUL in a station's label", 1, Damaged(job, "2=ST2", "2" + nul + "=ST2"), 1,
         "ST1/BASE h1.55 [41 42 43]: 101/FENCE h1.3 [51 52 54], 102/ [51 52 54]; / h1.6 [] damaged: 103/ [51 52 54]"},
        // the height of a station just opened is its own: left out, nothing moves
        {"a NUL in the label of a station's height", 1, Damaged(job, "3=1.600", "3" + nul + "=1.600"), 1,
         "ST1/BASE h1.55 [41 42 43]: 101/FENCE h1.3 [51 52 54], 102/ [51 52 54]; ST2/ []: 103/ [51 52 54]"},
        // a height after points may open a set-up: what follows stays off the one before
        {"heights open set-ups", 1, heights, 0, "ST1/ h1.5 []: 1/ [51]; / h1.6 []: 2/WALL [51]"},
        {"a NUL in a height after points", 1, Damaged(heights, "3=1.600", "3=1.6" + nul + "0"), 1,
         "ST1/ h1.5 []: 1/ [51]; / [] damaged: 2/WALL [51]"},
        // 102 is face 2 (vertical 300 gon): without it its horizontal reading is left out too
        {"a NUL in a face-2 vertical angle", 1, Damaged(job, "8=300.0000", "8=3" + nul + "0.0000"), 1,
         "ST1/BASE h1.55 [41 42 43]: 101/FENCE h1.3 [51 52 54], 102/ [54]; ST2/ h1.6 []: 103/ [51 52 54]"},
        {"a letter for a vertical angle's first digit", 1, Damaged(job, "8=300.0000", "8=x00.0000"), 1,
         "ST1/BASE h1.55 [41 42 43]: 101/FENCE h1.3 [51 52 54], 102/ [54]; ST2/ h1.6 []: 103/ [51 52 54]"},
        // codes before their points (model 7): a damaged point takes the code held for it
        {"codes before points", 7, codesFirst, 0, "ST1/ []: 1/ [51], 2/WALL [51]"},
        {"codes before points, a NUL in a point's name", 7, Damaged(codesFirst, "5=2", "5=" + nul), 1,
         "ST1/ []: 1/ [51]; left out 1+0"},
        // an area: a damaged known point takes its coordinates, never the point before
        {"the area", 1, area, 0, "known: 101/CORNER [41 42 43], 102/ [41 42]"},
        {"a NUL in a known point's name", 1, Damaged(area, "5=102", "5=1" + nul + "2"), 1,
         "known: 101/CORNER [41 42 43]; left out 0+1"},
        {"a NUL in a known point's label", 1, Damaged(area, "5=101", "5" + nul + "=101"), 1,
         "known: 102/ [41 42]; left out 0+1"},
        // a free station: the coordinates its block gives stay on it, never on the station after
        // the block, whichever of its station rows holds a damaged name
        {"the free station", 1, p20, 0, "FS1/ h1.5 [41 42 43]: A/ [51 52 54], B/ [51 52 54]; FS1/ []: 201/ [51 52 54]"},
        // without its name the free station is not solved: the import fails, its rows kept
        {"a NUL in the free station's name", 1, Damaged(p20, "2=FS1", "2=F" + nul + "S1"), 1,
         "/ h1.5 [41 42 43]: A/ [51 52 54], B/ [51 52 54]; FS1/ []: 201/ [51 52 54]", E_FAIL},
        {"a control byte in the free station's name", 1, Damaged(p20, "2=FS1", "2=\x01S1"), 1,
         "/ h1.5 [41 42 43]: A/ [51 52 54], B/ [51 52 54]; FS1/ []: 201/ [51 52 54]", E_FAIL},
        {"a NUL in the name of the free station's coordinates row", 1,
         Damaged(p20, "2=FS1\r\n37=", "2=F" + nul + "S1\r\n37="), 1,
         "FS1/ h1.5 [41 42 43]: A/ [51 52 54], B/ [51 52 54]; FS1/ []: 201/ [51 52 54]"},
    };
    ReadEachTellingUnread(*host, cases, [&](const TDamagedRowCase& c) {
        TDRJobImp read;
        EXPECT_EQ(Import(c.model, c.text, read), c.result);
        EXPECT_EQ(JobOutline(read), c.outline);
    });
}
