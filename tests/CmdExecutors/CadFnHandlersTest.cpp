// The CAD functions run as a user runs them: the command on a real CAD window, every pick a click
// (or a key) through the window's modal loop on a view of known scale, the information line read
// back.
#include "CmdExecutors/CommandMainForm.h"
#include "app/core/LangSupport.h"
#include "cad/GCADPanel.h"
#include "cad/GCadForm.h"
#include "dialogs/FormContorno.h"
#include "dialogs/FormTagliaFigure.h"
#include "document/Document.h"
#include "document/DocumentAsk.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityReference.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/TrackerBase.h"
#include "platform/com/SmartRef.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/MessageBox.h"
#include "survey/pointdialogs/FormSpecialNewPoint.h"
#include "tests/support/DrawingFingerprint.h"
#include "tests/support/TestEnv.h"
#include "transform/rototransl/ModalRunner.h"
#include "transform/translate/FormTrasformaRilEdificio.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace {
// Records the information lines the window writes.
class TRecordingForm : public TGCadForm {
public:
    using TGCadForm::TGCadForm;
    void AddInfo(const QString& text, int kind) override { Infos << QStringLiteral("%1:%2").arg(kind).arg(text); }
    QStringList Infos;
};

struct CadFnHandlers : ::testing::Test {
    static void SetUpTestSuite() { LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040); }
    std::unique_ptr<TCommandMainForm> host = std::make_unique<TCommandMainForm>();
    CDocument doc{nullptr, nullptr, nullptr, 1};
    std::unique_ptr<TRecordingForm> win;
    TGCADPanel* panel = nullptr;
    CGCadView* view = nullptr;
    // The user's actions, one per pick: each runs once a pick is under way and the handler has
    // prompted for it.
    std::deque<std::function<void()>> script;

    void SetUp() override
    {
        doc.CreateCadManager(nullptr);
        // Clicks land exactly on the test's points: the panel snaps only while a graphic cursor
        // is shown.
        doc.SnapData().GraphicCursorType = 1;
        doc.SnapData().SnapOn = true;
        doc.SnapData().Point = true;
        SCadWindowParams params{&doc, QStringLiteral("GEMRA_MAIN_VIEW")};
        win = std::make_unique<TRecordingForm>(nullptr, &params);
        win->setAttribute(Qt::WA_DeleteOnClose, false);
        win->resize(800, 600);
        win->show();
        QApplication::processEvents();
        panel = win->GetMainCADPanel();
        view = panel->GetView();
        view->SetFrame(0, 0, view->GetScale() * 0.1 / view->PixelToRealSz(1));
    }
    void TearDown() override
    {
        win.reset();
        host.reset();
    }
    CCadManager* M() { return doc.GetCadManager(); }
    CEntityPoint* Point(double x, double y, double z)
    {
        auto* p = new CEntityPoint(M());
        p->SetXYZ(x, y, z);
        p->AutoCreateEUID();
        return p;
    }
    void Mouse(QEvent::Type type, QPoint at)
    {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent e(type, at, panel->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(panel, &e);
    }
    std::function<void()> Click(double x, double y)
    {
        return [this, x, y] {
            const QPoint p = view->RealToPixel(x, y);
            Mouse(QEvent::MouseMove, p);
            Mouse(QEvent::MouseButtonPress, p);
            Mouse(QEvent::MouseButtonRelease, p);
        };
    }
    std::function<void()> Key(Qt::Key key)
    {
        return [this, key] {
            QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(panel, &e);
        };
    }
    std::function<void()> Escape() { return Key(Qt::Key_Escape); }
    std::function<void()> Enter() { return Key(Qt::Key_Return); }
    // Runs the command with the script; every action must have been used.
    void Run(int32_t id, std::deque<std::function<void()>> actions)
    {
        script = std::move(actions);
        int seen = -1;
        QTimer driver;
        driver.setInterval(1);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            // A new pick shows a prompt first: act once per prompt count.
            if (!win->IsModalTrackerRunning() || win->Infos.size() == seen)
                return;
            seen = win->Infos.size();
            // A pick the user was not meant to be asked for: failed, and given up with Escape
            // rather than waited on for ever.
            if (script.empty()) {
                ADD_FAILURE() << "an unexpected pick: " << Last().toStdString();
                Escape()();
                return;
            }
            auto act = std::move(script.front());
            script.pop_front();
            act();
        });
        driver.start();
        win->ExecuteLocal(nullptr, id, false, 0);
        driver.stop();
        EXPECT_TRUE(script.empty()) << script.size() << " actions left over";
        EXPECT_FALSE(win->IsModalTrackerRunning());
    }
    bool Said(int id) const { return Lines().contains(LoadLangString(id)); }
    QStringList Lines() const
    {
        QStringList out;
        for (const QString& s : win->Infos)
            out << s.section(QLatin1Char(':'), 1);
        return out;
    }
    QString Last() const { return Lines().isEmpty() ? QString() : Lines().last(); }
    static QString Real(double v, int kind) { return _Double2StrW(v, kind); }
};
} // namespace

