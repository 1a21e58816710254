// The coordinate text file writer: layouts, separators, names cut to their last characters,
// points left out, and a failing target.

#include "drivers/framework/CoordinateTextWriter.h"
#include "platform/numbers/RealValue.h"
#include "platform/storage/Stream.h"
#include "drivers/host/DrJob.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the coordinate text writer on jobs built in memory and compares the exact bytes it puts
// into a stream. AddPoint fills a job with known points, and Written exports the job and returns
// the stream's bytes as a string. Because whole rows are compared, a changed digit, separator or
// line end fails a test.
std::string Written(IDRJob* job, int32_t layout, int32_t separator, int32_t swap = 0)
{
    const auto s = CreateMemoryStream();
    EXPECT_EQ(WriteCoordinateTextFile(job, layout, separator, s.Get(), 0, swap), S_OK);
    const auto* bytes = MemoryStreamBytes(s.Get());
    return std::string(bytes->begin(), bytes->end());
}

void AddPoint(TDRJobImp& job, const char16_t* name, double e, double n, double h, const char16_t* code)
{
    TSmartRef<IDRKnownPoint> p;
    ASSERT_EQ(job.AddKnownPoint(name, p.Put()), S_OK);
    p->SetValue(DRA_EAST, e);
    p->SetValue(DRA_NORTH, n);
    // An undefined height is not set at all, so the rows show what the writer makes of an absent
    // one: 0.000.
    if (h != UNDEFINED_REAL)
        p->SetValue(DRA_HEIGHT, h);
    p->SetCode(code);
}

} // namespace

TEST(CoordinateTextWriter, LayoutsAndSeparators)
{
    TDRJobImp job;
    AddPoint(job, u"P12", 1000.5, 2000.25, UNDEFINED_REAL, u"FENCE");
    // Easting is 1000.5 and northing 2000.25, so swap 1 shows as 2000.250 standing first.
    // Separator 2 differs from 0 by a closing comma, and layout 99 gives the row of layout 13.
    struct {
        int32_t layout, separator, swap;
        const char* row;
    } const cases[] = {
        {13, 0, 0, "P12,1000.500,2000.250,0.000,FENCE\r\n"}, {13, 2, 0, "P12,1000.500,2000.250,0.000,FENCE,\r\n"},
        {14, 1, 0, "P12 1000.500 2000.250 0.000\r\n"},       {15, 2, 0, "P12,1000.500,2000.250,0.000,\r\n"},
        {13, 0, 1, "P12,2000.250,1000.500,0.000,FENCE\r\n"}, {7, 1, 0, "P12 1000.500 2000.250 0.000 FENCE\r\n"},
        {99, 0, 0, "P12,1000.500,2000.250,0.000,FENCE\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Written(&job, c.layout, c.separator, c.swap), c.row) << c.layout << "/" << c.separator;
}

TEST(CoordinateTextWriter, NamesAndCodesCutByLayout)
{
    TDRJobImp job;
    AddPoint(job, u"  ABCDEFGHIJKLMNOPQRSTU  ", 1, 2, 3, u"  CODE-ABCDEFGHIJKLMNOPQ ");
    // Outer blanks go first, then the name keeps its end and the code its start. Of the 21 letters
    // A to U, layout 13 keeps 16 (F to U), layout 8 keeps 15 and layout 14 keeps 20.
    struct {
        int32_t layout;
        const char* row;
    } const cases[] = {
        {13, "FGHIJKLMNOPQRSTU,1.000,2.000,3.000,CODE-ABCDEFGHIJK\r\n"},
        {8, "GHIJKLMNOPQRSTU,1.000,2.000,3.000,CODE-ABCDEFGHIJ\r\n"},
        {14, "BCDEFGHIJKLMNOPQRSTU,1.000,2.000,3.000\r\n"},
        {1, "BCDEFGHIJKLMNOPQRSTU,1.000,2.000,3.000,CODE-ABCDEFGHIJK\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Written(&job, c.layout, 0), c.row) << c.layout;
}

TEST(CoordinateTextWriter, PointsWithoutUsablePlaceAreLeftOut)
{
    TDRJobImp job;
    EXPECT_EQ(Written(&job, 13, 0), "");
    // One unusable coordinate drops the whole point: 1e39 is finite as a double but beyond the
    // range of a float.
    AddPoint(job, u"A", 1, 1e39, 0, u"");
    AddPoint(job, u"B", UNDEFINED_REAL, 5, 0, u"");
    AddPoint(job, u"C", std::nan(""), 5, 0, u"");
    AddPoint(job, u"D", -3.25, 4, 7, u"");
    EXPECT_EQ(Written(&job, 13, 0), "D,-3.250,4.000,7.000,\r\n");
}

TEST(CoordinateTextWriter, AFailingTargetIsReported)
{
    TDRJobImp job;
    AddPoint(job, u"A", 1, 2, 3, u"");
    TSmartRef<IStream> readOnly;
    // A file of the Linux proc system opened for reading gives a stream that cannot take the row.
    ASSERT_EQ(StgOpenFile(u"/proc/self/stat", STGM_READ, 0, readOnly.Put()), S_OK);
    EXPECT_TRUE(FAILED(WriteCoordinateTextFile(&job, 13, 0, readOnly.Get(), 0, 0)));
}

TEST(CoordinateTextWriter, JoinKeepsTheSeparatorsOfEmptyTexts)
{
    EXPECT_EQ(JoinWithSeparator(u',', {u"a", u"", u"b", u""}), u"a,,b,");
    EXPECT_EQ(JoinWithSeparator(u' ', {}), u"");
}
