// A view's redraw (culled through the index, its buffers kept between renders) must paint the
// pixels of the plain path, and, for points and polylines, those of a bare QPainter loop.
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadPainter.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityHatch.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityReference.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"
#include "tests/cadengine/PixelDiff.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <thread>

namespace {
QImage ThroughView(CGCadView& v)
{
    v.RegenerateAll();
    QImage img(v.GetWidth(), v.GetHeight(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    v.Paint(p);
    return img;
}

// The plain path: through one painter drawing each run of one pen whole, in drawing order, every
// visible entity whose indexed box meets the view grown by the view's margin - an entity left out
// there ends no run of one pen, and the hairlines of a run look back at the line before them -
// then the selection over them.
QImage Plain(CCadManager& m, const CGCadView& v)
{
    constexpr int kMargin = 16;
    const SCadBox view =
        v.PixelRectToReal(QRect(-kMargin, -kMargin, v.GetWidth() + 2 * kMargin, v.GetHeight() + 2 * kMargin));
    QImage img(v.GetWidth(), v.GetHeight(), QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor::fromRgb(m.GetViewColors().Background));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    {
        CCadPainter cp(p, m, v.WorldToPixel(), v.GetUnitsPerPixel(), v.GetDpi());
        cp.SetPartSize(std::numeric_limits<int>::max());
        for (CCadEntity* e = m.FirstEntityObj(); e; e = m.NextEntityObj(e)) {
            SCadBox b;
            if (e->IsVisible() && CCadManager::GetIndexedBox(e, b) && b.Intersects(view))
                cp.Draw(e);
        }
    }
    CCadPainter cp(p, m, v.WorldToPixel(), v.GetUnitsPerPixel(), v.GetDpi());
    cp.SetPartSize(std::numeric_limits<int>::max());
    cp.SetOverrideColor(QColor::fromRgb(m.GetViewColors().Selection));
    for (CCadEntity* e = m.FirstSelectEntityObj(); e; e = m.NextSelectEntityObj(e))
        if (e->IsVisible())
            cp.Draw(e);
    return img;
}

// The frames the comparisons are made in: whole, a corner (culled through the index), rotated.
struct SFrame {
    const char* name;
    double cx, cy, upp, rot;
};
constexpr SFrame kFrames[] = {
    {"whole", 50, 50, 0.2, 0},
    {"corner", 20, 75, 0.05, 0},
    {"rotated", 50, 50, 0.15, 0.5},
};

void SetFrame(CGCadView& v, const SFrame& f)
{
    ASSERT_TRUE(v.SetFrame(f.cx, f.cy, f.upp * v.GetDpi() / 0.0254, f.rot));
}
} // namespace

// Many pen changes, symbols with fills and arcs, vertex colours, line types, thick pens, hidden
// and frozen layers, a hidden drawing, texts, hatches, a reference, a selection: the view paints
// what the plain path paints, in every frame.
TEST(CadRedraw, ViewPaintsAsThePlainPath)
{
    CCadManager m;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 100), d(-3, 3);
    std::uniform_int_distribution<int> pick(0, 99);
    auto* red = new CLayer(&m);
    red->SetColor(tagCOLORSTRUCT::Rgb(200, 0, 0));
    auto* hidden = new CLayer(&m);
    hidden->SetVisible(false);
    auto* frozen = new CLayer(&m);
    frozen->SetFrozen(true);
    frozen->SetColor(tagCOLORSTRUCT::Palette(3));
    auto* off = new CDrawing(&m);
    off->SetHidden(true);
    auto symbol = [&](const char* def) {
        auto* s = new CPointSymbol(nullptr, &m);
        s->SetDefinition(def);
        s->AutoCreateEUID();
        return s;
    };
    CPointSymbol* symbols[] = {nullptr, symbol("GSYM 1\nF -1 -1 1 -1 1 1 -1 1\nL -2 0 2 0"),
                               symbol("GSYM 1\nA 0 0 1 0 360\nP -1 -1 1 -1 0 1")};
    auto* dashed = static_cast<CPenSymbol*>(m.FindEntityByEUID(gcEUID_PEN_DASHED));
    auto* dotted = static_cast<CPenSymbol*>(m.FindEntityByEUID(gcEUID_PEN_DOTTED));
    const tagCOLORSTRUCT colours[] = {tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER), tagCOLORSTRUCT::Rgb(0, 0, 255),
                                      tagCOLORSTRUCT::Palette(5), tagCOLORSTRUCT::Rgb(252, 252, 252)};
    auto dress = [&](CCadEntity* e, int i) {
        // colours in runs, so that pens both repeat and change
        e->SetColor(colours[(i / 7) % 4]);
        const int r = pick(rng);
        if (r < 20)
            e->SetLayer(red);
        else if (r < 25)
            e->SetLayer(hidden);
        else if (r < 30)
            e->SetLayer(frozen);
        else if (r < 33)
            e->SetDrawing(off);
    };
    for (int i = 0; i < 12000; ++i) {
        auto* p = new CEntityPoint(&m);
        p->SetXYZ(u(rng), u(rng), 0);
        dress(p, i);
        if (i % 50 == 0)
            p->SetSymbol(symbols[1 + i / 50 % 2]);
        if (i % 90 == 0)
            p->SetSymbolSize(1000 + i % 4000);
    }
    for (int i = 0; i < 1500; ++i) {
        auto* l = new CEntityPLine(&m);
        double x = u(rng), y = u(rng);
        const int n = 2 + i % 9;
        for (int k = 0; k < n; ++k) {
            CCadVertex* v = l->AddVertex(gcVERTEXPOS_LAST, x, y, 0);
            if (i % 13 == 0 && k % 2)
                v->Color = tagCOLORSTRUCT::Rgb(0, 150, 0);
            x += d(rng);
            y += d(rng);
        }
        l->SetClosed(i % 5 == 0);
        dress(l, i);
        if (i % 17 == 0)
            l->SetPenSymbol(i % 2 ? dashed : dotted);
        if (i % 23 == 0)
            l->SetPenThick(800); // about three pixels
    }
    for (int i = 0; i < 200; ++i) {
        auto* a = new CEntityArc(&m);
        SVertex c;
        c.X = u(rng);
        c.Y = u(rng);
        c.Z = 0;
        ASSERT_TRUE(a->MakeBy_Angle(c, 0.5 + i % 5, i * 0.1, i * 0.1 + 2, false, i % 3 == 0));
        dress(a, i);
        if (i % 4 == 0)
            a->SetPenSymbol(dashed);
    }
    for (int i = 0; i < 30; ++i) {
        auto* t = new CEntityText(&m);
        t->SetText(QStringLiteral("P%1").arg(i));
        t->SetFontSize(i % 2 ? 800 : 3000);
        t->SetXYZ(u(rng), u(rng), 0);
        t->SetEscapement(uint16_t(i * 120 % 3600));
        dress(t, i);
    }
    for (int i = 0; i < 6; ++i) {
        auto* h = new CEntityHatch(&m);
        h->AddPath(0, 0);
        const double x = u(rng), y = u(rng);
        for (auto [dx, dy] : {std::pair{0.0, 0.0}, {8.0, 0.0}, {8.0, 6.0}, {0.0, 6.0}})
            h->AddPathVertex(0, {x + dx, y + dy, 0, 0});
        h->SetColor(tagCOLORSTRUCT::Palette(uint8_t(1 + i)));
    }
    auto* src = new CEntityPLine(&m);
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 5.0}})
        src->AddVertex(gcVERTEXPOS_LAST, x, y, 0);
    src->AutoCreateEUID();
    auto* ref = new CEntityReference(&m);
    ref->SetReferenced(src, false);
    ref->SetInsertionPoint(60, 20, 0);
    ref->SetRotation(0.3);
    // a selection drawn over it all, points and lines alike
    int n = 0;
    for (CCadEntity* e = m.FirstEntityObj(); e; e = m.NextEntityObj(e))
        if (++n % 37 == 0)
            e->SetSelected(true, false);
    ASSERT_GT(m.GetSelEntityCount(), 300);

    CGCadView v(&m, "TEST");
    v.SetClientSize(500, 400);
    // On one thread, and in bands on several (the multithreaded drawing of the CAD options, here
    // for a drawing of any size): the same pixels either way, the option obeyed.
    struct SWay {
        const char* name;
        int option;
        size_t minimum;
        bool banded;
    };
    const bool manyThreads = std::thread::hardware_concurrency() > 1;
    for (const SWay& way : {SWay{"one thread", 1, std::numeric_limits<size_t>::max(), false},
                            SWay{"bands", 1, 0, manyThreads}, SWay{"option off", 0, 0, false}}) {
        ASSERT_TRUE(gcSetGlobalOption(2, way.option));
        v.SetThreadedMinimum(way.minimum);
        for (const SFrame& f : kFrames) {
            SetFrame(v, f);
            const QImage viewed = ThroughView(v), plain = Plain(m, v);
            EXPECT_EQ(v.GetLastRenderBands() > 1, way.banded) << way.name << ' ' << f.name;
            QImage paper(plain.size(), plain.format());
            paper.fill(Qt::white);
            EXPECT_GT(Differ(plain, paper), 10000) << f.name; // it drew
            const QImage again = ThroughView(v); // from the buffers the first render left
            if (way.banded) {
                // A band draws the runs of one pen of what lies in it: a dashed run starts its
                // pattern, and a hairline its first pixel, as the lines before it in the band
                // leave them. A handful of pixels, never a line lost or a seam.
                EXPECT_LT(Differ(viewed, plain), Differ(plain, paper) / 100) << f.name;
                EXPECT_EQ(Differ(again, viewed), 0) << f.name;
            } else {
                EXPECT_EQ(Differ(viewed, plain), 0) << way.name << ' ' << f.name;
                EXPECT_EQ(Differ(again, plain), 0) << way.name << ' ' << f.name;
            }
        }
    }
    gcResetGlobalOptionsToDefault();
}

