// The profile chart view and the altimetric profile window offscreen on the real engine and
// document: series per TIN, chainage labels, gaps, the height axis; the window's markers,
// candles, grid, point information, and the chart saved as an image and printed to a PDF.

#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "mainwindow/FormChartInfo.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/com/SmartRef.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/BrvChart.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBox.h"
#include "terrain/models/FormVistaAltimetrica.h"
#include "terrain/models/TeeChartView.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPdfWriter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

namespace {

// Cuts terrains of known shape along polylines and checks what the profile chart and its window
// make of the section, down to pixels, message boxes and saved files. Tin, PointsTin and BoxTin
// build the surfaces, and Line adds a polyline that is already selected, since the selection tells
// the view where to cut. Terrain and line go into the manager first; then a view is rebuilt or a
// window opened, and series, points, labels and axes are read from the chart. Message boxes are
// recorded by a hook that answers OK, so none of them waits for a user.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldBox = SetMsgBoxHook([this](const QString& text, const QString& caption, unsigned flags) {
            boxes.push_back({text, caption, flags});
            return IDOK;
        });
        m_doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
        m_doc->CreateCadManager(nullptr);
    }
    void TearDown() override
    {
        // The document is destroyed while the hook still catches messages; the hook goes back
        // after it because it captures this fixture.
        m_doc.reset();
        SetMsgBoxHook(m_oldBox);
    }
    CCadManager* Mgr() const { return m_doc->GetCadManager(); }
    // A TIN over [x0, x1] x [-20, 20] with z(x, y), a vertex every 5 m.
    CEntityTriangles* Tin(const QString& name, double x0, double x1, std::function<double(double, double)> z,
                          tagCOLORSTRUCT color = tagCOLORSTRUCT::Palette(1))
    {
        auto* t = new CEntityTriangles(Mgr(), 7);
        t->AutoCreateEUID();
        t->SetName(name);
        t->SetColor(color);
        TSmartRef<ITrgManager> mgr;
        GetTDIObject(mgr.Put());
        // The lower bound of 1 keeps the division by n valid for a strip narrower than 5 m: a
        // width of 3 would otherwise give 0 steps.
        const int n = std::max(1, int((x1 - x0) / 5));
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= 8; ++j) {
                STrgInputVertex v;
                // x is worked out from i / n, not by adding steps, so the last vertex falls on x1.
                // The commas run from left to right, so z receives the x and y just stored.
                v.x = x0 + (x1 - x0) * i / n, v.y = -20 + j * 5, v.z = z(v.x, v.y);
                mgr->AddVertex(&v);
            }
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_EQ(mgr->Triangulate(nullptr, nullptr), S_OK);
        t->SetTRGManagerObject(mgr.Get());
        return t;
    }
    // A TIN of the given vertices (x, y, z).
    CEntityTriangles* PointsTin(const QString& name, const std::vector<std::array<double, 3>>& vertices)
    {
        auto* t = new CEntityTriangles(Mgr(), 7);
        t->AutoCreateEUID();
        t->SetName(name);
        t->SetColor(tagCOLORSTRUCT::Palette(1));
        TSmartRef<ITrgManager> mgr;
        GetTDIObject(mgr.Put());
        for (const auto& [x, y, z] : vertices) {
            STrgInputVertex v;
            v.x = x, v.y = y, v.z = z;
            mgr->AddVertex(&v);
        }
        EXPECT_EQ(mgr->Triangulate(nullptr, nullptr), S_OK);
        t->SetTRGManagerObject(mgr.Get());
        return t;
    }
    // A 10 x 10 m plot at 100 with a 2 m high square from 4 to 6 in its middle.
    CEntityTriangles* BoxTin()
    {
        // Each side rises 2 m over 4 m, a slope of 50 %. The four corners of a side lie in one
        // plane, for instance z = 100 + x / 2 on the left, so the slope is the same whichever
        // diagonal the triangulation picks.
        return PointsTin(QStringLiteral("Box"), {{0, 0, 100}, {10, 0, 100}, {10, 10, 100}, {0, 10, 100},
                                                 {4, 4, 102}, {6, 4, 102}, {6, 6, 102}, {4, 6, 102}});
    }
    // Adds the polyline and selects it. Earlier lines stay selected, so a test that wants another
    // line calls UnselectAllEntity first.
    CEntityPLine* Line(const std::vector<T_POINT2D>& pts, bool closed = false)
    {
        auto* p = new CEntityPLine(Mgr());
        // The vertices lie at height 0; the heights in the chart have to come from the terrain.
        for (const T_POINT2D& q : pts)
            p->AddVertex(gcVERTEXPOS_LAST, q.X, q.Y, 0.0);
        p->SetClosed(closed);
        p->AutoCreateEUID();
        p->SetName(QStringLiteral("Asse"));
        p->SetSelected(true, false);
        return p;
    }
    struct TBox {
        QString text, caption;
        unsigned flags;
    };
    std::vector<TBox> boxes;
    std::unique_ptr<CDocument> m_doc;
    TMsgBoxHook m_oldBox;
};

} // namespace

