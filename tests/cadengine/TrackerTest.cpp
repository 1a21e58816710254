// The CAD engine's interactive tools, driven step by step as a panel drives them, and the snap.
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/DocumentBase.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityImageCorrRefGrid.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostArc.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/TrackArc.h"
#include "platform/cadengine/TrackFitWin.h"
#include "platform/cadengine/TrackGetOneClick.h"
#include "platform/cadengine/TrackGetOneEntity.h"
#include "platform/cadengine/TrackGetRectangle.h"
#include "platform/cadengine/TrackImageCorrRefGrid.h"
#include "platform/cadengine/TrackMovePtOfImageCorrRefGrid.h"
#include "platform/cadengine/TrackPLine.h"
#include "platform/cadengine/TrackPan.h"
#include "platform/cadengine/TrackPoint.h"
#include "platform/cadengine/TrackRPoligon.h"
#include "platform/cadengine/TrackRectangle.h"
#include "platform/cadengine/TrackSel.h"
#include "platform/cadengine/TrackText.h"
#include "platform/cadengine/TrackZoom.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {
// A document that records what the tools build.
struct TRecDoc : CDocumentBase {
    using CDocumentBase::CDocumentBase;
    // One record type serves every slot, so fields are reused: z is the elevation for points and
    // text but the ghost's radius for arcs, closed carries the circle flag for arcs, and row, col
    // and entity are filled for "gridpt" alone. The brace lists below rely on this field order.
    struct SCall {
        std::string slot;
        std::vector<T_POINT2D> pts;
        bool closed = false;
        // Point reference of the ghost's vertex 0, filled by the "pline" slot; a vertex that was
        // snapped onto a point entity is checked through it.
        uint32_t firstRef = 0;
        double z = 0;
        QString text;
        int row = -1, col = -1;
        uint32_t entity = 0;
        // An arc as the document keeps it: built from the ghost in the ghost's build mode.
        EArcMode arcMode = EArcMode::None;
        // Geometry read back from the built entity. It stays zero when the build fails, with
        // arcMode left at None, so a refused arc shows up in the comparisons.
        T_POINT2D centre{}, middle{};
        double radius = 0, alfa = 0, beta = 0;
        bool invert = false;
    };
    // Kept in the order the tools called. Tests that loop over cases clear it first, so an index
    // counts from the start of the case.
    std::vector<SCall> calls;
    QString answerText = QStringLiteral("Hello");
    // Zero or less makes the polygon dialog answer as cancelled.
    int answerSides = 5;
    double answerRadius = 0;

    // Copies the vertices out of a ghost, dropping elevations. The copy matters because the tools
    // empty their ghost when they finish, so a list read later would be empty.
    static std::vector<T_POINT2D> Pts(const CGhostPLine* g)
    {
        std::vector<T_POINT2D> v;
        for (int i = 0; i < g->GetVertexCount(); ++i) {
            double x, y, z;
            g->GetVertex(i, x, y, z);
            v.push_back({x, y});
        }
        return v;
    }
    // Records the point and hands back null, as the other creating slots do: nothing is added to
    // the manager, and a tool under test has to carry on without a resulting entity.
    CEntityPoint* CreatePointFromTracker(double x, double y, double z) override
    {
        calls.push_back({"point", {{x, y}}, false, 0, z, {}});
        return nullptr;
    }
    CEntityPLine* CreatePLineFromTracker(CGhostPLine* g, bool closed, bool contour) override
    {
        // The reference is taken from vertex 0 alone, so a link on a later vertex would not be
        // seen here.
        calls.push_back({"pline", Pts(g), closed, g->GetPointRef(0), 0, {}});
        return nullptr;
    }
    // Reports success without touching the entity. The slot name "replace" is what separates an
    // edit from a new polyline in the tests.
    bool ReplacePLineFromGhost(CEntityPLine*, CGhostPLine* g, bool closed) override
    {
        calls.push_back({"replace", Pts(g), closed, 0, 0, {}});
        return true;
    }
    // Records the ghost as it was drawn, then builds a real arc entity from it and records the
    // result too. Tests can so check both the clicked vertices and the centre, radius and angles
    // that come out of them.
    CEntityArc* CreateArcFromGhost(CGhostArc* g) override
    {
        SCall c{"arc", {}, g->IsCircle(), 0, g->GetRay(), {}};
        for (int i = 0; i < g->GetVertexCount(); ++i) {
            double x, y, z;
            g->GetVertex(i, x, y, z);
            c.pts.push_back({x, y});
        }
        // All three are read whatever the vertex count, unlike in the loop above. How many count
        // depends on the mode: two for ByRay, one for ByAngle, three for the others.
        SVertex v[3];
        for (int i = 0; i < 3; ++i)
            g->GetVertex(i, v[i].X, v[i].Y, v[i].Z);
        // A local entity without a manager, used just for its calculations. It is gone when the
        // method returns, so its values are copied into the record first.
        CEntityArc a(nullptr);
        const bool inv = g->GetArcDirection(), circle = g->IsCircle();
        bool built = false;
        // Follows the build mode the ghost asks for. A ghost with no known mode falls to the
        // default, leaves built false and is recorded without geometry.
        switch (g->GetMode()) {
        case EArcMode::By3Point:
            built = a.MakeBy_3Point(v[0], v[1], v[2], inv, circle);
            break;
        case EArcMode::ByCenter:
            built = a.MakeBy_Center(v[0], v[1], v[2], inv, circle);
            break;
        case EArcMode::ByRay:
            built = a.MakeBy_Ray(v[0], v[1], g->GetRay(), inv, circle);
            break;
        case EArcMode::ByAngle:
            // Direction angles and radius come from the ghost itself; of the vertices just the
            // centre is used, since the clicked ends need not lie on the circle when the radius
            // was typed.
            built = a.MakeBy_Angle(v[0], g->GetRay(), g->GetAlfa(), g->GetBeta(), inv, circle);
            break;
        default:
            break;
        }
        if (built) {
            c.arcMode = a.GetArcMode();
            a.GetCenter(c.centre.X, c.centre.Y);
            a.GetPtMiddle(c.middle.X, c.middle.Y);
            c.radius = a.GetRay();
            c.alfa = a.GetAlfa();
            c.beta = a.GetBeta();
            c.invert = a.GetInvert();
        }
        calls.push_back(c);
        return nullptr;
    }
    // The coordinate dialogs: what they were shown (x, y, z, then the reference of the extended
    // form, NaN for the plain one) and the answers queued (none left or nullopt: Cancel).
    std::vector<std::array<double, 6>> asked;
    // Consumed from the front, one entry per question. Tests fill it before clicking, because the
    // question is asked while the click is being handled.
    std::deque<std::optional<std::array<double, 3>>> typed;
    // Runs once, in the middle of the next coordinate question, to imitate events that arrive
    // while the dialog is open.
    std::function<void()> whileAsking;
    // Common end of both coordinate dialogs: logs what was offered, runs the pending callback,
    // then takes the next answer. On Cancel it returns false and leaves x, y and z as they came
    // in.
    bool Answer(double& x, double& y, double& z, double refX, double refY, double refZ)
    {
        asked.push_back({x, y, z, refX, refY, refZ});
        // The callback is taken out of the member before it runs. If it leads to another question,
        // that one finds the member empty and does not start the callback again.
        if (auto f = std::exchange(whileAsking, {}))
            f();
        if (typed.empty())
            return false;
        const auto a = typed.front();
        // Removed before the check for Cancel, so a queued nullopt is used up as well and the
        // following question gets the following answer.
        typed.pop_front();
        if (!a)
            return false;
        x = (*a)[0], y = (*a)[1], z = (*a)[2];
        return true;
    }
    // The plain form has no reference position. NaN marks that in the log, which a test can tell
    // from a real reference at zero with isnan.
    bool AskCoordinates(double& x, double& y, double& z, bool) override
    {
        return Answer(x, y, z, NAN, NAN, NAN);
    }
    // Here z comes last and is both the elevation offered and the one returned; the unnamed third
    // number is ignored.
    bool AskCoordinatesEx(double& x, double& y, double, double refX, double refY, double refZ, double& z) override
    {
        return Answer(x, y, z, refX, refY, refZ);
    }
    // The distance dialog: the distances it was shown; the answer typed (0: OK on what it showed).
    std::vector<double> askedDistances;
    double answerDistance = 0;
    // Logs the distance offered before overwriting it, so the log shows the tool's proposal and
    // not the typed value. There is no way to cancel from here, and the elevation stays as it was.
    bool AskDistanceAndElevation(double& d, double&) override
    {
        askedDistances.push_back(d);
        if (answerDistance > 0)
            d = answerDistance;
        return true;
    }
    // An empty answer stands for a cancelled question: it returns false and leaves the buffer
    // untouched. Otherwise the text is copied as UTF-16 and ended with a zero.
    bool AskText(const QString&, const QString&, char16_t* buf, int len) override
    {
        if (answerText.isEmpty())
            return false;
        const int n = std::min<int>(len, answerText.size());
        std::copy(answerText.utf16(), answerText.utf16() + n, buf);
        buf[n] = 0;
        return true;
    }
    // Keeps the text, position and elevation; the remaining arguments are dropped, so no test here
    // can check them.
    CEntityText* CreateTextEntity(const QString& text, uint16_t, double x, double y, double z, float, uint32_t,
                                  int) override
    {
        calls.push_back({"text", {{x, y}}, false, 0, z, text});
        return nullptr;
    }
    CCadEntity* CreateImageCorrRefGrid(CGhostPLine* g) override
    {
        calls.push_back({"grid", Pts(g), false, 0, 0, {}});
        return nullptr;
    }
    // Stores the node's row and column and the grid's EUID, or 0 without a grid. The grid itself
    // is not changed, so its nodes stay where they were after a recorded move.
    bool MoveImageCorrRefGridPtFromTracker(CCadEntity* grid, int row, int col, double x, double y) override
    {
        calls.push_back({"gridpt", {{x, y}}, false, 0, 0, {}, row, col, grid ? grid->GetEUID() : 0});
        return true;
    }
    // Fills both outputs even when it refuses; the return value alone tells the tool whether to
    // build.
    bool AskRegularPolygon(int& sides, double& radius) override
    {
        sides = answerSides;
        radius = answerRadius;
        return answerSides > 0;
    }
};

