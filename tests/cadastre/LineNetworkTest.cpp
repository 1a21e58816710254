/*
 * Checks how polylines are walked, judged and cut against a straight segment. The tests build
 * small polylines through the fixture's Line helper, in a map drawing or in drawing zero, and hand
 * them to the free functions under test. The collectors fill a point list that comes back ordered
 * from the segment's start to its end, although the end is passed first. Colour, selection and
 * unusable coordinates decide which lines take part, so each test sets just the property it is
 * about.
 */
#include "cadastre/LineNetwork.h"
#include "cadastre/ParcelData.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "tests/cadastre/CadastreFixture.h"

#include <cmath>

namespace {

class LineNetworkTest : public CadastreTest {
protected:
    // A null `d` leaves the polyline in drawing zero, where the tests that need no map drawing, or
    // work on the selection, keep it.
    CEntityPLine* Line(std::initializer_list<T_POINT3D> pts, CDrawing* d, bool closed = false)
    {
        auto* p = new CEntityPLine(Mgr());
        for (const T_POINT3D& q : pts)
            p->AddVertex(gcVERTEXPOS_LAST, q.X, q.Y, q.Z);
        p->SetClosed(closed);
        p->AutoCreateEUID();
        p->SetDrawing(d);
        return p;
    }
    // Colours the vertices and leaves the polyline's own colour alone; that is enough for
    // CollectRedLineSplitPoints to take the line as red.
    void Red(CEntityPLine* p)
    {
        for (int i = 0; i < p->GetVertexCount(); ++i)
            p->VertexAt(i)->Color = tagCOLORSTRUCT::Rgb(255, 0, 0);
    }
    // Rounding to three decimals lets the lists be compared exactly. It also hides small gaps:
    // 2.0004 becomes 2000.4, then 2000, then 2, so two points that close both read as 2.
    static std::vector<double> Xs(const TPointList& l)
    {
        std::vector<double> xs;
        for (const T_POINT3D& p : l)
            xs.push_back(std::round(p.X * 1000) / 1000);
        return xs;
    }
};

TEST_F(LineNetworkTest, SegmentWalkIncludesTheClosingSegment)
{
    CEntityPLine* open = Line({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, nullptr);
    CEntityPLine* closed = Line({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, nullptr, true);
    CEntityPLine* single = Line({{0, 0, 0}}, nullptr, true);
    auto count = [](CEntityPLine* p) {
        int n = 0;
        // The comma expression counts the segment first and then returns true, with which the walk
        // runs on to the last segment.
        WalkPLineSegments(p, [&](const SVertex&, const SVertex&) { return ++n, true; });
        return n;
    };
    EXPECT_EQ(count(open), 2);
    EXPECT_EQ(count(closed), 3);
    // Closing a single vertex must not yield a segment from the vertex to itself.
    EXPECT_EQ(count(single), 0);
    EXPECT_EQ(count(nullptr), 0);
}

TEST_F(LineNetworkTest, ColourLetters)
{
    CEntityPLine* p = Line({{0, 0, 0}, {1, 0, 0}}, nullptr);
    // The polyline is green and its layer red, so the by-entity and by-layer cases below can only
    // give the right letter by looking in the right place.
    p->SetColor(tagCOLORSTRUCT::Rgb(0, 200, 0));
    auto* red = new CLayer(Mgr());
    red->AutoCreateEUID();
    red->SetColor(tagCOLORSTRUCT::Rgb(200, 10, 10));
    p->SetLayer(red);
    // The letter does not need a pure colour: (10, 90, 20) is still 'V'. Yellow has full red and
    // yet gives 'N', so a high red component alone is not enough for 'R'.
    const struct {
        tagCOLORSTRUCT colour;
        char letter;
    } cases[] = {{tagCOLORSTRUCT::Rgb(255, 0, 0), 'R'},
                 {tagCOLORSTRUCT::Rgb(255, 255, 0), 'N'},
                 {tagCOLORSTRUCT::Rgb(0, 0, 255), 'N'},
                 {tagCOLORSTRUCT::Rgb(10, 90, 20), 'V'},
                 {tagCOLORSTRUCT::Kind(gcCOLOR_ASENTITY), 'V'},
                 {tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER), 'R'},
                 {tagCOLORSTRUCT::Rgb(0, 0, 0), 'N'}};
    for (const auto& c : cases)
        EXPECT_EQ(ColorLetter(p, c.colour), QChar(c.letter)) << int(c.colour.kind) << c.letter;
}

TEST_F(LineNetworkTest, ProcessablePolylines)
{
    CEntityPLine* p = Line({{0, 0, 0}, {1, 0, 0}}, nullptr);
    EXPECT_TRUE(IsProcessablePolyline(p));
    // Null counts as processable, so a true answer does not prove that there is a polyline.
    EXPECT_TRUE(IsProcessablePolyline(nullptr));
    SDatiParticellaCatasto d;
    d.ELABORA_FABB = false;
    SetDatiParticellaCatasto(p, &d, true);
    EXPECT_FALSE(IsProcessablePolyline(p));
    CEntityPLine* dashed = Line({{0, 0, 0}, {1, 0, 0}}, nullptr);
    auto* pen = new CPenSymbol(nullptr, Mgr());
    pen->AutoCreateEUID();
    dashed->SetPenSymbol(pen);
    EXPECT_FALSE(IsProcessablePolyline(dashed));
}

TEST_F(LineNetworkTest, CollectorsOnTheEdgeCases)
{
    CDrawing* map = AddDrawing(kDrawingEstratto);
    // Crossings at x = 2 (through), 4 and 5 (a closed square, one side its closing one), 7 (a line
    // ending on the segment), a collinear line, and a second line 0.0004 beside x = 2.
    Line({{2, -1, 0}, {2, 1, 0}}, map);
    Line({{4, -1, 0}, {5, -1, 0}, {5, 1, 0}, {4, 1, 0}}, map, true); // sides x=4 and x=5 cross
    Line({{7, -1, 0}, {7, 0, 0}}, map);                              // ends on S-E
    Line({{3, 0, 0}, {6, 0, 0}}, map);                               // collinear: no crossing
    Line({{2.0004, -1, 0}, {2.0004, 1, 0}}, map);                    // same place as x = 2
    const T_POINT3D s{0, 0, 0}, e{10, 0, 0};
    TPointList out;
    // The line ending at x = 7 only touches the segment and is left out here, while 2 and 2.0004
    // come back as one crossing.
    CollectCrossingPoints(Mgr(), map, out, e, s);
    EXPECT_EQ(Xs(out), (std::vector<double>{2, 4, 5}));
    out.clear();
    CollectRedLineSplitPoints(Mgr(), map, out, e, s);
    EXPECT_EQ(Xs(out), (std::vector<double>{0, 10})) << "no red line: only the ends";
    // Red lines split; the line that ends on the segment counts there.
    for (CCadEntity* c = Mgr()->FirstEntityObj(); c; c = Mgr()->NextEntityObj(c))
        Red(static_cast<CEntityPLine*>(c));
    out.clear();
    CollectRedLineSplitPoints(Mgr(), map, out, e, s);
    // 2 and 2.0004 are further apart than the split tolerance: both stay.
    EXPECT_EQ(Xs(out), (std::vector<double>{0, 2, 2, 4, 5, 7, 10}));
    // A degenerate segment changes nothing.
    out.assign(1, T_POINT3D{1, 1, 1});
    // Start and end are the same point, so the list must keep exactly the one point put in
    // beforehand.
    CollectCrossingPoints(Mgr(), map, out, s, s);
    EXPECT_EQ(out.size(), 1u);
}

TEST_F(LineNetworkTest, SelectionSplitElevations)
{
    CEntityPLine* crossing = Line({{5, -5, 10}, {5, 5, 20}}, nullptr);
    CEntityPLine* noHeights = Line({{7, -5, UNDEFINED_REAL}, {7, 5, UNDEFINED_REAL}}, nullptr);
    // Both lines are in drawing zero; being selected is what brings them into the collection.
    crossing->SetSelected(true, false);
    noHeights->SetSelected(true, false);
    const T_POINT3D s{0, 0, 100}, e{10, 0, 200};
    TPointList out;
    CollectSelectionSplitPoints(Mgr(), out, false, e, s);
    // Two ends and two crossings, in the order x = 0, 5, 7, 10.
    ASSERT_EQ(out.size(), 4u);
    // The crossing line is met halfway between its heights 10 and 20, hence 15. The segment
    // itself, rising from 100 to 200, is at 150 there and at 170 where x = 7.
    EXPECT_NEAR(out[1].Z, 15, 1e-9);  // the crossing line's height
    EXPECT_NEAR(out[2].Z, 170, 1e-9); // its own where the crossing line has none
    out.clear();
    CollectSelectionSplitPoints(Mgr(), out, true, e, s);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_NEAR(out[1].Z, 150, 1e-9); // a contour line keeps its own height
}

TEST_F(LineNetworkTest, UnusableVerticesAreSkipped)
{
    CDrawing* map = AddDrawing(kDrawingEstratto);
    // The second vertex has no usable Y, so both segments that touch it drop out. The rest of the
    // line still counts, and its last segment crosses at x = 3.
    Line({{2, -1, 0}, {2, UNDEFINED_REAL, 0}, {3, -1, 0}, {3, 1, 0}}, map);
    Line({{4, std::nan(""), 0}, {4, 1, 0}}, map);
    TPointList out;
    CollectCrossingPoints(Mgr(), map, out, T_POINT3D{10, 0, 0}, T_POINT3D{0, 0, 0});
    EXPECT_EQ(Xs(out), (std::vector<double>{3}));
}

} // namespace