TEST_F(ProfileTest, ChainagesAreLabelledInKilometresOnlyBeyond1000Metres)
{
    Tin(QStringLiteral("T"), -10, 1510, [](double, double) { return 50.0; });
    struct Case {
        double length;
        const char* lastLabel;
        const char* unit;
    };
    // 1500 m is labelled 1.5 in kilometres, while exactly 1000 m still counts as metres.
    for (const Case c : {Case{1500, "1.5", " (km)"}, Case{1000, "1000.0", " (m)"}}) {
        Mgr()->UnselectAllEntity();
        // y = 1.3 lies between the vertex rows at 0 and 5, so the section crosses triangles
        // instead of running along their edges.
        CEntityPLine* p = Line({{0, 1.3}, {c.length, 1.3}});
        // Declared before the view, which keeps a pointer to it and so has to be destroyed first.
        TBrvChart chart;
        CTeeChartView view(Mgr(), nullptr, &chart);
        view.Rebuild();
        ASSERT_EQ(chart.SeriesCount(), 1);
        const int n = chart.PointCount(0);
        ASSERT_GT(n, 1);
        EXPECT_EQ(chart.Point(0, n - 1).label, QString::fromLatin1(c.lastLabel));
        // Only the label changes to kilometres; the point's x stays in metres.
        EXPECT_NEAR(chart.Point(0, n - 1).x, c.length, 1e-6);
        EXPECT_EQ(chart.Footer(), LoadLangString(22001) + QString::fromLatin1(c.unit));
        EXPECT_EQ(chart.Title(), LoadLangString(22000) + QStringLiteral(" ( - Asse)"));
        delete p;
    }
}

TEST_F(ProfileTest, TwoTinsGiveTwoSeriesInTheirColoursAndWhiteIsDrawnBlack)
{
    Tin(QStringLiteral("Rosso"), -10, 110, [](double x, double) { return 100 + x * 0.1; },
        tagCOLORSTRUCT::Rgb(200, 0, 0));
    Tin(QStringLiteral("Bianco"), -10, 110, [](double x, double) { return 90 + x * 0.1; },
        tagCOLORSTRUCT::Rgb(255, 255, 255));
    Line({{0, 1.3}, {100, 1.3}});
    TBrvChart chart;
    CTeeChartView view(Mgr(), nullptr, &chart);
    view.Rebuild();
    ASSERT_EQ(chart.SeriesCount(), 2);
    EXPECT_EQ(chart.SeriesTitle(0), QStringLiteral("Rosso"));
    EXPECT_EQ(chart.SeriesColor(0), QColor(200, 0, 0));
    // The other series keeps its own colour; pure white alone is replaced.
    EXPECT_EQ(chart.SeriesColor(1), QColor(Qt::black));
    // Heights 90..110 over both: the margin is 20 / 18.
    EXPECT_NEAR(chart.AxisMin(TBrvChart::axLeft), 90 - 20.0 / 18, 1e-6);
    EXPECT_NEAR(chart.AxisMax(TBrvChart::axLeft), 110 + 20.0 / 18, 1e-6);
}

