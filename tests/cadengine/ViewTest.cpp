// Views, drawing, extents and the spatial index of the CAD engine.
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/EntityHatch.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityReference.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/HatchRing.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/cadengine/SymbolSteps.h"
#include "platform/raster/RasterImage.h"
#include "platform/raster/TranspSettings.h"
#include "platform/storage/Stream.h"

#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

namespace {
constexpr QRgb kRed = 0xFFFF0000;

CEntityPoint* Pt(CCadManager& m, double x, double y)
{
    auto* p = new CEntityPoint(&m);
    p->SetXYZ(x, y, 0);
    return p;
}

CEntityPLine* Line(CCadManager& m, std::initializer_list<std::pair<double, double>> pts, bool closed = false)
{
    auto* l = new CEntityPLine(&m);
    for (auto [x, y] : pts)
        l->AddVertex(gcVERTEXPOS_LAST, x, y, 0);
    l->SetClosed(closed);
    return l;
}

CEntityArc* Arc(CCadManager& m, double cx, double cy, double r, double a, double b, bool circle = false)
{
    auto* e = new CEntityArc(&m);
    SVertex c;
    c.X = cx;
    c.Y = cy;
    c.Z = 0;
    EXPECT_TRUE(e->MakeBy_Angle(c, r, a, b, false, circle));
    return e;
}

// A view of w x h pixels rendered into an image.
struct Shot {
    CGCadView view;
    QImage img;
    Shot(CCadManager& m, int w = 200, int h = 200) : view(&m, "TEST"), img(w, h, QImage::Format_ARGB32_Premultiplied)
    {
        view.SetClientSize(w, h);
    }
    QImage& Paint()
    {
        img.fill(Qt::black);
        QPainter p(&img);
        view.Paint(p);
        return img;
    }
    QRgb At(double x, double y)
    {
        const QPoint p = view.RealToPixel(x, y);
        return img.pixel(p) | 0xFF000000u;
    }
    // Counts pixels of colour c within radius r of a drawing point.
    int CountNear(double x, double y, int r, QRgb c)
    {
        const QPoint p = view.RealToPixel(x, y);
        int n = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const QPoint q = p + QPoint(dx, dy);
                if (img.rect().contains(q) && (img.pixel(q) | 0xFF000000u) == c)
                    ++n;
            }
        return n;
    }
};

bool SameSet(std::vector<CCadEntity*> a, std::vector<CCadEntity*> b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// What the index must answer for a box: every entity whose extents meet it.
std::vector<CCadEntity*> Scan(CCadManager& m, const SCadBox& q)
{
    std::vector<CCadEntity*> out;
    for (CCadEntity* e = m.FirstEntityObj(); e; e = m.NextEntityObj(e)) {
        SCadBox b;
        if (e->GetExtents(b.MinX, b.MinY, b.MaxX, b.MaxY) && CadUsableBox(b) && b.Intersects(q))
            out.push_back(e);
    }
    return out;
}

std::vector<CCadEntity*> Indexed(CCadManager& m, const SCadBox& q)
{
    std::vector<CCadEntity*> out;
    m.GetSpatialIndex().Query(q, out);
    // The float boxes are rounded outward: keep only true hits, as callers do.
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](CCadEntity* e) {
                                 SCadBox b;
                                 return !(e->GetExtents(b.MinX, b.MinY, b.MaxX, b.MaxY) && b.Intersects(q));
                             }),
              out.end());
    return out;
}
} // namespace

TEST(CadView, ConversionsRoundTripUnderRotation)
{
    CCadManager m;
    CGCadView v(&m, "V");
    v.SetClientSize(640, 480);
    for (double rot : {0.0, 0.3, M_PI / 2, 2.5, -1.0}) {
        ASSERT_TRUE(v.SetFrame(1000, 2000, 500, rot));
        for (auto [x, y] : {std::pair{1000.0, 2000.0}, {1010.0, 1995.0}, {990.5, 2003.25}}) {
            const QPointF p = v.RealToPixelEx(x, y);
            double rx, ry;
            v.PixelToReal(p.x(), p.y(), rx, ry);
            EXPECT_NEAR(rx, x, 1e-9) << rot;
            EXPECT_NEAR(ry, y, 1e-9) << rot;
        }
        EXPECT_EQ(v.RealToPixel(1000, 2000), QPoint(320, 240));
        // The transform the painters use agrees with the conversion.
        const QPointF a = v.WorldToPixel().map(QPointF(1007, 2002)), b = v.RealToPixelEx(1007, 2002);
        EXPECT_NEAR(a.x(), b.x(), 1e-6);
        EXPECT_NEAR(a.y(), b.y(), 1e-6);
    }
    // The rotation is the drawing direction that runs to the right: a quarter turn puts north
    // to the right and east down.
    v.SetFrame(0, 0, 1000, M_PI / 2);
    const QPointF north = v.RealToPixelEx(0, 10), east = v.RealToPixelEx(10, 0);
    EXPECT_GT(north.x(), 320);
    EXPECT_NEAR(north.y(), 240, 1e-9);
    EXPECT_GT(east.y(), 240);
    // Size conversions: a logical unit is a metre on screen.
    EXPECT_DOUBLE_EQ(v.LogicToRealSz(0.002), 2.0);
    EXPECT_NEAR(v.PixelToRealSz(96), 1000 * 0.0254, 1e-12);
}

TEST(CadView, SaturatesAndRefusesBadFrames)
{
    CCadManager m;
    CGCadView v(&m, "V");
    v.SetClientSize(100, 100);
    ASSERT_TRUE(v.SetFrame(0, 0, 1000));
    EXPECT_EQ(v.RealToPixel(1e300, -1e300), QPoint(1 << 30, 1 << 30));
    EXPECT_EQ(v.RealToPixel(NAN, 0).x(), -(1 << 30));
    for (auto [cx, scale, rot] : {std::tuple{NAN, 1.0, 0.0},
                                  {0.0, 0.0, 0.0},
                                  {0.0, -5.0, 0.0},
                                  {0.0, INFINITY, 0.0},
                                  {1e46, 1.0, 0.0},
                                  {0.0, 1.0, NAN}}) {
        EXPECT_FALSE(v.SetFrame(cx, 0, scale, rot));
        EXPECT_EQ(v.GetScale(), 1000);
        EXPECT_EQ(v.GetCenterX(), 0);
    }
    EXPECT_FALSE(v.ZoomAt(50, 50, 0));
    EXPECT_FALSE(v.ZoomAt(50, 50, NAN));
}