// A 1000 x 1000 pixel view where a pixel is one drawing unit, y upwards.
struct TrackerFixture : ::testing::Test {
    // Declared first because the document and the view are built with its address. Members are
    // destroyed in reverse order, so it also outlives both of them.
    CCadManager mgr;
    TRecDoc doc{&mgr};
    CGCadView view{&mgr, QStringLiteral("V")};
    void SetUp() override
    {
        view.SetDpi(96);
        view.SetClientSize(1000, 1000);
        // At 96 dots per inch a pixel is 0.0254 / 96 metres; times a scale of 96 / 0.0254, about
        // 3780, that is one drawing unit. With the centre at (500, 500), pixel (0, 0) lies at (0,
        // 1000).
        ASSERT_TRUE(view.SetFrame(500, 500, 96 / 0.0254));
        // A hundredth of a metre is 0.01 / 0.0254 x 96, about 38 pixels, and so about 38 drawing
        // units in this frame. Positions in the picking tests are chosen well inside or well
        // outside that reach.
        doc.SelFilter().PickAperture = 5; // 5 thousandths x distance 2: a hundredth of a metre on screen
    }
    // Leaves x as it is and turns y over: pixel (300, 100) becomes (300, 900). Expected
    // coordinates in the tests are 1000 minus the pixel row.
    T_POINT2D R(int x, int y)
    {
        T_POINT2D r;
        view.PixelToReal(x, y, r.X, r.Y);
        return r;
    }
    // The tool takes the pixel, the snapped position and the raw one. Passing the same position
    // twice means no snap took place; tests that need one call the tool directly with two
    // different positions.
    void Press(CTrackerBase& t, int x, int y) { t.Begin({x, y}, R(x, y), R(x, y)); }
    // The result tells whether the tool had something to follow the pointer with, which tests use
    // to check that a drag or rubber band is active.
    bool Move(CTrackerBase& t, int x, int y) { return t.Continue({x, y}, R(x, y), R(x, y)); }
    bool Release(CTrackerBase& t, int x, int y) { return t.End({x, y}, R(x, y), R(x, y)); }
    // A press and a release on the same pixel with no move between, which the tools must take as a
    // click and not as a drag.
    void Click(CTrackerBase& t, int x, int y)
    {
        Press(t, x, y);
        Release(t, x, y);
    }
};

// The tolerance covers the rounding of the conversion from pixels to drawing units.
void ExpectPt(const T_POINT2D& p, double x, double y)
{
    EXPECT_NEAR(p.X, x, 1e-6);
    EXPECT_NEAR(p.Y, y, 1e-6);
}
} // namespace

// Pins the kind, type and cursor numbers of the tools, so a renumbering is noticed. Drawing and
// selection tools are of kind 1, the three view tools of kind 0.
TEST_F(TrackerFixture, NumbersAreKeptApart)
{
    struct Row {
        std::unique_ptr<CTrackerBase> t;
        int kind, type, cursor;
    };
    // Filled with push_back because a row owns its tool through a unique_ptr and cannot be copied,
    // which an initializer list would require.
    std::vector<Row> rows;
    rows.push_back({std::make_unique<CTrackSel>(&doc, &view), 1, 1, -2});
    rows.push_back({std::make_unique<CTrackPoint>(&doc, &view), 1, 2, 12});
    rows.push_back({std::make_unique<CTrackPLine>(&doc, &view, PLINE_USAGE_LINE), 1, 14, 11});
    rows.push_back({std::make_unique<CTrackPLine>(&doc, &view, PLINE_USAGE_OPEN), 1, 3, 11});
    rows.push_back({std::make_unique<CTrackPLine>(&doc, &view, PLINE_USAGE_POLYGON), 1, 10, 18});
    rows.push_back({std::make_unique<CTrackPLine>(&doc, &view, PLINE_USAGE_PARALLEL), 1, 13, 11});
    // Shares type 10 and cursor 18 with the polygon usage, so the type number does not tell a
    // measured area from a polygon that is built.
    rows.push_back({std::make_unique<CTrackPLine>(&doc, &view, PLINE_USAGE_AREA), 1, 10, 18});
    rows.push_back({std::make_unique<CTrackArc>(&doc, &view, false), 1, 4, 10});
    rows.push_back({std::make_unique<CTrackArc>(&doc, &view, true), 1, 11, 17});
    rows.push_back({std::make_unique<CTrackText>(&doc, &view), 1, 5, 13});
    rows.push_back({std::make_unique<CTrackRectangle>(&doc, &view, false), 1, 6, 21});
    rows.push_back({std::make_unique<CTrackRectangle>(&doc, &view, true), 1, 12, 22});
    rows.push_back({std::make_unique<CTrackRPoligon>(&doc, &view), 1, 7, 20});
    rows.push_back({std::make_unique<CTrackImageCorrRefGrid>(&doc, &view), 1, 8, 18});
    // Built without a grid on purpose: the constructor has to accept null.
    rows.push_back({std::make_unique<CTrackMovePtOfImageCorrRefGrid>(&doc, &view, nullptr), 1, 9, -2});
    rows.push_back({std::make_unique<CTrackPan>(&doc, &view), 0, 1000, 15});
    rows.push_back({std::make_unique<CTrackFitWin>(&doc, &view), 0, 1001, 16});
    rows.push_back({std::make_unique<CTrackZoom>(&doc, &view), 0, TRK_TYPE_ZOOM, 14});
    for (const Row& r : rows) {
        // The type is added to the message because the line number of a failure is the same for
        // all the rows.
        EXPECT_EQ(r.t->GetKind(), r.kind) << r.type;
        EXPECT_EQ(r.t->GetTypeId(), r.type);
        EXPECT_EQ(r.t->GetCursorId(), r.cursor) << r.type;
    }
}

// Runs each usage from the first click to the finish and checks what reaches the document. A
// measured area and a polygon with two corners must build nothing, yet still leave the tool empty
// and at rest.
TEST_F(TrackerFixture, PolylineUsagesBuildThroughTheRightSlot)
{
    struct Case {
        CTrackPLineEntityUsage usage;
        int clicks;
        const char* slot; // nullptr: nothing built
        // Compared just where something is built; in rows with a null slot it has no effect.
        bool closed;
    };
    const Case cases[] = {
        {PLINE_USAGE_LINE, 2, "pline", false},   {PLINE_USAGE_OPEN, 3, "pline", false},
        {PLINE_USAGE_POLYGON, 3, "pline", true}, {PLINE_USAGE_PARALLEL, 3, "pline", false},
        {PLINE_USAGE_AREA, 3, nullptr, true},    {PLINE_USAGE_POLYGON, 2, nullptr, true},
    };
    for (const Case& c : cases) {
        doc.calls.clear();
        CTrackPLine t(&doc, &view, c.usage);
        std::vector<T_POINT2D> reported;
        // The vertices are copied inside the callback, while the ghost still holds them. After the
        // finish the ghost is empty, as the check at the end of the loop shows.
        t.OnFinish = [&](CTrackerBase*, bool cancelled) {
            if (!cancelled)
                reported = TRecDoc::Pts(t.GetGhostPLine());
        };
        // In drawing units these are (100, 900), (300, 900) and (300, 700).
        const int px[3][2] = {{100, 100}, {300, 100}, {300, 300}};
        for (int i = 0; i < c.clicks; ++i) {
            Click(t, px[i][0], px[i][1]);
            Move(t, px[i][0] + 7, px[i][1] + 9); // the rubber band follows, nothing fixed
        }
        // The single line finishes by itself on its second click and gets no key. For the others
        // KeyPress stands left of the "or", so Enter is sent in each case; with the operands
        // swapped, the polygon of two corners would not receive it.
        if (c.usage != PLINE_USAGE_LINE)
            EXPECT_TRUE(t.KeyPress(TRK_KEY_ENTER) || c.clicks < 3);
        if (!c.slot) {
            EXPECT_TRUE(doc.calls.empty()) << c.usage;
        } else {
            ASSERT_EQ(doc.calls.size(), 1u) << c.usage;
            EXPECT_EQ(doc.calls[0].slot, c.slot);
            EXPECT_EQ(doc.calls[0].closed, c.closed);
            ASSERT_EQ(int(doc.calls[0].pts.size()), c.clicks) << "the rubber-band vertex is not built";
            ExpectPt(doc.calls[0].pts[1], 300, 900);
        }
        // An area is not handed to the document, so the finish callback is the one place where its
        // three corners can be read.
        if (c.usage == PLINE_USAGE_AREA) {
            ASSERT_EQ(reported.size(), 3u);
            ExpectPt(reported[2], 300, 700);
        }
        // Holds for built, measured and discarded shapes alike: nothing may be left over for the
        // next one.
        EXPECT_EQ(t.GetGhostPLine()->GetVertexCount(), 0);
        EXPECT_FALSE(t.IsRunning());
    }
}

