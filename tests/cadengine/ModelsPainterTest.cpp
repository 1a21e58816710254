// TINs and point clouds drawn by the engine's painter in every switch state, compared by pixels
// with a plain QPainter drawing of the same geometry read through the engine's interface.
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadPainter.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/GCadPalette.h"
#include "platform/cadengine/GCadView.h"
#include "platform/com/SmartRef.h"
#include "platform/tin/ITrgManager.h"
#include "tests/cadengine/PixelDiff.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <thread>

namespace {
// Draws TINs and point clouds through the engine's painter into a small white image, draws the
// same geometry again with plain QPainter calls, and expects no differing pixels. Both drawings
// share one world-to-pixel mapping, and the plain one reads its sides, points and mesh back from
// the engine, so only the drawing itself is compared. The fixture builds the TIN and holds the
// manager that the entities and views work on. Most picture comparisons also check that something
// was inked, since two blank images would match. The last test goes through a whole view instead
// and looks at how many bands it was rendered in.
constexpr int kW = 200, kH = 160;
constexpr QRgb kBack = 0xFFFFFFFFu;

// 10 pixels a metre, the origin at (20, 140), north up.
QTransform WorldToPixel()
{
    // x' = 10x + 20 and y' = 140 - 10y, so the world point (3, 3) lands on pixel (50, 110). The
    // image shows x from -2 to 18 and y from -2 to 14, which leaves a margin around the TIN and
    // the cloud.
    return QTransform(10, 0, 0, -10, 20, 140);
}

QImage Blank()
{
    QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor::fromRgb(kBack));
    return img;
}

QImage ThroughPainter(CCadManager& m, const CCadEntity* e)
{
    QImage img = Blank();
    QPainter p(&img);
    CCadPainter cp(p, m, WorldToPixel(), 0.1, 96);
    cp.Draw(e);
    return img;
}

// Counts the pixels that are not background. Alpha is forced to opaque before comparing, so only a
// difference in red, green or blue counts.
int Inked(const QImage& a)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (a.pixel(x, y) | 0xFF000000u) != kBack;
    return n;
}

class ModelsPainterTest : public ::testing::Test {
protected:
    // Gives the engine the same white background that Blank() fills with, so an untouched pixel
    // can be tested against kBack.
    void SetUp() override
    {
        auto colors = m.GetViewColors();
        colors.Background = kBack;
        m.ApplyColorToAllView(colors);
    }
    // A 4 x 3 grid of 3 m cells rising eastwards, one breakline across, vertex 1 coloured.
    CEntityTriangles* Tin()
    {
        auto* t = new CEntityTriangles(&m, 7);
        t->AutoCreateEUID();
        t->SetColor(tagCOLORSTRUCT::Rgb(0, 0, 200));
        TSmartRef<ITrgManager> mgr;
        GetTDIObject(mgr.Put());
        std::vector<uint32_t> h;
        for (int j = 0; j <= 3; ++j)
            for (int i = 0; i <= 4; ++i) {
                // Vertices go in row by row, so h[j * 5 + i] is column i of row j. The 0.4 m shift
                // of odd rows makes the two diagonals of a cell unequal, so no cell is a square
                // that could be split either way. Z climbs by 1, 3, 5 and 7 m over successive
                // cells to the east, which gives the faces different slopes for the shading test.
                STrgInputVertex v;
                v.x = i * 3 + (j % 2) * 0.4, v.y = j * 3, v.z = 100 + i * i + j;
                h.push_back(mgr->AddVertex(&v));
            }
        // Runs from h[0] at (0, 0) to h[19] at (12.4, 9), the opposite corner. It is added before
        // Triangulate so that the triangulation holds constrained sides, which the highlight cases
        // need to have anything to draw.
        STrgBreakline bl;
        const uint32_t b = mgr->AddBreakline(&bl);
        mgr->AddBreaklineVertex(b, h[0]);
        mgr->AddBreaklineVertex(b, h[19]);
        EXPECT_EQ(mgr->Triangulate(nullptr, nullptr), S_OK);
        STrgVertex v;
        // The vertex is read first and written back with only its colour changed, so its position
        // stays (3.4, 3, 102). PlainSides recognises this exact colour value, so the two must
        // change together.
        mgr->GetVertex(h[6], &v);
        v.color = 0xFF00FF00u; // a colour reference: green
        mgr->SetVertex(h[6], &v);
        t->SetTRGManagerObject(mgr.Get());
        return t;
    }
    QPointF Px(double x, double y) const { return WorldToPixel().map(QPointF(x, y)); }

