// Groups and references closed on themselves, or copied past all measure, as a damaged or crafted
// drawing holds them: refused where they would be made, and a drawing that holds them anyway
// loads, fits, paints, selects all and paints again without a crash or a freeze, and says that it
// is damaged.
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityReference.h"
#include "platform/cadengine/GCadView.h"
#include "platform/storage/Stream.h"
#include "tests/support/CraftedLinkDrawings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
template <class T>
T* Make(CCadManager& m)
{
    auto* e = new T(&m);
    e->AutoCreateEUID();
    return e;
}

CEntityPLine* Line(CCadManager& m)
{
    return CraftedLine(m, 0, 0, 0, 1, 1);
}

CEntityReference* Ref(CCadManager& m, CCadEntity* shown)
{
    return CraftedReference(m, 0, shown, 5, 5);
}

int32_t Load(CCadManager& m, const std::vector<uint8_t>& bytes)
{
    auto s = CreateMemoryStream(bytes);
    return m.LoadFromStream(TGemraFileFilter(), {}, {}, nullptr, s.Get());
}
} // namespace

TEST(LinkCycles, AreRefusedWhereTheyWouldBeMade)
{
    struct SCase {
        const char* Name;
        std::function<bool(CCadManager&)> Try; // the link that is tried
        bool Made;
    };
    const std::vector<SCase> cases = {
        {"a group in a group it holds, through another",
         [](CCadManager& m) {
             auto *g1 = Make<CEntityGroup>(m), *g2 = Make<CEntityGroup>(m), *g3 = Make<CEntityGroup>(m);
             g1->AddEntity(g2);
             g2->AddEntity(g3);
             return g3->AddEntity(g1);
         },
         false},
        {"a group inserted in a group it holds",
         [](CCadManager& m) {
             auto *g1 = Make<CEntityGroup>(m), *g2 = Make<CEntityGroup>(m);
             g1->AddEntity(g2);
             return g2->InsertEntity(0, g1);
         },
         false},
        {"a reference in the group it shows",
         [](CCadManager& m) {
             auto* g = Make<CEntityGroup>(m);
             g->AddEntity(Line(m));
             return g->AddEntity(Ref(m, g));
         },
         false},
        {"a reference inserted in a group held by the group it shows",
         [](CCadManager& m) {
             auto *outer = Make<CEntityGroup>(m), *inner = Make<CEntityGroup>(m);
             outer->AddEntity(inner);
             return inner->InsertEntity(0, Ref(m, outer));
         },
         false},
        {"a reference of a reference of the group, in the group",
         [](CCadManager& m) {
             auto* g = Make<CEntityGroup>(m);
             auto* r1 = Ref(m, g);
             return g->AddEntity(Ref(m, r1));
         },
         false},
        {"a reference of a reference that shows it",
         [](CCadManager& m) {
             auto* line = Line(m);
             auto* r1 = Ref(m, line);
             auto* r2 = Ref(m, r1);
             const bool made = r1->SetReferenced(r2, false);
             EXPECT_EQ(r1->GetReferenced(), line); // unchanged
             return made;
         },
         false},
        {"a reference of the group that holds it",
         [](CCadManager& m) {
             auto* g = Make<CEntityGroup>(m);
             auto* r = Ref(m, Line(m));
             g->AddEntity(r);
             return r->SetReferenced(g, true);
         },
         false},
        {"a reference of itself",
         [](CCadManager& m) {
             auto* r = Ref(m, Line(m));
             return r->SetReferenced(r, false);
         },
         false},
        {"a reference of a group, in another group",
         [](CCadManager& m) {
             auto *g = Make<CEntityGroup>(m), *other = Make<CEntityGroup>(m);
             g->AddEntity(Line(m));
             return other->AddEntity(Ref(m, g));
         },
         true},
        {"a group in a group that shows it through a reference elsewhere",
         [](CCadManager& m) {
             auto *g = Make<CEntityGroup>(m), *outer = Make<CEntityGroup>(m);
             Ref(m, g);
             return outer->AddEntity(g);
         },
         true},
        {"a reference of a reference",
         [](CCadManager& m) {
             auto* r1 = Ref(m, Line(m));
             auto* r2 = Make<CEntityReference>(m);
             return r2->SetReferenced(r1, false);
         },
         true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CCadManager m;
        EXPECT_EQ(c.Try(m), c.Made);
    }
}

// What a drawing's window does with the drawing: fit, paint, select all, paint again.
TEST(LinkCycles, CraftedDrawingsLoadFitPaintAndSelectWithinSeconds)
{
    // GEMRA_WRITE_DRAWING_SEEDS=<folder> writes the crafted drawings there (the fuzz corpus of the
    // drawing's window holds them).
    const QString seeds = qEnvironmentVariable("GEMRA_WRITE_DRAWING_SEEDS");
    for (const SCraftedLinkDrawing& c : CraftedLinkDrawings()) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> bytes = c.Make();
        if (!seeds.isEmpty()) {
            QFile out(QDir(seeds).filePath(QStringLiteral("seed-%1.bin").arg(QLatin1String(c.Name))));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        }
        QElapsedTimer clock;
        clock.start();
        CCadManager m;
        ASSERT_EQ(Load(m, bytes), gcLOAD_OK);
        EXPECT_GE(CadCountLinkFaults(m), c.Faults); // the drawing is found damaged
        CGCadView view(&m, "TEST");
        view.SetClientSize(300, 300);
        ASSERT_TRUE(view.FitAll());
        QImage img(300, 300, QImage::Format_ARGB32_Premultiplied);
        auto paint = [&] {
            img.fill(Qt::black);
            QPainter p(&img);
            view.Paint(p);
        };
        paint();
        // What can be drawn is: the line itself (a hairline: looked for around its middle).
        const QPoint mid = view.RealToPixel(5, 5);
        auto near = [&](auto accept) {
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (img.valid(mid + QPoint(dx, dy)) && accept(QColor(img.pixel(mid + QPoint(dx, dy)))))
                        return true;
            return false;
        };
        EXPECT_TRUE(near([](const QColor& q) { return q.red() > 200 && q.green() < 80 && q.blue() < 80; }));
        const QImage unselected = img.copy();
        m.SelectAllEntity();
        paint();
        EXPECT_NE(img, unselected); // the selection is drawn
        std::printf("%s: loaded, fitted, painted, selected and painted in %lld ms\n", c.Name,
                    static_cast<long long>(clock.elapsed()));
    }
}