TEST_F(TrackerFixture, PolylineContinuesAGhostAndUndoesVertices)
{
    // Given to the tool below and not deleted here. The tool then counts as running before any
    // click, with the last vertex as its reference point.
    auto* ghost = new CGhostPLine(&view);
    ghost->AddVertex(10, 20, 0);
    ghost->AddVertex(30, 40, 0);
    CTrackPLine t(&doc, &view, PLINE_USAGE_OPEN, ghost);
    ASSERT_TRUE(t.HasReferencePoint());
    ExpectPt(t.GetReferencePoint(), 30, 40);
    EXPECT_TRUE(t.IsRunning());
    Click(t, 500, 500);
    Click(t, 600, 500);
    EXPECT_TRUE(t.KeyPress(TRK_KEY_BACK)); // drops (600, 500)
    ExpectPt(t.GetReferencePoint(), 500, 500);
    // F9 finishes the polyline just as Enter does. Two vertices from the ghost and two clicks,
    // less the one dropped, leave three.
    EXPECT_TRUE(t.KeyPress(TRK_KEY_F9));
    ASSERT_EQ(doc.calls.size(), 1u);
    ASSERT_EQ(doc.calls[0].pts.size(), 3u);
    ExpectPt(doc.calls[0].pts[0], 10, 20);
    ExpectPt(doc.calls[0].pts[2], 500, 500);
}

// The entity to re-edit counts for one finish only. If the tool kept it, the second polyline would
// overwrite the first instead of becoming a new one.
TEST_F(TrackerFixture, EditedPolylineIsReplacedOnceThenNewOnesAreMade)
{
    CEntityPLine* pl = new CEntityPLine(&mgr);
    CTrackPLine t(&doc, &view, PLINE_USAGE_OPEN);
    t.SetReEditEntity(pl);
    for (int round = 0; round < 2; ++round) {
        Click(t, 100, 100);
        Click(t, 200, 100);
        t.KeyPress(TRK_KEY_ENTER);
    }
    ASSERT_EQ(doc.calls.size(), 2u);
    EXPECT_EQ(doc.calls[0].slot, "replace");
    EXPECT_EQ(doc.calls[1].slot, "pline");
}

// A vertex placed while a point entity is snapped remembers that point's EUID, and the document
// receives it with the ghost.
TEST_F(TrackerFixture, PolylineVertexOnAPointKeepsTheLink)
{
    auto* p = new CEntityPoint(&mgr);
    p->SetXYZ(100, 900, 12.5);
    CTrackPLine t(&doc, &view, PLINE_USAGE_LINE);
    // Set by hand, as the caller of the tool would after a snap. The tool reads it at the click,
    // so it must be in place before.
    t.m_SnapEntity = p;
    t.m_Elevation = 12.5;
    Click(t, 100, 100);
    // Cleared before the second click, otherwise that vertex would be linked to the same point.
    t.m_SnapEntity = nullptr;
    Click(t, 200, 100);
    ASSERT_EQ(doc.calls.size(), 1u);
    EXPECT_EQ(doc.calls[0].firstRef, p->GetEUID());
}

// The measured polygon of "area from polygon" is reported from its ghost: a vertex snapped onto a
// survey point must carry that point's elevation, or no spatial perimeter can be computed.
TEST_F(TrackerFixture, PolygonVertexSnappedOnAPointTakesItsElevation)
{
    auto* withZ = new CEntityPoint(&mgr);
    withZ->SetXYZ(100, 900, 100);
    // Lies at (300, 900), while the first click goes to (100, 900) in each case. The elevation
    // therefore depends on the snapped entity alone and not on a search near the click.
    auto* noZ = new CEntityPoint(&mgr);
    noZ->SetXYZ(300, 900, -1e100);
    struct Case {
        CEntityPoint* snapped;
        double panelElevation; // what the panel passed on (a terrain vertex's elevation)
        double expected;
    };
    const Case cases[] = {
        {withZ, -1e100, 100}, // onto a point with an elevation
        {noZ, -1e100, -1e100}, // onto a point without one
        {withZ, 55, 55},       // the terrain's elevation passed on stays first
        {nullptr, -1e100, -1e100},
    };
    // The order of precedence under test is the panel's elevation first, then that of the snapped
    // point, and -1e100 when neither has one.
    for (const Case& c : cases) {
        CTrackPLine t(&doc, &view, PLINE_USAGE_AREA);
        std::vector<double> zs;
        // A cancelled finish collects nothing, so the size check after Enter also proves that the
        // tool finished normally.
        t.OnFinish = [&](CTrackerBase*, bool cancelled) {
            const CGhostPLine* g = t.GetGhostPLine();
            for (int i = 0; !cancelled && i < g->GetVertexCount(); ++i) {
                double x, y, z;
                g->GetVertex(i, x, y, z);
                zs.push_back(z);
            }
        };
        t.m_SnapEntity = c.snapped;
        t.m_Elevation = c.panelElevation;
        Click(t, 100, 100);
        // Both are reset so that just the first vertex can take an elevation; the check on zs[1]
        // would catch one carried over to the next vertex.
        t.m_SnapEntity = nullptr;
        t.m_Elevation = -1e100;
        Click(t, 300, 100);
        Click(t, 300, 300);
        EXPECT_TRUE(t.KeyPress(TRK_KEY_ENTER));
        ASSERT_EQ(zs.size(), 3u);
        EXPECT_EQ(zs[0], c.expected) << c.panelElevation;
        EXPECT_EQ(zs[1], -1e100);
    }
}

// Uses both tools without choosing a mode, which pins their defaults: three points for the arc,
// centre and a point on the rim for the circle.
TEST_F(TrackerFixture, ArcAndCircleBuildFromTheirClicks)
{
    CTrackArc arc(&doc, &view, false);
    Click(arc, 100, 500);
    Click(arc, 500, 100);
    // The pointer passes through (900, 480) before the click at (900, 500). The vertex under the
    // pointer must be replaced by the clicked one, not kept beside it.
    EXPECT_TRUE(Move(arc, 900, 520));
    Click(arc, 900, 500);
    CTrackArc circle(&doc, &view, true);
    Click(circle, 500, 500);
    Click(circle, 600, 500);
    ASSERT_EQ(doc.calls.size(), 2u);
    EXPECT_EQ(doc.calls[0].slot, "arc");
    EXPECT_FALSE(doc.calls[0].closed);
    ASSERT_EQ(doc.calls[0].pts.size(), 3u);
    ExpectPt(doc.calls[0].pts[1], 500, 900);
    EXPECT_TRUE(doc.calls[1].closed); // the circle flag
    // For arcs z holds the radius: from (500, 500) to (600, 500) is 100. Had the two clicks been
    // taken as a diameter, it would be 50.
    EXPECT_NEAR(doc.calls[1].z, 100, 1e-9);
    EXPECT_TRUE(arc.IsFinished());
}

