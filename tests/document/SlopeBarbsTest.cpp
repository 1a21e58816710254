// Slope barbs on the document layer: the record handed to the calculation, the adapters that
// read the polylines and collect the strokes, and the one barbs polyline with its look and its
// one undo step.

#include "tests/support/ColorCompare.h"
#include "document/C3dLineDraw.h"
#include "document/C3dPointArray.h"
#include "document/C3dPointGet.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/geometry/SlopeBarbs.h"
#include "tests/document/PointsDocFixture.h"

#include <cstring>

namespace {
// The bytes are copied out because the record holds doubles at offsets such as 12 and 20, which
// are not multiples of 8; reading them through a cast pointer could be misaligned. T must be
// trivially copyable and must fit in the record at that offset.
template <class T> T At(const SLcBarbsParams& p, size_t offset)
{
    T v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&p) + offset, sizeof v);
    return v;
}

class SlopeBarbsDocTest : public PointsDocTest {
protected:
    // Top edge y = 10 at z 100, foot y = 0 at z 90, 20 long.
    void TwoEdges(bool topFirst = true)
    {
        // The order of the two edges decides the kind of stroke: with the higher edge first the
        // strokes are cut, with the foot first they are fill. The foot has an extra vertex at x =
        // 10, so the edges do not match vertex by vertex.
        CEntityPLine* top = NewPLine({{0, 10, 100}, {20, 10, 100}});
        CEntityPLine* foot = NewPLine({{0, 0, 90}, {10, 0, 90}, {20, 0, 90}});
        first = topFirst ? top : foot;
        second = topFirst ? foot : top;
        // Both edges get a colour that the tests do not ask for, so a barb that took its colour
        // from an edge would be noticed.
        first->SetColor(tagCOLORSTRUCT::Palette(7));
        second->SetColor(tagCOLORSTRUCT::Palette(7));
    }
    // The cast relies on the walk being limited to polylines. The result is the last one in the
    // manager, which after a successful call is the barbs polyline.
    CEntityPLine* Newest() const { return static_cast<CEntityPLine*>(Mgr()->LastEntityObjByType(EWalkClass::PLine)); }
    // Both stay null until TwoEdges has run.
    CEntityPLine* first = nullptr;
    CEntityPLine* second = nullptr;
};
} // namespace

TEST_F(SlopeBarbsDocTest, TheRecordCarriesTheFlagsTypeAndStepAtTheirOffsets)
{
    struct Case {
        bool cut, fill;
        uint32_t flags;
    };
    // A set bit leaves a kind out: asking for cut clears 0x04 and asking for fill clears 0x01.
    // From 0x87, cut alone gives 0x83, fill alone 0x86 and both 0x82.
    for (const Case c :
         {Case{false, false, 0x87}, Case{true, true, 0x82}, Case{true, false, 0x83}, Case{false, true, 0x86}}) {
        SCOPED_TRACE(c.flags);
        const SLcBarbsParams p = CDocument::MakeSlopeBarbsParams(c.cut, c.fill, 2, 7.5);
        EXPECT_EQ(At<uint32_t>(p, 0), 1064u);
        EXPECT_EQ(At<uint32_t>(p, 4), c.flags);
        EXPECT_EQ(At<int32_t>(p, 8), 2);
        EXPECT_EQ(At<double>(p, 12), 7.5);
        // From here on the values are the same in all four cases, whatever flags, type and step
        // are passed.
        EXPECT_EQ(At<double>(p, 20), -0.025);
        EXPECT_EQ(At<double>(p, 28), 0.025);
        EXPECT_EQ(At<int32_t>(p, 36), 2);
        EXPECT_EQ(At<double>(p, 40), 1.0);
        EXPECT_EQ(At<double>(p, 48), 0.35);
    }
}

