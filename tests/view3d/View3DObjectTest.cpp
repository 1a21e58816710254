// The 3D view object through a recording drawing interface: the box and its Z factor, extruded
// and plain polylines, the selected and highlighted styles, the contrast rule, invalid vertices
// and the engine's hooks.

#include "terrain/view3d/IView3DHost.h"
#include "terrain/view3d/TView3DObject.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/com/SmartRef.h"
#include "platform/scene3d/TBrvWalkPath.h"
#include "platform/tin/ITrgManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Put in z, it leaves the vertex's x and y in use, as the box test shows; put in x, the vertex or
// point is not drawn at all.
constexpr double U = UNDEFINED_REAL;

// Writes every call as a short line of text.
class RecordingDraw : public IBrvGLDraw {
public:
    // Kept in call order, so a test can count equal lines and also ask for the last one.
    std::vector<std::string> calls;
    // The "v" line carries no coordinates, so the positions are kept here. Only Vertex() fills it:
    // what goes through DrawArrays() is found in arrays instead.
    std::vector<TBrv3DVector> vertices;

    // The primitive is written as its number and the tests match that number, so "begin 2" is one
    // strip. Renumbering the primitives would break these strings without a compile error.
    void Begin(TBrvGLPrimitive p) override { Add("begin " + std::to_string(p)); }
    void End() override { Add("end"); }
    void Vertex(double x, double y, double z) override
    {
        vertices.push_back({x, y, z});
        Add("v");
    }
    // Normal, Material, PointSize and PolygonSmooth drop their arguments: a test can count such
    // calls but not check their values.
    void Normal(double, double, double) override { Add("normal"); }
    void Color(std::uint8_t r, std::uint8_t g, std::uint8_t b) override
    {
        Add("color " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
    }
    void Material(float, float, float) override { Add("material"); }
    void LineWidth(float w) override
    {
        // A stream writes 2.0f as "2", where std::to_string would give "2.000000" and "width 2"
        // would never match.
        std::ostringstream o;
        o << "width " << w;
        Add(o.str());
    }
    void PointSize(float) override { Add("pointsize"); }
    void LineStipple(bool on, int factor, std::uint16_t pattern) override
    {
        // Switched off, the factor and pattern are left out, which gives just "stipple 0".
        // Switched on, hex takes effect after the factor is written: factor 10 with pattern 0x0F0F
        // becomes "stipple 1 10 f0f", with no prefix and no leading zero.
        std::ostringstream o;
        o << "stipple " << on;
        if (on)
            o << " " << factor << " " << std::hex << pattern;
        Add(o.str());
    }
    void DepthFunc(TBrvGLDepthFunc f) override { Add("depth " + std::to_string(f)); }
    void PolygonSmooth(bool) override { Add("smooth"); }
    void LoadName(std::uint32_t n) override { Add("name " + std::to_string(n)); }
    void EnableLighting(bool on) override { Add(on ? "light on" : "light off"); }
    void RestoreLighting() override { Add("light restore"); }
    // A question, not a drawing call, so it leaves no line in the record.
    bool IsColorMaterial() const override { return true; }
    // Arrays are kept as given, to be read against what the drawing holds.
    struct SArrays {
        TBrvGLPrimitive primitive;
        TBrvGLVertexArrays arrays;
    };
    std::vector<SArrays> arrays;
    void DrawArrays(TBrvGLPrimitive p, const TBrvGLVertexArrays& a) override
    {
        // The arrays are copied, because the reference is only good for the call and the tests
        // read them after the drawing has returned.
        arrays.push_back({p, a});
        Add("arrays " + std::to_string(p));
    }

    int Count(const std::string& what) const
    {
        // The whole line must match: Count("v") gives the vertices, but Count("color") finds
        // nothing because each colour line also carries its channels.
        int n = 0;
        for (const std::string& c : calls)
            n += c == what;
        return n;
    }

private:
    void Add(const std::string& s) { calls.push_back(s); }
};

// Stands in for the window around the view. Requests are written to the log in the order they
// come, and the questions get fixed answers, so a test can compare the exact sequence the view
// asked for.
class Host : public IView3DHost {
public:
    std::vector<std::string> log;
    // Left false by all the tests here, which is why the selected polyline is expected with "depth
    // 1".
    bool onTop = false;
    void UpdateDisplayLists(bool zoom, TBrvGLDisplayListsSet set) override
    {
        // A bool goes through to_string as 0 or 1, and the set as its decimal bit mask, so
        // expected lines have to be built from the same mask.
        log.push_back("update " + std::to_string(zoom) + " " + std::to_string(set));
    }
    void RegenerateScene(bool zoom) override { log.push_back("regen " + std::to_string(zoom)); }
    void RepaintScene() override { log.push_back("repaint"); }
    void FillModelsList() override { log.push_back("models"); }
    void PaperColorChanged(const TBrvGLColor& c) override { log.push_back("paper " + std::to_string(c.colorref)); }
    bool CanSelectPolylines() const override { return true; }
    bool CanSelectPoints() const override { return true; }
    bool CanSelectContourLines() const override { return false; }
    bool SelectionOnTop() const override { return onTop; }
};

// Makes a polyline in the given drawing. Each inner list needs x, y and z, since the three are
// read without a size check. The fixed colour is the one looked for as "color 10,20,30".
CEntityPLine* PLine(CCadManager& m, const std::vector<std::vector<double>>& xyz, bool closed = false)
{
    auto* pl = new CEntityPLine(&m);
    for (const auto& v : xyz)
        pl->AddVertex(-3, v[0], v[1], v[2]);
    pl->SetClosed(closed);
    // The view finds its highlighted entity by this identifier, so a polyline without one could
    // not serve in the highlight test.
    pl->AutoCreateEUID();
    pl->SetColor(tagCOLORSTRUCT::Rgb(10, 20, 30));
    return pl;
}

} // namespace