// The bench's floor: crosses of eight pixels and polylines mapped by the view's transform and
// drawn from plain arrays with a hairline. The view must paint exactly those pixels, or the
// floor would not be doing the view's work.
TEST(CadRedraw, PointsAndPolylinesPaintAsABareLoop)
{
    ASSERT_TRUE(gcSetGlobalOption(2, 0)); // the bare loop draws on one thread
    CCadManager m;
    m.SetPointSymbolSizeScale(8.0 / 96 * 25400 / CEntityPoint::kDefaultSymbolSize); // 8 pixels at 96 dpi
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 100), d(-2, 2);
    std::vector<QPointF> pts;
    std::vector<std::vector<QPointF>> pls;
    for (int i = 0; i < 20000; ++i) {
        auto* p = new CEntityPoint(&m);
        const double x = u(rng), y = u(rng);
        p->SetXYZ(x, y, 0);
        pts.emplace_back(x, y);
    }
    for (int i = 0; i < 2000; ++i) {
        auto* l = new CEntityPLine(&m);
        double x = u(rng), y = u(rng);
        std::vector<QPointF> vs;
        for (int k = 0; k < 10; ++k) {
            l->AddVertex(gcVERTEXPOS_LAST, x, y, 0);
            vs.emplace_back(x, y);
            x += d(rng);
            y += d(rng);
        }
        pls.push_back(std::move(vs));
    }
    CGCadView v(&m, "TEST");
    v.SetClientSize(480, 360);
    for (const SFrame& f : kFrames) {
        SetFrame(v, f);
        QImage bare(v.GetWidth(), v.GetHeight(), QImage::Format_ARGB32_Premultiplied);
        bare.fill(Qt::white);
        {
            const QTransform t = v.WorldToPixel();
            QPainter p(&bare);
            QPen pen(Qt::black, 0);
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            QVector<QLineF> lines;
            for (const QPointF& w : pts) {
                const QPointF c = t.map(w);
                lines.append(QLineF(c.x() - 4, c.y(), c.x() + 4, c.y()));
                lines.append(QLineF(c.x(), c.y() + 4, c.x(), c.y() - 4));
            }
            for (const auto& pl : pls)
                for (size_t k = 1; k < pl.size(); ++k)
                    lines.append(QLineF(t.map(pl[k - 1]), t.map(pl[k])));
            p.drawLines(lines);
        }
        EXPECT_EQ(Differ(ThroughView(v), bare), 0) << f.name;
    }
    gcResetGlobalOptionsToDefault();
}