TEST(CadView, FitAllPanZoomAndPreviousFrame)
{
    CCadManager m;
    CGCadView v(&m, "V");
    v.SetClientSize(400, 300);
    EXPECT_FALSE(v.FitAll()); // nothing drawn
    Pt(m, 100, 100);
    Pt(m, 300, 200);
    Pt(m, NAN, 5);     // skipped
    Pt(m, 1e46, 1e46); // skipped
    ASSERT_TRUE(v.FitAll(10, 10));
    for (auto [x, y] : {std::pair{100.0, 100.0}, {300.0, 200.0}}) {
        const QPoint p = v.RealToPixel(x, y);
        EXPECT_GE(p.x(), 9);
        EXPECT_LE(p.x(), 391);
        EXPECT_GE(p.y(), 9);
        EXPECT_LE(p.y(), 291);
    }
    const SFrameParams fitted = v.GetFrameParams();
    // Zoom keeps the point under the cursor.
    double x0, y0, x1, y1;
    v.PixelToReal(50, 70, x0, y0);
    ASSERT_TRUE(v.ZoomAt(50, 70, 2.0));
    v.PixelToReal(50, 70, x1, y1);
    EXPECT_NEAR(x0, x1, 1e-9);
    EXPECT_NEAR(y0, y1, 1e-9);
    EXPECT_NEAR(v.GetScale(), fitted.Scale_X / 2, 1e-9);
    // A pan moves the drawing with the pixels.
    const QPoint before = v.RealToPixel(200, 150);
    v.PanByPixels(32, -8);
    EXPECT_EQ(v.RealToPixel(200, 150), before + QPoint(32, -8));
    ASSERT_TRUE(v.RestorePreviousFrame());
    EXPECT_EQ(v.RealToPixel(200, 150), before);
    // The frame survives a round trip through its record.
    CGCadView w(&m, "W");
    w.SetClientSize(400, 300);
    ASSERT_TRUE(w.SetFrameParams(v.GetFrameParams()));
    EXPECT_EQ(w.RealToPixel(123, 456), v.RealToPixel(123, 456));
    // Found by name in the manager's list; gone with the view.
    EXPECT_EQ(m.GetViewByName("w"), &w);
}

TEST(CadView, ExtentsByType)
{
    CCadManager m;
    double a, b, c, d;
    // Arc over the first quadrant only: from (10,0) to (0,10) around the origin.
    ASSERT_TRUE(Arc(m, 0, 0, 10, 0, M_PI / 2)->GetExtents(a, b, c, d));
    EXPECT_NEAR(a, 0, 1e-9);
    EXPECT_NEAR(b, 0, 1e-9);
    EXPECT_NEAR(c, 10, 1e-9);
    EXPECT_NEAR(d, 10, 1e-9);
    // Crossing the west quadrant point.
    ASSERT_TRUE(Arc(m, 0, 0, 10, M_PI / 4, 5 * M_PI / 4)->GetExtents(a, b, c, d));
    EXPECT_NEAR(a, -10, 1e-9);
    EXPECT_NEAR(d, 10, 1e-9);
    EXPECT_NEAR(c, 10 * std::cos(M_PI / 4), 1e-9);
    // A text rotated by 90 degrees stands up from its insertion point.
    auto* t = new CEntityText(&m);
    t->SetText("ABCD");
    t->SetFontSize(2000); // 2 mm at 1:1000 = 2 m
    t->SetXYZ(50, 50, 0);
    t->SetEscapement(900);
    ASSERT_TRUE(t->GetExtents(a, b, c, d));
    EXPECT_NEAR(d - b, 4 * CEntityText::kAdvance * 2, 1e-9);
    EXPECT_NEAR(c - a, 2 * (1 + CEntityText::kDescent), 1e-9);
    EXPECT_NEAR(b, 50, 1e-9);
    // A reference moved, rotated and scaled; the line's node (what lands on the insertion point)
    // is its start.
    auto* src = Line(m, {{0, 0}, {10, 0}});
    src->SetNodeCoords(0, 0, 0);
    auto* r = new CEntityReference(&m);
    r->SetReferenced(src, false);
    r->SetInsertionPoint(100, 100, 0);
    r->SetScale(2, 2);
    r->SetRotation(M_PI / 2);
    ASSERT_TRUE(r->GetExtents(a, b, c, d));
    EXPECT_NEAR(a, 100, 1e-9);
    EXPECT_NEAR(c, 100, 1e-9);
    EXPECT_NEAR(b, 100, 1e-9);
    EXPECT_NEAR(d, 120, 1e-9);
    // A reference to itself has only its insertion point; no endless recursion.
    auto* self = new CEntityReference(&m);
    self->SetReferenced(self, false);
    self->SetInsertionPoint(1, 2, 0);
    ASSERT_TRUE(self->GetExtents(a, b, c, d));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(d, 2);
}

TEST(CadView, IndexAnswersAsAFullScanAfterEditsAndALoad)
{
    CCadManager m;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1000);
    std::vector<CCadEntity*> all;
    for (int i = 0; i < 300; ++i)
        all.push_back(Pt(m, u(rng), u(rng)));
    for (int i = 0; i < 60; ++i)
        all.push_back(Line(m, {{u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}}));
    m.GetSpatialIndex(); // built once, then kept
    auto check = [&](const char* when) {
        for (int q = 0; q < 20; ++q) {
            const double x = u(rng), y = u(rng), s = u(rng) / 4;
            const SCadBox box{x, y, x + s, y + s};
            EXPECT_TRUE(SameSet(Indexed(m, box), Scan(m, box))) << when;
            // Nearest pick against a brute force over the same kinds.
            CCadEntity* best = nullptr;
            double bestD = 1e300;
            for (CCadEntity* e = m.FirstEntityObj(); e; e = m.NextEntityObj(e)) {
                const double dd = CCadManager::EntityDistance(e, x, y);
                if (dd <= 20 && CCadManager::IsPickable(e) &&
                    (dd < bestD || (dd == bestD && CCadManager::GetOrderKey(e) > CCadManager::GetOrderKey(best)))) {
                    best = e;
                    bestD = dd;
                }
            }
            EXPECT_EQ(m.FindNearestEntityObj(x, y, 20), best) << when;
        }
    };
    check("built");
    // Random edits: moves, vertex changes, deletions, new entities, order changes.
    for (int i = 0; i < 200; ++i) {
        CCadEntity* e = all[rng() % all.size()];
        switch (rng() % 5) {
        case 0:
            if (auto* p = dynamic_cast<CEntityPoint*>(e))
                p->SetXYZ(u(rng), u(rng), 0);
            break;
        case 1:
            if (auto* l = dynamic_cast<CEntityPLine*>(e))
                l->AddVertex(gcVERTEXPOS_LAST, u(rng), u(rng), 0);
            break;
        case 2:
            if (auto* l = dynamic_cast<CEntityPLine*>(e); l && l->GetVertexCount() > 1)
                l->RemoveVertex(l->VertexAt(0));
            break;
        case 3:
            all.erase(std::find(all.begin(), all.end(), e));
            delete e;
            all.push_back(Pt(m, u(rng), u(rng)));
            break;
        default:
            m.ZOBottom(e);
            break;
        }
    }
    check("edited");
    // A vertex standing on a point follows it, and so does its line in the index.
    auto* anchor = Pt(m, 5, 5);
    auto* l = new CEntityPLine(&m);
    l->AddVertex(gcVERTEXPOS_LAST, anchor);
    l->AddVertex(gcVERTEXPOS_LAST, 6, 6, 0);
    m.GetSpatialIndex();
    anchor->SetXYZ(900, 900, 0);
    EXPECT_TRUE(SameSet(Indexed(m, {899, 899, 901, 901}), Scan(m, {899, 899, 901, 901})));
    EXPECT_NE(std::find(Indexed(m, {899, 899, 901, 901}).begin(), Indexed(m, {899, 899, 901, 901}).end(), l),
              Indexed(m, {899, 899, 901, 901}).end());
    // After a load the index is rebuilt from the loaded drawing.
    auto s = CreateMemoryStream();
    m.SaveToStream(TGemraFileFilter(), {}, {}, nullptr, s.Get());
    CCadManager loaded;
    auto in = CreateMemoryStream(*MemoryStreamBytes(s.Get()));
    loaded.GetSpatialIndex(); // an index of the old (empty) drawing must not survive
    ASSERT_EQ(loaded.LoadFromStream(TGemraFileFilter(), {}, {}, nullptr, in.Get()), gcLOAD_OK);
    for (int q = 0; q < 20; ++q) {
        const double x = u(rng), y = u(rng);
        const SCadBox box{x, y, x + 200, y + 200};
        EXPECT_TRUE(SameSet(Indexed(loaded, box), Scan(loaded, box)));
    }
    EXPECT_EQ(loaded.GetSpatialIndex().Size(), size_t(loaded.GetEntityCount()));
}