    // Sides run by run of one colour, then the constraints wider; the hull only when asked.
    QImage PlainSides(CEntityTriangles* t, bool edges, bool hilite, bool hullOnly)
    {
        QImage img = Blank();
        QPainter p(&img);
        // Adopt takes over the reference the getter hands out, so it is released when this
        // function ends.
        TSmartRef<ITrgManager> mgr = TSmartRef<ITrgManager>::Adopt(t->GetTRGManagerObject());
        const QRgb tinRgb = qRgb(0, 0, 200);
        QVector<QLineF> run, constraints;
        QRgb runRgb = tinRgb;
        // Draws the collected lines in the run's colour and empties the run. It has to be called
        // before runRgb changes, or lines already collected would take the next side's colour.
        // Runs follow the order of the walk because sides meet at vertices, where the colour drawn
        // last wins.
        auto flush = [&] {
            if (run.isEmpty())
                return;
            QPen pen(QColor::fromRgb(runRgb), 0);
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            p.drawLines(run);
            run.clear();
        };
        for (uint32_t s = mgr->FirstSide(); s; s = mgr->NextSide(s)) {
            STrgSide side;
            side.size = 32;
            mgr->GetSide(s, &side);
            STrgVertex a, b;
            mgr->GetVertex(side.vertex[0], &a);
            mgr->GetVertex(side.vertex[1], &b);
            const QLineF l(Px(a.x, a.y), Px(b.x, b.y));
            // Fast drawing keeps only the sides with no second triangle, the outer boundary. The
            // jump to the next side skips the colour choice below, so these stay in the TIN's own
            // colour.
            if (hullOnly) {
                if (side.triangle[1] == 0)
                    run.append(l);
                continue;
            }
            // Tested before the edges switch, so highlighted constraints are drawn even when edges
            // are hidden. With highlighting off, a constrained side falls through and is treated
            // like the others.
            if (hilite && side.constrained) {
                constraints.append(l);
                continue;
            }
            if (!edges)
                continue;
            // A side takes the colour of its first vertex alone; a green second vertex leaves it
            // in the TIN's colour.
            const QRgb rgb = a.color == 0xFF00FF00u ? qRgb(0, 0xFF, 0) : tinRgb;
            if (rgb != runRgb)
                flush();
            runRgb = rgb;
            run.append(l);
        }
        // Fast drawing also marks each vertex with a dash. The half pixel is added after mapping,
        // so it is in pixels, and it gives the dash a length that a flat cap would not add.
        if (hullOnly)
            for (uint32_t v = mgr->FirstVertex(); v; v = mgr->NextVertex(v)) {
                STrgVertex a;
                mgr->GetVertex(v, &a);
                const QPointF c = Px(a.x, a.y);
                run.append(QLineF(c, c + QPointF(0.5, 0)));
            }
        // The last run is still pending after the walk. It goes out before the constraints, so
        // that those lie on top.
        flush();
        if (!constraints.isEmpty()) {
            QPen pen(QColor::fromRgb(tinRgb), 2);
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            p.drawLines(constraints);
        }
        return img;
    }

    CCadManager m;
};
} // namespace

TEST_F(ModelsPainterTest, TinSidesInEverySwitchStateMatchThePlainDrawing)
{
    CEntityTriangles* t = Tin();
    struct Case {
        bool hide, hilite, fast;
    };
    for (const Case c : {Case{false, true, false}, Case{false, false, false}, Case{true, true, false},
                         Case{true, false, false}, Case{false, true, true}, Case{true, false, true}}) {
        SCOPED_TRACE(testing::Message() << "hide " << c.hide << " hilite " << c.hilite << " fast " << c.fast);
        t->SetHideEdges(c.hide);
        t->SetHiliteConstraints(c.hilite);
        t->SetFastDraw(c.fast);
        const QImage drawn = ThroughPainter(m, t);
        // Fast drawing overrides both other switches: {false, true, true} and {true, false, true}
        // both expect just the boundary and the vertex dashes.
        const QImage plain = PlainSides(t, !c.hide, c.hilite && !c.fast, c.fast);
        EXPECT_EQ(Differ(drawn, plain), 0);
        // Hidden edges without highlighting or fast drawing is the one state that must leave the
        // image blank.
        if (c.hide && !c.hilite && !c.fast)
            EXPECT_EQ(Inked(drawn), 0);
        else
            EXPECT_GT(Inked(drawn), 0);
    }
}