TEST_F(SlopeBarbsDocTest, TheLineSinkKeepsCutAndFillStrokesApartAndDropsTheOthers)
{
    const tagCOLORSTRUCT fill = tagCOLORSTRUCT::Palette(1), cut = tagCOLORSTRUCT::Palette(2);
    C3dLineDraw sink(Mgr(), fill, cut);
    EXPECT_TRUE(sink.DrawLine(0, 0, 0, 1, 1, 1, 1)); // no ghost: nothing, still true
    CGhostPLine ghost;
    sink.SetGhost(&ghost);
    struct Case {
        uint32_t flags;
        bool kept;
        tagCOLORSTRUCT color;
    };
    // The two lowest bits choose the colour: 1 is cut, 0 and 3 are fill, and 2 is dropped, also
    // within 0x12. The bits 0x01000000 and 0x20000000 drop a stroke whatever its kind, while
    // 0x00800000 has no effect. For dropped strokes the colour column is not compared.
    const Case cases[] = {
        {1, true, cut},      {3, true, fill},          {0, true, fill},           {2, false, fill},
        {0x12, false, fill}, {0x01000001, false, cut}, {0x20000003, false, fill}, {0x00800001, true, cut},
        {0x4, true, fill}};
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // A dropped stroke also returns true, so the caller cannot tell it from a kept one by the
        // result.
        EXPECT_TRUE(sink.DrawLine(1, 2, 3, 4, 5, 6, c.flags));
        if (!c.kept) {
            EXPECT_EQ(ghost.GetVertexCount(), expected);
            continue;
        }
        // A kept stroke adds its two ends and a separator, so the five kept cases end at 15
        // vertices.
        expected += 3;
        ASSERT_EQ(ghost.GetVertexCount(), expected);
        EXPECT_EQ(ghost.GetColor(expected - 3), c.color);
        EXPECT_EQ(ghost.GetColor(expected - 2), c.color);
        EXPECT_TRUE(ghost.IsSeparator(expected - 1));
    }
}

TEST_F(SlopeBarbsDocTest, ThePointArrayReadsTheVerticesAndRefusesOutsideIndexes)
{
    // A coordinate of -1e100 means that it is missing, so the middle point has an x but no z.
    CEntityPLine* p = NewPLine({{1, 2, 3}, {4, 5, -1e100}, {7, 8, 9}});
    auto* a = new C3dPointArray(Mgr(), p);
    // The object starts at 0 references; this one is what the final Release gives back, and that
    // must return 0.
    a->AddRef();
    ASSERT_EQ(a->GetCount(), 3);
    I3dPointGet* pt = nullptr;
    ASSERT_TRUE(a->GetPoint(1, &pt));
    EXPECT_TRUE(pt->HasX());
    EXPECT_FALSE(pt->HasZ());
    EXPECT_EQ(pt->X(), 4);
    // The count falls to 0, so the array kept no reference to the point it handed out, and `pt`
    // must not be used after this.
    EXPECT_EQ(pt->Release(), 0u);
    // One below the first index, one past the last, and one far outside; the output pointer has to
    // stay null in each case.
    for (int32_t i : {-1, 3, 1000}) {
        pt = nullptr;
        EXPECT_FALSE(a->GetPoint(i, &pt));
        EXPECT_EQ(pt, nullptr);
    }
    EXPECT_EQ(a->Release(), 0u);
    // A null polyline is accepted and behaves as an array without points.
    auto* empty = new C3dPointArray(Mgr(), nullptr);
    empty->AddRef();
    EXPECT_EQ(empty->GetCount(), 0);
    EXPECT_FALSE(empty->GetPoint(0, &pt));
    empty->Release();
    // A point at 0 references ignores a release.
    auto* q = new C3dPointGet(1, 2, 3);
    EXPECT_EQ(q->Release(), 0u);
    q->AddRef();
    q->Release();
}