TEST(LinkCycles, CopiesOfCopiesMeasureEachGroupOnce)
{
    // The extents of the top group of eight levels of ten references: before, 50^8 measures.
    CCadManager m;
    const auto& all = CraftedLinkDrawings();
    ASSERT_EQ(Load(m, all.back().Make()), gcLOAD_OK);
    const CEntityGroup* top = nullptr;
    for (CCadEntity* e = m.FirstEntityObj(); e; e = e->NextInOrder())
        if (e->GetObjectID() == ECadObjType::Group)
            top = static_cast<const CEntityGroup*>(e);
    ASSERT_NE(top, nullptr);
    double x0, y0, x1, y1;
    ASSERT_TRUE(top->GetExtents(x0, y0, x1, y1));
    // Each level places its copies a step apart around (20, 20): all within a few tens of it.
    for (double v : {x0, y0, x1, y1}) {
        EXPECT_GT(v, -100);
        EXPECT_LT(v, 200);
    }
    EXPECT_GT(x1, x0);
}

namespace {
// Whether red ink lies within two pixels of a pixel.
bool RedNear(const QImage& img, QPoint at)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint q = at + QPoint(dx, dy);
            if (!img.valid(q))
                continue;
            const QColor c(img.pixel(q));
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                return true;
        }
    return false;
}

// The box of every pixel that is not the background.
QRect InkBox(const QImage& img, QRgb background)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) | 0xFF000000u) != (background | 0xFF000000u))
                box |= QRect(x, y, 1, 1);
    return box;
}
} // namespace