TEST_F(ProfileTest, TheHeightAxisKeepsAtLeastATenthOfAMetreOfMargin)
{
    struct Case {
        double z0, z1, lo, hi;
    };
    // The margin is the height range divided by 18, but at least 0.1. For 100 to 100.9 it would be
    // 0.05, so 0.1 applies and the axis runs from 99.9 to 101.0; for 100 to 118 it is 1, giving 99
    // to 119.
    for (const Case c : {Case{100, 100.9, 99.9, 101.0}, Case{100, 118, 99, 119}}) {
        SCOPED_TRACE(c.z1);
        // A new document for each pass, so that the TIN and line of the pass before do not join
        // the chart.
        m_doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
        m_doc->CreateCadManager(nullptr);
        // The heights z0 and z1 fall at the ends of the line. The TIN goes 10 m further on both
        // sides, where it is lower and higher, and this must not widen the axis.
        Tin(QStringLiteral("T"), -10, 110, [c](double x, double) { return c.z0 + (c.z1 - c.z0) * x / 100; });
        Line({{0, 1.3}, {100, 1.3}});
        TBrvChart chart;
        CTeeChartView view(Mgr(), nullptr, &chart);
        view.Rebuild();
        EXPECT_NEAR(chart.AxisMin(TBrvChart::axLeft), c.lo, 1e-9);
        EXPECT_NEAR(chart.AxisMax(TBrvChart::axLeft), c.hi, 1e-9);
    }
}

TEST_F(ProfileTest, HeightsAreRoundedAndGapsSitAtTheHighestHeightInBrackets)
{
    Tin(QStringLiteral("T"), 0, 50, [](double, double) { return 12.34567; });
    // The line starts 10 m before the TIN and ends 10 m after it, so there is a gap at either end.
    Line({{-10, 1.3}, {60, 1.3}});
    TBrvChart chart;
    CTeeChartView view(Mgr(), nullptr, &chart);
    view.Rebuild();
    ASSERT_EQ(chart.SeriesCount(), 1);
    int gaps = 0, inside = 0;
    for (int i = 0; i < chart.PointCount(0); ++i) {
        const TBrvChart::SPoint& p = chart.Point(0, i);
        if (p.label.startsWith(u'[')) {
            // At the highest height the section met, as it came.
            EXPECT_EQ(p.y, 12.34567);
            ++gaps;
            EXPECT_TRUE(p.label.endsWith(u']'));
            // Painted in the background colour, so the gap stays in the series without being seen.
            EXPECT_EQ(p.color, chart.BackgroundColor());
        } else {
            ++inside;
            // 12.34567 rounded to four decimals; the gap points above carry the unrounded height.
            EXPECT_DOUBLE_EQ(p.y, 12.3457);
            EXPECT_NE(p.color, chart.BackgroundColor());
        }
    }
    // These counts make sure that both branches ran; with an empty series the loop would prove
    // nothing.
    EXPECT_GE(gaps, 2);
    EXPECT_GT(inside, 2);
}

TEST_F(ProfileTest, AClosedPolylineReturnsToItsStart)
{
    Tin(QStringLiteral("T"), -10, 60, [](double x, double y) { return 100 + x * 0.2 + y * 0.1; });
    Line({{0, 1.3}, {40, 1.3}, {40, 11.3}, {0, 11.3}}, true);
    TBrvChart chart;
    CTeeChartView view(Mgr(), nullptr, &chart);
    view.Rebuild();
    ASSERT_EQ(chart.SeriesCount(), 1);
    const int n = chart.PointCount(0);
    // The four sides are 40 + 10 + 40 + 10 = 100 m; without the closing side the chainage would
    // stop at 90.
    EXPECT_NEAR(chart.Point(0, n - 1).x, 100.0, 1e-6);
    EXPECT_NEAR(chart.Point(0, n - 1).y, chart.Point(0, 0).y, 1e-4);
}