TEST(View3DObject, TheBoxWidensItsHeightsByTheZFactor)
{
    CCadManager m;
    Host host;
    TView3DObject view(&host, &m);
    view.showPolylines = true;
    view.zFactor = 2.0;
    PLine(m, {{0, 0, 100}, {50, 20, 110}, {10, 40, U}});
    TBrv3DBoundingBox box;
    ASSERT_TRUE(view.ComputeBoundingBox(box));
    // The defined heights run from 100 to 110: the middle is 105 and the half height 5, which the
    // factor 2 makes 10, giving 95 to 115. The middle stays in place, and the undefined height
    // takes no part.
    EXPECT_DOUBLE_EQ(box.zmin, 95);
    EXPECT_DOUBLE_EQ(box.zmax, 115);
    EXPECT_DOUBLE_EQ(box.xmax, 50);
    EXPECT_DOUBLE_EQ(box.ymax, 40); // an undefined height still widens x and y
    // Hidden kinds do not count: an empty drawing still gives a usable box.
    view.showPolylines = false;
    ASSERT_TRUE(view.ComputeBoundingBox(box));
    EXPECT_FALSE(box.IsEmpty());
    view.UpdateExtents();
    // A scale above zero matters even with nothing shown, because positions are converted to scene
    // units and back with it.
    EXPECT_GT(view.Scale(), 0.0);
    // Setting the extents also asks the host for a regeneration with zoom, the "1" in the line.
    EXPECT_EQ(host.log.back(), "regen 1");
}

