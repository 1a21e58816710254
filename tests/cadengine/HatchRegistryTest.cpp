// The hatch pattern registry: reading pattern files, measuring and rendering patterns, and the
// views drawing hatches whose brush symbol names a pattern.
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityHatch.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/HatchRegistry.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

void Write(const QString& folder, const QString& name, const QByteArray& text)
{
    QDir().mkpath(folder);
    QFile f(folder + u'/' + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

struct Registry {
    QTemporaryDir dir;
    IHatchRegistry* r = nullptr;
    QString Predefined() const { return dir.path() + QStringLiteral("/Predefined"); }
    QString User() const { return dir.path() + QStringLiteral("/User"); }
    void Open() { r = gcCreateHatchRegistry({Predefined(), User()}); }
    ~Registry()
    {
        if (r)
            r->Release();
    }
    std::vector<QString> Names(int32_t category) const
    {
        std::vector<QString> out;
        r->EnumPatterns(category, [&](const SHatchPatternInfo& i, HHATCHPATTERN) {
            out.push_back(i.Name);
            return true;
        });
        return out;
    }
    std::vector<SHatchPrimitive> Render(SHatchRenderRequest rq, int* result = nullptr) const
    {
        std::vector<SHatchPrimitive> out;
        rq.Sink = [&](const SHatchPrimitive& p) { out.push_back(p); };
        const int res = r->Render(rq);
        if (result)
            *result = res;
        return out;
    }
};

QPolygonF Box(double x0, double y0, double x1, double y1)
{
    return QPolygonF(QVector<QPointF>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

} // namespace

TEST(HatchRegistry, KeepsGoodLinesAndLogsEachBadOne)
{
    Registry reg;
    Write(reg.Predefined(), QStringLiteral("a.pat"),
          "1, 0,0, 0,1\n"                         // before any pattern
          ";category: Generali\n"                 // not on the first line: a comment
          "*GOOD, Good one\n"
          "0, 0,0, 0,1\n"
          "45, 0,0, 0,0\n"                        // spacing 0
          "45, 0,0, 0,nan\n"                      // not finite
          "45, 0,0, 0,1e300\n"                    // beyond any pattern
          "45, 0,0, 0\n"                          // too few values
          "45, abc, 0, 0, 1\n"                    // not a number
          "45, 0,0, 0,1, 0,0,0\n"                 // dashes of no length: would never end
          "90, 0,0, 0,2, 1,-1\n"
          "*EMPTY, no families\n"
          "*, nameless\n"
          "0, 0,0, 0,1\n"
          "*SOLID, Pieno\n");
    reg.Open();
    EXPECT_EQ(reg.Names(1), (std::vector<QString>{QStringLiteral("GOOD"), QStringLiteral("SOLID")}));
    SHatchMeasure m;
    m.Pattern = reg.r->FindPattern(QStringLiteral("good"), nullptr);
    ASSERT_NE(m.Pattern, nullptr);
    ASSERT_EQ(reg.r->Measure(m), 0);
    EXPECT_DOUBLE_EQ(m.Measures[0], 1.0); // only the two good families were kept
    EXPECT_DOUBLE_EQ(m.Measures[2], 2.0);
    const QStringList problems = reg.r->GetProblems();
    EXPECT_EQ(problems.size(), 9) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(problems.first().startsWith(QStringLiteral("a.pat:1:")));
    // the file names its category by its name when its first line does not
    SHatchCategoryInfo first;
    reg.r->EnumCategories([&](const SHatchCategoryInfo& c) {
        first = c;
        return false;
    });
    EXPECT_EQ(first.Name, QStringLiteral("a"));
    EXPECT_EQ(first.CategoryID, 1);
}

TEST(HatchRegistry, CategoriesOnceFromPredefinedThenUserAndFirstNameWins)
{
    Registry reg;
    Write(reg.Predefined(), QStringLiteral("b.pat"), ";category: Terreni\n*PRATO, A\n90, 0,0, 0,1\n");
    Write(reg.Predefined(), QStringLiteral("A.pat"), ";category: Generali\n*SOLID, S\n*DIAG, D\n45, 0,0, 0,1\n");
    Write(reg.User(), QStringLiteral("0.pat"), ";category: terreni\n*ACQUA, W\n0, 0,0, 0,1\n*diag, mine\n0,0,0,0,1\n");
    Write(reg.User(), QStringLiteral("notes.txt"), "*X, not a pattern file\n0,0,0,0,1\n");
    reg.Open();
    std::vector<std::pair<QString, int32_t>> cats;
    reg.r->EnumCategories([&](const SHatchCategoryInfo& c) {
        cats.emplace_back(c.Name, c.CategoryID);
        return true;
    });
    ASSERT_EQ(cats.size(), 2u);
    EXPECT_EQ(cats[0], std::make_pair(QStringLiteral("Generali"), 1));
    EXPECT_EQ(cats[1], std::make_pair(QStringLiteral("Terreni"), 2));
    EXPECT_EQ(reg.Names(2), (std::vector<QString>{QStringLiteral("PRATO"), QStringLiteral("ACQUA")}));
    SHatchPatternInfo info;
    ASSERT_NE(reg.r->FindPattern(QStringLiteral("DIAG"), &info), nullptr);
    EXPECT_EQ(info.Description, QStringLiteral("D"));
    EXPECT_EQ(reg.r->GetFirstPattern(0), reg.r->FindPattern(QStringLiteral("SOLID"), nullptr));
    EXPECT_EQ(reg.r->GetFirstPattern(2), reg.r->FindPattern(QStringLiteral("PRATO"), nullptr));
    EXPECT_FALSE(reg.r->GetPatternInfo(&info, info)); // not a handle of the registry
    EXPECT_EQ(reg.r->GetProblems().size(), 1);
}

TEST(HatchRegistry, NoFilesGiveAnEmptyRegistry)
{
    Registry reg;
    reg.Open();
    EXPECT_EQ(reg.r->GetFirstPattern(0), nullptr);
    SHatchMeasure m;
    EXPECT_NE(reg.r->Measure(m), 0);
    SHatchRenderRequest rq;
    EXPECT_EQ(reg.r->Render(rq), kHatchUnknown);
}

TEST(HatchRegistry, MeasuresAreTheHandComputedOnes)
{
    Registry reg;
    Write(reg.Predefined(), QStringLiteral("m.pat"),
          "*DASHED, d\n45, 0,0, 0,0.5, 0.3,-0.2,0\n0, 0,0, 0,-2\n*LINES, l\n0,0,0,0,0.25\n90,0,0,0,3\n*SOLID, s\n");
    reg.Open();
    struct Case {
        const char* name;
        double scale;
        double m0, m1, m2, m3;
    } cases[] = {
        {"DASHED", 2.0, 1.0, 0.4, 1.0, 0.4},
        {"DASHED", 0.05, 0.025, 0.01, 0.025, 0.01},
        {"LINES", 4.0, 1.0, 0.0, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        SHatchMeasure m;
        m.Pattern = reg.r->FindPattern(QString::fromLatin1(c.name), nullptr);
        m.Scale = c.scale;
        ASSERT_EQ(reg.r->Measure(m), 0) << c.name;
        EXPECT_NEAR(m.Measures[0], c.m0, 1e-12) << c.name;
        EXPECT_NEAR(m.Measures[1], c.m1, 1e-12) << c.name;
        EXPECT_NEAR(m.Measures[2], c.m2, 1e-12) << c.name;
        EXPECT_NEAR(m.Measures[3], c.m3, 1e-12) << c.name;
    }
    SHatchMeasure solid;
    solid.Pattern = reg.r->FindPattern(QStringLiteral("SOLID"), nullptr);
    EXPECT_NE(reg.r->Measure(solid), 0);
    SHatchMeasure bad;
    bad.Pattern = reg.r->FindPattern(QStringLiteral("LINES"), nullptr);
    bad.Scale = std::nan("");
    EXPECT_NE(reg.r->Measure(bad), 0);
}

TEST(HatchRegistry, RendersFamiliesClippedToTheOutline)
{
    Registry reg;
    Write(reg.Predefined(), QStringLiteral("r.pat"),
          "*UP, u\n45, 0,0, 0,1\n*H, h\n0, 0,0, 0,1\n*D, d\n0, 0,0, 0,1, 2,-1\n*DOTS, p\n0, 0,0, 0,1, 0,-1\n*SHIFTED, s\n0, 0,0, 1.5,1, 1,-2\n");
    reg.Open();
    SHatchRenderRequest rq;
    rq.Pattern = reg.r->FindPattern(QStringLiteral("H"), nullptr);
    rq.Outline = {Box(0, 0.5, 10, 3.5)};
    auto prims = reg.Render(rq);
    ASSERT_EQ(prims.size(), 3u); // y = 1, 2, 3
    for (size_t i = 0; i < prims.size(); ++i) {
        EXPECT_NEAR(std::min(prims[i].P1.x(), prims[i].P2.x()), 0, 1e-9);
        EXPECT_NEAR(std::max(prims[i].P1.x(), prims[i].P2.x()), 10, 1e-9);
        EXPECT_NEAR(prims[i].P1.y(), double(i + 1), 1e-9);
    }
    // A hole (odd-even) splits each line in two.
    rq.Outline = {Box(0, 0.5, 10, 3.5), Box(4, 0.7, 6, 3.3)};
    EXPECT_EQ(reg.Render(rq).size(), 6u);
    // Turned a quarter: vertical lines at x = -1 .. -9 under a box left of the origin.
    rq.Outline = {Box(-9.5, 0, -0.5, 4)};
    rq.Rotation = M_PI / 2;
    prims = reg.Render(rq);
    ASSERT_EQ(prims.size(), 9u);
    EXPECT_NEAR(prims[0].P1.x(), prims[0].P2.x(), 1e-9);
    // Dashes from the line's start: on 2, off 1 across x 0..10 at y = 1.
    rq.Rotation = 0;
    rq.Pattern = reg.r->FindPattern(QStringLiteral("D"), nullptr);
    rq.Outline = {Box(0, 0.5, 10, 1.5)};
    prims = reg.Render(rq);
    ASSERT_EQ(prims.size(), 4u);
    const double expected[4][2] = {{0, 2}, {3, 5}, {6, 8}, {9, 10}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(prims[size_t(i)].P1.x(), expected[i][0], 1e-9);
        EXPECT_NEAR(prims[size_t(i)].P2.x(), expected[i][1], 1e-9);
    }
    // Each line's dashes start where the shift puts them: line 1's at x = 1.5, 4.5, 7.5.
    rq.Pattern = reg.r->FindPattern(QStringLiteral("SHIFTED"), nullptr);
    prims = reg.Render(rq);
    ASSERT_EQ(prims.size(), 3u);
    EXPECT_NEAR(prims[0].P1.x(), 1.5, 1e-9);
    EXPECT_NEAR(prims[0].P2.x(), 2.5, 1e-9);
    EXPECT_NEAR(prims[2].P1.x(), 7.5, 1e-9);
    // Dots carry bit 0 and sit on their first point.
    rq.Pattern = reg.r->FindPattern(QStringLiteral("DOTS"), nullptr);
    rq.Outline = {Box(-0.5, 0.5, 2.5, 1.5)};
    prims = reg.Render(rq);
    ASSERT_EQ(prims.size(), 3u); // x = 0, 1 and 2
    EXPECT_EQ(prims[0].Flags & 1u, 1u);
    EXPECT_EQ(prims[0].P1, prims[0].P2);
    // Pixels: y grows downwards and a 45 degree line still climbs to the right as seen.
    rq.Pattern = reg.r->FindPattern(QStringLiteral("UP"), nullptr);
    rq.Outline = {Box(0, 0, 10, 10)};
    rq.YDown = true;
    prims = reg.Render(rq);
    ASSERT_FALSE(prims.empty());
    for (const SHatchPrimitive& p : prims) {
        const double dx = p.P2.x() - p.P1.x(), dy = p.P2.y() - p.P1.y();
        EXPECT_LT(dx * dy, 0); // x up, y down
    }
}

TEST(HatchRegistry, DenseOrHugeWorkIsATintNotAHang)
{
    Registry reg;
    Write(reg.Predefined(), QStringLiteral("t.pat"), "*FINE, f\n0, 0,0, 0,1, 0.5,-0.5\n*SOLID, s\n");
    reg.Open();
    SHatchRenderRequest rq;
    rq.Pattern = reg.r->FindPattern(QStringLiteral("FINE"), nullptr);
    rq.Outline = {Box(0, 0, 1e6, 1e6)};
    rq.Scale = 1e-6; // a billion billion lines
    int result = -2;
    EXPECT_TRUE(reg.Render(rq, &result).empty());
    EXPECT_EQ(result, kHatchTint);
    rq.Scale = 1.5;
    rq.MinSpacing = 2.0; // lines 1.5 apart
    reg.Render(rq, &result);
    EXPECT_EQ(result, kHatchTint);
    rq.Scale = std::nan("");
    reg.Render(rq, &result);
    EXPECT_EQ(result, kHatchTint);
    rq.Pattern = reg.r->FindPattern(QStringLiteral("SOLID"), nullptr);
    reg.Render(rq, &result);
    EXPECT_EQ(result, kHatchSolid);
}

// A hatch whose brush symbol names a pattern is drawn with the pattern's lines, at the hatch's
// scale and rotation, inside its outline; too fine a pattern is a flat tint.
TEST(HatchRegistry, ViewsDrawTheRegistryPattern)
{
    QTemporaryDir dir;
    Write(dir.path() + QStringLiteral("/P"), QStringLiteral("v.pat"), "*STRIPES, s\n0, 0,0, 0,10\n");
    gcSetFolder(2, dir.path() + QStringLiteral("/P"));
    gcSetFolder(3, QString());
    CCadManager m;
    CBrushSymbolBrevant* brush = m.ICreateACADBrushSymbol(QStringLiteral("STRIPES"));
    EXPECT_TRUE(brush->IsHatchPattern());
    EXPECT_EQ(brush->GetHatchPatternName(), QStringLiteral("STRIPES"));
    EXPECT_EQ(m.GetBrushSymbolByName(QStringLiteral("STRIPES")), brush);
    auto* h = new CEntityHatch(&m);
    h->AddPath(0, 0);
    for (auto [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 100.0}, {0.0, 100.0}})
        h->AddPathVertex(0, {x, y, 0, 0});
    h->SetColor(tagCOLORSTRUCT::Rgb(255, 0, 0));
    h->SetBrushSymbol(brush);
    h->SetBrushThick(0);
    h->AutoCreateEUID();

    CGCadView view(&m, "TEST");
    view.SetClientSize(200, 200);
    view.FitWindowEx({-50, -50, 150, 150});
    QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
    auto paint = [&] {
        img.fill(Qt::black);
        view.RegenerateAll();
        QPainter p(&img);
        view.Paint(p);
    };
    auto red = [&](QPoint q) {
        const QRgb c = img.pixel(q);
        return qRed(c) > 200 && qGreen(c) < 60;
    };
    // Red pixels down the column of x (drawing y from lo to hi), and along the row of y.
    auto down = [&](double x, double lo, double hi) {
        int n = 0;
        const QPoint a = view.RealToPixel(x, hi), b = view.RealToPixel(x, lo);
        for (int y = a.y(); y <= b.y(); ++y)
            n += red(QPoint(a.x(), y));
        return n;
    };
    auto across = [&](double y, double lo, double hi) {
        int n = 0;
        const QPoint a = view.RealToPixel(lo, y), b = view.RealToPixel(hi, y);
        for (int x = a.x(); x <= b.x(); ++x)
            n += red(QPoint(x, a.y()));
        return n;
    };
    paint();
    EXPECT_GE(down(55, 2, 98), 9);     // the lines y = 10 .. 90, a pixel or two each
    EXPECT_LE(down(55, 2, 98), 20);    // lines, not a fill
    EXPECT_EQ(across(55, 2, 98), 0);   // between two lines
    EXPECT_EQ(down(120, -40, 140), 0); // nothing outside the outline
    EXPECT_EQ(down(-20, -40, 140), 0);
    // Scale 2 and a quarter turn: vertical lines 20 apart.
    h->SetACADBrushSymbolScaling(2.0);
    h->SetBrushSymbolRotation(M_PI / 2);
    m.InvalidateAllView();
    paint();
    EXPECT_GE(across(55, 2, 98), 4);   // x = 20, 40, 60, 80
    EXPECT_LE(across(55, 2, 98), 10);
    EXPECT_EQ(down(55, 2, 98), 0) << "no line at x = 55";
    // Too fine for the screen: a flat tint over the whole outline.
    h->SetACADBrushSymbolScaling(0.001);
    m.InvalidateAllView();
    paint();
    const QRgb a = img.pixel(view.RealToPixel(50, 55)), b = img.pixel(view.RealToPixel(23, 71));
    EXPECT_EQ(a, b);
    EXPECT_GT(qRed(a), qGreen(a) + 40); // a tint of red over the background
    EXPECT_EQ(qGreen(a), qBlue(a));
    gcSetFolder(2, QString());
}