TEST_F(TrackerFixture, EveryArcAndCircleModeBuildsWhatItsItemSays)
{
    // Clicks in drawing units; a typed radius of 0 takes the one the dialog offers.
    struct Case {
        bool circle;
        int mode;
        std::vector<T_POINT2D> clicks;
        double typedRadius;
        // How the entity keeps the arc, which is not the tool's mode: tool modes 1 and 3 both end
        // as ByAngle, and 2 and 6 as By3Point.
        EArcMode kept;
        T_POINT2D centre;
        double radius, alfa, beta; // arcs only
        T_POINT2D middle;          // arcs only
        bool invert;
    };
    // Height of the centre above the chord in the first mode 5 case: half the chord is 100 and the
    // radius 200, so h is about 173.2 and the lowest point of the arc lies at y = 500 + 173.2 -
    // 200 = 473.2.
    const double h = std::sqrt(200.0 * 200 - 100 * 100);
    // Directions from the centre (500, 575) to the two ends of the chord, for the second mode 5
    // case. atan2 gives negative angles below the centre; adding a full turn brings them to about
    // 3.79 and 5.64, in the range the entity uses.
    const double a5 = std::atan2(-75.0, -100.0) + 2 * M_PI, b5 = std::atan2(-75.0, 100.0) + 2 * M_PI;
    // Angles run counter-clockwise from alfa to beta, unless invert is set. In arc mode 4, from 90
    // degrees round to 0, the middle falls at 225 degrees. In mode 6 the clicked start at 180
    // degrees becomes beta, because the clockwise arc is kept with its ends exchanged. The tall
    // mode 5 arc keeps its ends and sets invert, since it passes over the top.
    const Case cases[] = {
        // centre, typed radius, start and end by direction
        {false, 1, {{500, 500}, {600, 500}, {500, 700}}, 50, EArcMode::ByAngle, {500, 500}, 50, 0, M_PI / 2,
         {500 + 50 * M_SQRT1_2, 500 + 50 * M_SQRT1_2}, false},
        {false, 2, {{600, 500}, {500, 600}, {400, 500}}, 0, EArcMode::By3Point, {500, 500}, 100, 0, M_PI,
         {500, 600}, false},
        // centre, start offering its distance (80) as the radius, 75 typed, end by direction
        {false, 3, {{500, 500}, {500, 580}, {400, 500}}, 75, EArcMode::ByAngle, {500, 500}, 75, M_PI / 2, M_PI,
         {500 - 75 * M_SQRT1_2, 500 + 75 * M_SQRT1_2}, false},
        {false, 4, {{500, 500}, {500, 600}, {600, 500}}, 0, EArcMode::ByCenter, {500, 500}, 100, M_PI / 2, 0,
         {500 - 100 * M_SQRT1_2, 500 - 100 * M_SQRT1_2}, false},
        // start, end, a click below the chord: the short arc below with the typed radius
        {false, 5, {{400, 500}, {600, 500}, {500, 450}}, 200, EArcMode::ByRay, {500, 500 + h}, 200,
         4 * M_PI / 3, 5 * M_PI / 3, {500, 500 + h - 200}, false},
        // a click far above: past the half circle, the radius offered (125) taken
        {false, 5, {{400, 500}, {600, 500}, {500, 700}}, 0, EArcMode::ByRay, {500, 575}, 125, a5, b5, {500, 700},
         true},
        // leaving (400, 500) upwards, ending at (600, 500): clockwise over the top
        {false, 6, {{400, 500}, {400, 600}, {600, 500}}, 0, EArcMode::By3Point, {500, 500}, 100, 0, M_PI,
         {500, 600}, false},
        {true, 1, {{500, 500}, {500, 560}}, 0, EArcMode::ByCenter, {500, 500}, 60, 0, 0, {}, false},
        {true, 2, {{600, 500}, {500, 600}, {400, 500}}, 0, EArcMode::By3Point, {500, 500}, 100, 0, 0, {}, false},
        {true, 3, {{500, 500}, {500, 560}}, 75, EArcMode::ByAngle, {500, 500}, 75, 0, 0, {}, false},
        {true, 4, {{400, 500}, {600, 500}}, 0, EArcMode::ByCenter, {500, 500}, 100, 0, 0, {}, false},
        {true, 6, {{400, 500}, {400, 600}, {600, 500}}, 0, EArcMode::By3Point, {500, 500}, 100, 0, 0, {}, false},
    };
    for (const Case& c : cases) {
        // Names the failing row by tool, mode and radius, for the loop runs the same checks for
        // all of them.
        SCOPED_TRACE(testing::Message() << (c.circle ? "circle " : "arc ") << c.mode << " r " << c.radius);
        doc.calls.clear();
        // Set before the clicks, as the distance dialog opens during one of them.
        doc.answerDistance = c.typedRadius;
        CTrackArc t(&doc, &view, c.circle);
        ASSERT_TRUE(t.AcceptsMode(c.mode));
        t.SetMode(c.mode);
        ASSERT_EQ(t.GetMode(), c.mode);
        for (size_t i = 0; i < c.clicks.size(); ++i) {
            // Reverses the fixture's conversion. The clicks are whole numbers, so the cast loses
            // nothing.
            const int px = int(c.clicks[i].X), py = int(1000 - c.clicks[i].Y);
            // Puts the ghost 3 and 4 pixels off the coming click. A tool that built from the last
            // move instead of the click would miss the expected values.
            Move(t, px + 3, py + 4); // the ghost follows on the way
            Click(t, px, py);
        }
        ASSERT_EQ(doc.calls.size(), 1u);
        const TRecDoc::SCall& a = doc.calls[0];
        EXPECT_EQ(a.arcMode, c.kept);
        EXPECT_EQ(a.closed, c.circle);
        ExpectPt(a.centre, c.centre.X, c.centre.Y);
        EXPECT_NEAR(a.radius, c.radius, 1e-6);
        // For a circle the table holds placeholders in these columns, so they are not compared.
        if (!c.circle) {
            EXPECT_NEAR(a.alfa, c.alfa, 1e-9);
            EXPECT_NEAR(a.beta, c.beta, 1e-9);
            ExpectPt(a.middle, c.middle.X, c.middle.Y);
            EXPECT_EQ(a.invert, c.invert);
        }
        EXPECT_FALSE(t.IsRunning());
        EXPECT_EQ(t.GetGhostArc()->GetVertexCount(), 0);
    }
    // A circle has no start and end, so this mode must be refused; that is why the table has no
    // circle row for mode 5.
    EXPECT_FALSE(CTrackArc(&doc, &view, true).AcceptsMode(TRKARC_START_END_RADIUS));
    // The offers of the distance dialog: the start's distance (mode 3), the radius through the
    // three clicks (mode 5).
    doc.askedDistances.clear();
    doc.answerDistance = 0;
    // The same tool is used for three runs in a row, so these checks also depend on its being
    // ready again after an abort and after a finished arc.
    CTrackArc offered(&doc, &view, false);
    offered.SetMode(TRKARC_DISTANCE_ANGLE);
    // The start lies at (500, 580), 80 above the centre, which is the distance to be offered.
    Click(offered, 500, 500);
    Click(offered, 500, 420);
    // Drops the centre and the start, which are fixed by now, so the next mode begins from its own
    // first click.
    offered.Abort();
    offered.SetMode(TRKARC_START_END_RADIUS);
    // The third click lies 50 below a chord whose half is 100, so the circle through the three has
    // radius (100 x 100 + 50 x 50) / (2 x 50) = 125.
    Click(offered, 400, 500);
    Click(offered, 600, 500);
    Click(offered, 500, 550);
    ASSERT_EQ(doc.askedDistances.size(), 2u);
    EXPECT_NEAR(doc.askedDistances[0], 80, 1e-9);
    EXPECT_NEAR(doc.askedDistances[1], 125, 1e-9);
    // A radius shorter than half the chord is asked again from the half chord; typed again it
    // makes nothing, and the start and end stay for another try.
    doc.calls.clear();
    doc.askedDistances.clear();
    doc.answerDistance = 50;
    Click(offered, 400, 500);
    Click(offered, 600, 500);
    Click(offered, 500, 450);
    ASSERT_EQ(doc.askedDistances.size(), 2u);
    EXPECT_NEAR(doc.askedDistances[1], 100, 1e-9);
    EXPECT_TRUE(doc.calls.empty());
    // Just the click that chose the side is given up; the start and end of the chord remain fixed.
    EXPECT_EQ(offered.GetFixedCount(), 2);
}

// The second arc has to take its starting direction from the first. The recorder returns no
// entity, so the tool cannot get that direction from the slot's result.
TEST_F(TrackerFixture, TangentArcGoesOnFromTheEndOfTheLastArc)
{
    CTrackArc t(&doc, &view, false);
    // Counter-clockwise from (600, 500) over the top to (400, 500): it leaves downwards.
    Click(t, 600, 500);
    Click(t, 500, 400);
    Click(t, 400, 500);
    // Changing the mode on the same tool must not make it forget the last arc.
    t.SetMode(TRKARC_TANGENT);
    Click(t, 400, 500); // on its end: the direction is known
    // One click has fixed two things, the start and the direction, so the next click already ends
    // the arc.
    EXPECT_EQ(t.GetFixedCount(), 2);
    Click(t, 600, 500);
    ASSERT_EQ(doc.calls.size(), 2u);
    // Leaving (400, 500) downwards and ending at (600, 500) gives the lower half of the same
    // circle, with its middle at (500, 400).
    ExpectPt(doc.calls[1].centre, 500, 500);
    EXPECT_NEAR(doc.calls[1].radius, 100, 1e-9);
    ExpectPt(doc.calls[1].middle, 500, 400);
}

