// Crafted hatches opened from a project in the main window: star outlines whose sides cross one
// another thousands of times on each row, alone and two at a time in every fill mode. The drawing
// window paints them (a general path fill took half a minute a paint on the single star, and the
// union and intersection of two stars for the fill modes minutes), and each pixel clear of the
// sides shows what the hatch covers there, by an independent odd-even count.

#include "tests/mainwindow/MainWindowFixture.h"

#include "cad/GCADPanel.h"
#include "cad/GCadForm.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityHatch.h"
#include "platform/cadengine/GCadView.h"

#include <QCoreApplication>
#include <QPolygonF>

#include <cmath>
#include <numbers>
#include <random>

namespace {
constexpr QRgb kRed = 0xFFFF0000u;

// A star of n corners on a circle: each side jumps `step` corners ahead, so with n and step
// without a common divisor the outline visits every corner once and crosses itself about
// n * step times.
std::vector<QPointF> Star(int n, int step, QPointF centre, double radius)
{
    std::vector<QPointF> out;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * std::numbers::pi * double((int64_t(k) * step) % n) / n;
        out.emplace_back(centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a));
    }
    return out;
}

struct SHatchDef {
    const char* what;
    int mode;
    std::vector<std::vector<QPointF>> paths;
    bool clearInside = true; // some covered pixel lies clear of the sides
};

// Odd-even: whether a horizontal ray from p crosses the ring an odd number of times, and the
// distance from p to the nearest side.
bool Inside(const QPolygonF& ring, QPointF p, double& nearest)
{
    bool in = false;
    const qsizetype n = ring.size();
    for (qsizetype k = 0; k < n; ++k) {
        const QPointF a = ring[k], b = ring[(k + 1) % n];
        if ((a.y() > p.y()) != (b.y() > p.y()) && p.x() < a.x() + (p.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y()))
            in = !in;
        const QPointF d = b - a;
        const double len2 = QPointF::dotProduct(d, d);
        const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0.0;
        const QPointF q = a + d * t - p;
        nearest = std::min(nearest, std::hypot(q.x(), q.y()));
    }
    return in;
}

bool Covered(int mode, const std::vector<bool>& in)
{
    const int count = int(std::count(in.begin(), in.end(), true));
    const int all = int(in.size());
    if (all < 2)
        return count == 1;
    switch (mode) {
    case 1:
        return count == 1;
    case 2:
        return count == all;
    case 3:
        return count >= 2;
    case 4:
        return count >= 1;
    case 5:
        return in[0] && count == 1;
    default:
        return count % 2 == 1;
    }
}
} // namespace

TEST_F(MainWindowTest, SelfCrossingHatchesOpenAndDrawWhatTheyCover)
{
    std::vector<SHatchDef> defs;
    // Sides at 0.95 of the radius from the centre: the middle is covered 1999 times (odd).
    defs.push_back({"star of 20001 corners", 0, {Star(20001, 1999, {0, 0}, 100)}});
    // Every side nearly a diameter: the most crossings a star can have, and no pixel inside clear
    // of its sides.
    defs.push_back({"star of nearly diameters", 0, {Star(20001, 10000, {1000, 0}, 100)}, false});
    for (int mode = 0; mode <= 5; ++mode) {
        const QPointF at(2000.0 + 1000 * mode, 0);
        defs.push_back({"two stars", mode, {Star(2001, 199, at, 100), Star(2001, 199, at + QPointF(60, 20), 100)}});
    }
    {
        QWidget owner;
        CB3DProject project(nullptr, nullptr, nullptr);
        project.SetMainWindow(&owner);
        SPrjToken* token = project.New(1, QStringLiteral("Rilievo"), true, false, QStringLiteral("Grafica"));
        CCadManager* cad = token->Document->GetCadManager();
        for (const SHatchDef& d : defs) {
            auto* h = new CEntityHatch(cad);
            for (size_t i = 0; i < d.paths.size(); ++i) {
                h->AddPath(0, 0);
                for (const QPointF& q : d.paths[i])
                    h->AddPathVertex(int(i), {q.x(), q.y(), 0, 0});
            }
            h->SetHatchFillMode(d.mode);
            h->SetColor(tagCOLORSTRUCT::Rgb(255, 0, 0));
            h->AutoCreateEUID();
        }
        ASSERT_TRUE(project.SaveProjectAs(Path(QStringLiteral("stars.gpf"))));
    }
    TGCadForm* form = OpenWithDrawingWindow(Path(QStringLiteral("stars.gpf")));
    ASSERT_NE(form, nullptr);
    TGCADPanel* panel = form->GetMainCADPanel();
    ASSERT_NE(panel, nullptr);
    CGCadView* view = panel->GetView();
    // The window's first paint fits the whole drawing: each look below comes after it.
    panel->grab();
    QCoreApplication::processEvents();
    std::mt19937 rng(7);
    for (const SHatchDef& d : defs) {
        SCOPED_TRACE(testing::Message() << d.what << ", fill mode " << d.mode);
        const QPointF c = d.paths[0][0] - QPointF(100, 0); // the first star's centre
        view->FitWindowEx({c.x() - 110, c.y() - 110, c.x() + 180, c.y() + 130});
        const QImage shot = panel->grab().toImage();
        if (qEnvironmentVariableIsSet("GEMRA_SHOT"))
            shot.save(QStringLiteral("%1/hatch-%2.png").arg(qEnvironmentVariable("GEMRA_SHOT")).arg(&d - defs.data()));
        const QTransform t = view->WorldToPixel();
        std::vector<QPolygonF> rings;
        for (const auto& path : d.paths) {
            QPolygonF ring;
            for (const QPointF& q : path)
                ring << t.map(q);
            rings.push_back(ring);
        }
        // Pixels whose centre is a pixel and more away from every side: there the drawing cannot
        // differ from the count, whatever the rounding.
        std::uniform_int_distribution<int> px(0, shot.width() - 1), py(0, shot.height() - 1);
        int clear = 0, covered = 0;
        for (int probe = 0; probe < 400; ++probe) {
            const QPoint p(px(rng), py(rng));
            const QPointF centre(p.x() + 0.5, p.y() + 0.5);
            double nearest = HUGE_VAL;
            std::vector<bool> in;
            for (const QPolygonF& ring : rings)
                in.push_back(Inside(ring, centre, nearest));
            if (nearest < 1.5)
                continue;
            ++clear;
            const bool want = Covered(d.mode, in);
            covered += want;
            EXPECT_EQ(shot.pixel(p) == kRed, want) << "at " << p.x() << ", " << p.y();
        }
        EXPECT_GT(clear, 100);
        if (d.clearInside) {
            EXPECT_GT(covered, 0);
        }
    }
}