// A long run of one pen is drawn in parts; wherever the cuts fall the pixels are those of the run
// drawn whole: hairlines solid and dashed (in every direction, cut at the edges, shorter than a
// pixel), wide pens solid and dashed, crosses, in a plain and a rotated frame.
TEST(CadRedraw, LongRunsDrawnInPartsPaintAsWhole)
{
    CCadManager m;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-10, 110), d(-4, 4), tiny(-0.05, 0.05);
    auto* dashed = static_cast<CPenSymbol*>(m.FindEntityByEUID(gcEUID_PEN_DASHED));
    struct {
        const char* name;
        gcTHICKNESSINMICRONS thick;
        CPenSymbol* symbol;
    } pens[] = {{"hairline", 0, nullptr}, {"dashed", 0, dashed}, {"wide", 800, nullptr}, {"wide dashed", 800, dashed}};
    std::vector<CEntityPLine*> lines;
    for (int i = 0; i < 3000; ++i) {
        auto* l = new CEntityPLine(&m);
        double x = u(rng), y = u(rng);
        for (int k = 0; k < 2 + i % 4; ++k) {
            l->AddVertex(gcVERTEXPOS_LAST, x, y, 0);
            x += i % 7 == 0 ? tiny(rng) : d(rng);
            y += i % 7 == 0 ? tiny(rng) : d(rng);
        }
        l->SetClosed(i % 11 == 0);
        lines.push_back(l);
        if (i % 3 == 0) {
            auto* p = new CEntityPoint(&m);
            p->SetXYZ(u(rng), u(rng), 0);
        }
    }
    CGCadView v(&m, "TEST");
    v.SetClientSize(400, 300);
    for (const auto& pen : pens) {
        for (CEntityPLine* l : lines) {
            l->SetPenThick(pen.thick);
            if (pen.symbol)
                l->SetPenSymbol(pen.symbol);
        }
        for (const SFrame& f : {kFrames[0], kFrames[2]}) {
            SetFrame(v, f);
            auto paint = [&](int part) {
                QImage img(v.GetWidth(), v.GetHeight(), QImage::Format_ARGB32_Premultiplied);
                img.fill(Qt::white);
                QPainter p(&img);
                CCadPainter cp(p, m, v.WorldToPixel(), v.GetUnitsPerPixel(), v.GetDpi());
                cp.SetPartSize(part);
                for (CCadEntity* e = m.FirstEntityObj(); e; e = m.NextEntityObj(e))
                    cp.Draw(e);
                return img;
            };
            const QImage whole = paint(std::numeric_limits<int>::max());
            for (int part : {16, 37, 500})
                EXPECT_EQ(Differ(paint(part), whole), 0) << pen.name << " " << f.name << " " << part;
        }
    }
}

