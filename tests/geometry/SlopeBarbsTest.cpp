// Slope barbs between two straight edges 10 apart, drawn at step 1: how many strokes of which
// length each type draws, which kind, what the flags leave out, and the refused requests.

#include "platform/geometry/SlopeBarbs.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
// Runs lcBuildBarbs on small in-memory lines and checks what it hands to a recording sink. TArray
// feeds the two edges in as TPoint objects, Params builds the request, and TSink stores each drawn
// line as an SStroke, so a test can compare counts, positions, lengths and flags after the call
// returns. Each table case gets a fresh TSink, because strokes pile up in it and are never
// cleared. The edges are shared between cases.
class TPoint : public I3dPointGet {
public:
    TPoint(double x, double y, double z) : m_X(x), m_Y(y), m_Z(z) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return ++m_Refs; }
    uint32_t Release() override
    {
        if (--m_Refs == 0) {
            delete this;
            return 0;
        }
        return m_Refs;
    }
    bool HasX() override { return std::isfinite(m_X); }
    bool HasY() override { return std::isfinite(m_Y); }
    bool HasZ() override { return std::isfinite(m_Z); }
    double X() override { return m_X; }
    double Y() override { return m_Y; }
    double Z() override { return m_Z; }

private:
    double m_X, m_Y, m_Z;
    // Starts at 1, so whoever receives a new point already holds one reference and a single
    // Release deletes it.
    uint32_t m_Refs = 1;
};

class TArray : public I3dPointArrayGet {
public:
    explicit TArray(std::vector<std::array<double, 3>> pts) : m_Pts(std::move(pts)) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The arrays live on the test's stack, so the counts are fixed and Release must not delete
    // anything.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    int32_t GetCount() override { return int32_t(m_Pts.size()); }
    // Makes a new point on each call and passes its first reference to the caller, who has to
    // release it. An index out of range returns false and leaves out untouched.
    bool GetPoint(int32_t i, I3dPointGet** out) override
    {
        if (i < 0 || i >= GetCount())
            return false;
        *out = new TPoint(m_Pts[size_t(i)][0], m_Pts[size_t(i)][1], m_Pts[size_t(i)][2]);
        return true;
    }

private:
    std::vector<std::array<double, 3>> m_Pts;
};

struct SStroke {
    double x1, y1, z1, x2, y2, z2;
    uint32_t flags;
    // Measured in plan, without z: a stroke from y 9.75 to 0.25 counts as 9.5 however far it also
    // drops.
    double Length() const { return std::hypot(x2 - x1, y2 - y1); }
};

class TSink : public I3dLineDraw {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }
    int32_t Reserved(const uint32_t (&)[25]) override { return 0; }
    bool DrawLine(double x1, double y1, double z1, double x2, double y2, double z2, uint32_t flags) override
    {
        strokes.push_back({x1, y1, z1, x2, y2, z2, flags});
        return true;
    }
    std::vector<SStroke> strokes;
};

// Sets three fields only. The others, Size among them, keep what the record's own construction
// gives them, which the refusal test relies on when it spoils Size.
SLcBarbsParams Params(int32_t type, double step, uint32_t flags = 0x82)
{
    SLcBarbsParams p;
    p.Type = type;
    p.Step = step;
    p.Flags = flags;
    return p;
}
} // namespace