TEST_F(ModelsPainterTest, ColouredAndShadedTrianglesAreFilled)
{
    // With edges and highlighting both off, any ink in the first two pictures comes from filled
    // triangles.
    CEntityTriangles* t = Tin();
    t->SetHideEdges(true);
    t->SetHiliteConstraints(false);
    TSmartRef<ITrgManager> mgr = TSmartRef<ITrgManager>::Adopt(t->GetTRGManagerObject());
    // Each triangle's centroid pixel, and its face's lighting.
    struct STri {
        uint32_t h;
        QPoint c;
    };
    std::vector<STri> tris;
    for (uint32_t h = mgr->FirstTriangle(); h; h = mgr->NextTriangle(h)) {
        STrgTriangle r;
        mgr->GetTriangle(h, &r);
        double x = 0, y = 0;
        for (uint32_t v : r.vertex) {
            STrgVertex a;
            mgr->GetVertex(v, &a);
            x += a.x / 3, y += a.y / 3;
        }
        // A centroid lies inside its triangle, so this pixel samples the fill and not the sides,
        // which the selection check at the end relies on.
        tris.push_back({h, Px(x, y).toPoint()});
    }
    ASSERT_GT(tris.size(), 4u);
    // A palette colour on the first triangle: that one filled, the others untouched.
    mgr->SetTriangleColor(tris[0].h, 1);
    const QImage coloured = ThroughPainter(m, t);
    EXPECT_EQ(coloured.pixel(tris[0].c) | 0xFF000000u, m.GetPalette().GetScreenColor(1) | 0xFF000000u);
    for (size_t i = 1; i < tris.size(); ++i)
        EXPECT_EQ(coloured.pixel(tris[i].c) | 0xFF000000u, kBack) << i;
    // Shaded: every triangle filled with a darker blue, steeper faces (east, Z grows with i*i)
    // differently from the gentle ones.
    mgr->SetTriangleColor(tris[0].h, 0xFEFFFFFFu);
    t->SetShade(true);
    const QImage shaded = ThroughPainter(m, t);
    std::map<QRgb, int> tones;
    for (const STri& s : tris) {
        const QRgb c = shaded.pixel(s.c) | 0xFF000000u;
        EXPECT_NE(c, kBack);
        EXPECT_EQ(qRed(c), 0);
        EXPECT_LE(qBlue(c), 200);
        ++tones[c];
    }
    EXPECT_GT(tones.size(), 2u);
    // The selection colour over a shaded TIN draws its sides alone.
    t->SetHideEdges(false);
    // Drawn here and not by ThroughPainter because the override colour must be set before Draw.
    // The inner block ends the painter before the pixels are read.
    QImage sel = Blank();
    {
        QPainter p(&sel);
        CCadPainter cp(p, m, WorldToPixel(), 0.1, 96);
        cp.SetOverrideColor(QColor(255, 0, 0));
        cp.Draw(t);
    }
    for (const STri& s : tris)
        EXPECT_EQ(sel.pixel(s.c) | 0xFF000000u, kBack);
    EXPECT_GT(Inked(sel), 0);
}