TEST_F(CadFnHandlers, MeasureGivesDistanceHeightAndSlope)
{
    Point(0, 0, 100.0);
    Point(3, 4, 101.5);
    Point(10, 0, -1e100); // no elevation
    Run(3821, {Click(0, 0), Click(3, 4), Click(3, 4), Click(10, 0), Click(0, 0), Escape()});
    const QStringList lines = Lines();
    EXPECT_TRUE(lines.contains(
        FormatLangString(478, Real(5, 5), Real(std::sqrt(27.25), 5), Real(3, 5), Real(4, 5), Real(1.5, 7))))
        << lines.join(QLatin1Char('\n')).toStdString();
    // Without an elevation: the plan distance alone.
    EXPECT_TRUE(lines.contains(
        FormatLangString(478, Real(std::hypot(7, 4), 5), Real(-1e100, 5), Real(7, 5), Real(4, 5), Real(-1e100, 7))));
    EXPECT_EQ(Last(), LoadLangString(414)); // Escape at a second point
    win->Infos.clear();
    Run(3821, {Escape()});
    EXPECT_EQ(Last(), LoadLangString(416)); // Escape at a first point
    EXPECT_EQ(doc.GetUndoCount(), 0);
}

// A guide line abandoned by Escape at a later pick makes no line and gives no answer: the pick
// has said it was cancelled, and "Yes" would say the line was made.
TEST_F(CadFnHandlers, AGuideLineEscapedAtALaterPickAnswersNothing)
{
    const struct {
        const char* name;
        int32_t id;
        std::deque<std::function<void()>> picks;
    } cases[] = {
        {"guide line through two points, at the second", 3503, {Click(0, 0), Escape()}},
        {"perpendicular guide line, at the third point", 3505, {Click(0, 0), Click(10, 0), Escape()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        win->Infos.clear();
        Run(c.id, c.picks);
        EXPECT_TRUE(Said(413)) << Lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(Said(414)) << Lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(doc.GetUndoCount(), 0);
    }
}

TEST_F(CadFnHandlers, AngleAtAVertexGivesTheSmallerFirstInGon)
{
    Point(0, 0, 0);
    Point(0, 10, 0); // azimuth 0 from the vertex
    Point(10, 0, 0); // azimuth a quarter turn
    Run(3825, {Click(0, 10), Click(0, 0), Click(10, 0)});
    ASSERT_GE(Lines().size(), 2);
    const QString line = Lines()[Lines().size() - 2];
    EXPECT_TRUE(line.contains(QStringLiteral("(100.0000gon)"))) << line.toStdString();
    EXPECT_LT(line.indexOf(QStringLiteral("(100.0000gon)")), line.indexOf(QStringLiteral("(300.0000gon)")));
    // The angle in the user's unit names that unit: a bare number next to the gon value reads as
    // a second, unnamed measure.
    const QString quarter = _Angle2StrExW(M_PI / 2, true) + QStringLiteral(" (100.0000gon)");
    EXPECT_NE(_Angle2StrExW(M_PI / 2, true), _Angle2StrExW(M_PI / 2, false));
    EXPECT_TRUE(line.contains(quarter)) << line.toStdString();
    EXPECT_EQ(Last(), LoadLangString(414));
    // Two parallel lines drawn the same way: no angle first, the full turn second.
    Point(10, 10, 0);
    win->Infos.clear();
    Run(3826, {Click(0, 0), Click(0, 10), Click(10, 0), Click(10, 10)});
    ASSERT_GE(Lines().size(), 2);
    const QString parallel = Lines()[Lines().size() - 2];
    EXPECT_LT(parallel.indexOf(QStringLiteral("(0.0000gon)")), parallel.indexOf(QStringLiteral("(400.0000gon)")));
    EXPECT_GE(parallel.indexOf(QStringLiteral("(0.0000gon)")), 0) << parallel.toStdString();
}

TEST_F(CadFnHandlers, RotateNeedsTwoDistinctClicksThenTurnsTheSelection)
{
    CEntityPoint* p = Point(10, 0, 5);
    Point(0, 0, 0);
    Point(0, 20, 0);
    p->SetSelected(true, false);
    // Coincident clicks: no tool, nothing changed.
    Run(3803, {Click(0, 0), Click(0, 0)});
    EXPECT_EQ(Last(), LoadLangString(416));
    EXPECT_EQ(doc.GetUndoCount(), 0);
    // Centre, reference, new direction: a quarter turn.
    Run(3803, {Click(0, 0), Click(10, 0), Click(0, 20)});
    EXPECT_NEAR(p->GetX(), 0, 1e-9);
    EXPECT_NEAR(p->GetY(), 10, 1e-9);
    EXPECT_EQ(doc.GetUndoCount(), 1);
    EXPECT_EQ(Last(), LoadLangString(414));
}

TEST_F(CadFnHandlers, MoveByTwoClicksMovesByTheirDifference)
{
    CEntityPoint* p = Point(1, 1, 5);
    Point(0, 0, 0);
    Point(4, 3, 0);
    p->SetSelected(true, false);
    Run(3819, {Click(0, 0), Click(0, 0)}); // B = A: nothing moves, still reported done
    EXPECT_EQ(doc.GetUndoCount(), 0);
    EXPECT_EQ(Last(), LoadLangString(414));
    Run(3819, {Click(0, 0), Click(4, 3)});
    EXPECT_DOUBLE_EQ(p->GetX(), 5);
    EXPECT_DOUBLE_EQ(p->GetY(), 4);
    EXPECT_EQ(doc.GetUndoCount(), 1);
    // Escape at the second click: nothing moves and no report.
    win->Infos.clear();
    Run(3819, {Click(0, 0), Escape()});
    EXPECT_FALSE(Said(414));
    EXPECT_EQ(doc.GetUndoCount(), 1);
    EXPECT_EQ(panel->GetGhost(), nullptr);
}

namespace {
// A square of two triangles (diagonal (0,0)-(10,10)), the active TIN of the document.
struct TTinFixture {
    TSmartRef<ITrgManager> m;
    CEntityTriangles* tin = nullptr;
    uint32_t v[4] = {};
    explicit TTinFixture(CCadManager* cad)
    {
        GetTDIObject(m.Put());
        const double xy[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        for (int i = 0; i < 4; ++i) {
            STrgInputVertex in;
            in.x = xy[i][0], in.y = xy[i][1], in.z = 100 + i;
            v[i] = m->AddVertex(&in);
        }
        STrgTriangle t;
        t.vertex[0] = v[0], t.vertex[1] = v[1], t.vertex[2] = v[2];
        m->AddTriangle(&t, 1);
        t.vertex[0] = v[0], t.vertex[1] = v[2], t.vertex[2] = v[3];
        m->AddTriangle(&t, 1);
        tin = new CEntityTriangles(cad, 7);
        tin->AutoCreateEUID();
        tin->SetTRGManagerObject(m.Get());
        cad->SetActiveTriangles(tin);
    }
};
} // namespace

TEST_F(CadFnHandlers, AddTriangleReusesAVertexAndKeepsItsElevationWithoutOne)
{
    TTinFixture f(M());
    Point(10, 0, -1e100); // on a vertex, no elevation
    Point(10, 10, 55.5);  // on a vertex, with one
    Point(20, 5, 7);      // a new vertex
    doc.ClearModified();
    Run(4009, {Click(10, 0), Click(20, 5), Click(10, 10), Escape()});
    EXPECT_TRUE(Said(410));
    EXPECT_EQ(f.m->GetTriangleCount(), 3u);
    EXPECT_EQ(f.m->GetVertexCount(), 5u);
    STrgVertex a, c;
    f.m->GetVertex(f.v[1], &a);
    f.m->GetVertex(f.v[2], &c);
    EXPECT_EQ(a.z, 101);
    EXPECT_EQ(c.z, 55.5);
    EXPECT_TRUE(doc.IsModified()); // not an undo step, but the document has changed
    EXPECT_EQ(doc.GetUndoCount(), 0);
    // The same three vertices again: refused as an error.
    win->Infos.clear();
    Run(4009, {Click(10, 0), Click(20, 5), Click(10, 10), Escape()});
    EXPECT_TRUE(win->Infos.contains(QStringLiteral("3:") + LoadLangString(411)));
}

TEST_F(CadFnHandlers, DeleteNeedsTheSameTriangleTwice)
{
    TTinFixture f(M());
    doc.ClearModified();
    Run(4010, {Click(8, 2), Click(2, 8), Escape()}); // the neighbour: nothing deleted
    EXPECT_TRUE(Said(1152));
    EXPECT_EQ(f.m->GetTriangleCount(), 2u);
    EXPECT_FALSE(doc.IsModified());
    Run(4010, {Click(8, 2), Click(8, 2), Escape()});
    EXPECT_TRUE(Said(1151));
    EXPECT_EQ(f.m->GetTriangleCount(), 1u);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(panel->GetShapes(), nullptr);
}

TEST_F(CadFnHandlers, SwapWithoutACommonSideIsAnError)
{
    TTinFixture f(M());
    Run(4011, {Click(8, 2), Click(8, 2), Escape()}); // one triangle twice has no common side
    EXPECT_TRUE(win->Infos.contains(QStringLiteral("3:") + LoadLangString(409)));
    Run(4011, {Click(8, 2), Click(2, 8), Escape()});
    EXPECT_EQ(f.m->GetTriangleCount(), 2u);
    // The diagonal turned: no triangle has both (0,0) and (10,10) as corners any more.
    for (uint32_t h = f.m->FirstTriangle(); h; h = f.m->NextTriangle(h)) {
        STrgTriangle t;
        f.m->GetTriangle(h, &t);
        const bool a = std::count(std::begin(t.vertex), std::end(t.vertex), f.v[0]) > 0;
        const bool c = std::count(std::begin(t.vertex), std::end(t.vertex), f.v[2]) > 0;
        EXPECT_FALSE(a && c);
    }
}

TEST_F(CadFnHandlers, ColourTakesOnlyAPaletteColour)
{
    TTinFixture f(M());
    const uint32_t t = f.m->FirstTriangle();
    STrgTriangle before;
    f.m->GetTriangle(t, &before);
    M()->SetDefaultColor(tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER));
    Run(4013, {Click(8, 2), Click(8, 2), Escape()});
    EXPECT_TRUE(Said(902));
    STrgTriangle after;
    f.m->GetTriangle(t, &after);
    EXPECT_EQ(after.color, before.color);
    M()->SetDefaultColor(tagCOLORSTRUCT::Palette(5));
    Run(4013, {Click(8, 2), Click(8, 2), Escape()});
    f.m->GetTriangle(t, &after);
    EXPECT_EQ(after.color, 5u);
}

// ---- references ----

TEST_F(CadFnHandlers, ReferencesArePlacedAtTheClickAndEscapeMakesNone)
{
    CEntityPoint* p = Point(1, 1, 0);
    Point(20, 20, 0);
    Point(30, 30, 0);
    p->SetSelected(true, false);
    Run(3842, {Click(20, 20)});
    EXPECT_EQ(Lines().value(0), LoadLangString(463));
    EXPECT_TRUE(Said(462));
    EXPECT_EQ(Last(), LoadLangString(414));
    ASSERT_EQ(M()->GetEntityCountByType(ECadObjType::Reference), 1);
    auto* r = static_cast<CEntityReference*>(M()->FirstEntityObjByType(EWalkClass::Reference));
    double x, y, z;
    r->GetInsertionPoint(x, y, z);
    EXPECT_DOUBLE_EQ(x, 20);
    EXPECT_DOUBLE_EQ(y, 20);
    EXPECT_FALSE(r->IsAbsReferenced());
    win->Infos.clear();
    Run(3839, {Click(30, 30)});
    EXPECT_EQ(Lines().value(0), LoadLangString(461));
    EXPECT_EQ(M()->GetEntityCountByType(ECadObjType::Reference), 2);
    EXPECT_EQ(doc.GetUndoCount(), 2);
    win->Infos.clear();
    Run(3839, {Escape()});
    EXPECT_FALSE(Said(414));
    EXPECT_FALSE(Said(416));
    EXPECT_EQ(M()->GetEntityCountByType(ECadObjType::Reference), 2);
}

TEST_F(CadFnHandlers, OriginAndClippingByPicks)
{
    CEntityPoint* p = Point(1, 1, 0);
    Point(5, 5, 0);
    p->SetSelected(true, false);
    Run(3840, {Click(5, 5)});
    EXPECT_EQ(Lines().value(0), LoadLangString(464));
    ASSERT_TRUE(p->HasNodeCoords());
    double x, y, z;
    p->GetNodeCoords(x, y, z);
    EXPECT_DOUBLE_EQ(x, 5);
    EXPECT_DOUBLE_EQ(y, 5);
    EXPECT_TRUE(doc.IsModified());

    doc.CreateReferences(nullptr, nullptr, false, 50, 50, 1, 1);
    auto* r = static_cast<CEntityReference*>(M()->FirstEntityObjByType(EWalkClass::Reference));
    r->SetSelected(true, false);
    auto* clip = new CEntityPLine(M());
    for (auto [cx, cy] : {std::pair{40.0, 40.0}, {60.0, 40.0}, {60.0, 60.0}})
        clip->AddVertex(gcVERTEXPOS_LAST, cx, cy, 0.0);
    clip->SetClosed(true);
    clip->AutoCreateEUID();
    // A click on nothing: reported as not done.
    win->Infos.clear();
    Run(3838, {Click(200, 200)});
    EXPECT_EQ(Lines().value(0), LoadLangString(466));
    EXPECT_EQ(Last(), LoadLangString(416));
    EXPECT_EQ(r->GetPLineClipping(), nullptr);
    Run(3838, {Click(50, 40)});
    EXPECT_EQ(r->GetPLineClipping(), clip);
    EXPECT_EQ(Last(), LoadLangString(414));
    win->Infos.clear();
    Run(3838, {Escape()});
    EXPECT_FALSE(Said(414));
}

namespace {
CEntityPLine* Line(CCadManager* m, std::initializer_list<T_POINT2D> pts, bool closed = false)
{
    auto* p = new CEntityPLine(m);
    for (const T_POINT2D& q : pts)
        p->AddVertex(gcVERTEXPOS_LAST, q.X, q.Y, 0.0);
    p->SetClosed(closed);
    p->AutoCreateEUID();
    return p;
}

std::vector<CEntityPLine*> PLinesIn(CCadManager* m)
{
    std::vector<CEntityPLine*> out;
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e))
        if (e->GetObjectID() == ECadObjType::PLine)
            out.push_back(static_cast<CEntityPLine*>(e));
    return out;
}
} // namespace