// Runs each tool twice, with coordinate entry on and off. On, the typed positions must replace the
// pointer's; off, no question may be asked although answers are waiting.
TEST_F(TrackerFixture, KeyboardCoordinateEntryTakesTheTypedPositions)
{
    using Typed = std::optional<std::array<double, 3>>;
    struct Case {
        const char* tool;
        std::vector<Typed> typed;
        bool built;
    };
    const Case cases[] = {
        {"point", {Typed({{10, 20, 5}})}, true},
        {"line", {Typed({{10, 20, 5}}), Typed({{30, 40, 6}})}, true},
        {"circle", {Typed({{10, 20, 5}}), Typed({{30, 20, 6}})}, true},
        {"rectangle", {Typed({{10, 20, 5}}), Typed({{30, 40, 5}})}, true},
        {"point", {std::nullopt}, false},
        {"line", {Typed({{10, 20, 5}}), std::nullopt}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        for (bool on : {true, false}) {
            doc.calls.clear();
            doc.asked.clear();
            // Filled again for both passes, since answers are removed as they are used and some
            // may be left from the pass before.
            doc.typed.assign(c.typed.begin(), c.typed.end());
            std::unique_ptr<CTrackerBase> t;
            const std::string tool = c.tool;
            if (tool == "point")
                t = std::make_unique<CTrackPoint>(&doc, &view);
            else if (tool == "line")
                t = std::make_unique<CTrackPLine>(&doc, &view, PLINE_USAGE_LINE);
            else if (tool == "circle")
                t = std::make_unique<CTrackArc>(&doc, &view, true);
            else
                t = std::make_unique<CTrackRectangle>(&doc, &view);
            t->SetCoordInputMode(on);
            t->m_Elevation = 7;
            // A cancelled case gets one click more than it has answers. That click meets an empty
            // queue, which is Cancel again, and must still not build anything.
            const int clicks = int(c.typed.size()) + (c.built ? 0 : 1);
            // The clicks fall on (100, 100), (150, 100) and so on. A point is complete after one
            // position, so its tool gets no second click.
            for (int i = 0; i < clicks && (tool != "point" || i == 0); ++i)
                Click(*t, 100 + 50 * i, 900);
            if (!on) {
                // Off: the pointer as before, no dialog.
                EXPECT_TRUE(doc.asked.empty());
                continue;
            }
            // At least, not exactly: the extra click of the cancelled line asks a third time.
            ASSERT_GE(doc.asked.size(), c.typed.size());
            // Offered where the pointer was, at the tool's elevation; a following position from
            // the one before.
            EXPECT_NEAR(doc.asked[0][0], 100, 1e-9);
            EXPECT_NEAR(doc.asked[0][1], 100, 1e-9);
            EXPECT_EQ(doc.asked[0][2], 7.0);
            // NaN shows that the first position was asked with the plain dialog, as there is
            // nothing yet to measure from.
            EXPECT_TRUE(std::isnan(doc.asked[0][3]));
            // The second question offers the pointer at x = 150, but its reference is the first
            // typed position (10, 20, 5), not the place where the first click was made.
            if (c.typed.size() > 1 && c.typed[0]) {
                EXPECT_NEAR(doc.asked[1][0], 150, 1e-9);
                EXPECT_NEAR(doc.asked[1][3], 10, 1e-9);
                EXPECT_NEAR(doc.asked[1][4], 20, 1e-9);
                EXPECT_NEAR(doc.asked[1][5], 5, 1e-9);
            }
            if (!c.built) {
                EXPECT_TRUE(doc.calls.empty());
                // Cancel refuses one position without aborting the tool, so the line can still be
                // completed.
                if (tool == "line") // the first vertex stays, the cancelled one was not taken
                    EXPECT_EQ(static_cast<CTrackPLine&>(*t).GetFixedCount(), 1);
                continue;
            }
            ASSERT_EQ(doc.calls.size(), 1u);
            const TRecDoc::SCall& r = doc.calls[0];
            if (tool == "point") {
                ExpectPt(r.pts[0], 10, 20);
                EXPECT_EQ(r.z, 5);
            } else if (tool == "line") {
                ASSERT_EQ(r.pts.size(), 2u);
                ExpectPt(r.pts[0], 10, 20);
                ExpectPt(r.pts[1], 30, 40);
            } else if (tool == "circle") {
                ExpectPt(r.centre, 10, 20);
                // From (10, 20) to (30, 20): the radius follows from the typed positions, where
                // the clicks themselves lie 50 apart.
                EXPECT_NEAR(r.radius, 20, 1e-9);
            } else {
                // Vertices 0 and 2 are opposite corners, the two that were typed; the tool adds
                // the other two.
                ASSERT_EQ(r.pts.size(), 4u);
                ExpectPt(r.pts[0], 10, 20);
                ExpectPt(r.pts[2], 30, 40);
            }
        }
    }
}

// While one question is open, a further release must be turned away before it asks anything.
TEST_F(TrackerFixture, AClickWhileTheCoordinateDialogIsOpenTakesNoSecondPosition)
{
    CTrackPoint t(&doc, &view);
    t.SetCoordInputMode(true);
    // The second answer is bait: a nested question would take (99, 99) and be logged, so the
    // counts below would differ.
    doc.typed = {std::array<double, 3>{10, 20, 5}, std::array<double, 3>{99, 99, 9}};
    // The document answers a question asked while its dialog is open at once, as confirmed.
    doc.whileAsking = [&] { EXPECT_FALSE(t.End({300, 300}, R(300, 300), R(300, 300))); };
    Click(t, 100, 100);
    EXPECT_EQ(doc.asked.size(), 1u);
    ASSERT_EQ(doc.calls.size(), 1u);
    ExpectPt(doc.calls[0].pts[0], 10, 20);
}

// Creates five shapes in a row and checks them by their position in the record. The refused text
// has to leave no entry, or the later indexes would shift.
TEST_F(TrackerFixture, PointTextRectangleAndPolygon)
{
    CTrackPoint point(&doc, &view);
    point.m_Elevation = 7;
    Click(point, 10, 990);
    CTrackText text(&doc, &view);
    Click(text, 20, 980);
    doc.answerText.clear();
    Click(text, 30, 970); // the question answered with nothing: no text
    CTrackRectangle rect(&doc, &view);
    // Drawn by dragging from one corner to the other, while the square below is made with two
    // clicks; the rectangle tool takes both ways.
    Press(rect, 100, 100);
    Move(rect, 200, 150);
    Release(rect, 200, 150);
    CTrackRectangle square(&doc, &view, true);
    Click(square, 100, 100); // two clicks
    // The second click is 100 across and 30 down. The longer side counts for both, so the opposite
    // corner falls at (200, 800) and not at (200, 870).
    Click(square, 200, 130);
    CTrackRPoligon poly(&doc, &view);
    doc.answerRadius = 50;
    // One click gives the centre; the five sides and the radius of 50 come from the dialog. The
    // first vertex lies straight to the right of the centre.
    Click(poly, 500, 500);
    ASSERT_EQ(doc.calls.size(), 5u);
    EXPECT_EQ(doc.calls[0].slot, "point");
    EXPECT_EQ(doc.calls[0].z, 7);
    EXPECT_EQ(doc.calls[1].slot, "text");
    EXPECT_EQ(doc.calls[1].text, QStringLiteral("Hello"));
    EXPECT_EQ(doc.calls[2].pts.size(), 4u);
    EXPECT_TRUE(doc.calls[2].closed);
    ExpectPt(doc.calls[2].pts[2], 200, 850);
    ExpectPt(doc.calls[3].pts[2], 200, 800); // the square takes the longer side
    ASSERT_EQ(doc.calls[4].pts.size(), 5u);
    ExpectPt(doc.calls[4].pts[0], 550, 500);
}

TEST_F(TrackerFixture, PicksReportWhatWasClicked)
{
    auto* pl = new CEntityPLine(&mgr);
    for (auto [x, y] : {std::pair{100.0, 100.0}, {300.0, 100.0}, {300.0, 300.0}})
        pl->AddVertex(gcVERTEXPOS_LAST, x, y, 0);
    auto* pt = new CEntityPoint(&mgr);
    pt->SetXYZ(600, 600, 0);
    CTrackGetOneEntity pick(&doc, &view);
    pick.Start();
    // The place (300, 200) is halfway up the segment from (300, 100) to (300, 300), whose start
    // has index 1.
    Click(pick, 300, 1000 - 200); // on the second segment
    ASSERT_TRUE(pick.IsFinished());
    EXPECT_EQ(pick.GetEntitySel(), pl);
    EXPECT_EQ(pick.GetStartVertex(), 1);
    EXPECT_EQ(pick.GetSegmentStart().X, 300);
    EXPECT_EQ(pick.GetSegmentEnd().Y, 300);
    // The set-up's kinds narrow the pick: points only.
    pick.Start();
    // Called after Start in this run, and it must hold for the clicks that follow: the very click
    // that found the polyline now finds nothing.
    pick.SetUp(1);
    Click(pick, 300, 800);
    EXPECT_EQ(pick.GetEntitySel(), nullptr);
    // A miss does not end the tool, since this click picks the point without another Start. It
    // lands at (601, 599), about 1.4 units from the point.
    Click(pick, 601, 401);
    EXPECT_EQ(pick.GetEntitySel(), pt);

    CTrackGetOneClick click(&doc, &view);
    click.Start();
    click.m_Elevation = 3;
    // The point lies at (600, 600), far from the click. The tool must report its EUID, yet keep
    // the clicked position and the elevation given in m_Elevation.
    click.m_SnapEntity = pt;
    Click(click, 250, 750);
    EXPECT_TRUE(click.IsFinished());
    ExpectPt(click.GetCoords(), 250, 250);
    EXPECT_EQ(click.GetQuota(), 3);
    EXPECT_EQ(click.GetSnappedEUID(), pt->GetEUID());

    CTrackGetRectangle rect(&doc, &view);
    // Dragged from right to left, from (400, 900) to (100, 700). The tool has to sort the corners,
    // so the result does not depend on the direction of the drag.
    Press(rect, 400, 100);
    Move(rect, 100, 300);
    Release(rect, 100, 300);
    ExpectPt(rect.GetLeftTopCoords(), 100, 900);
    ExpectPt(rect.GetRightBottomCoords(), 400, 700);
}

// The steps build on each other: each one starts from the selection that the step before left. The
// points stand 100 units apart, beyond the pick reach, so a click meets one of them at most.
TEST_F(TrackerFixture, SelectionPicksAndBoxes)
{
    auto* a = new CEntityPoint(&mgr);
    a->SetXYZ(100, 100, 0);
    auto* b = new CEntityPoint(&mgr);
    b->SetXYZ(200, 100, 0);
    auto* frozen = new CEntityPoint(&mgr);
    frozen->SetXYZ(300, 100, 0);
    frozen->SetFrozen(true);
    CTrackSel sel(&doc, &view);
    Click(sel, 100, 900);
    EXPECT_TRUE(a->ISSelected());
    Click(sel, 200, 900); // a plain pick replaces the selection
    EXPECT_FALSE(a->ISSelected());
    EXPECT_TRUE(b->ISSelected());
    sel.m_Shift = TRK_SHIFT;
    Click(sel, 100, 900); // Shift adds
    EXPECT_TRUE(a->ISSelected() && b->ISSelected());
    sel.m_Shift = 0;
    Click(sel, 700, 300); // nothing there: the selection goes
    EXPECT_EQ(mgr.GetSelEntityCount(), 0);
    // The box runs from (50, 50) to (350, 150) and encloses all three points, so a count of 2
    // comes from leaving out the frozen one.
    Press(sel, 50, 950);
    Move(sel, 350, 850);
    Release(sel, 350, 850);
    EXPECT_EQ(mgr.GetSelEntityCount(), 2); // the frozen point is never selected
    EXPECT_FALSE(frozen->ISSelected());
    // In this mode a pick takes the entity out of the selection. In the plain mode the same click
    // would have left it selected.
    sel.SetMode(3);
    Click(sel, 100, 900);
    EXPECT_FALSE(a->ISSelected());
}

TEST_F(TrackerFixture, ViewToolsMoveTheFrame)
{
    CTrackPan pan(&doc, &view);
    Press(pan, 500, 500);
    Move(pan, 600, 500);
    Release(pan, 600, 500);
    // The drawing follows the pointer: dragged 100 pixels to the right, the frame's centre moves
    // 100 units to the left.
    EXPECT_NEAR(view.GetCenterX(), 400, 1e-6);
    const double scale = view.GetScale();
    CTrackZoom zoom(&doc, &view);
    Press(zoom, 500, 500);
    // Moving up zooms in. The cast to int keeps the factor at exactly 2 only while the constant is
    // a whole number.
    Move(zoom, 500, 500 - int(CTrackZoom::kPixelsPerDoubling));
    EXPECT_NEAR(zoom.GetFactor(), 2, 1e-9);
    Release(zoom, 500, 500 - int(CTrackZoom::kPixelsPerDoubling));
    // The scale is a denominator, so twice the magnification halves it.
    EXPECT_NEAR(view.GetScale(), scale / 2, scale * 1e-9);
    CTrackFitWin fit(&doc, &view);
    Click(fit, 0, 0);
    Click(fit, 100, 100);
    // The window spans a tenth of the view each way, which would divide the scale by about 10.
    // Asking for more than 5 leaves room for a margin around the window.
    EXPECT_LT(view.GetScale(), scale / 2 / 5);
}

// ---- the image correction grid ----

namespace {
// The cast is unchecked, so it may be used just for tools whose ghosts are polylines, as those of
// the two grid tools are.
std::vector<T_POINT2D> GhostPts(const CGhostObject* g)
{
    return TRecDoc::Pts(static_cast<const CGhostPLine*>(g));
}

// A 4 x 4 grid with its nodes every 100 units from (100, 100) to (400, 400): node (r, c) at
// (100 + 100c, 100 + 100r), pixel (100 + 100c, 900 - 100r).
CEntityImageCorrRefGrid* AddGrid(CCadManager& mgr)
{
    auto* g = new CEntityImageCorrRefGrid(&mgr);
    g->SetRowCount(4);
    g->SetColCount(4);
    // Just the corners are set here, and the tests then expect inner nodes such as (1, 2) at (300,
    // 200). Rebuild therefore has to come after the size and all four corners.
    g->SetGridPtCoordsByRC(0, 0, {100, 100});
    g->SetGridPtCoordsByRC(0, 3, {400, 100});
    g->SetGridPtCoordsByRC(3, 3, {400, 400});
    g->SetGridPtCoordsByRC(3, 0, {100, 400});
    g->Rebuild();
    // Gives the grid an EUID to be known by; the move tool reports 0 when it has no grid.
    g->AutoCreateEUID();
    return g;
}

// Lists the nodes row by row, so node (r, c) stands at index r x column count + c.
std::vector<T_POINT2D> Nodes(const CEntityImageCorrRefGrid* g)
{
    std::vector<T_POINT2D> out;
    for (int r = 0; r < g->GetRowCount(); ++r)
        for (int c = 0; c < g->GetColCount(); ++c) {
            T_POINT2D p{};
            g->GetGridPtCoordsByRC(r, c, p);
            out.push_back(p);
        }
    return out;
}
} // namespace

// Follows one grid from the first corner to the fourth, watching both ghosts on the way, then
// draws a second one to show that nothing of the first is left.
TEST_F(TrackerFixture, GridToolHandsTheFourClickedCornersInOrderAndStartsAgain)
{
    CTrackImageCorrRefGrid t(&doc, &view);
    int finished = 0;
    // Packs two counters in one: a cancel would add 100, so a value of 1 means one normal finish
    // and no cancel.
    t.OnFinish = [&](CTrackerBase*, bool cancelled) { finished += cancelled ? 100 : 1; };
    EXPECT_FALSE(Move(t, 50, 50)); // nothing to follow before the first corner
    Click(t, 100, 900);
    EXPECT_TRUE(Move(t, 300, 900));
    Click(t, 300, 900);
    Click(t, 300, 900); // the second click of a double click fixes nothing
    EXPECT_EQ(t.GetFixedCount(), 2);
    // The rubber quadrilateral: the fixed corners to the pointer, and back to the first corner.
    ASSERT_TRUE(Move(t, 320, 650));
    auto outline = GhostPts(t.GetGhost());
    ASSERT_EQ(outline.size(), 3u);
    ExpectPt(outline[2], 320, 350);
    // The second ghost holds just the closing side, apart from the outline, so the list of corners
    // handed over does not have to be cleaned of it.
    auto closing = GhostPts(t.GetGhost2());
    ASSERT_EQ(closing.size(), 2u);
    ExpectPt(closing[0], 100, 100);
    ExpectPt(closing[1], 320, 350);
    EXPECT_TRUE(doc.calls.empty());
    Click(t, 300, 700);
    Move(t, 150, 720);
    EXPECT_TRUE(t.IsRunning());
    // The fourth corner finishes the grid without a key. It lands at (120, 320), not at the last
    // move's position.
    Click(t, 120, 680);
    ASSERT_EQ(doc.calls.size(), 1u);
    EXPECT_EQ(doc.calls[0].slot, "grid");
    ASSERT_EQ(doc.calls[0].pts.size(), 4u) << "the corners only, no rubber or closing vertex";
    ExpectPt(doc.calls[0].pts[0], 100, 100);
    ExpectPt(doc.calls[0].pts[1], 300, 100);
    ExpectPt(doc.calls[0].pts[2], 300, 300);
    ExpectPt(doc.calls[0].pts[3], 120, 320);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_TRUE(GhostPts(t.GetGhost()).empty());
    EXPECT_TRUE(GhostPts(t.GetGhost2()).empty());
    // Ready for the next grid: four more clicks, a second one of its own corners only.
    for (auto [x, y] : {std::pair{500, 500}, {600, 500}, {600, 400}, {500, 400}})
        Click(t, x, y);
    // Two entries in all: the tool needed no restart between the grids.
    ASSERT_EQ(doc.calls.size(), 2u);
    ExpectPt(doc.calls[1].pts[0], 500, 500);
    ExpectPt(doc.calls[1].pts[3], 500, 600);
}

TEST_F(TrackerFixture, GridToolAbortedOrBackspacedKeepsNoDroppedCorner)
{
    CTrackImageCorrRefGrid t(&doc, &view);
    bool cancelled = false;
    t.OnFinish = [&](CTrackerBase*, bool c) { cancelled = c; };
    Click(t, 100, 900);
    Click(t, 200, 900);
    t.Abort(); // what Escape and the menu's cancel do
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_TRUE(GhostPts(t.GetGhost()).empty());
    EXPECT_TRUE(GhostPts(t.GetGhost2()).empty());
    EXPECT_TRUE(doc.calls.empty());
    // Backspace drops the last corner; the rubber band goes back to the one before.
    Click(t, 10, 990);
    Click(t, 20, 990);
    Click(t, 30, 990);
    EXPECT_TRUE(t.KeyPress(TRK_KEY_BACK));
    ExpectPt(t.GetReferencePoint(), 20, 10);
    Click(t, 40, 980);
    // Three corners are fixed at this point, as the dropped one no longer counts; the next click
    // completes the grid.
    EXPECT_TRUE(doc.calls.empty());
    Click(t, 50, 980);
    ASSERT_EQ(doc.calls.size(), 1u);
    ExpectPt(doc.calls[0].pts[1], 20, 10);
    ExpectPt(doc.calls[0].pts[2], 40, 20);
    EXPECT_FALSE(t.KeyPress(TRK_KEY_BACK)); // nothing left to drop
}

// The document's undo first asks the running tool to drop its last point; the offer ends with
// the tool, also when the tool is deleted without being aborted (a suspended tool dropped by the
// panel when the next one starts).
TEST_F(TrackerFixture, ToolsOfferTheirLastPointToUndoAndTheOfferEndsWithTheTool)
{
    // Held by a unique_ptr so that the test can delete a running tool at a chosen moment.
    auto line = std::make_unique<CTrackPLine>(&doc, &view, PLINE_USAGE_OPEN);
    line->Init();
    Click(*line, 500, 500);
    Click(*line, 600, 500);
    // The manager passes the undo to the tool, which drops (600, 500). True means the tool used it
    // up.
    EXPECT_TRUE(mgr.TrackerUndo());
    ExpectPt(line->GetReferencePoint(), 500, 500);
    line.reset();
    // Must be answered without reaching for the deleted tool, so its destructor has to withdraw
    // the offer.
    EXPECT_FALSE(mgr.TrackerUndo());

    auto grid = std::make_unique<CTrackImageCorrRefGrid>(&doc, &view);
    grid->Init();
    Click(*grid, 100, 900);
    Click(*grid, 200, 900);
    EXPECT_TRUE(mgr.TrackerUndo());
    EXPECT_EQ(grid->GetFixedCount(), 1);
    // Takes back the first corner as well. The tool still exists after that but has nothing more
    // to offer, so the next call returns false.
    EXPECT_TRUE(mgr.TrackerUndo());
    EXPECT_FALSE(mgr.TrackerUndo()) << "nothing left: the document's own undo runs";
    Click(*grid, 100, 900);
    grid->Abort();
    EXPECT_FALSE(mgr.TrackerUndo());
    // Needed again after the abort, so that the last deletion below is once more that of a tool
    // with a point to offer.
    grid->Init();
    Click(*grid, 100, 900);
    grid.reset();
    EXPECT_FALSE(mgr.TrackerUndo());
}

// Goes through a complete drag of an inner node, then an aborted one of a corner node. The grid is
// changed by the document alone: the tool shows rubber lines and reports row, column and position
// at the release.
TEST_F(TrackerFixture, MoveToolDragsThePressedNodeOnRubberLines)
{
    CEntityImageCorrRefGrid* g = AddGrid(mgr);
    const auto before = Nodes(g);
    CTrackMovePtOfImageCorrRefGrid t(&doc, &view, g);
    EXPECT_EQ(t.GetGridEUID(), g->GetEUID());
    // Pressed 6 units off node (1, 2) at (300, 200): that node, the nearest in the pick distance.
    Press(t, 304, 796);
    // Start at -1, which is no valid index, so values left unset would not pass for a node.
    int row = -1, col = -1;
    ASSERT_TRUE(t.GetDraggedNode(row, col));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 2);
    EXPECT_FALSE(Move(t, 305, 797)); // within a click's jitter nothing moves yet
    // The move from pixel (304, 796) is far enough to count as a drag, and the rubber lines
    // appear.
    ASSERT_TRUE(Move(t, 350, 750));
    // The row through the node from its left to its right neighbour, the column from the row
    // before to the row after, both through the pointer.
    auto across = GhostPts(t.GetGhost());
    auto along = GhostPts(t.GetGhost2());
    ASSERT_EQ(across.size(), 3u);
    ASSERT_EQ(along.size(), 3u);
    ExpectPt(across[0], 200, 200);
    ExpectPt(across[1], 350, 250);
    ExpectPt(across[2], 400, 200);
    ExpectPt(along[0], 300, 100);
    ExpectPt(along[1], 350, 250);
    ExpectPt(along[2], 300, 300);
    // A snap onto the rubber lines' own node (where it was a step ago) does not hold it there.
    t.Continue({360, 740}, T_POINT2D{350, 250}, R(360, 740));
    ExpectPt(GhostPts(t.GetGhost())[1], 360, 260);
    // Released, the node goes where the snap lands.
    t.End({362, 742}, T_POINT2D{365, 255}, R(362, 742));
    ASSERT_EQ(doc.calls.size(), 1u);
    EXPECT_EQ(doc.calls[0].slot, "gridpt");
    EXPECT_EQ(doc.calls[0].row, 1);
    EXPECT_EQ(doc.calls[0].col, 2);
    EXPECT_EQ(doc.calls[0].entity, g->GetEUID());
    ExpectPt(doc.calls[0].pts[0], 365, 255);
    EXPECT_FALSE(t.GetDraggedNode(row, col));
    EXPECT_TRUE(GhostPts(t.GetGhost()).empty());
    EXPECT_EQ(Nodes(g).size(), before.size());
    // A corner node has one neighbour each way.
    Press(t, 400, 600);
    // Node (3, 3) has a left neighbour and a row before it but nothing beyond, so each rubber line
    // has two vertices instead of three.
    Move(t, 450, 550);
    EXPECT_EQ(GhostPts(t.GetGhost()).size(), 2u);
    EXPECT_EQ(GhostPts(t.GetGhost2()).size(), 2u);
    EXPECT_TRUE(t.KeyPress(TRK_KEY_ESCAPE)); // the drag dropped: the release moves nothing
    Release(t, 450, 550);
    EXPECT_EQ(doc.calls.size(), 1u);
}