// A segment takes the colour of the vertex it ends at (the closing segment the first vertex's),
// as the cadastre reads a proposal line's colour letters.
TEST(CadRedraw, ASegmentIsDrawnInTheColourOfItsEndVertex)
{
    CCadManager m;
    auto* l = new CEntityPLine(&m);
    for (const QPointF& q : {QPointF(10, 10), QPointF(90, 10), QPointF(90, 90), QPointF(10, 90)})
        l->AddVertex(gcVERTEXPOS_LAST, q.x(), q.y(), 0);
    l->SetClosed(true);
    l->SetColor(tagCOLORSTRUCT::Rgb(0, 0, 0));
    l->VertexAt(2)->Color = tagCOLORSTRUCT::Rgb(255, 0, 0); // ends the east side
    l->VertexAt(0)->Color = tagCOLORSTRUCT::Rgb(0, 0, 255); // ends the closing west side
    QImage img(100, 100, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        QTransform t(1, 0, 0, -1, 0, 100); // y up
        CCadPainter cp(p, m, t, 1.0, 96);
        cp.Draw(l);
    }
    auto colourAt = [&](int x, int y) { return QColor(img.pixel(x, 100 - y)); };
    EXPECT_EQ(colourAt(90, 50), QColor(255, 0, 0)) << "east side, ending at vertex 2";
    EXPECT_EQ(colourAt(10, 50), QColor(0, 0, 255)) << "closing west side, ending at vertex 0";
    EXPECT_EQ(colourAt(50, 10), QColor(0, 0, 0)) << "south side, its end vertex drawn as the polyline";
    EXPECT_EQ(colourAt(50, 90), QColor(0, 0, 0)) << "north side";
}