TEST_F(CadFnHandlers, BreakSplitsAtThePickedVertexInOneStep)
{
    CEntityPLine* p = Line(M(), {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}});
    // Escape: nothing, no report.
    Run(3811, {Escape()});
    EXPECT_FALSE(Said(414));
    EXPECT_FALSE(Said(416));
    // Nothing under the pick: refused.
    Run(3811, {Click(20, 30)});
    EXPECT_EQ(Last(), LoadLangString(416));
    EXPECT_EQ(doc.GetUndoCount(), 0);
    Run(3811, {Click(21, 0)});
    EXPECT_EQ(Last(), LoadLangString(414));
    EXPECT_EQ(doc.GetUndoCount(), 1);
    ASSERT_EQ(PLinesIn(M()).size(), 2u);
    EXPECT_EQ(p->GetVertexCount(), 3);
    EXPECT_EQ(PLinesIn(M())[1]->GetVertexCount(), 3);
    doc.Undo();
    ASSERT_EQ(PLinesIn(M()).size(), 1u);
    EXPECT_EQ(p->GetVertexCount(), 5);
}

TEST_F(CadFnHandlers, JoinAndConnectByPicksAtTheNearestEnds)
{
    CEntityPLine* a = Line(M(), {{0, 0}, {10, 0}});
    Line(M(), {{20, 0}, {30, 0}});
    // The second pick on the first polyline is refused.
    Run(3810, {Click(9, 0), Click(1, 0)});
    EXPECT_EQ(Last(), LoadLangString(416));
    Run(3810, {Click(9, 0), Escape()});
    EXPECT_EQ(doc.GetUndoCount(), 0);
    Run(3810, {Click(9, 0), Click(21, 0)});
    EXPECT_EQ(Last(), LoadLangString(414));
    ASSERT_EQ(PLinesIn(M()).size(), 1u);
    ASSERT_EQ(a->GetVertexCount(), 4);
    EXPECT_DOUBLE_EQ(a->VertexAt(2)->X, 20);
    EXPECT_DOUBLE_EQ(a->VertexAt(3)->X, 30);
    EXPECT_EQ(doc.GetUndoCount(), 1);

    // Connect: the facing ends meet where their end segments cross.
    CEntityPLine* h = Line(M(), {{0, 50}, {10, 50}});
    CEntityPLine* v = Line(M(), {{20, 60}, {20, 70}});
    Run(3820, {Click(9, 50), Click(20, 61)});
    EXPECT_EQ(Last(), LoadLangString(414));
    EXPECT_DOUBLE_EQ(h->VertexAt(1)->X, 20);
    EXPECT_DOUBLE_EQ(v->VertexAt(0)->Y, 50);
}