// Covers the cases in which no node may be moved. None of them may reach the document, so the
// record stays empty to the end.
TEST_F(TrackerFixture, MoveToolIgnoresPressesAwayFromNodesClicksAndADeletedGrid)
{
    CEntityImageCorrRefGrid* g = AddGrid(mgr);
    CTrackMovePtOfImageCorrRefGrid t(&doc, &view, g);
    // Between four nodes, 50 units from each: beyond the pick distance.
    Press(t, 250, 750);
    int row, col;
    // The press at (250, 250) is 50 off in x and in y, so about 71 units from the nearest nodes,
    // against a reach of about 38.
    EXPECT_FALSE(t.GetDraggedNode(row, col));
    EXPECT_FALSE(Move(t, 300, 700));
    Release(t, 300, 700);
    // A press and release on a node without a drag.
    Click(t, 200, 800);
    EXPECT_TRUE(doc.calls.empty());
    EXPECT_TRUE(GhostPts(t.GetGhost()).empty());
    // The grid gone while the tool runs: presses find nothing, and nothing breaks.
    Press(t, 100, 900);
    ASSERT_TRUE(t.GetDraggedNode(row, col));
    // Deleted in the middle of a drag. The tool has to notice that through GetGrid, as a plain
    // pointer kept from the press would now dangle.
    delete g;
    EXPECT_EQ(t.GetGrid(), nullptr);
    Move(t, 150, 850);
    Release(t, 150, 850);
    Press(t, 100, 900);
    EXPECT_FALSE(t.GetDraggedNode(row, col));
    Release(t, 150, 850);
    EXPECT_TRUE(doc.calls.empty());
    // An entity that is no grid gives the tool no grid.
    auto* p = new CEntityPoint(&mgr);
    p->SetXYZ(100, 100, 0);
    // Accepted by the constructor but treated as no grid: the EUID is 0 and presses find no node.
    CTrackMovePtOfImageCorrRefGrid other(&doc, &view, p);
    EXPECT_EQ(other.GetGridEUID(), 0u);
    Press(other, 100, 900);
    EXPECT_FALSE(other.GetDraggedNode(row, col));
}