// CAD option 0 puts the vertex marks of polylines and polygons into the picture every view keeps,
// or leaves them out: each open view follows at its next paint, without being told.
TEST(CadRedraw, TheVertexOptionMarksTheVerticesInEveryView)
{
    struct SDoc {
        CCadManager m;
        CGCadView v{&m, "TEST"};
    } docs[2];
    for (SDoc& d : docs) {
        auto* p = new CEntityPLine(&d.m);
        for (auto [x, y] : {std::pair{10.0, 10.0}, {90.0, 10.0}, {90.0, 70.0}})
            p->AddVertex(gcVERTEXPOS_LAST, x, y, 0.0);
        p->SetClosed(true);
        p->AutoCreateEUID();
        d.v.SetClientSize(200, 160);
        d.v.SetFrame(50, 40, 0.5 * d.v.GetDpi() / 0.0254); // half a drawing unit a pixel
    }
    // Pixels of the drawing's ink near the vertex (90, 10) on the side where no line runs: right
    // of it and below it on screen (the sides that meet there come from the left and from above).
    auto marksAt = [](SDoc& d) {
        QImage img(d.v.GetWidth(), d.v.GetHeight(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        d.v.Paint(p);
        const QPoint c = d.v.RealToPixel(90, 10);
        const QRgb bg = d.m.GetViewColors().Background | 0xFF000000u;
        int n = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                if ((dx >= 2 || dy >= 2) && (img.pixel(c.x() + dx, c.y() + dy) | 0xFF000000u) != bg)
                    ++n;
        return n;
    };
    ASSERT_TRUE(gcSetGlobalOption(0, 0));
    for (SDoc& d : docs)
        EXPECT_EQ(marksAt(d), 0);
    ASSERT_TRUE(gcSetGlobalOption(0, 1));
    for (SDoc& d : docs)
        EXPECT_GT(marksAt(d), 2);
    ASSERT_TRUE(gcSetGlobalOption(0, 0));
    for (SDoc& d : docs)
        EXPECT_EQ(marksAt(d), 0);
    // Out of the box a drawing keeps its look (no marks) and is drawn on one thread: bands gave no
    // speed and restart dashed runs at their seams.
    gcResetGlobalOptionsToDefault();
    int vertices = -1, banded = -1;
    ASSERT_TRUE(gcGetGlobalOption(0, &vertices) && gcGetGlobalOption(2, &banded));
    EXPECT_EQ(vertices, 0);
    EXPECT_EQ(banded, 0);
    for (SDoc& d : docs)
        EXPECT_EQ(marksAt(d), 0);
}