TEST_F(CadFnHandlers, DeleteVerticesUntilEscapeEachOneStep)
{
    CEntityPLine* p = Line(M(), {{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    Run(3816, {Click(10, 0), Click(20, 0), Escape()});
    EXPECT_EQ(p->GetVertexCount(), 2);
    EXPECT_EQ(doc.GetUndoCount(), 2);
    EXPECT_EQ(Last(), LoadLangString(414));
}

TEST_F(CadFnHandlers, DirectEditsExplodeSquareAndWrapInOneStepEach)
{
    CEntityPLine* square = Line(M(), {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    square->SetSelected(true, false);
    win->ExecuteLocal(nullptr, 3827, false, 0);
    EXPECT_EQ(doc.GetUndoCount(), 1);
    EXPECT_EQ(PLinesIn(M()).size(), 4u);
    doc.Undo();
    EXPECT_EQ(PLinesIn(M()).size(), 1u);
    doc.UnselectAll();
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}, {5.0, 5.0}})
        Point(x + 100, y, 0)->SetSelected(true, false);
    win->ExecuteLocal(nullptr, 3831, false, 0);
    ASSERT_EQ(PLinesIn(M()).size(), 2u);
    EXPECT_TRUE(PLinesIn(M())[1]->IsClosed());
    EXPECT_EQ(PLinesIn(M())[1]->GetVertexCount(), 4);
}

namespace {
// Answers the building-survey dialog: the choice (0..2) and OK, or Cancel for -1.
class TBuildingChoice {
public:
    explicit TBuildingChoice(int choice)
    {
        m_Prev = SetRotoTraslaModalRunner([choice, this](QDialog& d) {
            auto& f = dynamic_cast<TFormTrasformaRilEdificio&>(d);
            firstChecked = f.rbCalcolaRetta->isChecked();
            if (choice < 0)
                return int(QDialog::Rejected);
            QRadioButton* const r[3] = {f.rbCalcolaRetta, f.rbDisegnaRetta, f.rbRettaManuale};
            r[choice]->setChecked(true);
            return int(QDialog::Accepted);
        });
    }
    ~TBuildingChoice() { SetRotoTraslaModalRunner(m_Prev); }
    bool firstChecked = false;

private:
    TRotoTraslaModalRunner m_Prev;
};
} // namespace

// The polygon measure reports the area and both perimeters of each polygon it closes.
TEST_F(CadFnHandlers, ThePolygonMeasureReportsAreaAndPerimeters)
{
    ASSERT_TRUE(win->ExecuteLocal(nullptr, 3833, false, 0));
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}})
        Click(x, y)();
    Enter()();
    // Clicked corners have no elevation: the spatial perimeter is not known (and not 0).
    const QString expected = FormatLangString(27010, FormatRealDecimalsEx(5, true, 100.0) + QStringLiteral("²"),
                                              FormatRealDecimalsEx(5, true, 40.0), FormatRealDecimalsEx(5, true, -1e100));
    ASSERT_FALSE(win->Infos.isEmpty());
    EXPECT_TRUE(win->Infos.last().endsWith(expected)) << win->Infos.last().toStdString();
    // Escape in the middle of the next one reports nothing.
    const auto lines = win->Infos.size();
    Click(0, 0)();
    Click(5, 0)();
    Escape()();
    EXPECT_EQ(win->Infos.size(), lines);
}