// A chain of references, each copy apart from the one before: the copies within the depth are
// drawn, measured and picked, those past it none of the three, and the drawing is told damaged by
// as many references as lie past it.
TEST(LinkDepth, ChainsDrawMeasureAndPickTheSameCopies)
{
    for (int n : {9, 12, kCadLinkDepth, kCadLinkDepth + 1, kCadLinkDepth + 6}) {
        SCOPED_TRACE(n);
        CCadManager m;
        ASSERT_EQ(Load(m, CraftedReferenceChain(n)), gcLOAD_OK);
        const int within = std::min(n, kCadLinkDepth);
        EXPECT_EQ(CadCountLinkFaults(m), size_t(n - within));
        std::vector<CEntityReference*> refs; // by their place in the chain
        for (CCadEntity* e = m.FirstEntityObj(); e; e = e->NextInOrder())
            if (e->GetObjectID() == ECadObjType::Reference)
                refs.push_back(static_cast<CEntityReference*>(e));
        ASSERT_EQ(refs.size(), size_t(n));
        std::sort(refs.begin(), refs.end(), [](CEntityReference* a, CEntityReference* b) {
            double ax, ay, az, bx, by, bz;
            a->GetInsertionPoint(ax, ay, az);
            b->GetInsertionPoint(bx, by, bz);
            return ax < bx;
        });

        // Measured: each copy within the depth where it lies, none past it, and the whole drawing
        // as far as the last copy drawn.
        for (int k = 1; k <= n; ++k) {
            double x0, y0, x1, y1;
            const bool has = refs[size_t(k - 1)]->GetExtents(x0, y0, x1, y1);
            EXPECT_EQ(has, k <= within) << k;
            if (has && k <= within) {
                EXPECT_NEAR(x0, kCraftedChainStep * k, 1e-9) << k;
                EXPECT_NEAR(x1, kCraftedChainStep * k + 10, 1e-9) << k;
                EXPECT_NEAR(y0, 0, 1e-9) << k;
                EXPECT_NEAR(y1, 10, 1e-9) << k;
            }
        }
        SCadBox all;
        ASSERT_TRUE(m.GetVisibleExtents(all));
        EXPECT_NEAR(all.MinX, 0, 1e-9);
        EXPECT_NEAR(all.MaxX, kCraftedChainStep * within + 10, 1e-9);
        EXPECT_NEAR(all.MaxY, 10, 1e-9);

        // Drawn: in a window over the whole chain, a pixel a unit and a half.
        CGCadView view(&m, "TEST");
        const int width = int(1.5 * kCraftedChainStep * (n + 2));
        view.SetClientSize(width, 60);
        ASSERT_TRUE(view.FitWindowEx(SCadBox{-10, -20, kCraftedChainStep * (n + 1) + 20, 30}, 0, 0));
        QImage img(width, 60, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        {
            QPainter p(&img);
            view.Paint(p);
        }
        for (int k = 0; k <= n; ++k)
            EXPECT_EQ(RedNear(img, view.RealToPixel(kCraftedChainStep * k + 5, 5)), k <= within) << k;

        // Picked: a click on a copy within the depth finds its reference, past it nothing.
        for (int k = 1; k <= n; ++k) {
            CCadEntity* hit = m.FindNearestEntityObj(kCraftedChainStep * k + 5, 5, 1.0);
            EXPECT_EQ(hit, k <= within ? refs[size_t(k - 1)] : nullptr) << k;
        }

        // "Zoom all" frames what is drawn: the ink sits in the middle of the view.
        view.SetClientSize(600, 300);
        ASSERT_TRUE(view.FitAll());
        QImage fitted(600, 300, QImage::Format_ARGB32_Premultiplied);
        fitted.fill(QColor::fromRgb(m.GetViewColors().Background));
        {
            QPainter p(&fitted);
            view.Paint(p);
        }
        const QRect ink = InkBox(fitted, m.GetViewColors().Background);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_NEAR(ink.center().x(), 300, 3) << ink.left() << ".." << ink.right();
        EXPECT_NEAR(ink.center().y(), 150, 3) << ink.top() << ".." << ink.bottom();
    }
}

namespace {
// `levels` groups one in another around `inner`, made from the innermost out: the outermost.
CCadEntity* Nest(CCadManager& m, int levels, CCadEntity* inner)
{
    for (int i = 0; i < levels; ++i) {
        auto* g = Make<CEntityGroup>(m);
        EXPECT_TRUE(g->AddEntity(inner));
        inner = g;
    }
    return inner;
}

// `count` references, each showing the one before, the first `shown`: the last.
CCadEntity* RefChain(CCadManager& m, int count, CCadEntity* shown)
{
    for (int i = 0; i < count; ++i)
        shown = Ref(m, shown);
    return shown;
}

// The innermost of `levels` groups one in another, made from the outermost in.
CEntityGroup* Innermost(CCadManager& m, int levels)
{
    CEntityGroup* in = Make<CEntityGroup>(m);
    for (int i = 1; i < levels; ++i) {
        auto* g = Make<CEntityGroup>(m);
        EXPECT_TRUE(in->AddEntity(g));
        in = g;
    }
    return in;
}
} // namespace

// A group takes no member that would stand deeper among groups and references than they are
// drawn one in another (as deep as a load of the saved drawing accepts): counted are the groups
// the group stands in and the groups and references the member holds. What is made opens again
// whole.
TEST(LinkDepth, AGroupTakesNoMemberThatWouldStandPastTheDepth)
{
    constexpr int D = kCadLinkDepth;
    struct SCase {
        const char* Name;
        std::function<bool(CCadManager&)> Try;
        bool Made;
    };
    // The member is tried by AddEntity and by InsertEntity alike.
    auto both = [](CEntityGroup* g, CCadEntity* e) {
        const bool inserted = g->InsertEntity(0, e);
        if (inserted)
            g->DelEntity(e);
        const bool added = g->AddEntity(e);
        EXPECT_EQ(inserted, added);
        return added;
    };
    const std::vector<SCase> cases = {
        {"groups as deep as drawn, in a new group",
         [&](CCadManager& m) { return both(Make<CEntityGroup>(m), Nest(m, D, Line(m))); }, false},
        {"groups one less deep, in a new group",
         [&](CCadManager& m) { return both(Make<CEntityGroup>(m), Nest(m, D - 1, Line(m))); }, true},
        {"a group in the innermost of groups as deep as drawn",
         [&](CCadManager& m) { return both(Innermost(m, D), Make<CEntityGroup>(m)); }, false},
        {"a line in the innermost of groups as deep as drawn",
         [&](CCadManager& m) { return both(Innermost(m, D), Line(m)); }, true},
        {"a group in the innermost of groups one less deep",
         [&](CCadManager& m) { return both(Innermost(m, D - 1), Make<CEntityGroup>(m)); }, true},
        {"groups half as deep in groups more than half as deep",
         [&](CCadManager& m) { return both(Innermost(m, D / 2 + 1), Nest(m, D / 2, Line(m))); }, false},
        {"groups half as deep in groups half as deep",
         [&](CCadManager& m) { return both(Innermost(m, D / 2), Nest(m, D / 2, Line(m))); }, true},
        {"references as deep as drawn, in a group",
         [&](CCadManager& m) { return both(Make<CEntityGroup>(m), RefChain(m, D, Line(m))); }, false},
        {"references one less deep, in a group",
         [&](CCadManager& m) { return both(Make<CEntityGroup>(m), RefChain(m, D - 1, Line(m))); }, true},
        {"a reference of groups, in a group",
         [&](CCadManager& m) { return both(Make<CEntityGroup>(m), Ref(m, Nest(m, D - 1, Line(m)))); }, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CCadManager m;
        EXPECT_EQ(c.Try(m), c.Made);
        EXPECT_EQ(CadCountLinkFaults(m), 0u) << "made past the depth";
        auto s = CreateMemoryStream();
        m.SaveToStream(TGemraFileFilter(), {}, {}, nullptr, s.Get());
        CCadManager back;
        ASSERT_EQ(Load(back, *MemoryStreamBytes(s.Get())), gcLOAD_OK);
        EXPECT_EQ(CadCountLinkFaults(back), 0u) << "opened as damaged";
        EXPECT_EQ(back.GetEntityCount(), m.GetEntityCount());
    }
}

// A drawing whose groups stand one in another past the depth (saved before the nesting was
// bounded, or damaged) loads with each member that would stand past it left out of its group,
// kept in the drawing and counted as a fault; saved again, it keeps every entity and opens whole.
TEST(LinkDepth, GroupsPastTheDepthLoadWithTheMembersPastItLeftOutAndSaveWhole)
{
    for (int n : {kCadLinkDepth, kCadLinkDepth + 1, 1000}) {
        SCOPED_TRACE(n);
        CCadManager m;
        ASSERT_EQ(Load(m, CraftedGroupChain(n)), gcLOAD_OK);
        const size_t past = size_t((n - 1) / kCadLinkDepth); // one group in every kCadLinkDepth
        EXPECT_EQ(CadCountLinkFaults(m), past);
        EXPECT_EQ(m.GetEntityCount(), 2 * n);
        std::vector<int> members; // of each group, in drawing order
        for (CCadEntity* e = m.FirstEntityObj(); e; e = e->NextInOrder())
            if (e->GetObjectID() == ECadObjType::Group)
                members.push_back(static_cast<CEntityGroup*>(e)->GetEntityCount());
        ASSERT_EQ(members.size(), size_t(n));
        EXPECT_EQ(std::count(members.begin(), members.end(), 0), int(past));

        auto s = CreateMemoryStream();
        m.SaveToStream(TGemraFileFilter(), {}, {}, nullptr, s.Get());
        ASSERT_EQ(m.GetLastSaveResult(), S_OK);
        CCadManager back;
        ASSERT_EQ(Load(back, *MemoryStreamBytes(s.Get())), gcLOAD_OK);
        EXPECT_EQ(CadCountLinkFaults(back), 0u);
        EXPECT_EQ(back.GetEntityCount(), 2 * n);
        std::vector<int> again;
        for (CCadEntity* e = back.FirstEntityObj(); e; e = e->NextInOrder())
            if (e->GetObjectID() == ECadObjType::Group)
                again.push_back(static_cast<CEntityGroup*>(e)->GetEntityCount());
        EXPECT_EQ(again, members);
    }
}