TEST_F(ProfileTest, WithoutPolylineOrTinOrHeightsOnlyTheTitleOrTheDefaultAxis)
{
    TBrvChart chart;
    // One view and chart serve the whole test, so each Rebuild also has to clear what the one
    // before left.
    CTeeChartView view(Mgr(), nullptr, &chart);
    view.Rebuild();
    EXPECT_EQ(chart.Title(), LoadLangString(22002));
    EXPECT_EQ(chart.SeriesCount(), 0);
    // A TIN but no selected polyline.
    Tin(QStringLiteral("T"), 0, 50, [](double, double) { return 5.0; });
    view.Rebuild();
    EXPECT_EQ(chart.Title(), LoadLangString(22002));
    // A polyline of one vertex, and one wholly outside the TIN: no series, axis -10..10.
    const std::vector<std::vector<T_POINT2D>> lines = {{{1, 1}}, {{500, 500}, {600, 500}}};
    for (const std::vector<T_POINT2D>& pts : lines) {
        // Deselects the line of the previous pass, so the view sees just the new one.
        Mgr()->UnselectAllEntity();
        Line(pts);
        view.Rebuild();
        EXPECT_EQ(chart.SeriesCount(), 0);
        EXPECT_EQ(chart.AxisMin(TBrvChart::axLeft), -10);
        EXPECT_EQ(chart.AxisMax(TBrvChart::axLeft), 10);
    }
}

TEST_F(ProfileTest, TheWindowFollowsTheDrawingAndSurvivesItsRemoval)
{
    Tin(QStringLiteral("T"), -10, 110, [](double x, double) { return 100 + x * 0.05; });
    CEntityPLine* p = Line({{0, 1.3}, {100, 1.3}});
    // On the heap because it has to outlive the document and is deleted by hand at the end.
    auto* w = new TFormVistaAltimetrica(nullptr, m_doc.get());
    w->resize(800, 500);
    w->show();
    // No Rebuild has been called here: the window fills its chart by itself when it opens.
    EXPECT_EQ(w->ChartAltimetria->SeriesCount(), 1);
    // The polyline deleted: rebuilt without it.
    delete p;
    Mgr()->DoRepaint();
    w->ChartView()->Rebuild();
    EXPECT_EQ(w->ChartAltimetria->SeriesCount(), 0);
    EXPECT_EQ(w->ChartAltimetria->Title(), LoadLangString(22002));
    // The document gone: the chart empties, the window still paints.
    Line({{0, 1.3}, {100, 1.3}});
    w->ChartView()->Rebuild();
    EXPECT_EQ(w->ChartAltimetria->SeriesCount(), 1);
    // The window still exists and was built on this document, so it has to learn of the removal
    // and drop its series without a call from the test.
    m_doc.reset();
    EXPECT_EQ(w->ChartAltimetria->SeriesCount(), 0);
    EXPECT_FALSE(w->ChartAltimetria->RenderImage().isNull());
    // Deleted after the document, so its destructor must manage without one.
    delete w;
}

namespace {
// Counts the pixels of an area that satisfy a test. Right and bottom are left out, so a width of
// 900 reads columns 0 to 899, and the area must lie inside the image.
int CountColour(const QImage& img, const std::function<bool(QRgb)>& is, const QRectF& within)
{
    int n = 0;
    for (int y = int(within.top()); y < int(within.bottom()); ++y)
        for (int x = int(within.left()); x < int(within.right()); ++x)
            n += is(img.pixel(x, y));
    return n;
}
bool Red(QRgb c)
{
    // The limits leave room for the blended edges of a marker.
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}
bool Gray(QRgb c) // the candles' colour
{
    // An exact match with the alpha byte masked off, so blended edge pixels are not counted.
    return (c & 0xFFFFFFu) == (QColor(Qt::gray).rgb() & 0xFFFFFFu);
}
} // namespace