// An entity placed in no drawing belongs to drawing zero: hiding or locking "0" reaches it as
// hiding or locking a named drawing reaches that drawing's entities, while what the entity
// records (no drawing) stays as it was.
TEST(CadView, DrawingZeroGovernsTheEntitiesPlacedInNoDrawing)
{
    CCadManager m;
    CDrawing* zero = m.GetDrawingZero();
    ASSERT_NE(zero, nullptr);
    auto* named = new CDrawing(&m);
    auto* plain = Pt(m, 0, 0);
    auto* placed = Pt(m, 0.5, 0);
    placed->SetDrawing(named);
    EXPECT_EQ(m.IGetVisibleEntityCount(), 2); // the count is live from here on
    struct Case {
        CDrawing* drawing;
        bool hidden, locked;
        CEntityPoint* governed; // the entity the flags reach; the other one is untouched
    };
    const Case cases[] = {
        {zero, true, false, plain}, {zero, false, true, plain}, {named, true, false, placed}, {named, false, true, placed}};
    const T_POINT2D rect[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.drawing == zero ? "zero" : "named") + (c.hidden ? " hidden" : " locked"));
        c.drawing->SetHidden(c.hidden);
        c.drawing->SetLocked(c.locked);
        CEntityPoint* other = c.governed == plain ? placed : plain;
        EXPECT_EQ(c.governed->IsVisible(), !c.hidden);
        EXPECT_FALSE(CCadManager::IsPickable(c.governed));
        EXPECT_TRUE(other->IsVisible());
        EXPECT_TRUE(CCadManager::IsPickable(other));
        EXPECT_EQ(m.IGetVisibleEntityCount(), c.hidden ? 1 : 2);
        EXPECT_EQ(m.FindNearestEntityObj(c.governed->GetX(), 0, 0.1), nullptr);
        EXPECT_EQ(m.SelectEntityByRect(rect, 4, EPickMask::All, true, true), 1);
        EXPECT_TRUE(other->ISSelected());
        EXPECT_FALSE(c.governed->ISSelected());
        m.UnselectAllEntity();
        c.drawing->SetHidden(false);
        c.drawing->SetLocked(false);
    }
    EXPECT_EQ(plain->GetDrawing(), nullptr) << "saved as before: in no drawing";
    // Drawing zero going away leaves the plain entity shown and counted, in no drawing.
    zero->SetHidden(true);
    EXPECT_EQ(m.IGetVisibleEntityCount(), 1);
    delete zero;
    EXPECT_EQ(m.GetDrawingZero(), nullptr);
    EXPECT_TRUE(plain->IsVisible());
    EXPECT_EQ(m.IGetVisibleEntityCount(), 2);
}