TEST(SlopeBarbs, EachTypeDrawsItsPatternOfLongAndShortStrokes)
{
    // First edge at y = 10 and z 100 (the top), second at y = 0 and z 90; 100 long.
    TArray top({{0, 10, 100}, {100, 10, 100}});
    // The extra vertex at x = 50 keeps the edge straight, so it must not move a station or add a
    // stroke.
    TArray foot({{0, 0, 90}, {50, 0, 90}, {100, 0, 90}});
    struct Case {
        int32_t type;
        int longCount;
        int shortCount;
        const char* pattern; // L long, S short, for the first strokes
    };
    // 100 units at step 1 give 100 strokes. Type 2 draws a long one at indices 0, 3, ... 99, which
    // makes 34 long and 66 short.
    const Case cases[] = {{0, 100, 0, "LLLL"}, {1, 50, 50, "LSLS"}, {2, 34, 66, "LSSL"}, {3, 0, 100, "SSSS"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TSink sink;
        const SLcBarbsParams p = Params(c.type, 1.0);
        ASSERT_EQ(lcBuildBarbs(&top, &foot, &p, &sink, nullptr), 100);
        ASSERT_EQ(sink.strokes.size(), 100u);
        int longs = 0, shorts = 0;
        std::string pattern;
        for (size_t i = 0; i < sink.strokes.size(); ++i) {
            const SStroke& s = sink.strokes[i];
            // Stations half a step in, then every step; from the top edge down, trimmed.
            EXPECT_NEAR(s.x1, 0.5 + double(i), 1e-9);
            EXPECT_NEAR(s.y1, 9.75, 1e-9);
            EXPECT_NEAR(s.z1, 99.75, 1e-9);
            EXPECT_EQ(s.flags, LC_BARB_KIND_CUT);
            // The edges are 10 apart and 0.25 is trimmed at both ends, which leaves 9.5 for a long
            // stroke; a short one is 3.
            const bool isLong = std::fabs(s.Length() - 9.5) < 1e-9;
            const bool isShort = std::fabs(s.Length() - 3.0) < 1e-9;
            EXPECT_TRUE(isLong || isShort) << s.Length();
            longs += isLong, shorts += isShort;
            if (i < 4)
                pattern += isLong ? 'L' : 'S';
        }
        EXPECT_EQ(longs, c.longCount);
        EXPECT_EQ(shorts, c.shortCount);
        EXPECT_EQ(pattern, c.pattern);
    }
}

TEST(SlopeBarbs, TheKindFollowsTheHigherEdgeAndTheFlagsLeaveKindsOut)
{
    TArray low({{0, 10, 90}, {20, 10, 90}});
    TArray high({{0, 0, 100}, {20, 0, 100}});
    struct Case {
        uint32_t flags;
        bool firstHigh;
        size_t strokes;
        uint32_t kind;
    };
    // Bit 0x01 leaves out fill strokes and bit 0x04 leaves out cut strokes. A low first edge means
    // fill, so 0x83 empties it while 0x86 does not; with a high first edge it is the other way
    // round.
    const Case cases[] = {
        {0x82, false, 20, LC_BARB_KIND_FILL},
        {0x83, false, 0, 0},
        {0x86, false, 20, LC_BARB_KIND_FILL},
        {0x82, true, 20, LC_BARB_KIND_CUT},
        {0x86, true, 0, 0},
        {0x83, true, 20, LC_BARB_KIND_CUT},
        {0x87, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " " << c.firstHigh);
        TSink sink;
        const SLcBarbsParams p = Params(0, 1.0, c.flags);
        lcBuildBarbs(c.firstHigh ? &high : &low, c.firstHigh ? &low : &high, &p, &sink, nullptr);
        ASSERT_EQ(sink.strokes.size(), c.strokes);
        for (const SStroke& s : sink.strokes) {
            EXPECT_EQ(s.flags, c.kind);
            // Always from the high edge (y 0) toward the low one.
            EXPECT_NEAR(s.y1, 0.25, 1e-9);
            EXPECT_NEAR(s.y2, 9.75, 1e-9);
        }
    }
}

TEST(SlopeBarbs, BadRequestsAreRefusedWithoutDrawing)
{
    TArray a({{0, 10, 100}, {100, 10, 100}});
    TArray b({{0, 0, 90}, {100, 0, 90}});
    TArray one({{0, 0, 90}});
    struct Case {
        const char* name;
        SLcBarbsParams p;
        I3dPointArrayGet* second;
        int32_t result;
    };
    SLcBarbsParams wrongSize = Params(0, 1);
    wrongSize.Size = 1000;
    // Step 1e-5 on 100 units would need ten million strokes, hence the refusal as too many. A
    // single point is no error: it returns 0, having nothing to draw along.
    const Case cases[] = {
        {"step 0", Params(0, 0), &b, LC_BARBS_BAD_STEP},
        {"step -1", Params(0, -1), &b, LC_BARBS_BAD_STEP},
        {"step NaN", Params(0, std::nan("")), &b, LC_BARBS_BAD_STEP},
        {"step infinite", Params(0, INFINITY), &b, LC_BARBS_BAD_STEP},
        {"beyond a million", Params(0, 1e-5), &b, LC_BARBS_TOO_MANY},
        {"type 4", Params(4, 1), &b, LC_BARBS_BAD_INPUT},
        {"record size", wrongSize, &b, LC_BARBS_BAD_INPUT},
        {"single point", Params(0, 1), &one, 0},
        {"no second line", Params(0, 1), nullptr, LC_BARBS_BAD_INPUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSink sink;
        EXPECT_EQ(lcBuildBarbs(&a, c.second, &c.p, &sink, nullptr), c.result);
        EXPECT_TRUE(sink.strokes.empty());
    }
    // A step at the bound still works.
    TSink sink;
    // 100 / 1e-4 is exactly the limit of one million strokes, which is still accepted.
    const SLcBarbsParams p = Params(3, 1e-4);
    EXPECT_EQ(lcBuildBarbs(&a, &b, &p, &sink, nullptr), 1000000);
}