// Each computed-point command opens the dialog on its own method (all five for 3843).
TEST_F(CadFnHandlers, EachComputedPointCommandOpensItsOwnMethod)
{
    const int titles[] = {80032, 80029, 80031, 80030, 80033}; // 3844 to 3848
    for (int32_t id = 3843; id <= 3848; ++id) {
        QStringList tabs;
        QTimer answer;
        answer.setInterval(1);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* d = qobject_cast<TFormSpecialNewPoint*>(QApplication::activeModalWidget());
            if (!d)
                return;
            answer.stop();
            for (int i = 0; i < d->FnPageControl->count(); ++i)
                tabs << d->FnPageControl->tabText(i);
            d->reject();
        });
        answer.start();
        EXPECT_TRUE(win->ExecuteLocal(nullptr, id, false, 0)) << id;
        answer.stop();
        if (id == 3843) {
            EXPECT_EQ(tabs.size(), 5);
        } else {
            EXPECT_EQ(tabs, QStringList{LoadLangString(titles[id - 3844])}) << id;
        }
    }
}

TEST_F(CadFnHandlers, TheRegressionLinePutsTheSurveyOnTheEastAxis)
{
    Point(0, 0, 1);
    Point(10, 10, 2);
    CEntityPoint* far = Point(20, 20, 3);
    TBuildingChoice choice(0);
    win->ExecuteLocal(nullptr, 3832, false, 0);
    EXPECT_TRUE(choice.firstChecked);
    EXPECT_NEAR(far->GetX(), std::hypot(20, 20), 1e-9);
    EXPECT_NEAR(far->GetY(), 0, 1e-9);
    EXPECT_DOUBLE_EQ(far->GetZ(), 3);
    EXPECT_EQ(doc.GetUndoCount(), 1);
    EXPECT_EQ(doc.GetUndoCaption(), LoadLangString(3057));
    doc.Undo();
    EXPECT_NEAR(far->GetX(), 20, 1e-9);
    EXPECT_NEAR(far->GetY(), 20, 1e-9);
}