TEST(View3DObject, ExtrusionTypesGiveTheirTops)
{
    struct Case {
        int type;
        double height;
        bool rectangle;
        // Type 2 puts the top at the given height itself, 12.5 for every vertex. Type 1 adds the
        // height to the vertex's own z: 5 + 12.5 = 17.5. The height -1e100 and type 0 both give a
        // plain line, so their last value is not read.
        double topOfSecond; // z of the top of the second vertex, drawing units
    } cases[] = {{2, 12.5, true, 12.5}, {1, 12.5, true, 17.5}, {2, -1e100, false, 0}, {0, 12.5, false, 0}};
    for (const Case& c : cases) {
        CCadManager m;
        Host host;
        TView3DObject view(&host, &m);
        view.showPolylines = true;
        CEntityPLine* p = PLine(m, {{0, 0, 3}, {10, 0, 5}});
        p->SetTipoEstrusione(c.type);
        p->SetQuotaEstrusione(c.height);
        // Called after the extrusion is set, so the extents are worked out from the finished
        // entity.
        view.UpdateExtents();
        RecordingDraw gl;
        view.DrawPolyline(gl, dltNormalNonTIN, p);
        if (c.rectangle) {
            ASSERT_EQ(gl.vertices.size(), 5u) << c.type;
            // Index 2 is where the top over the second vertex has to come. The height has been to
            // scene units and back, hence a tolerance and not equality.
            const TBrv3DVector top = view.FromScene(gl.vertices[2].x, gl.vertices[2].y, gl.vertices[2].z);
            EXPECT_NEAR(top.z, c.topOfSecond, 1e-9) << c.type;
            // The extruded rectangle is a surface and keeps its lighting; the plain line below
            // switches it off once.
            EXPECT_EQ(gl.Count("light off"), 0);
        } else {
            EXPECT_EQ(gl.vertices.size(), 2u) << c.type; // a plain line
            EXPECT_EQ(gl.Count("light off"), 1);
        }
    }
}

TEST(View3DObject, ASelectedPolylineIsPlainInItsListAndDashedAndLiftedWhenSelected)
{
    CCadManager m;
    Host host;
    TView3DObject view(&host, &m);
    view.showPolylines = true;
    CEntityPLine* p = PLine(m, {{0, 0, 0}, {10, 0, 0}});
    view.UpdateExtents();
    p->SetSelected(true, false);

    // The ordinary list ignores the selection and keeps the entity's own colour. A change of
    // selection can then be shown by renewing the selected list alone, without rebuilding this
    // one.
    RecordingDraw plain;
    view.DrawPolyline(plain, dltNormalNonTIN, p);
    EXPECT_EQ(plain.Count("color 10,20,30"), 1);
    EXPECT_EQ(plain.Count("stipple 1 3 f0f"), 0);

    RecordingDraw sel;
    view.DrawPolyline(sel, dltSelected, p);
    // The line is drawn twice with opposite patterns: the bits set in 0x0F0F are the ones clear in
    // 0xF0F0, so the second colour fills the gaps of the first. Two passes over two vertices make
    // the four vertices checked below.
    EXPECT_EQ(sel.Count("stipple 1 3 f0f"), 1);
    EXPECT_EQ(sel.Count("stipple 1 3 f0f0"), 1);
    EXPECT_EQ(sel.Count("color 255,0,0"), 1);   // selection colour 1
    EXPECT_EQ(sel.Count("color 0,255,255"), 1); // selection colour 2
    EXPECT_EQ(sel.Count("depth 1"), 1);         // LEQUAL without selection-on-top
    // The dashes must be switched off at the end, or whatever is drawn next would be dashed too.
    EXPECT_EQ(sel.calls.back(), "stipple 0");
    ASSERT_EQ(sel.vertices.size(), 4u);
    // The polyline lies at z 0 and its marked copy at 0.001 drawing units, which keeps it apart
    // from the plain line drawn in the same place.
    EXPECT_NEAR(view.FromScene(sel.vertices[0].x, sel.vertices[0].y, sel.vertices[0].z).z, 0.001, 1e-9);

    p->SetSelected(false, false);
    RecordingDraw none;
    view.DrawPolyline(none, dltSelected, p);
    // Not even a change of state is recorded for an entity that is not selected.
    EXPECT_TRUE(none.calls.empty());
}