TEST_F(ProfileTest, MarkersCandlesAndGridFollowTheirSwitches)
{
    Tin(QStringLiteral("T"), -10, 110, [](double x, double) { return 100 + std::sin(x / 10) * 3; },
        tagCOLORSTRUCT::Rgb(0, 0, 200));
    Line({{0, 1.3}, {100, 1.3}});
    TFormVistaAltimetrica w(nullptr, m_doc.get());
    w.resize(900, 500);
    w.show();
    ASSERT_EQ(w.ChartAltimetria->SeriesCount(), 1);
    const QRectF plot = w.ChartAltimetria->PlotRect();
    const QRectF all(0, 0, w.ChartAltimetria->viewport()->width(), w.ChartAltimetria->viewport()->height());
    QImage img = w.ChartAltimetria->RenderImage();
    // Widened by 3 pixels so that a marker centred on the plot's edge counts as inside. The
    // terrain is drawn in blue, which leaves red to the markers.
    const int redInside = CountColour(img, Red, plot.adjusted(-3, -3, 3, 3));
    EXPECT_GT(redInside, 0);
    // Markers only inside the plot: none outside it.
    EXPECT_EQ(CountColour(img, Red, all) - redInside, 0);
    // Shrunk by a pixel on each side to keep the plot's border out of the count.
    EXPECT_EQ(CountColour(img, Gray, plot.adjusted(1, 1, -1, -1)), 0);
    // Markers off, candles on.
    w.ActionShowNotolini->trigger();
    w.ActionShowCandele->trigger();
    EXPECT_FALSE(w.ActionShowNotolini->isChecked());
    EXPECT_TRUE(w.ActionShowCandele->isChecked());
    // The earlier image is a snapshot and does not follow the switches, so the chart has to be
    // rendered again.
    img = w.ChartAltimetria->RenderImage();
    EXPECT_EQ(CountColour(img, Red, all), 0);
    EXPECT_GT(CountColour(img, Gray, plot.adjusted(1, 1, -1, -1)), 20);
    // The grid on both axes at once.
    EXPECT_FALSE(w.ChartAltimetria->AxisGrid(TBrvChart::axLeft));
    w.ActionShowGrid->trigger();
    EXPECT_TRUE(w.ChartAltimetria->AxisGrid(TBrvChart::axLeft));
    EXPECT_TRUE(w.ChartAltimetria->AxisGrid(TBrvChart::axBottom));
}