TEST_F(CadFnHandlers, ANorthSouthBuildingIsReframedOnItsOwnAxis)
{
    // A row running north with small offsets either side: the frame is the row's own axis, so
    // every offset stays a small ordinate.
    const double offsets[] = {0.05, -0.05, 0.04, -0.04, 0.0};
    std::vector<CEntityPoint*> pts;
    for (int i = 0; i < 5; ++i)
        pts.push_back(Point(100 + offsets[i], 200 + 10 * i, 0));
    TBuildingChoice choice(0);
    win->ExecuteLocal(nullptr, 3832, false, 0);
    ASSERT_EQ(doc.GetUndoCount(), 1);
    // The row lies along the new East axis: each point keeps its small offset as ordinate (a fit
    // of y on x would have thrown them metres off) and the spacing of 10 along it.
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(std::fabs(pts[size_t(i)]->GetY()), std::fabs(offsets[i]), 0.03) << i;
        EXPECT_NEAR(std::fabs(pts[size_t(i)]->GetX() - pts[0]->GetX()), 10 * i, 1e-3) << i;
    }
}

TEST_F(CadFnHandlers, TheDrawnRegressionLineMovesNothing)
{
    CEntityPoint* a = Point(0, 0, 0);
    Point(10, 10, 0);
    Point(20, 20, 0);
    TBuildingChoice choice(1);
    win->ExecuteLocal(nullptr, 3832, false, 0);
    EXPECT_DOUBLE_EQ(a->GetX(), 0);
    const std::vector<CEntityPLine*> lines = PLinesIn(M());
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0]->GetVertexCount(), 2);
    const double beyond = 100000 / std::sqrt(2.0);
    EXPECT_NEAR(lines[0]->VertexAt(0)->X, -beyond, 1e-6);
    EXPECT_NEAR(lines[0]->VertexAt(0)->Y, -beyond, 1e-6);
    EXPECT_NEAR(lines[0]->VertexAt(1)->X, 20 + beyond, 1e-6);
    EXPECT_NEAR(lines[0]->VertexAt(1)->Y, 20 + beyond, 1e-6);
    EXPECT_EQ(doc.GetUndoCount(), 1);
}