TEST(View3DObject, AClosedPolylineWithAnInvalidFirstVertexStartsAtTheLastAndBreaksAtTheFirst)
{
    CCadManager m;
    Host host;
    TView3DObject view(&host, &m);
    view.showPolylines = true;
    CEntityPLine* p = PLine(m, {{U, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true);
    view.UpdateExtents();
    RecordingDraw gl;
    view.DrawPolyline(gl, dltNormalNonTIN, p);
    // Strip 1: the last vertex alone (broken at the first); strip 2: vertices 2, 3 and 4.
    EXPECT_EQ(gl.Count("begin 2"), 2);
    // One vertex from the first strip and three from the second: the invalid one is never sent.
    EXPECT_EQ(gl.vertices.size(), 4u);
    // The first position sent is the polyline's last vertex, (0, 10), where the closing side
    // begins. Only x and y are read back, so z is passed as 0.
    EXPECT_NEAR(view.FromScene(gl.vertices[0].x, gl.vertices[0].y, 0).x, 0, 1e-9);
    EXPECT_NEAR(view.FromScene(gl.vertices[0].x, gl.vertices[0].y, 0).y, 10, 1e-9);
}

TEST(View3DObject, AColourTooNearThePaperTakesTheContrastColour)
{
    CCadManager m;
    Host host;
    TView3DObject view(&host, &m);
    view.SetPaperColor(tagCOLORSTRUCT::Rgb(255, 255, 255), tagCOLORSTRUCT::Rgb(1, 2, 3), 50);
    // |5| × 3 = 15 → MulDiv(15, 1000, 765) = 20 ≤ 50.
    tagCOLORSTRUCT c = view.ResolveEntityColor(tagCOLORSTRUCT::Rgb(250, 250, 250), nullptr);
    EXPECT_EQ(c.value[0], 1);
    EXPECT_EQ(c.value[2], 3);
    // Far from white: 55 + 155 + 205 = 415, and 415 × 1000 / 765 is about 542, well above the
    // limit of 50, so the colour is kept.
    c = view.ResolveEntityColor(tagCOLORSTRUCT::Rgb(200, 100, 50), nullptr);
    EXPECT_EQ(c.value[0], 200);
    // Setting the paper colour tells the host at once. White has the same value whichever way the
    // channels are ordered in the number.
    EXPECT_EQ(host.log.front(), "paper " + std::to_string(0xFFFFFF));
}

TEST(View3DObject, TheHighlightIsHeldByEuidSoADeletedEntityIsNotFound)
{
    CCadManager m;
    Host host;
    TView3DObject view(&host, &m);
    CEntityPLine* p = PLine(m, {{0, 0, 0}, {10, 0, 0}});
    view.SetHighlighted(p->GetEUID());
    EXPECT_EQ(view.Highlighted(), p);
    // Nothing is told to the view here: deleting the entity must by itself be enough for the
    // lookup to find nothing, with no pointer left to a dead object.
    delete p;
    EXPECT_EQ(view.Highlighted(), nullptr);
}

TEST(View3DObject, TheEngineHooksUpdateRegenerateAndRepaintUnlessLocked)
{
    CCadManager m;
    Host host;
    TView3DObject view(&host, &m);
    // The selected and highlighted lists are renewed in one request, with both bits in the mask
    // and no zoom.
    const std::string selectedAndHighlight = "update 0 " + std::to_string(DisplayListBit(dltSelected) | DisplayListBit(dltHighlight));
    struct Case {
        bool full, selection, locked;
        // The order counts, since whole logs are compared: lists first, then the regeneration if
        // the change is a full one, then the repaint. A lock drops the first two but lets the
        // repaint through.
        std::vector<std::string> want;
    } cases[] = {
        {false, true, false, {selectedAndHighlight, "repaint"}},
        {true, true, false, {selectedAndHighlight, "regen 0", "repaint"}},
        {true, true, true, {"repaint"}},
    };
    for (const Case& c : cases) {
        host.log.clear();
        if (c.locked)
            view.LockUpdate();
        view.OnDrawingChanged(c.full, {}, c.selection);
        if (c.locked)
            view.UnlockUpdate();
        // Compared after the unlock, so the locked case also proves that unlocking does not send
        // the requests held back.
        EXPECT_EQ(host.log, c.want);
    }
    // The manager's own lock locks the view too.
    m.LockUpdate();
    EXPECT_TRUE(view.IsLockUpdate());
    m.UnlockUpdate();
    EXPECT_FALSE(view.IsLockUpdate());
    // Notices 1 and 2 refill the model list.
    host.log.clear();
    m.Notify(1);
    m.Notify(2);
    // Notice 3 must add nothing, which is why exactly two lines are expected for three notices.
    m.Notify(3);
    EXPECT_EQ(host.log, (std::vector<std::string>{"models", "models"}));
}

TEST(View3DObject, PointsAsDotsOrCrossesAndMarkedTwice)
{
    CCadManager m;
    Host host;
    TView3DObject view(&host, &m);
    view.showPoints = true;
    auto* pt = new CEntityPoint(&m);
    pt->SetXYZ(5, 5, 1);
    pt->AutoCreateEUID();
    view.UpdateExtents();
    RecordingDraw dot;
    view.DrawPoint(dot, dltNormalNonTIN, pt);
    // The dot is drawn without setting pointsAsDots, so this also checks its initial value.
    EXPECT_EQ(dot.Count("begin 0"), 1);
    view.pointsAsDots = false;
    RecordingDraw cross;
    view.DrawPoint(cross, dltNormalNonTIN, pt);
    EXPECT_EQ(cross.Count("begin 2"), 2);
    RecordingDraw marked;
    view.DrawPoint(marked, dltHighlight, pt);
    // A cross takes two strips, and the mark is drawn in two passes: 2 × 2 = 4 strips, with the
    // line width set once in each pass.
    EXPECT_EQ(marked.Count("begin 2"), 4);
    EXPECT_EQ(marked.Count("width 2"), 2);
    auto* bad = new CEntityPoint(&m);
    bad->SetXYZ(U, 5, 1);
    RecordingDraw none;
    view.DrawPoint(none, dltNormalNonTIN, bad);
    // Only the vertices are counted, so calls that merely set state are allowed for a point with
    // an undefined x.
    EXPECT_EQ(none.Count("v"), 0);
}

namespace {

// A TIN of two triangles over the unit square at the given heights, in the drawing.
CEntityTriangles* Tin(CCadManager& m, bool triangulated = true)
{
    auto* t = new CEntityTriangles(&m, 7);
    t->AutoCreateEUID();
    t->SetColor(tagCOLORSTRUCT::Rgb(100, 150, 200));
    if (!triangulated)
        return t;
    TSmartRef<ITrgManager> trg;
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns a pointer.
    EXPECT_EQ(GetTDIObject(trg.Put()), S_OK);
    // Four different heights let a corner be told by its z as well. The points are not in one
    // plane (10 + 12 = 22 against 11 + 13 = 24), so the two triangles have different normals.
    const double pts[4][3] = {{0, 0, 10}, {10, 0, 11}, {10, 10, 12}, {0, 10, 13}};
    for (const auto& q : pts) {
        STrgInputVertex v;
        v.x = q[0], v.y = q[1], v.z = q[2];
        trg->AddVertex(&v);
    }
    EXPECT_EQ(trg->Triangulate(nullptr, nullptr), S_OK);
    // The local reference is released on return, so from here on the entity's own hold must keep
    // the TIN alive.
    t->SetTRGManagerObject(trg.Get());
    return t;
}

} // namespace

// What the TIN holds, worked out from its four points: the four sides of the square and one
// diagonal; two triangles covering the square, each with the unit normal square to its own sides
// and pointing up (with Gouraud, each vertex's own unit normal, up), in a fifth of the TIN colour; the four points in the TIN colour.
TEST(View3DObject, TinsDrawTheirSidesFacesAndVerticesAsTheTinHoldsThem)
{
    CCadManager m;
    Host host;
    TView3DObject view(&host, &m);
    CEntityTriangles* t = Tin(m);
    Tin(m, false); // a TIN without triangulation draws nothing
    view.zFactor = 2.0;
    view.UpdateExtents();
    // Heights 10 to 13 have the middle 11.5 and the half height 1.5, so the factor 2 brings the
    // bottom down to 8.5.
    EXPECT_DOUBLE_EQ(view.Box().zmin, 11.5 - 1.5 * 2); // the TIN widens the box, by the Z factor
    const double corners[4][3] = {{0, 0, 10}, {10, 0, 11}, {10, 10, 12}, {0, 10, 13}};
    // The corner a vertex of the arrays stands for, -1 for none.
    auto corner = [&](const TBrvGLVertexArrays& a, size_t i) {
        // Positions are packed three numbers to a vertex. With the Z factor at 2 the heights must
        // still come back as 10 to 13, so FromScene has to undo the factor too.
        const TBrv3DVector d = view.FromScene(a.positions[3 * i], a.positions[3 * i + 1], a.positions[3 * i + 2]);
        for (int k = 0; k < 4; ++k)
            if (std::fabs(d.x - corners[k][0]) < 1e-4 && std::fabs(d.y - corners[k][1]) < 1e-4 &&
                std::fabs(d.z - corners[k][2]) < 1e-4)
                return k;
        return -1;
    };
    auto colour = [](const TBrvGLVertexArrays& a, size_t i) {
        // The channels are packed in threes like the positions, and to_string writes them as
        // numbers, not as characters.
        return std::to_string(a.colours[3 * i]) + "," + std::to_string(a.colours[3 * i + 1]) + "," +
               std::to_string(a.colours[3 * i + 2]);
    };
    // An ASSERT in these lambdas leaves only the lambda: the test goes on with the next arrays,
    // and the failure is still reported.
    auto checkSides = [&](const TBrvGLVertexArrays& a) {
        ASSERT_EQ(a.indices.size(), 10u) << "five sides";
        std::set<std::pair<int, int>> sides;
        for (size_t i = 0; i < a.indices.size(); i += 2) {
            const int p = corner(a, a.indices[i]), q = corner(a, a.indices[i + 1]);
            // The lower corner goes first, so a side counts as the same whichever way it runs. A
            // side drawn twice falls together in the set, and the count of five then fails.
            sides.insert({std::min(p, q), std::max(p, q)});
            EXPECT_EQ(colour(a, a.indices[i]), "100,150,200");
            EXPECT_EQ(colour(a, a.indices[i + 1]), "100,150,200");
        }
        const std::set<std::pair<int, int>> square{{0, 1}, {1, 2}, {2, 3}, {0, 3}};
        // Which diagonal is used is left to the triangulation, so either will do, but not both and
        // not neither.
        const bool diagonal = sides.count({0, 2}) + sides.count({1, 3}) == 1;
        EXPECT_TRUE(std::includes(sides.begin(), sides.end(), square.begin(), square.end()) && diagonal &&
                    sides.size() == 5);
    };
    auto checkFaces = [&](const TBrvGLVertexArrays& a, bool faceNormals) {
        // Two triangles with three vertices each and no indices: a corner shared by both is
        // written twice, so that it can carry a different normal in each.
        ASSERT_EQ(a.VertexCount(), 6u) << "two triangles";
        ASSERT_TRUE(a.indices.empty());
        ASSERT_EQ(a.normals.size(), a.positions.size());
        std::set<int> covered;
        std::vector<std::set<int>> faces;
        for (size_t f = 0; f < 2; ++f) {
            std::set<int> face;
            TBrv3DVector q[3];
            for (size_t k = 0; k < 3; ++k) {
                const size_t i = 3 * f + k;
                face.insert(corner(a, i));
                q[k] = {a.positions[3 * i], a.positions[3 * i + 1], a.positions[3 * i + 2]};
                EXPECT_EQ(colour(a, i), "20,30,40") << "a fifth of each channel, lit to full face-on";
            }
            EXPECT_EQ(face.size(), 3u);
            // -1 would mean a position that matches none of the four corners.
            EXPECT_EQ(face.count(-1), 0u);
            covered.insert(face.begin(), face.end());
            faces.push_back(face);
            for (size_t k = 0; k < 3; ++k) {
                const float* n = &a.normals[3 * (3 * f + k)];
                EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1, 1e-5);
                EXPECT_GT(n[2], 0);
                // The normal is tested against the two sides leaving the first vertex; a zero
                // product with both makes it square to the whole triangle. For Gouraud the
                // condition ends the loop at once, since a vertex normal need not be square to
                // either face.
                for (int e = 1; e < 3 && faceNormals; ++e)
                    EXPECT_NEAR(n[0] * (q[e].x - q[0].x) + n[1] * (q[e].y - q[0].y) + n[2] * (q[e].z - q[0].z), 0, 1e-5)
                        << "face " << f << " vertex " << k;
            }
        }
        EXPECT_EQ(covered.size(), 4u);
        EXPECT_NE(faces[0], faces[1]);
    };
    auto checkPoints = [&](const TBrvGLVertexArrays& a) {
        ASSERT_EQ(a.VertexCount(), 4u);
        std::set<int> seen;
        for (size_t i = 0; i < 4; ++i) {
            seen.insert(corner(a, i));
            EXPECT_EQ(colour(a, i), "100,150,200");
        }
        // Equality with the full set also rules out a position off the corners and a corner drawn
        // twice.
        EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));
    };
    struct Case {
        // By the expected flags, type 0 draws sides, 1 faces, 2 both and 3 points. The shading
        // matters only where faces are drawn.
        int renderType;
        int shading;
        bool sides, faces, points;
    } cases[] = {
        {0, 0, true, false, false},
        {1, 0, false, true, false}, // flat
        {1, 2, false, true, false}, // Gouraud
        {1, 7, false, false, false}, // an unknown shading draws no triangle
        {2, 1, true, true, false},
        {3, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.renderType) + " " + std::to_string(c.shading));
        view.shadingType = c.shading;
        RecordingDraw gl;
        view.DrawModels(gl, c.renderType, false, false);
        int sides = 0, faces = 0, points = 0;
        for (const RecordingDraw::SArrays& r : gl.arrays) {
            if (r.primitive == gpLines) {
                // Triangle arrays without vertices are passed over here, so an unknown shading
                // counts as no faces even if empty arrays are sent.
                ++sides;
                checkSides(r.arrays);
            } else if (r.primitive == gpTriangles && r.arrays.VertexCount() > 0) {
                ++faces;
                checkFaces(r.arrays, c.shading != 2); // Gouraud: the vertices' own normals
            } else if (r.primitive == gpPoints) {
                ++points;
                checkPoints(r.arrays);
            }
        }
        EXPECT_EQ(sides, int(c.sides));
        EXPECT_EQ(faces, int(c.faces));
        EXPECT_EQ(points, int(c.points));
        EXPECT_EQ(gl.Count("begin 3"), 0) << "faces go as arrays";
        // The entity's name is loaded once for each kind of part: sides and faces together give 2.
        // The unknown shading still loads it once, because the faces are begun although no
        // triangle follows.
        EXPECT_EQ(gl.Count("name " + std::to_string(t->GetEUID())), int(c.sides) + int(c.faces || c.shading == 7) + int(c.points));
    }
    // Picking leaves edges out; hidden or switched off, nothing.
    RecordingDraw picking;
    view.DrawTinEdges(picking, 1.0f, true);
    EXPECT_TRUE(picking.arrays.empty());
    TView3DObject::SetModelShown(t, false);
    RecordingDraw hidden;
    // Type 2 would draw both sides and faces if the model were shown. The other TIN in the drawing
    // has nothing to draw, so the arrays stay empty.
    view.DrawModels(hidden, 2, false, false);
    EXPECT_TRUE(hidden.arrays.empty());
}