TEST_F(ProfileTest, PointInformationClickAndHoverSkipTheGaps)
{
    Tin(QStringLiteral("T"), 0, 50, [](double x, double) { return 10 + x * 0.1; });
    Line({{-10, 1.3}, {60, 1.3}});
    TFormVistaAltimetrica w(nullptr, m_doc.get());
    w.resize(900, 500);
    w.show();
    TBrvChart* c = w.ChartAltimetria;
    ASSERT_EQ(c->SeriesCount(), 1);
    int gap = -1, inner = -1;
    // The inner point must follow another point on the terrain, because otherwise there would be
    // no slope on its left to check.
    for (int i = 0; i < c->PointCount(0); ++i) {
        if (w.IsGap(0, i) && gap < 0)
            gap = i;
        if (!w.IsGap(0, i) && inner < 0 && i > 0 && !w.IsGap(0, i - 1))
            inner = i;
    }
    ASSERT_GE(gap, 0);
    ASSERT_GE(inner, 1);
    const TBrvChart::SPoint& p = c->Point(0, inner);
    const QString info = w.PointInfo(0, inner);
    const QStringList lines = info.split(u'\n');
    // The lines are the TIN's name, the chainage, the height, the slope from the previous point
    // and the slope to the next.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], LoadLangString(22100) + QStringLiteral(" = T"));
    EXPECT_TRUE(lines[1].startsWith(LoadLangString(22101) + QStringLiteral(" = ")));
    EXPECT_TRUE(lines[2].startsWith(LoadLangString(22102) + QStringLiteral(" = ")));
    // The slope of the plane, 10 %, both ways.
    EXPECT_NEAR(_Str2DoubleW(lines[3].section(QStringLiteral(" = "), 1), NUM_KIND_PLAIN), 10.0, 1e-3)
        << lines[3].toStdString();
    EXPECT_NEAR(_Str2DoubleW(lines[4].section(QStringLiteral(" = "), 1), NUM_KIND_PLAIN), 10.0, 1e-3)
        << lines[4].toStdString();
    // Click: the box captioned with the point's number; a gap shows nothing.
    w.ChartPointClick(0, inner);
    ASSERT_EQ(boxes.size(), 1u);
    // Points are counted from 0 in the chart but from 1 in the caption.
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Punto [%1]").arg(inner + 1));
    EXPECT_EQ(boxes[0].text, info);
    w.ChartPointClick(0, gap);
    // Still the one box from the first click, so the gap has added none.
    EXPECT_EQ(boxes.size(), 1u);
    // Hover with the information on: shown on a point, hidden on a gap and off the points.
    w.ActionShowHint->trigger();
    const QPointF at = c->ValueToPixel(p.x, p.y);
    w.ChartMouseMove(at, QPoint(100, 100));
    EXPECT_TRUE(w.InfoWindow()->isVisible());
    EXPECT_EQ(w.InfoWindow()->InfoText->text(), info);
    // The window sits 20 pixels right of and below the pointer, so (100, 100) gives (120, 120).
    EXPECT_EQ(w.InfoWindow()->pos(), QPoint(120, 120));
    const TBrvChart::SPoint& g = c->Point(0, gap);
    w.ChartMouseMove(c->ValueToPixel(g.x, g.y), QPoint(100, 100));
    EXPECT_FALSE(w.InfoWindow()->isVisible());
    // Shown once more, so that switching the information off has something to hide.
    w.ChartMouseMove(at, QPoint(100, 100));
    w.ActionShowHint->trigger();
    EXPECT_FALSE(w.InfoWindow()->isVisible());
}

// Opened as the command opens it, without a size of its own: the chart readable at once; the point
// information leaves with the pointer, with the window's activation and with the window.
TEST_F(ProfileTest, TheWindowOpensReadableAndThePointInformationGoesWithThePointer)
{
    Tin(QStringLiteral("T"), 0, 50, [](double x, double) { return 10 + x * 0.1; });
    // The line lies wholly over the TIN, so point 1, used for hovering below, is no gap.
    Line({{5, 1.3}, {45, 1.3}});
    TFormVistaAltimetrica w(nullptr, m_doc.get());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // No resize was called, so the size is the window's own choice: at least half the screen each
    // way.
    EXPECT_GE(w.width(), screen.width() / 2);
    EXPECT_GE(w.height(), screen.height() / 2);
    TBrvChart* c = w.ChartAltimetria;
    ASSERT_EQ(c->SeriesCount(), 1);
    const TBrvChart::SPoint& p = c->Point(0, 1);
    const QPointF at = c->ValueToPixel(p.x, p.y);
    w.ActionShowHint->trigger();
    QWidget other;
    const std::pair<const char*, std::function<void()>> goes[] = {
        {"the pointer leaves the chart",
         [&] {
             // sendEvent delivers the event before it returns, so the event can live on the stack
             // and the result can be checked at once.
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(c->viewport(), &leave);
         }},
        {"another window is activated",
         [&] {
             // The window has to be active first, since otherwise activating the other one would
             // take nothing away from it.
             w.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
             other.show();
             other.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
         }},
        {"the window is hidden", [&] { w.hide(); }},
    };
    for (const auto& [name, go] : goes) {
        SCOPED_TRACE(name);
        w.show();
        w.ChartMouseMove(at, QPoint(100, 100));
        // Each way of leaving starts with the information visible; without this a window that
        // never appeared would pass.
        ASSERT_TRUE(w.InfoWindow()->isVisible());
        go();
        EXPECT_FALSE(w.InfoWindow()->isVisible());
    }
}