namespace {
// Tests the snap on the manager alone, without document, view or tool. Positions and the aperture
// of 5 are in drawing units, and the scene is laid out so that the places under test are well
// apart.
struct SnapFixture : ::testing::Test {
    CCadManager mgr;
    SSnapDataRecord snap;
    SSelFilterRecord filter;
    void SetUp() override
    {
        snap.SnapOn = true;
        snap.ApertureReal = 5;
        // A polyline (0,0)-(100,0)-(100,100), a second one crossing it, a point, an arc, a text.
        auto* a = new CEntityPLine(&mgr);
        for (auto [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 100.0}})
            a->AddVertex(gcVERTEXPOS_LAST, x, y, 4);
        // Runs up x = 50 and crosses the first segment at (50, 0), which is no vertex of either
        // polyline.
        auto* b = new CEntityPLine(&mgr);
        b->AddVertex(gcVERTEXPOS_LAST, 50, -50, 0);
        b->AddVertex(gcVERTEXPOS_LAST, 50, 50, 0);
        auto* p = new CEntityPoint(&mgr);
        p->SetXYZ(200, 0, 33);
        auto* arc = new CEntityArc(&mgr);
        SVertex c;
        c.X = 300, c.Y = 0, c.Z = 0;
        // A quarter circle of radius 20 round (300, 0), with its ends at (320, 0) and (300, 20).
        // The second is also a quadrant, which the table below uses.
        EXPECT_TRUE(arc->MakeBy_Angle(c, 20, 0, M_PI / 2, false, false));
    }
    // Asks for one snap from a fresh state and returns its kind, with the entity and elevation on
    // request. Callers that pass no pointer keep the values of their previous call.
    int32_t Snap(double x, double y, T_POINT2D& out, CCadEntity** e = nullptr, double* z = nullptr)
    {
        // The largest possible distance, so that the aperture is the one limit on what is found.
        double best = std::numeric_limits<double>::max();
        int32_t kind = -1;
        QString info;
        CCadEntity* ent = nullptr;
        double elev = 0;
        out = mgr.SnapRealCoordEx(snap, filter, best, T_POINT2D{x, y}, kind, info, ent, elev);
        if (e)
            *e = ent;
        if (z)
            *z = elev;
        return kind;
    }
};
} // namespace