// Layer 0's white on the program's white paper: lines take the black contrast colour, lit faces
// the grey halfway between (black would show no light, white would vanish where the light falls
// full); on black paper both keep the white.
TEST(View3DObject, AFaceColourLostInThePaperTakesTheGreyHalfwayToTheContrastColour)
{
    struct Case {
        std::uint8_t paper, contrast;
        const char* line;
        const char* face;
    } cases[] = {
        {255, 0, "0,0,0", "25,25,25"},      // 128 / 5
        {0, 255, "255,255,255", "51,51,51"}, // 255 / 5
    };
    for (const Case& c : cases) {
        CCadManager m;
        Host host;
        TView3DObject view(&host, &m);
        view.SetPaperColor(tagCOLORSTRUCT::Rgb(c.paper, c.paper, c.paper),
                           tagCOLORSTRUCT::Rgb(c.contrast, c.contrast, c.contrast), 48);
        CEntityTriangles* t = Tin(m);
        t->SetLayer(m.GetLayerZero());
        // The entity has no colour of its own here: the view must first take the layer's and then
        // compare that with the paper.
        t->SetColor(tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER));
        view.UpdateExtents();
        RecordingDraw gl;
        view.DrawModels(gl, 2, false, false);
        // One set of arrays for the sides and one for the faces; the primitive tells them apart
        // below.
        ASSERT_EQ(gl.arrays.size(), 2u);
        for (const RecordingDraw::SArrays& r : gl.arrays) {
            const TBrvGLVertexArrays& a = r.arrays;
            ASSERT_FALSE(a.colours.empty());
            const std::string rgb =
                std::to_string(a.colours[0]) + "," + std::to_string(a.colours[1]) + "," + std::to_string(a.colours[2]);
            // The paper value is cast to int in the message, as a std::uint8_t would be printed as
            // a character.
            EXPECT_EQ(rgb, r.primitive == gpLines ? c.line : c.face) << int(c.paper) << " " << r.primitive;
        }
    }
}