TEST_F(ProfileTest, TheChartSavesAsAnImagePrintsToAPdfAndAFailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    Tin(QStringLiteral("T"), -10, 110, [](double x, double) { return 100 + x * 0.05; });
    Line({{0, 1.3}, {100, 1.3}});
    TFormVistaAltimetrica w(nullptr, m_doc.get());
    w.resize(700, 400);
    w.show();
    // The ending of the name selects the format, and reading the file back shows that it is a
    // valid image.
    for (const char* name : {"profilo.png", "profilo.bmp"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(w.SaveImageTo(path));
        QImage back(path);
        ASSERT_FALSE(back.isNull()) << name;
        EXPECT_EQ(back.size(), w.ChartAltimetria->viewport()->size());
    }
    // The save dialog proposes the name and the filter of the window.
    TFileDialogParams asked;
    const TFileDialogHook old = SetFileDialogHook([&](const TFileDialogParams& p) {
        asked = p;
        // An empty result carries no file name, so the test sees what was proposed without saving
        // anything.
        return TFileDialogResult{};
    });
    w.ActionSaveImage->trigger();
    // The hook refers to a local of this test, so it is taken out as soon as the parameters are
    // known.
    SetFileDialogHook(old);
    EXPECT_EQ(asked.FileName, QStringLiteral("nuova_immagine.bmp"));
    EXPECT_EQ(asked.Filter, LoadLangString(95011));
    // A file that cannot be written: said, and the cursor comes back.
    boxes.clear();
    // The folder "missing" was never created, so the file cannot be opened for writing.
    EXPECT_FALSE(w.SaveImageTo(dir.filePath(QStringLiteral("missing/profilo.png"))));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].flags & MB_ICONERROR, unsigned(MB_ICONERROR));
    // Qt returns null when no override cursor is set, so a wait cursor left behind by the failed
    // save would show here.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Printed into a PDF page.
    const QString pdf = dir.filePath(QStringLiteral("profilo.pdf"));
    {
        // The writer completes the file when it is destroyed, so the block ends before the file is
        // read.
        QPdfWriter writer(pdf);
        EXPECT_TRUE(w.PrintTo(writer));
    }
    QFile out(pdf);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray bytes = out.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GT(bytes.size(), 1000);
}