TEST_F(SnapFixture, ModesFindTheirPlaces)
{
    struct Case {
        // A pointer to the switch, so that a row can name the one mode it turns on.
        bool SSnapDataRecord::*mode;
        double x, y;
        int32_t kind;
        double sx, sy;
    };
    const Case cases[] = {
        {&SSnapDataRecord::Vertex, 98, 2, SNAP_VERTEX, 100, 0},
        {&SSnapDataRecord::Vertex, 321, 1, SNAP_VERTEX, 320, 0}, // an arc's end
        {&SSnapDataRecord::Midpoint, 98, 48, SNAP_MIDPOINT, 100, 50},
        {&SSnapDataRecord::Point, 203, 1, SNAP_POINT, 200, 0},
        {&SSnapDataRecord::Intersection, 52, 2, SNAP_INTERSECTION, 50, 0},
        {&SSnapDataRecord::Nearest, 30, 3, SNAP_NEAREST, 30, 0},
        {&SSnapDataRecord::Center, 302, -1, SNAP_CENTER, 300, 0},
        {&SSnapDataRecord::Quadrants, 301, 21, SNAP_QUADRANT, 300, 20},
        {&SSnapDataRecord::Grid, 12, 48, SNAP_GRID, 10, 50},
        {&SSnapDataRecord::Vertex, 150, 150, SNAP_NONE, 150, 150}, // beyond the aperture
    };
    for (const Case& c : cases) {
        // A fresh record drops the switch set for the case before; the master switch, aperture and
        // grid spacing then have to be set again.
        snap = SSnapDataRecord{};
        snap.SnapOn = true;
        snap.ApertureReal = 5;
        snap.GridX = snap.GridY = 10;
        snap.*c.mode = true;
        T_POINT2D out;
        EXPECT_EQ(Snap(c.x, c.y, out), c.kind) << c.x << " " << c.y;
        // Without a snap the position comes back as it was asked, which the last row checks with
        // (150, 150).
        ExpectPt(out, c.sx, c.sy);
    }
}

TEST_F(SnapFixture, CharacteristicPlacesWinAndTheFilterHolds)
{
    snap.Vertex = snap.Nearest = snap.Point = true;
    T_POINT2D out;
    double z = 0;
    CCadEntity* e = nullptr;
    // At (97, 3) both sides of the corner are 3 units away and the vertex about 4.2. All are
    // inside the aperture, so distance alone would have chosen the line.
    EXPECT_EQ(Snap(97, 3, out, &e, &z), SNAP_VERTEX); // the nearer line place loses to the vertex
    ExpectPt(out, 100, 0);
    EXPECT_EQ(z, 4);
    EXPECT_EQ(Snap(202, 0, out, &e, &z), SNAP_POINT);
    EXPECT_EQ(z, 33);
    // Nothing else lies within 5 units of (202, 0), so with points filtered out there must be no
    // snap at all.
    filter.Switches[0] = false; // points out of the filter
    EXPECT_EQ(Snap(202, 0, out), SNAP_NONE);
    // Restored first, so that the next refusal is due to the frozen state alone. The entity
    // pointer still holds the point, as the call above did not ask for one.
    filter.Switches[0] = true;
    static_cast<CCadEntity*>(e)->SetFrozen(true);
    EXPECT_EQ(Snap(202, 0, out), SNAP_NONE);
    snap.SnapOn = false;
    EXPECT_EQ(Snap(97, 3, out), SNAP_NONE);
    // Only a place nearer than the best so far is taken.
    snap.SnapOn = true;
    // Nearer than both the line at 3 units and the vertex at 4.2, so nothing may be taken and the
    // value must come back unchanged.
    double best = 1;
    int32_t kind = 0;
    QString info;
    double elev;
    mgr.SnapRealCoordEx(snap, filter, best, T_POINT2D{97, 3}, kind, info, e, elev);
    EXPECT_EQ(kind, SNAP_NONE);
    EXPECT_EQ(best, 1);
}

// Shapes still being drawn can be snapped to as well, except for the part that moves with the
// cursor; otherwise the pointer would hold itself in place.
TEST_F(SnapFixture, GhostsSnapToTheirFixedPlaces)
{
    snap.Vertex = snap.Midpoint = true;
    CGhostPLine g;
    g.AddVertex(0, 0, 1);
    g.AddVertex(10, 0, 2);
    g.AddVertex(11, 1, 0); // follows the cursor
    double best = std::numeric_limits<double>::max(), z = 0;
    int32_t kind = 0;
    // About 1.1 from the fixed vertex (10, 0) and 2.1 from the moving one at (11, 1).
    T_POINT2D p{9, 0.5};
    ASSERT_TRUE(g.Snap(snap, best, p, kind, z));
    EXPECT_EQ(kind, SNAP_VERTEX);
    ExpectPt(p, 10, 0);
    EXPECT_EQ(z, 2);
    // Exactly on the moving vertex, and 0.7 from the middle of the moving segment at (10.5, 0.5).
    // Both are passed over for the fixed vertex, about 1.4 away.
    p = T_POINT2D{11, 1};
    // Reset so that the distance from the call before does not limit this one.
    best = std::numeric_limits<double>::max();
    ASSERT_TRUE(g.Snap(snap, best, p, kind, z));
    ExpectPt(p, 10, 0); // never to the vertex under the cursor
    p = T_POINT2D{5, 1};
    best = 0.5;
    EXPECT_FALSE(g.Snap(snap, best, p, kind, z)); // the midpoint is 1 away: not nearer
    snap.Center = true;
    CGhostArc arc;
    // A quarter circle of radius 10 round (100, 100). Its ends and middle are more than 8 units
    // from the test position and so out of the aperture, although those modes are still on.
    ASSERT_TRUE(arc.BuildFromCenter(100, 100, 0, 110, 100, 100, 110, false));
    p = T_POINT2D{101, 101};
    best = std::numeric_limits<double>::max();
    ASSERT_TRUE(arc.Snap(snap, best, p, kind, z));
    EXPECT_EQ(kind, SNAP_CENTER);
}