TEST_F(CadFnHandlers, TheManualAxisTakesTwoClicksAndEscapeAtEitherChangesNothing)
{
    CEntityPoint* o = Point(10, 10, 0);
    CEntityPoint* n = Point(10, 20, 0);
    {
        TBuildingChoice choice(2);
        Run(3832, {Escape()});
        Run(3832, {Click(10, 10), Escape()});
    }
    EXPECT_EQ(doc.GetUndoCount(), 0);
    EXPECT_DOUBLE_EQ(o->GetX(), 10);
    EXPECT_EQ(panel->GetGhost(), nullptr);
    EXPECT_TRUE(Said(562));
    EXPECT_TRUE(Said(563));
    EXPECT_TRUE(Said(564));
    {
        TBuildingChoice cancel(-1);
        win->ExecuteLocal(nullptr, 3832, false, 0);
    }
    EXPECT_EQ(doc.GetUndoCount(), 0);
    TBuildingChoice choice(2);
    Run(3832, {Click(10, 10), Click(10, 20)});
    EXPECT_NEAR(o->GetX(), 0, 1e-9);
    EXPECT_NEAR(o->GetY(), 0, 1e-9);
    EXPECT_NEAR(n->GetX(), 10, 1e-9);
    EXPECT_NEAR(n->GetY(), 0, 1e-9);
    EXPECT_EQ(Last(), LoadLangString(414));
    EXPECT_EQ(doc.GetUndoCaption(), LoadLangString(3057));
}

namespace {
struct CadFnEdits;
// One polyline edit as a user makes it: the drawing, the picks, what the drawing then shows.
struct SEditCase {
    const char* Name;
    int32_t Command;
    // Draws the figures (drawn[] keeps them in order) and arms the answer to the command's dialog
    // or question.
    std::function<void(CadFnEdits&)> Draw;
    std::function<std::deque<std::function<void()>>(CadFnEdits&)> Picks;
    std::function<void(CadFnEdits&)> Check;
};

struct CadFnEdits : CadFnHandlers, ::testing::WithParamInterface<SEditCase> {
    std::vector<CCadEntity*> drawn;
    std::unique_ptr<QTimer> answer;
    std::optional<TMsgBoxHook> previousHook;