TEST(CadView, PickingSkipsFrozenLayersLockedDrawingsAndHiddenEntities)
{
    CCadManager m;
    auto* frozen = new CLayer(&m);
    frozen->SetFrozen(true);
    auto* locked = new CDrawing(&m);
    locked->SetLocked(true);
    auto* a = Pt(m, 0, 0);
    a->SetLayer(frozen);
    auto* b = Pt(m, 0.1, 0);
    b->SetDrawing(locked);
    auto* c = Pt(m, 0.2, 0);
    c->SetHidden(true);
    auto* d = Pt(m, 0.5, 0);
    EXPECT_EQ(m.FindNearestEntityObj(0, 0, 1), d);
    EXPECT_EQ(m.FindNearestEntityObj(0, 0, 0.4), nullptr);
    const T_POINT2D rect[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    EXPECT_EQ(m.SelectEntityByRect(rect, 4, EPickMask::All, true, true), 1);
    EXPECT_TRUE(d->ISSelected());
    EXPECT_FALSE(a->ISSelected() || b->ISSelected() || c->ISSelected());
    // Distances by kind: on a line, on an arc, inside a closed hatch.
    auto* l = Line(m, {{10, 0}, {20, 0}});
    EXPECT_NEAR(CCadManager::EntityDistance(l, 15, 3), 3, 1e-12);
    auto* arc = Arc(m, 50, 50, 10, 0, M_PI / 2);
    EXPECT_NEAR(CCadManager::EntityDistance(arc, 50 + 12 * std::cos(0.7), 50 + 12 * std::sin(0.7)), 2, 1e-9);
    EXPECT_NEAR(CCadManager::EntityDistance(arc, 40, 50), std::hypot(10, 10), 1e-9); // nearer end
    auto* h = new CEntityHatch(&m);
    h->AddPath(0, 0);
    for (auto [x, y] : {std::pair{100.0, 100.0}, {110.0, 100.0}, {110.0, 110.0}, {100.0, 110.0}})
        h->AddPathVertex(0, {x, y, 0, 0});
    EXPECT_EQ(CCadManager::EntityDistance(h, 105, 105), 0);
    EXPECT_EQ(m.FindNearestEntityObj(105, 105, 0.01), h);
    // Inside a filled area a line or point within the aperture is what the click means, whatever
    // was drawn last; away from them the area is picked.
    auto* inner = Line(m, {{101, 104}, {109, 104}});
    auto* mark = Pt(m, 108, 108);
    m.ZOBottom(inner);
    m.ZOBottom(mark);
    EXPECT_EQ(m.FindNearestEntityObj(105, 104.3, 0.5), inner);
    EXPECT_EQ(m.FindNearestEntityObj(107.8, 108.1, 0.5), mark);
    EXPECT_EQ(m.FindNearestEntityObj(102, 107, 0.5), h);
    EXPECT_TRUE(CCadManager::IsAreaHit(h, 0));
    EXPECT_FALSE(CCadManager::IsAreaHit(h, 0.2)) << "near its outline a hatch is a line";
}

namespace {
QPolygonF Square(double x0, double y0, double x1, double y1)
{
    return QPolygonF({QPointF(x0, y0), QPointF(x1, y0), QPointF(x1, y1), QPointF(x0, y1)});
}
} // namespace

// Three squares: A [0,10]², B [5,15]x[0,10], C [2,8]x[5,15]. Probe points by how many squares
// cover them and which.
TEST(HatchFillModes, EachModeCoversTheZonesItNames)
{
    const std::vector<QPolygonF> rings = {Square(0, 0, 10, 10), Square(5, 0, 15, 10), Square(2, 5, 8, 15)};
    struct SProbe {
        QPointF at;
        const char* what;
    };
    const SProbe probes[] = {
        {{1, 1}, "A only"},   {{14, 1}, "B only"},   {{5, 14}, "C only"},     {{7, 2}, "A and B"},
        {{3, 7}, "A and C"},  {{7.5, 7}, "A, B, C"}, {{20, 20}, "none"},
    };
    const struct {
        int mode;
        bool inside[7];
    } cases[] = {
        {0, {true, true, true, false, false, true, false}},   // alternating
        {1, {true, true, true, false, false, false, false}},  // exactly one
        {2, {false, false, false, false, false, true, false}}, // all three
        {3, {false, false, false, true, true, true, false}},   // two or more
        {4, {true, true, true, true, true, true, false}},      // union
        {5, {true, false, false, false, false, false, false}}, // A less the others
        {9, {true, true, true, false, false, true, false}},   // unknown: as 0
    };
    for (const auto& c : cases) {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (const QPolygonF& ring : HatchFillModeRings(rings, c.mode))
            path.addPolygon(ring), path.closeSubpath();
        for (size_t i = 0; i < std::size(probes); ++i)
            EXPECT_EQ(path.contains(probes[i].at), c.inside[i]) << "mode " << c.mode << ", " << probes[i].what;
    }
    // Nothing shared: intersection empty, the rest as drawn.
    const std::vector<QPolygonF> apart = {Square(0, 0, 1, 1), Square(5, 5, 6, 6)};
    EXPECT_TRUE(HatchFillModeRings(apart, 2).empty());
    EXPECT_TRUE(HatchFillModeRings({}, 4).empty());
}

// The coverage mask a view fills crossed outlines through: the same zones as the outlines of the
// fill modes, pixel by pixel, also past 64 paths (counted in passes of 64), and clipped to its
// rectangle.
TEST(HatchFillModes, TheCoverageMaskCoversWhatEachModeNames)
{
    // The three squares above at 10 pixels a unit, seen through a clip that starts at (-30, -40).
    std::vector<QPolygonF> rings = {Square(0, 0, 100, 100), Square(50, 0, 150, 100), Square(20, 50, 80, 150)};
    const QRect clip(-30, -40, 250, 250);
    const QPoint probes[] = {{10, 10}, {140, 10}, {50, 140}, {70, 20}, {30, 70}, {75, 70}, {200, 200}};
    for (int mode = 0; mode <= 9; ++mode) {
        const QImage mask = HatchCoverageMask(rings, mode, clip);
        ASSERT_EQ(mask.size(), clip.size());
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (const QPolygonF& ring : HatchFillModeRings(rings, mode))
            path.addPolygon(ring), path.closeSubpath();
        for (const QPoint& p : probes) {
            const bool covered = qAlpha(mask.pixel(p - clip.topLeft())) == 255;
            EXPECT_EQ(covered, path.contains(QPointF(p) + QPointF(0.5, 0.5))) << "mode " << mode << " at " << p.x()
                                                                               << ", " << p.y();
        }
    }
    // A square side on a pixel's edge takes the pixels whose centres it holds, no more.
    const QImage one = HatchCoverageMask({Square(2, 2, 5, 4)}, 0, QRect(0, 0, 8, 8));
    int lit = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            lit += qAlpha(one.pixel(x, y)) == 255;
    EXPECT_EQ(lit, 6);
    // 70 paths, the first apart: the passes of 64 add up.
    std::vector<QPolygonF> many(70, Square(10, 10, 20, 20));
    many[0] = Square(30, 30, 40, 40);
    const struct {
        int mode;
        bool shared, apart; // at (15, 15), where 69 paths are; at (35, 35), the first alone
    } cases[] = {{1, false, true}, {2, false, false}, {3, true, false}, {4, true, true}, {5, false, true}, {0, true, true}};
    for (const auto& c : cases) {
        const QImage mask = HatchCoverageMask(many, c.mode, QRect(0, 0, 50, 50));
        EXPECT_EQ(qAlpha(mask.pixel(15, 15)) == 255, c.shared) << c.mode;
        EXPECT_EQ(qAlpha(mask.pixel(35, 35)) == 255, c.apart) << c.mode;
    }
}

// The measures of what a hatch covers: exact for squares in each mode and for an outline crossing
// itself, far from the origin too, and against the coverage mask for random crossed rings.
TEST(HatchFillModes, TheCoveredAreaAndItsOutlineAreMeasuredInEachMode)
{
    const std::vector<QPolygonF> squares = {Square(0, 0, 10, 10), Square(5, 0, 15, 10), Square(2, 5, 8, 15)};
    const struct {
        const char* what;
        std::vector<QPolygonF> rings;
        int mode;
        double area, perimeter;
    } cases[] = {
        {"two squares, odd-even", {Square(0, 0, 10, 10), Square(5, 5, 15, 15)}, 0, 150, 80},
        {"two squares, covered once", {Square(0, 0, 10, 10), Square(5, 5, 15, 15)}, 1, 150, 80},
        {"two squares, by both", {Square(0, 0, 10, 10), Square(5, 5, 15, 15)}, 2, 25, 20},
        {"two squares, two or more", {Square(0, 0, 10, 10), Square(5, 5, 15, 15)}, 3, 25, 20},
        {"two squares, union", {Square(0, 0, 10, 10), Square(5, 5, 15, 15)}, 4, 175, 60},
        {"two squares, first less the other", {Square(0, 0, 10, 10), Square(5, 5, 15, 15)}, 5, 75, 40},
        {"a square and its island", {Square(0, 0, 10, 10), Square(2, 2, 4, 4)}, 0, 96, 48},
        {"an island in union", {Square(0, 0, 10, 10), Square(2, 2, 4, 4)}, 4, 100, 40},
        {"three squares, all three", squares, 2, 15, 16},
        {"three squares, union", squares, 4, 180, 60},
        {"side by side, union", {Square(0, 0, 10, 10), Square(10, 0, 20, 10)}, 4, 200, 60},
        {"bow tie", {QPolygonF({QPointF(0, 0), QPointF(10, 10), QPointF(10, 0), QPointF(0, 10)})}, 0, 50,
         20 + 2 * std::hypot(10.0, 10.0)},
        {"one ring in mode 3 draws as odd-even", {Square(0, 0, 10, 10)}, 3, 100, 40},
        {"far from the origin", {Square(5e6, 4.9e6, 5e6 + 10, 4.9e6 + 10), Square(5e6 + 5, 4.9e6 + 5, 5e6 + 15, 4.9e6 + 15)},
         4, 175, 60},
    };
    for (const auto& c : cases) {
        double area = -1, perimeter = -1;
        EXPECT_TRUE(HatchCoveredMeasures(c.rings, c.mode, area, perimeter)) << c.what;
        EXPECT_NEAR(area, c.area, 1e-6) << c.what;
        EXPECT_NEAR(perimeter, c.perimeter, 1e-6) << c.what;
    }
    // Random rings that cross one another and themselves: the area agrees with the mask's pixels
    // (10,000 pixels a unit square) within a thousandth of the bounds.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> u(0, 10);
    for (int mode = 0; mode <= 5; ++mode) {
        std::vector<QPolygonF> rings(3);
        for (QPolygonF& ring : rings)
            for (int i = 0; i < 7; ++i)
                ring.append(QPointF(u(random), u(random)));
        double area = 0, perimeter = 0;
        ASSERT_TRUE(HatchCoveredMeasures(rings, mode, area, perimeter));
        std::vector<QPolygonF> pixels;
        for (const QPolygonF& ring : rings)
            pixels.push_back(QTransform::fromScale(100, 100).map(ring));
        const QImage mask = HatchCoverageMask(pixels, mode, QRect(0, 0, 1000, 1000));
        long lit = 0;
        for (int y = 0; y < 1000; ++y)
            for (int x = 0; x < 1000; ++x)
                lit += qAlpha(mask.pixel(x, y)) == 255;
        EXPECT_NEAR(area, lit / 10000.0, 0.1) << "mode " << mode;
    }
    // A plain ring of 200,001 corners is measured; a star of 20,001 spikes (tens of millions of
    // crossings) gives up, measuring nothing.
    QPolygonF circle, star;
    for (int i = 0; i < 200001; ++i)
        circle.append(QPointF(std::cos(2 * M_PI * i / 200001), std::sin(2 * M_PI * i / 200001)));
    for (int i = 0; i < 20001; ++i) {
        const double a = 2 * M_PI * double((i * 10000) % 20001) / 20001;
        star.append(QPointF(std::cos(a), std::sin(a)));
    }
    double area = 0, perimeter = 0;
    EXPECT_TRUE(HatchCoveredMeasures({circle}, 0, area, perimeter));
    EXPECT_NEAR(area, M_PI, 1e-6);
    EXPECT_NEAR(perimeter, 2 * M_PI, 1e-6);
    EXPECT_FALSE(HatchCoveredMeasures({star}, 0, area, perimeter));
    EXPECT_EQ(area, 0);
    EXPECT_EQ(perimeter, 0);
}

TEST(CadView, AHatchOfTwoPathsDrawsWhatItsFillModeCovers)
{
    CCadManager m;
    auto* h = new CEntityHatch(&m);
    for (int i = 0; i < 2; ++i) {
        h->AddPath(0, 0);
        const double x0 = 20 + 20 * i;
        for (auto [x, y] : {std::pair{x0, 30.0}, {x0 + 40, 30.0}, {x0 + 40, 70.0}, {x0, 70.0}})
            h->AddPathVertex(i, {x, y, 0, 0});
    }
    h->SetColor(tagCOLORSTRUCT::Rgb(255, 0, 0));
    Shot s(m);
    s.view.FitWindowEx({0, 0, 100, 100});
    const struct {
        int mode;
        QRgb left, middle; // [20,40] is the first path only, [40,60] both
    } cases[] = {{0, kRed, 0xFFFFFFFFu}, {2, 0xFFFFFFFFu, kRed}, {4, kRed, kRed}, {5, kRed, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        h->SetHatchFillMode(c.mode);
        s.view.RegenerateAll();
        s.Paint();
        EXPECT_EQ(s.At(30, 50), c.left) << c.mode;
        EXPECT_EQ(s.At(50, 50), c.middle) << c.mode;
        EXPECT_EQ(s.At(70, 50), c.mode == 5 || c.mode == 2 ? 0xFFFFFFFFu : kRed) << c.mode;
    }
}

TEST(CadView, DrawsEachTypeWhereItLies)
{
    CCadManager m;
    auto* p = Pt(m, 20, 20);
    p->SetColor(tagCOLORSTRUCT::Rgb(255, 0, 0));
    auto* l = Line(m, {{10, 80}, {90, 80}});
    l->SetColor(tagCOLORSTRUCT::Rgb(0, 0, 255));
    auto* arc = Arc(m, 60, 30, 10, 0, M_PI / 2);
    arc->SetColor(tagCOLORSTRUCT::Rgb(0, 160, 0));
    auto* h = new CEntityHatch(&m);
    h->AddPath(0, 0);
    for (auto [x, y] : {std::pair{30.0, 40.0}, {45.0, 40.0}, {45.0, 55.0}, {30.0, 55.0}})
        h->AddPathVertex(0, {x, y, 0, 0});
    h->SetColor(tagCOLORSTRUCT::Rgb(255, 0, 0));
    Shot s(m);
    s.view.FitWindowEx({0, 0, 100, 100});
    s.Paint();
    EXPECT_EQ(s.At(20, 20), kRed);              // the cross's centre
    EXPECT_GE(s.CountNear(20, 20, 5, kRed), 7); // and its arms
    EXPECT_EQ(s.At(50, 80), 0xFF0000FFu);       // the line
    EXPECT_EQ(s.At(50, 60), 0xFFFFFFFFu);       // background away from it
    EXPECT_GE(s.CountNear(60 + 10 * std::cos(0.8), 30 + 10 * std::sin(0.8), 1, 0xFF00A000u), 1);
    EXPECT_EQ(s.CountNear(60 - 10, 30, 1, 0xFF00A000u), 0); // not the other half of the circle
    EXPECT_EQ(s.At(37, 47), kRed);                          // inside the solid hatch
    // Hidden layers draw nothing.
    auto* hidden = new CLayer(&m);
    hidden->SetVisible(false);
    l->SetLayer(hidden);
    m.DoRemakeDispList();
    s.Paint();
    EXPECT_EQ(s.At(50, 80), 0xFFFFFFFFu);
    // A white entity on the white paper is drawn in the foreground colour.
    auto* w = Line(m, {{10, 90}, {90, 90}});
    w->SetColor(tagCOLORSTRUCT::Rgb(250, 250, 250));
    m.DoRepaint();
    s.Paint();
    EXPECT_EQ(s.At(50, 90), 0xFF000000u);
}

TEST(CadView, LineTypesLeaveGaps)
{
    CCadManager m;
    auto* solid = Line(m, {{0, 40}, {100, 40}});
    auto* dashed = Line(m, {{0, 60}, {100, 60}});
    dashed->SetPenSymbol(static_cast<CPenSymbol*>(m.FindEntityByEUID(gcEUID_PEN_DASHED)));
    Shot s(m);
    s.view.FitWindowEx({0, 0, 100, 100});
    s.Paint();
    auto count = [&](double y) {
        int n = 0;
        const int row = s.view.RealToPixel(0, y).y();
        for (int x = 20; x < 180; ++x)
            n += (s.img.pixel(x, row) | 0xFF000000u) == 0xFF000000u;
        return n;
    };
    EXPECT_EQ(count(40), 160);
    EXPECT_GT(count(60), 40);
    EXPECT_LT(count(60), 140);
    (void)solid;
}

TEST(CadView, RotatedTextStaysWithinItsExtents)
{
    CCadManager m;
    for (uint16_t esc : {0, 300, 900, 1800, 2450}) {
        CCadManager mm;
        auto* t = new CEntityText(&mm);
        t->SetText("Gemra 123");
        t->SetFontSize(10000); // 10 m at 1:1000
        t->SetXYZ(50, 50, 0);
        t->SetEscapement(esc);
        t->SetTextAlign(2 | 16); // centred both ways
        t->SetColor(tagCOLORSTRUCT::Rgb(255, 0, 0));
        Shot s(mm, 300, 300);
        s.view.FitWindowEx({0, 0, 100, 100});
        s.Paint();
        double a, b, c, d;
        ASSERT_TRUE(t->GetExtents(a, b, c, d));
        const QPoint lo = s.view.RealToPixel(a, d), hi = s.view.RealToPixel(c, b);
        int inside = 0, outside = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x) {
                const QRgb px = s.img.pixel(x, y) | 0xFF000000u;
                if (px == 0xFFFFFFFFu)
                    continue; // paper
                if (x >= lo.x() - 1 && x <= hi.x() + 1 && y >= lo.y() - 1 && y <= hi.y() + 1)
                    ++inside;
                else
                    ++outside;
            }
        EXPECT_GT(inside, 50) << esc;
        EXPECT_EQ(outside, 0) << esc;
    }
}

TEST(CadView, RedrawsOnlyWhatChangedAndKeepsSelectionApart)
{
    CCadManager m;
    for (int i = 0; i < 100; ++i)
        Pt(m, i % 10 * 10.0, i / 10 * 10.0);
    auto* moved = Pt(m, 5, 5);
    Shot s(m);
    int asked = 0;
    s.view.SetRepaintCallback([&](const QRect&) { ++asked; });
    s.view.FitWindowEx({0, 0, 100, 100});
    m.DoRepaint(); // the first repaint of a drawing is whole
    s.Paint();
    const uint64_t drawn = s.view.GetDrawnEntityCount();
    EXPECT_EQ(drawn, 101u);
    asked = 0;
    moved->SetXYZ(45, 45, 0);
    m.TestAndRepaint();
    EXPECT_GE(asked, 1);
    s.Paint();
    // Only the neighbourhoods of the old and new places were drawn again.
    EXPECT_LT(s.view.GetDrawnEntityCount() - drawn, 40u);
    EXPECT_EQ(s.At(45, 45), 0xFF000000u);
    // Selecting draws the highlight over the cache without rendering it again.
    const uint64_t renders = s.view.GetRenderCount();
    moved->SetSelected(true);
    m.TestAndRepaint();
    s.Paint();
    EXPECT_EQ(s.view.GetRenderCount(), renders);
    EXPECT_EQ(s.At(45, 45), m.GetViewColors().Selection);
}

TEST(CadView, GhostsAreDrawnOverTheDrawing)
{
    CCadManager m;
    Shot s(m);
    s.view.FitWindowEx({0, 0, 100, 100});
    CGhostPLine g(&s.view);
    g.AddVertex(10, 10, 0);
    g.AddVertex(90, 10, 0);
    g.AddSeparator();
    g.AddVertex(10, 90, 0);
    s.view.SetGhost(&g);
    s.Paint();
    EXPECT_EQ(s.At(50, 10), 0xFF000000u);
    EXPECT_EQ(s.At(50, 50), 0xFFFFFFFFu); // nothing across the separator
}

TEST(CadView, DynamicPanMovesTheImageAndRendersOnceAtTheEnd)
{
    CCadManager m;
    Pt(m, 50, 50);
    Shot s(m);
    s.view.FitWindowEx({0, 0, 100, 100});
    s.Paint();
    const uint64_t renders = s.view.GetRenderCount();
    s.view.StartPan();
    for (int i = 1; i <= 10; ++i) {
        s.view.ScrollTo(i * 3, 0);
        s.Paint();
    }
    EXPECT_EQ(s.view.GetRenderCount(), renders);
    const QPoint before = s.view.RealToPixel(50, 50);
    s.view.EndPan();
    s.Paint();
    EXPECT_EQ(s.view.RealToPixel(50, 50), before + QPoint(30, 0));
    EXPECT_EQ(s.img.pixel(before + QPoint(30, 0)) | 0xFF000000u, 0xFF000000u);
}

TEST(CadView, PanAndZoomOptionsThatLeaveSomethingOutDrawEveryMovingFrameWithThem)
{
    // Texts left out while moving, drawn when still.
    SetCadRenderOptionsSource([](ECadViewPhase phase) {
        SCadRenderOptions o;
        o.HideTexts = phase != ECadViewPhase::Still;
        return o;
    });
    CCadManager m;
    Line(m, {{10, 20}, {90, 20}});
    auto* t = new CEntityText(&m);
    t->SetText("MMMM");
    t->SetFontSize(10000);
    t->SetXYZ(20, 60, 0);
    Shot s(m);
    s.view.FitWindowEx({0, 0, 100, 100});
    s.Paint();
    const int still = s.CountNear(35, 65, 40, 0xFF000000u);
    ASSERT_GT(still, 20);
    const uint64_t renders = s.view.GetRenderCount();
    const QPoint line = s.view.RealToPixel(50, 20);

    s.view.StartPan();
    s.view.ScrollTo(10, 0);
    s.Paint();
    EXPECT_EQ(s.view.GetMovingFrameCount(), 1u);
    EXPECT_EQ(s.view.GetRenderCount(), renders); // the still picture is kept for the end
    EXPECT_EQ(s.CountNear(35, 65, 40, 0xFF000000u), 0);
    EXPECT_EQ(s.img.pixel(line + QPoint(10, 0)) | 0xFF000000u, 0xFF000000u); // the line, moved
    s.view.EndPan();
    s.Paint();
    EXPECT_GT(s.CountNear(35, 65, 45, 0xFF000000u), 20);

    const QPoint at(100, 100);
    const QPoint lineNow = s.view.RealToPixel(50, 20);
    s.view.StartDynamicZoom(at.x(), at.y());
    s.view.DynamicZoom(1.2);
    s.Paint();
    EXPECT_EQ(s.view.GetMovingFrameCount(), 2u);
    EXPECT_EQ(s.img.pixel(at + (lineNow - at) * 1.2) | 0xFF000000u, 0xFF000000u); // scaled about the pointer
    int text = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            text += y < at.y() + (lineNow.y() - at.y()) * 1.2 - 3 && (s.img.pixel(x, y) | 0xFF000000u) == 0xFF000000u;
    EXPECT_EQ(text, 0);
    s.view.EndDynamicZoom();

    // Nothing left out: the moving picture is the still one, moved.
    SetCadRenderOptionsSource(nullptr);
    s.Paint();
    s.view.StartPan();
    s.view.ScrollTo(0, 5);
    s.Paint();
    EXPECT_EQ(s.view.GetMovingFrameCount(), 2u);
    s.view.EndPan();
}

TEST(CadView, ImagesShowTheirPictureByThePlacementOrACrossedFrameWithout)
{
    // A 4 x 2 picture of 4 x 2 cm, its top row red and its bottom row green, ten units a pixel
    // (scale 1000: factors 0.001) about the centre (40, 30).
    constexpr QRgb kGreen = 0xFF00C000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
    QImage pic(4, 2, QImage::Format_ARGB32);
    pic.setDotsPerMeterX(100);
    pic.setDotsPerMeterY(100);
    for (int x = 0; x < 4; ++x)
        pic.setPixel(x, 0, kRed), pic.setPixel(x, 1, kGreen);
    const uint32_t handle = rasterCreate(pic, "pic.png");
    CCadManager m;
    auto* im = new CEntityImage(&m);
    im->SetColor(tagCOLORSTRUCT::Rgb(0, 0, 255));
    im->SetPixelSize(4, 2);
    gcIMAGEPARAMS2 prm;
    prm.hImage = handle;
    prm.OriginX = 40;
    prm.OriginY = 30;
    prm.InvScaleX = prm.InvScaleY = 0.001;
    Shot s(m);
    s.view.FitWindowEx({-20, 0, 80, 100});
    struct Case {
        double rotation;
        double redX, redY, greenX, greenY, outX, outY;
    };
    // Upright it covers (20..60, 20..40); turned a quarter left about its centre, (30..50, 10..50).
    for (const Case& c : {Case{0, 40, 35, 40, 25, 40, 45}, Case{M_PI / 2, 35, 30, 45, 30, 55, 30}}) {
        SCOPED_TRACE(c.rotation);
        prm.NegRotation = -c.rotation;
        im->SetParamsEx(&prm);
        m.DoRepaint();
        s.Paint();
        EXPECT_EQ(s.At(c.redX, c.redY), kRed);
        EXPECT_EQ(s.At(c.greenX, c.greenY), kGreen);
        EXPECT_EQ(s.At(c.outX, c.outY), kWhite);
    }
    // The painter gives back the reference it takes: the entity's and ours remain.
    EXPECT_EQ(rasterRefCount(handle), 2);

    // Borders only: the frame, nothing inside; hidden: nothing at all.
    prm.NegRotation = 0;
    im->SetParamsEx(&prm);
    im->SetFlags(CEntityImage::FlagBordersOnly);
    m.DoRepaint();
    s.Paint();
    EXPECT_EQ(s.At(40, 30), kWhite);
    EXPECT_GE(s.CountNear(40, 20, 1, kBlue), 1);
    im->SetFlags(CEntityImage::FlagHidden | CEntityImage::FlagBordersOnly);
    m.DoRepaint();
    s.Paint();
    EXPECT_EQ(s.CountNear(40, 20, 1, kBlue), 0);

    // A picture whose file is missing: the frame, crossed.
    im->SetFlags(0);
    prm.hImage = 0;
    im->SetParamsEx(&prm);
    m.DoRepaint();
    s.Paint();
    EXPECT_GE(s.CountNear(40, 30, 1, kBlue), 1); // where the diagonals cross
    EXPECT_GE(s.CountNear(40, 20, 1, kBlue), 1);
    EXPECT_EQ(s.At(40, 37), kWhite);
    EXPECT_EQ(rasterRefCount(handle), 1);
    rasterRelease(handle);
}

// The transparency settings act on the pixels drawn: a colour made transparent shows what lies
// under it, the forced colour paints what stays.
TEST(CadView, TransparentColoursShowTheDrawingUnderTheImage)
{
    constexpr QRgb kGreen = 0xFF00C000, kWhite = 0xFFFFFFFF, kBlue = 0xFF0000FF;
    QImage pic(4, 2, QImage::Format_RGB32);
    pic.setDotsPerMeterX(100);
    pic.setDotsPerMeterY(100);
    for (int x = 0; x < 4; ++x)
        pic.setPixel(x, 0, kRed), pic.setPixel(x, 1, kGreen);
    const uint32_t handle = rasterCreate(pic, "pic.png");
    CCadManager m;
    auto* im = new CEntityImage(&m);
    gcIMAGEPARAMS2 prm;
    prm.hImage = handle;
    prm.OriginX = 40;
    prm.OriginY = 30;
    prm.InvScaleX = prm.InvScaleY = 0.001; // 40 x 20 about (40, 30)
    im->SetParamsEx(&prm);
    Shot s(m);
    s.view.FitWindowEx({-20, 0, 80, 100});
    STranspSettings t;
    t.Mode = STranspSettings::ModeByColors;
    t.ColorCount = 1;
    t.Colors[0] = imgRgbToColorRef(kRed);
    im->SetTransparency(t.ToBytes());
    m.DoRepaint();
    s.Paint();
    EXPECT_EQ(s.At(40, 35), kWhite); // the red row is gone
    EXPECT_EQ(s.At(40, 25), kGreen);
    t.ForceColor = 1;
    t.ForcedColor = imgRgbToColorRef(kBlue);
    im->SetTransparency(t.ToBytes());
    m.DoRepaint();
    s.Paint();
    EXPECT_EQ(s.At(40, 35), kWhite);
    EXPECT_EQ(s.At(40, 25), kBlue);
    // The option that leaves transparency out (while moving) draws the picture as it is.
    SetCadRenderOptionsSource([](ECadViewPhase) {
        SCadRenderOptions o;
        o.NoImagesTransparency = true;
        return o;
    });
    m.DoRepaint();
    s.Paint();
    SetCadRenderOptionsSource(nullptr);
    EXPECT_EQ(s.At(40, 35), kRed);
    EXPECT_EQ(s.At(40, 25), kGreen);
    rasterRelease(handle);
}

// Turned and shown smaller than it is, a picture under a luminosity rule shows, pixel for
// pixel, what the plain draw shows, but for the pixels whose shown colour is in the range: there
// the background. The rule meets the pixels the view samples, no others.
TEST(CadView, ALuminosityRuleClearsExactlyTheShownPixelsInItsRange)
{
    QImage pic(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x)
            pic.setPixel(x, y, qRgb((x * 13 + y) & 255, (y * 7) & 255, (x * y) & 255));
    pic.setDotsPerMeterX(100);
    pic.setDotsPerMeterY(100);
    const uint32_t handle = rasterCreate(pic, "pic.png");
    CCadManager m;
    auto* im = new CEntityImage(&m);
    gcIMAGEPARAMS2 prm;
    prm.hImage = handle;
    prm.OriginX = 40;
    prm.OriginY = 30;
    prm.InvScaleX = prm.InvScaleY = 0.001; // 3000 x 2000 units about (40, 30)
    prm.NegRotation = -0.35;
    im->SetParamsEx(&prm);
    Shot s(m, 180, 120);
    for (double side : {4000.0, 800.0}) { // about 1:0.04, then more than a pixel a pixel
        SCOPED_TRACE(side);
        s.view.FitWindowEx({40 - side / 2, 30 - side / 3, 40 + side / 2, 30 + side / 3});
        im->SetTransparency(QByteArray());
        m.DoRepaint();
        const QImage plain = s.Paint().copy();
        STranspSettings t;
        t.Mode = STranspSettings::ModeByLuminosity;
        t.LumMin = 70;
        t.LumMax = 160;
        im->SetTransparency(t.ToBytes());
        m.DoRepaint();
        const QImage& ruled = s.Paint();
        const QRgb background = m.GetViewColors().Background | 0xFF000000u;
        int cleared = 0, kept = 0, wrong = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                const QRgb a = plain.pixel(x, y) | 0xFF000000u, b = ruled.pixel(x, y) | 0xFF000000u;
                const int lum = imgLuminosity(a);
                const bool inPicture = a != background;
                if (inPicture && lum >= t.LumMin && lum <= t.LumMax)
                    cleared += b == background, wrong += b != background;
                else
                    kept += a == b, wrong += a != b;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(cleared, 500);
        EXPECT_GT(kept, 500);
    }
    rasterRelease(handle);
}

// Symbols drawn from their steps: a filled square fills, an outline leaves its middle empty, an
// arc bends; a bad or empty definition draws the default cross.
TEST(CadView, PointSymbolsDrawTheirStepsAndABadDefinitionTheCross)
{
    struct {
        const char* definition;
        bool good;
    } parses[] = {
        {"GSYM 1\nL -1 0 1 0\nA 0 0 0.5 0 360\nP -1 -1 1 -1 0 1\nF -1 -1 1 -1 1 1 -1 1", true},
        {"GSYM 1;L -1 0 1 0;  ;L 0 -1 0 1", true},
        {"", false},
        {"L -1 0 1 0", false},             // no header
        {"GSYM 2\nL -1 0 1 0", false},     // another version
        {"GSYM 1\nL -1 0 1", false},       // a value short
        {"GSYM 1\nP 0 0 1 1", false},      // two corners
        {"GSYM 1\nA 0 0 -1 0 90", false},  // negative radius
        {"GSYM 1\nL -1 0 1e300 0", false}, // beyond reach
        {"GSYM 1\nL -1 0 nan 0", false},   // not a number
        {"GSYM 1\nQ 0 0 1 1", false},      // unknown step
        {"GSYM 1\nLL -1 0 1 0", false},    // unknown step
    };
    for (const auto& c : parses) {
        CSymbolSteps steps;
        QString error;
        EXPECT_EQ(CSymbolSteps::Parse(c.definition, steps, &error), c.good) << c.definition;
        EXPECT_EQ(error.isEmpty(), c.good) << c.definition;
        if (c.good) {
            CSymbolSteps again;
            ASSERT_TRUE(CSymbolSteps::Parse(steps.Format(), again));
            EXPECT_EQ(again.Format(), steps.Format());
        } else {
            EXPECT_TRUE(steps.IsEmpty());
        }
    }

    CCadManager m;
    auto symbol = [&](const char* name, const QByteArray& def) {
        auto* s = new CPointSymbol(nullptr, &m);
        s->SetName(QString::fromLatin1(name));
        s->SetDefinition(def);
        s->AutoCreateEUID();
        return s;
    };
    CPointSymbol* filled = symbol("pieno", "GSYM 1\nF -1 -1 1 -1 1 1 -1 1");
    CPointSymbol* outline = symbol("vuoto", "GSYM 1\nP -1 -1 1 -1 1 1 -1 1");
    CPointSymbol* bad = symbol("rotto", "GSYM 1\nF -1 -1 1");
    struct {
        double x;
        CPointSymbol* symbol;
        bool centre;
        int minNear, maxNear; // red pixels within 8 pixels of the centre
    } cases[] = {{20, filled, true, 200, 289}, {50, outline, false, 0, 0}, {80, bad, true, 20, 40}};
    for (const auto& c : cases) {
        CEntityPoint* p = Pt(m, c.x, 50);
        p->SetColor(tagCOLORSTRUCT::Rgb(255, 0, 0));
        p->SetSymbol(c.symbol);
        p->SetSymbolSize(6000); // 6 mm: a square of about 22 pixels at 96 dpi
    }
    Shot s(m);
    s.view.FitWindowEx({0, 0, 100, 100});
    s.Paint();
    for (const auto& c : cases) {
        EXPECT_EQ(s.At(c.x, 50) == kRed, c.centre) << c.x;
        const int near = s.CountNear(c.x, 50, 8, kRed);
        EXPECT_GE(near, c.minNear) << c.x;
        EXPECT_LE(near, c.maxNear) << c.x;
    }
    // the outline lies farther out, all round
    EXPECT_GE(s.CountNear(50, 50, 14, kRed), 60);
    // the system point symbol is kept in steps too
    auto* sys = static_cast<CPointSymbol*>(m.FindEntityByEUID(gcEUID_POINTSYMBOL));
    ASSERT_NE(sys, nullptr);
    CSymbolSteps steps;
    EXPECT_TRUE(CSymbolSteps::Parse(sys->GetDefinition(), steps));
}

// A bulged side of a hatch is an arc for the fill, the extents and picking alike: a half disc
// below the chord from (0, 0) to (10, 0).
TEST(CadView, HatchSidesWithABulgeAreArcs)
{
    CCadManager m;
    auto* h = new CEntityHatch(&m);
    h->AddPath(0, 0);
    h->AddPathVertex(0, {0, 0, 1.0, 0}); // half a circle, counterclockwise: through (5, -5)
    h->AddPathVertex(0, {10, 0, 0, 0});
    h->SetColor(tagCOLORSTRUCT::Rgb(255, 0, 0));
    h->AutoCreateEUID();
    double x0, y0, x1, y1;
    ASSERT_TRUE(h->GetExtents(x0, y0, x1, y1));
    EXPECT_NEAR(x0, 0, 1e-9);
    EXPECT_NEAR(x1, 10, 1e-9);
    EXPECT_NEAR(y0, -5, 1e-9);
    EXPECT_NEAR(y1, 0, 1e-9);

    Shot s(m);
    s.view.FitWindowEx({-10, -10, 20, 10});
    s.Paint();
    EXPECT_EQ(s.At(5, -4), kRed);     // inside the half disc, well below the chord
    EXPECT_EQ(s.At(2, -3.5), kRed);   // near the arc, off any straight side
    EXPECT_NE(s.At(5, 2), kRed);      // above the chord
    EXPECT_NE(s.At(0.5, -4.5), kRed); // outside the arc, inside its box

    // picked by the arc: 1 unit below it, far from the chord and from both vertices
    EXPECT_EQ(m.FindNearestEntityObj(5, -6, 1.5), h);
    EXPECT_EQ(m.FindNearestEntityObj(-1.5, -5, 1.0), nullptr);
    // a negative bulge bends the other way
    auto* up = new CEntityHatch(&m);
    up->AddPath(0, 0);
    up->AddPathVertex(0, {20, 0, -1.0, 0});
    up->AddPathVertex(0, {30, 0, 0, 0});
    up->AutoCreateEUID();
    ASSERT_TRUE(up->GetExtents(x0, y0, x1, y1));
    EXPECT_NEAR(y0, 0, 1e-9);
    EXPECT_NEAR(y1, 5, 1e-9);
}

// A pan moves the cached image and renders only the strips that came into view: the result is
// the image a full render of the new frame gives, in every direction.
TEST(CadView, PanByStripsGivesTheImageOfAFullRender)
{
    CCadManager m;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-20, 120);
    for (int i = 0; i < 300; ++i)
        Pt(m, u(rng), u(rng));
    for (int i = 0; i < 40; ++i)
        Line(m, {{u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}});
    const QPoint moves[] = {{32, 0}, {-17, 0}, {0, 23}, {0, -40}, {11, -9}, {-25, 30}};
    for (const QPoint& d : moves) {
        Shot s(m, 240, 180);
        s.view.FitWindowEx({0, 0, 100, 100});
        s.Paint();
        const uint64_t renders = s.view.GetRenderCount();
        s.view.StartPan();
        s.view.ScrollTo(d.x(), d.y());
        s.view.EndPan();
        const QImage panned = s.Paint().copy();
        EXPECT_LE(s.view.GetRenderCount() - renders, 2u) << d.x() << "," << d.y(); // the strips only
        s.view.RegenerateAll();
        const QImage full = s.Paint().copy();
        // Lines cut at a strip's edge may round a few pixels the other way; a wrong shift would
        // move thousands.
        int differ = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x)
                differ += panned.pixel(x, y) != full.pixel(x, y);
        EXPECT_LE(differ, 40) << d.x() << "," << d.y();
    }
}