// Across the box the terrain climbs and falls by exactly 50 %: the slopes shown, in the point
// information and on the chart, are those of the terrain, not of the heights as plotted (rounded
// to 4 decimals, which over 3.33 m would give 50.001 % and 49.995 %).
TEST_F(ProfileTest, SlopesAreThoseOfTheTerrainNotOfTheRoundedHeights)
{
    BoxTin();
    // The line starts at x = 0 and runs along y = 5, so chainage equals x: up from 0 to 4, flat to
    // 6, down to 10.
    Line({{0, 5}, {10, 5}});
    TFormVistaAltimetrica w(nullptr, m_doc.get());
    w.resize(900, 500);
    w.show();
    TBrvChart* c = w.ChartAltimetria;
    ASSERT_EQ(c->SeriesCount(), 1);
    int climbing = 0;
    for (int i = 0; i < c->PointCount(0); ++i) {
        const QStringList lines = w.PointInfo(0, i).split(u'\n');
        ASSERT_EQ(lines.size(), 5);
        for (int k : {3, 4}) {
            const double slope = _Str2DoubleW(lines[k].section(QStringLiteral(" = "), 1), NUM_KIND_PLAIN);
            // The first point has no slope before it and the last none after it; their "---" is
            // not a number and is skipped.
            if (!IsUsableReal(slope))
                continue;
            // 0 on the flat, +-50 on the sides.
            const double expected = std::fabs(slope) < 25 ? 0.0 : std::copysign(50.0, slope);
            // The narrow tolerance is what tells the two apart: slopes taken from rounded heights
            // would miss 50 by thousandths.
            EXPECT_NEAR(slope, expected, 1e-9) << lines[k].toStdString();
            climbing += expected > 0;
        }
    }
    // Guards against a loop that skipped every slope or met only flat ground.
    EXPECT_GE(climbing, 2);
    // The heights 100..102 with their margin run from 99.89 to 102.11: ticks every half metre
    // from 100, not at the range's fifths (99.89, 100.44, ...).
    EXPECT_DOUBLE_EQ(c->TickStep(TBrvChart::axLeft), 0.5);
    EXPECT_DOUBLE_EQ(c->TickAnchor(TBrvChart::axLeft), 100.0);
    // The chainage runs from 0 to 10, giving ticks at 0, 2, 4 and so on.
    EXPECT_DOUBLE_EQ(c->TickStep(TBrvChart::axBottom), 2.0);
    EXPECT_DOUBLE_EQ(c->TickAnchor(TBrvChart::axBottom), 0.0);
}

// The point information writes chainage, height and slopes as the program's number texts (the
// decimals chosen for distances, elevations and reals), not every binary digit of the doubles.
TEST_F(ProfileTest, PointInformationWritesTheProgramsNumberTexts)
{
    // Uneven slopes and line ends give values with many decimals, where a wrongly chosen number
    // format shows.
    Tin(QStringLiteral("T"), 0, 50, [](double x, double y) { return 100 + x * 0.0713 + y * 0.0291; });
    Line({{1.3, 2.7}, {47.1, 41.9}});
    TFormVistaAltimetrica w(nullptr, m_doc.get());
    w.resize(900, 500);
    w.show();
    ASSERT_EQ(w.ChartAltimetria->SeriesCount(), 1);
    int noisy = 0;
    for (int i = 0; i < w.ChartAltimetria->PointCount(0); ++i) {
        // The TIN ends at y = 20 while the line goes on to 41.9, so its far part is a gap and is
        // left out.
        if (w.IsGap(0, i))
            continue;
        SCOPED_TRACE(i);
        const TBrvChart::SPoint& p = w.ChartAltimetria->Point(0, i);
        const QStringList lines = w.PointInfo(0, i).split(u'\n');
        ASSERT_EQ(lines.size(), 5);
        const bool last = i + 1 == w.ChartAltimetria->PointCount(0);
        // Each line is paired with the text the program's formatter gives for its kind of number.
        // The first and last points take "---" on their open side, which also keeps SlopeBetween
        // from being asked for a point outside the series.
        const struct {
            QString line;
            QString value;
        } expected[] = {
            {lines[1], _Double2StrW(p.x, NUM_KIND_DISTANCE)},
            {lines[2], _Double2StrW(p.y, NUM_KIND_ELEVATION)},
            {lines[3], i == 0 ? QStringLiteral("---") : _Double2StrW(w.SlopeBetween(0, i - 1, i), NUM_KIND_DEFAULT)},
            {lines[4], last ? QStringLiteral("---") : _Double2StrW(w.SlopeBetween(0, i, i + 1), NUM_KIND_DEFAULT)},
        };
        for (const auto& e : expected)
            EXPECT_EQ(e.line.section(QStringLiteral(" = "), 1), e.value) << e.line.toStdString();
        // Counts the chainages whose plain text differs from the distance text. If none did, the
        // comparisons above could not tell the two formats apart.
        noisy += _Double2StrW(p.x, NUM_KIND_PLAIN) != _Double2StrW(p.x, NUM_KIND_DISTANCE);
    }
    EXPECT_GT(noisy, 0) << "the line gives chainages that are not round";
}