TEST_F(SlopeBarbsDocTest, OneBarbsPolylineWithPenUpsItsLookAndOneUndoStep)
{
    TwoEdges();
    auto* layer = new CLayer(Mgr(), 5);
    layer->AutoCreateEUID();
    layer->SetName(QStringLiteral("Scarpate"));
    const tagCOLORSTRUCT fill = tagCOLORSTRUCT::Palette(1), cut = tagCOLORSTRUCT::Palette(2);
    const int undo = m_Doc->GetUndoCount();
    // The edges are 20 long and the step is 2, which gives 10 strokes; the return value is their
    // number.
    EXPECT_EQ(m_Doc->CreateSlopeBarbs(first, second, fill, cut, 2.0, layer, true, true, 0), 10);
    EXPECT_EQ(m_Doc->GetUndoCount(), undo + 1);
    CEntityPLine* b = Newest();
    ASSERT_NE(b, first);
    ASSERT_NE(b, second);
    ASSERT_EQ(b->GetVertexCount(), 30);
    SVertex v;
    int i = 0;
    for (bool more = b->FirstVertex(v); more; more = b->NextVertex(v), ++i) {
        // Each stroke takes three vertices, two ends and a pen-up marked by -1e100, so 10 strokes
        // make 30 vertices and every third one is a break.
        if (i % 3 == 2) {
            EXPECT_EQ(v.X, -1e100);
            EXPECT_EQ(v.Z, -1e100);
        } else {
            EXPECT_EQ(v.Color, cut) << i; // the first edge is the higher: cut strokes
        }
    }
    // The polyline itself takes the fill colour even though all its strokes here are cut; the cut
    // colour is held by the vertices.
    EXPECT_EQ(b->GetColor(), fill);
    EXPECT_EQ(b->GetLayer(), layer);
    EXPECT_EQ(b->GetSmoothLevel(), 0);
    ASSERT_NE(b->GetPenSymbol(), nullptr);
    EXPECT_EQ(b->GetPenSymbol()->GetName(), QStringLiteral("Solido"));
    EXPECT_FLOAT_EQ(b->GetPenSymbolSize(), 500.0f);
    EXPECT_FLOAT_EQ(b->GetBrushSymbolSize(), 5000.0f);
    EXPECT_FLOAT_EQ(b->GetPenThick(), 100.0f);
    EXPECT_FLOAT_EQ(b->GetBrushThick(), 100.0f);
    m_Doc->Undo();
    // TwoEdges makes the foot after the top, so once the barbs are gone the newest polyline is the
    // foot, which is `second` here.
    EXPECT_EQ(Newest(), second);
}

TEST_F(SlopeBarbsDocTest, FillStrokesTakeTheFillColourAndNoStrokeMakesNothing)
{
    TwoEdges(false);
    const tagCOLORSTRUCT fill = tagCOLORSTRUCT::Palette(5), cut = tagCOLORSTRUCT::Palette(6);
    // With the foot first the strokes are fill, and 20 divided by a step of 5 gives 4. A null
    // layer is accepted.
    EXPECT_EQ(m_Doc->CreateSlopeBarbs(first, second, fill, cut, 5.0, nullptr, true, true, 3), 4);
    SVertex v;
    ASSERT_TRUE(Newest()->FirstVertex(v));
    EXPECT_EQ(v.Color, fill);

    struct Case {
        const char* name;
        double step;
        bool cut, fill;
        int32_t result;
    };
    // These edges yield fill strokes, so leaving fill out gives 0 strokes, which is not an error.
    // A step of 1e-6 over a length of 20 would ask for about 20 million strokes and is refused.
    const Case cases[] = {{"fill not documented", 5.0, true, false, 0},
                          {"step 0", 0.0, true, true, LC_BARBS_BAD_STEP},
                          {"step -1", -1.0, true, true, LC_BARBS_BAD_STEP},
                          {"too many", 1e-6, true, true, LC_BARBS_TOO_MANY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are read again for each case, so a polyline or an undo step left behind is
        // reported under the case that made it.
        CEntityPLine* before = Newest();
        const int undo = m_Doc->GetUndoCount();
        EXPECT_EQ(m_Doc->CreateSlopeBarbs(first, second, fill, cut, c.step, nullptr, c.cut, c.fill, 0), c.result);
        EXPECT_EQ(Newest(), before);
        EXPECT_EQ(m_Doc->GetUndoCount(), undo);
    }
}