    void TearDown() override
    {
        if (previousHook)
            SetMsgBoxHook(*previousHook);
        answer.reset();
        CadFnHandlers::TearDown();
    }
    CEntityPLine* Draw(std::initializer_list<T_POINT2D> pts, bool closed = false, bool selected = false)
    {
        CEntityPLine* p = Line(M(), pts, closed);
        p->SetSelected(selected, false);
        drawn.push_back(p);
        return p;
    }
    CEntityPLine* PLine(size_t i) const { return static_cast<CEntityPLine*>(drawn.at(i)); }
    // The first modal D to open is filled in by `fill`, which also closes it.
    template <class D> void AnswerDialog(std::function<void(D&)> fill)
    {
        answer = std::make_unique<QTimer>();
        answer->setInterval(1);
        QObject::connect(answer.get(), &QTimer::timeout, [this, fill] {
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            if (!d)
                return;
            answer->stop();
            fill(*d);
        });
        answer->start();
    }
    void AnswerQuestions(int button)
    {
        previousHook = SetMsgBoxHook([button](const QString&, const QString&, unsigned) { return button; });
    }
    static std::vector<T_POINT3D> Vertices(const CEntityPLine* p)
    {
        // Walked rather than read raw: a vertex linked to a point stands where the point is.
        std::vector<T_POINT3D> out;
        SVertex v;
        for (bool ok = p->FirstVertex(v); ok; ok = p->NextVertex(v))
            out.push_back({v.X, v.Y, v.Z});
        return out;
    }
};

void ExpectAt(const T_POINT3D& v, double x, double y)
{
    EXPECT_NEAR(v.X, x, 1e-9);
    EXPECT_NEAR(v.Y, y, 1e-9);
}

double Area(const std::vector<T_POINT3D>& v)
{
    double twice = 0;
    for (size_t i = 0; i < v.size(); ++i)
        twice += v[i].X * v[(i + 1) % v.size()].Y - v[(i + 1) % v.size()].X * v[i].Y;
    return std::fabs(twice) / 2;
}

using TPicks = std::deque<std::function<void()>>;

const SEditCase kEditCases[] = {
    {"ExtendMovesTheNearerEndOntoThePickedBoundary", 3808,
     [](CadFnEdits& f) {
         f.Draw({{0, 0}, {10, 0}});
         f.Draw({{20, -10}, {20, 10}});
     },
     // The polyline to extend, the end of that choice, the boundary.
     [](CadFnEdits& f) { return TPicks{f.Click(5, 0), f.Enter(), f.Click(20, 5)}; },
     [](CadFnEdits& f) {
         const auto v = CadFnEdits::Vertices(f.PLine(0));
         ASSERT_EQ(v.size(), 2u);
         ExpectAt(v[0], 0, 0);
         ExpectAt(v[1], 20, 0);
         ExpectAt(CadFnEdits::Vertices(f.PLine(1))[0], 20, -10);
     }},
    {"CutGivesFourPiecesMeetingAtTheCrossingWithTheFixedElevation", 3809,
     [](CadFnEdits& f) {
         f.Draw({{0, 0}, {20, 0}}, false, true);
         f.Draw({{10, -10}, {10, 10}}, false, true);
         // A decimal comma is read as the user means it.
         f.AnswerDialog<TFormTagliaFigure>([](TFormTagliaFigure& d) {
             d.rbQuotaFissa->setChecked(true);
             d.QuotaFissa->setText(QStringLiteral("12,5"));
             d.btnOk->click();
         });
     },
     [](CadFnEdits&) { return TPicks{}; },
     [](CadFnEdits& f) {
         const std::vector<CEntityPLine*> pieces = PLinesIn(f.M());
         ASSERT_EQ(pieces.size(), 4u);
         for (CEntityPLine* p : pieces) {
             const auto v = CadFnEdits::Vertices(p);
             ASSERT_EQ(v.size(), 2u);
             const T_POINT3D& cut = std::fabs(v[0].X - 10) + std::fabs(v[0].Y) < 1e-9 ? v[0] : v[1];
             ExpectAt(cut, 10, 0);
             EXPECT_DOUBLE_EQ(cut.Z, 12.5);
         }
     }},
    {"AddVertexPutsTheClickedPointsIntoThePickedSegment", 3815,
     [](CadFnEdits& f) { f.Draw({{0, 0}, {20, 0}}); },
     // The segment, a new vertex, Enter for that segment, Escape for the command.
     [](CadFnEdits& f) { return TPicks{f.Click(10, 0), f.Click(10, 5), f.Enter(), f.Escape()}; },
     [](CadFnEdits& f) {
         const auto v = CadFnEdits::Vertices(f.PLine(0));
         ASSERT_EQ(v.size(), 3u);
         ExpectAt(v[0], 0, 0);
         ExpectAt(v[1], 10, 5);
         ExpectAt(v[2], 20, 0);
     }},
    {"ProjectMovesThePickedPointsOntoTheLineAsItsVertices", 3817,
     [](CadFnEdits& f) {
         f.Draw({{0, 0}, {20, 0}});
         f.drawn.push_back(f.Point(5, 3, 7));
         f.drawn.push_back(f.Point(15, -2, 8));
         f.AnswerQuestions(IDNO); // move them, keep no copies
     },
     // The two points, Enter, the line.
     [](CadFnEdits& f) { return TPicks{f.Click(5, 3), f.Click(15, -2), f.Enter(), f.Click(10, 0)}; },
     [](CadFnEdits& f) {
         auto* a = static_cast<CEntityPoint*>(f.drawn[1]);
         auto* b = static_cast<CEntityPoint*>(f.drawn[2]);
         EXPECT_NEAR(a->GetX(), 5, 1e-9);
         EXPECT_NEAR(a->GetY(), 0, 1e-9);
         EXPECT_DOUBLE_EQ(a->GetZ(), 7);
         EXPECT_NEAR(b->GetX(), 15, 1e-9);
         EXPECT_NEAR(b->GetY(), 0, 1e-9);
         const auto v = CadFnEdits::Vertices(f.PLine(0));
         ASSERT_EQ(v.size(), 4u);
         ExpectAt(v[1], 5, 0);
         ExpectAt(v[2], 15, 0);
         EXPECT_EQ(f.M()->GetEntityCount(), 3); // no copies
     }},
    {"ClosedFiguresOfTwoCrossingRectanglesAreThree", 3829,
     [](CadFnEdits& f) {
         f.Draw({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, true);
         f.Draw({{5, 5}, {15, 5}, {15, 15}, {5, 15}}, true, true);
         f.AnswerDialog<TFormContorno>([](TFormContorno& d) {
             d.rbGeneraTutto->setChecked(true);
             d.btnOk->click();
         });
     },
     [](CadFnEdits&) { return TPicks{}; },
     [](CadFnEdits& f) {
         std::vector<double> areas;
         for (CEntityPLine* p : PLinesIn(f.M()))
             if (p != f.PLine(0) && p != f.PLine(1)) {
                 EXPECT_TRUE(p->IsClosed());
                 areas.push_back(Area(CadFnEdits::Vertices(p)));
             }
         std::sort(areas.begin(), areas.end());
         ASSERT_EQ(areas.size(), 3u);
         EXPECT_NEAR(areas[0], 25, 1e-9);
         EXPECT_NEAR(areas[1], 75, 1e-9);
         EXPECT_NEAR(areas[2], 75, 1e-9);
     }},
};
} // namespace

// Each edit changes the drawing in one undo step; undo gives the drawing back exactly, redo the edit.
TEST_P(CadFnEdits, OneStepThatUndoRestores)
{
    const SEditCase& c = GetParam();
    c.Draw(*this);
    const QString before = DrawingFingerprint(M());
    TPicks picks = c.Picks(*this);
    const bool picked = !picks.empty();
    Run(c.Command, std::move(picks));
    // A command of picks ends with its report.
    if (picked) {
        EXPECT_TRUE(Said(414));
    }
    ASSERT_EQ(doc.GetUndoCount(), 1);
    c.Check(*this);
    EXPECT_TRUE(UndoRedoCycles(doc.GetUndoList(), M(), before));
    doc.Undo();
    EXPECT_EQ(DrawingFingerprint(M()), before);
}

INSTANTIATE_TEST_SUITE_P(Edits, CadFnEdits, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<SEditCase>& i) { return std::string(i.param.Name); });