TEST(View3DObject, CloudsAreThinnedAndShowEveryNormal)
{
    CCadManager m;
    Host host;
    TView3DObject view(&host, &m);
    auto* cloud = new CEntityPointCloud(&m);
    cloud->AutoCreateEUID();
    std::vector<tin::SCloudPoint> pts;
    // The whole-number division comes before the conversion, so the ten points fill rows of four:
    // point 5 lies at x 1, y 1.
    for (int i = 0; i < 10; ++i)
        pts.push_back({double(i % 4), double(i / 4), 0.1 * i, -1});
    ASSERT_EQ(cloud->AddPoints(pts.data(), pts.size()), 10u);
    cloud->SetDrawOnePointAnyX(4);
    view.UpdateExtents();
    RecordingDraw gl;
    view.DrawPointClouds(gl, 1, false, false);
    EXPECT_EQ(gl.Count("v"), 3) << "points 0, 4 and 8";
    RecordingDraw normals;
    view.DrawPointClouds(normals, 1, false, true);
    EXPECT_EQ(normals.Count("begin 1"), 1);
    // The normals are not thinned as the points are: ten lines of two ends give 20 vertices, on
    // top of the three points drawn.
    EXPECT_EQ(normals.Count("v"), 3 + 20) << "every point has its normal line";
    RecordingDraw picking;
    view.DrawPointClouds(picking, 1, true, false);
    EXPECT_EQ(picking.Count("v"), 0);
}