TEST_F(ModelsPainterTest, CloudDrawsOnePointInNAtItsDotSize)
{
    auto* c = new CEntityPointCloud(&m);
    c->AutoCreateEUID();
    c->SetColor(tagCOLORSTRUCT::Rgb(200, 0, 0));
    std::vector<tin::SCloudPoint> pts;
    for (int i = 0; i < 400; ++i)
        pts.push_back({0.37 * (i % 40), 0.29 * (i / 40) + 0.013 * (i % 7), 10.0, -1});
    c->AddPoints(pts.data(), pts.size());
    struct Case {
        uint32_t every, dot;
    };
    for (const Case k : {Case{1, 1}, Case{5, 1}, Case{3, 3}}) {
        SCOPED_TRACE(testing::Message() << k.every << " " << k.dot);
        c->SetDrawOnePointAnyX(k.every);
        c->SetDotSizeInPixels(k.dot);
        QImage plain = Blank();
        {
            QPainter p(&plain);
            // A dot of 1 uses the zero-width pen, which Qt draws one pixel wide; larger dots use
            // their size as the width. The square cap makes each point a square of that side.
            QPen pen(QColor(200, 0, 0), k.dot > 1 ? double(k.dot) : 0.0);
            pen.setCapStyle(Qt::SquareCap);
            p.setPen(pen);
            QVector<QPointF> q;
            // The stride counts positions in the cloud's own store, starting from 0: with 5,
            // points 0, 5, 10 and so on, 80 in all.
            for (uint64_t i = 0; i < c->GetPointCount(); i += k.every) {
                tin::SCloudPoint p3;
                c->Store().GetPoint(i, p3);
                q.append(Px(p3.x, p3.y));
            }
            p.drawPoints(q.constData(), int(q.size()));
        }
        const QImage drawn = ThroughPainter(m, c);
        EXPECT_EQ(Differ(drawn, plain), 0);
        EXPECT_GT(Inked(drawn), 0);
    }
    // The reduced DEM instead of the points when its options ask.
    gcPTCLOUDSIMPLIFIEDDRAWOPTIONS o = c->GetSimplifiedDrawOptions();
    o.showAsReducedDem = 1;
    o.showEdges = 1;
    o.demSpacing = 2;
    c->SetSimplifiedDrawOptions(o);
    c->SetDrawOnePointAnyX(1);
    c->SetDotSizeInPixels(1);
    const QImage dem = ThroughPainter(m, c);
    SPtCloudSimplifiedMesh mesh;
    ASSERT_TRUE(c->GetSimplifiedMesh(mesh));
    ASSERT_FALSE(mesh.edges.empty());
    QImage plain = Blank();
    {
        QPainter p(&plain);
        QPen pen(QColor(200, 0, 0), 0);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        QVector<QLineF> lines;
        auto at = [&](uint32_t k) {
            // Vertices are a flat array of three numbers each, relative to the mesh origin: vertex
            // 2 has its x at index 6 and its y at index 7.
            return Px(mesh.originX + mesh.vertices[3 * k], mesh.originY + mesh.vertices[3 * k + 1]);
        };
        // Edges are pairs of vertex indices, so the loop steps by two.
        for (size_t k = 0; k + 1 < mesh.edges.size(); k += 2)
            lines.append(QLineF(at(mesh.edges[k]), at(mesh.edges[k + 1])));
        p.drawLines(lines);
    }
    EXPECT_EQ(Differ(dem, plain), 0);
}

// Models read their engine's walks as they are drawn: a view holding one is drawn on one thread
// even where the multithreaded drawing would split a view into bands, and draws the model.
TEST_F(ModelsPainterTest, AViewHoldingAModelIsDrawnOnOneThread)
{
    // This option is global to the process, so the test puts the defaults back at its end for the
    // tests that follow.
    ASSERT_TRUE(gcSetGlobalOption(2, 1));
    CGCadView view(&m, "TEST");
    view.SetClientSize(kW * 2, kH * 2);
    // With no minimum, even a drawing of a single point qualifies for bands.
    view.SetThreadedMinimum(0);
    auto* p = new CEntityPoint(&m);
    p->SetXYZ(1, 1, 0);
    view.FitAll(0, 0);
    // The band count describes the latest render, so each check on it comes right after a call to
    // this.
    auto render = [&] {
        view.RegenerateAll();
        QImage img(view.GetWidth(), view.GetHeight(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&img);
        view.Paint(painter);
        return img;
    };
    render();
    // hardware_concurrency may return 0 when the count is unknown; that is treated like a single
    // core, where no split is expected.
    const bool manyThreads = std::thread::hardware_concurrency() > 1;
    EXPECT_EQ(view.GetLastRenderBands() > 1, manyThreads); // points alone: bands
    // The returned pointer is not needed: building the TIN on m is enough for the view to draw it.
    Tin();
    view.FitAll(0, 0);
    const QImage withTin = render();
    EXPECT_EQ(view.GetLastRenderBands(), 1);
    EXPECT_GT(Inked(withTin), 500);
    gcResetGlobalOptionsToDefault();
}