TEST(View3DObject, TheWalkPathIsDrawnBothWaysFromTheCurrentElement)
{
    CCadManager m;
    Host host;
    TView3DObject view(&host, &m);
    // The drawing is empty, so this relies on the usable box that is given even without entities.
    view.UpdateExtents();
    TBrvWalkPath path;
    for (int i = 0; i < 3; ++i) {
        TBrvWalkPathElem e;
        // Each element starts where the one before ends, running along x from 0 to 3, so a strip
        // needs only the starts and one final end.
        e.MakeStraight(i, 0, 0, i + 1, 0, 0);
        path.AddElem(e);
    }
    // The counts below hold for a path standing at its first element; further along, the forward
    // and backward strips would divide differently.
    path.Reset(true);
    RecordingDraw gl;
    view.DrawWalkPath(gl, path);
    // Two passes, each a strip forward (3 starts + the last end) and one backward (the first end
    // and its start).
    EXPECT_EQ(gl.Count("begin 2"), 4);
    EXPECT_EQ(gl.Count("v"), 2 * (4 + 2));
    // The same pair of opposite patterns as for a selected polyline, but with factor 10 in place
    // of 3, which makes the dashes longer.
    EXPECT_EQ(gl.Count("stipple 1 10 f0f"), 1);
    EXPECT_EQ(gl.Count("stipple 1 10 f0f0"), 1);
    EXPECT_EQ(gl.Count("name 0"), 2);
}
