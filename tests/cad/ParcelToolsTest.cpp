// The parcel tools of the CAD window on a real window and document: every pick a click (or a key)
// through the window's modal loop on a view of known scale, the information line read back, each
// change checked undone and redone against the drawing's fingerprint.
#include "app/core/LangSupport.h"
#include "cad/GCADPanel.h"
#include "cad/GCadForm.h"
#include "cad/ShapeObj.h"
#include "cadastre/ParcelData.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/PenSymbol.h"
#include "tests/cadastre/CadastreFixture.h"
#include "tests/support/DrawingFingerprint.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <deque>
#include <functional>

namespace {
// Stores each information line as "kind:text" and does not pass it on to the base class. Tests
// look messages up in this list, and Run takes a change in its length as the sign that the tool is
// ready for the next action.
class TRecordingForm : public TGCadForm {
public:
    using TGCadForm::TGCadForm;
    void AddInfo(const QString& text, int kind) override { Infos << QStringLiteral("%1:%2").arg(kind).arg(text); }
    QStringList Infos;
};

// Sets up a shown window on the base fixture's document, with one map extract drawing and one
// proposal drawing. Click and Key only build actions; nothing reaches the panel until Run calls
// them from inside a tool's modal loop.
class ParcelTools : public CadastreTest {
protected:
    void SetUp() override
    {
        CadastreTest::SetUp();
        m_Doc->SnapData().GraphicCursorType = 1;
        m_Doc->SnapData().SnapOn = true;
        // Starts with the point snap off, the state the adapting test expects to find again once
        // its tool has ended.
        m_Doc->SnapData().Point = false;
        AddCadastreSymbols();
        estratto = AddDrawing(kDrawingEstratto);
        proposta = AddDrawing(kDrawingProposta);
        SCadWindowParams params{m_Doc.get(), QStringLiteral("GEMRA_MAIN_VIEW")};
        win = std::make_unique<TRecordingForm>(nullptr, &params);
        // The unique_ptr owns the window, so closing it must not delete it as well.
        win->setAttribute(Qt::WA_DeleteOnClose, false);
        win->resize(800, 600);
        win->show();
        // Lets the pending show and resize events through before the view's scale is read and set
        // below.
        QApplication::processEvents();
        panel = win->GetMainCADPanel();
        // The new scale is the present one times 0.1 / PixelToRealSz(1), which brings a pixel to a
        // tenth of a metre. If a pixel covered 0.05 before, the factor is 2.
        view = panel->GetView();
        // 10 pixels a metre, the origin near the lower left.
        view->SetFrame(-5, -5, view->GetScale() * 0.1 / view->PixelToRealSz(1));
    }
    // Drops the window while the document it was given by raw pointer still exists. The panel and
    // view pointers are dead from here on.
    void TearDown() override { win.reset(); }

    void Mouse(QEvent::Type type, QPoint at)
    {
        // Qt reports the buttons still down after the event, so a release of the only button
        // carries none.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent e(type, at, panel->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(panel, &e);
    }
    // Returns the click as an action for Run's script. The pixel is worked out when the action
    // runs, so it follows the view as it is then. The move goes first, so that the panel has the
    // cursor at the place before the press.
    std::function<void()> Click(double x, double y)
    {
        return [this, x, y] {
            const QPoint p = view->RealToPixel(x, y);
            Mouse(QEvent::MouseMove, p);
            Mouse(QEvent::MouseButtonPress, p);
            Mouse(QEvent::MouseButtonRelease, p);
        };
    }
    std::function<void()> Key(int key)
    {
        return [this, key] {
            QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(panel, &e);
        };
    }
    // Runs the operation with the script, one action a prompt; every action must be used.
    void Run(const std::function<void()>& operation, std::deque<std::function<void()>> script)
    {
        // No list has this size, so the first action needs no new information line: it runs on the
        // first tick that finds the modal tracker running, even when an earlier Run has left lines
        // behind.
        int seen = -1;
        // The operation does not return while its modal loop runs, so the actions have to come
        // from a timer that ticks inside that loop.
        QTimer driver;
        driver.setInterval(1);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            // An action waits until the line count differs from the one noted before the last
            // action. A tool that answers a click with no line at all would therefore get no
            // further action and stay in its loop.
            if (script.empty() || !win->IsModalTrackerRunning() || win->Infos.size() == seen)
                return;
            // Noted before the action runs, because the lines the action itself brings out are the
            // signal for the next one. Noted afterwards, they would be missed and the script would
            // stall.
            seen = win->Infos.size();
            auto act = std::move(script.front());
            script.pop_front();
            act();
        });
        driver.start();
        operation();
        driver.stop();
        // Actions left over mean that the tool ended sooner than the script expected.
        EXPECT_TRUE(script.empty()) << script.size() << " actions left over";
        EXPECT_FALSE(win->IsModalTrackerRunning());
    }
    QStringList Lines() const
    {
        QStringList out;
        for (const QString& s : win->Infos)
            out << s.section(QLatin1Char(':'), 1);
        return out;
    }
    // Needs the exact text and kind, with the text taken from the language table by its number.
    // Infos is not emptied between runs, so in a test with several runs a line from an earlier one
    // also counts.
    bool Said(int id, int kind) const
    {
        return win->Infos.contains(QStringLiteral("%1:%2").arg(kind).arg(LoadLangString(id)));
    }
    // The corners run from the lower left: for (0, 0, 10) vertices 0 to 3 are (0,0), (10,0),
    // (10,10) and (0,10). The tests on single segments rely on this order. A null drawing gives an
    // outline that belongs to none.
    CEntityPLine* Square(double x, double y, double side, CDrawing* d, const QString& code = {})
    {
        return NewParcel({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}, d, code);
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void MarkBuilding(CEntityPLine* p)
    {
        SDatiParticellaCatasto data;
        data.FABBRICATO = true;
        ASSERT_TRUE(SetDatiParticellaCatasto(p, &data, true));
    }
    int Steps() const { return m_Doc->GetUndoCount(); }
    // Walks the panel's linked list of shapes; the tests expect it to be empty once a tool has
    // removed its highlights.
    int ShapeCount() const
    {
        int n = 0;
        for (CShapeObj* s = panel->GetShapes(); s; s = s->GetNext())
            ++n;
        return n;
    }

    CDrawing* estratto = nullptr;
    CDrawing* proposta = nullptr;
    // Owns the window; panel and view below are plain pointers obtained through it.
    std::unique_ptr<TRecordingForm> win;
    TGCADPanel* panel = nullptr;
    CGCadView* view = nullptr;
};
} // namespace

TEST_F(ParcelTools, FindParcelAtTakesTheSmallestAllowedParcel)
{
    CEntityPLine* big = Square(0, 0, 20, estratto, QStringLiteral("1"));
    CEntityPLine* house = Square(2, 2, 4, estratto, QStringLiteral("1"));
    MarkBuilding(house);
    CEntityPLine* plan = Square(1, 1, 10, proposta, QStringLiteral("2"));
    Square(3, 3, 1, nullptr); // in no cadastre drawing: never a parcel
    // The cases show the flags at work: 1 searches the proposal, 2 the map extract, 4 accepts only
    // buildings and 8 leaves them out. At (3,3) three parcels overlap, with areas 16 (house), 100
    // (plan) and 400 (big), so 1 | 2 gives the house. At (9,9), outside the house, the plan wins
    // over big. With the house excluded, the search falls back to big.
    struct Case {
        int flags;
        double x, y;
        CEntityPLine* excluded;
        CEntityPLine* expected;
    } cases[] = {
        {2, 3, 3, nullptr, house},
        {2 | 8, 3, 3, nullptr, big},
        {2 | 4, 15, 15, nullptr, nullptr},
        {2 | 4, 3, 3, nullptr, house},
        {1, 3, 3, nullptr, plan},
        {1 | 2, 3, 3, nullptr, house},
        {1 | 2, 9, 9, nullptr, plan},
        {2, 3, 3, house, big},
        {2, 30, 30, nullptr, nullptr},
        {0, 3, 3, nullptr, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win->FindParcelAt(c.flags, c.excluded, c.x, c.y), c.expected)
            << "flags " << c.flags << " at " << c.x << "," << c.y;
    // Both big and the house cover (3,3), so only the lock can make the result null.
    estratto->SetLocked(true);
    EXPECT_EQ(win->FindParcelAt(2, nullptr, 3, 3), nullptr) << "a locked drawing is not searched";
}

TEST_F(ParcelTools, ContainmentEitherWay)
{
    CEntityPLine* outer = Square(0, 0, 10, estratto);
    CEntityPLine* inner = Square(2, 2, 3, estratto);
    // Spans 8 to 13 while outer ends at 10, so the two overlap without either holding the other.
    CEntityPLine* across = Square(8, 8, 5, estratto);
    // Has no vertices, so none of them can lie outside the other outline.
    auto* empty = new CEntityPLine(Mgr());
    empty->AutoCreateEUID();
    EXPECT_TRUE(TGCadForm::ParcelsContainOneAnother(m_Doc.get(), inner, outer));
    EXPECT_TRUE(TGCadForm::ParcelsContainOneAnother(m_Doc.get(), outer, inner));
    EXPECT_FALSE(TGCadForm::ParcelsContainOneAnother(m_Doc.get(), across, outer));
    EXPECT_TRUE(TGCadForm::ParcelsContainOneAnother(m_Doc.get(), outer, empty)) << "nothing is contained";
    // An unusable vertex never counts as inside, either way round.
    inner->AddVertex(gcVERTEXPOS_LAST, UNDEFINED_REAL, UNDEFINED_REAL, 0);
    EXPECT_FALSE(TGCadForm::ParcelsContainOneAnother(m_Doc.get(), inner, outer));
    EXPECT_FALSE(TGCadForm::ParcelsContainOneAnother(m_Doc.get(), outer, inner));
}

TEST_F(ParcelTools, PickParcelsTogglesUntilEnterOrEscape)
{
    CEntityPLine* a = Square(0, 0, 10, proposta);
    CEntityPLine* b = Square(10, 0, 10, proposta);
    CEntityPLine* extract = Square(30, 0, 10, estratto);
    // A value neither run expects, so the checks prove that PickParcels returned something.
    int result = -5;
    Run([&] { result = win->PickParcels(TGCadForm::kParcelsProposta); },
        {Click(5, 5), Click(15, 5), Click(35, 5), Click(5, 5), Key(Qt::Key_Return)});
    // The clicks select a, select b, are refused on the extract, then unselect a, which leaves b
    // alone. The refused click must bring an information line too, or Run would not go on to the
    // next action.
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(a->ISSelected()) << "a second click unselects";
    EXPECT_TRUE(b->ISSelected());
    EXPECT_FALSE(extract->ISSelected()) << "not a drawing the flags allow";
    EXPECT_EQ(ShapeCount(), 0) << "the highlights go with the tool";
    EXPECT_TRUE(Said(570, 1));
    EXPECT_TRUE(Said(414, 0));
    // b is still selected from the first run, so this also checks that Escape clears a selection
    // made before the tool started.
    Run([&] { result = win->PickParcels(TGCadForm::kParcelsProposta); }, {Click(5, 5), Key(Qt::Key_Escape)});
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(a->ISSelected()) << "Escape leaves nothing selected";
    EXPECT_FALSE(b->ISSelected());
    EXPECT_TRUE(Said(416, 0));
    // Selecting parcels is no change to the drawing and leaves no undo step.
    EXPECT_EQ(Steps(), 0);
}

TEST_F(ParcelTools, LineColourOfTheSelectionIsOneStepAndRecoloursOwnSegments)
{
    CEntityPLine* p = Square(0, 0, 10, proposta);
    CEntityPLine* q = Square(20, 0, 10, proposta);
    // Gives one segment a colour of its own, while the others keep following the polyline. The two
    // kinds are checked apart below.
    p->VertexAt(2)->Color = tagCOLORSTRUCT::Palette(5);
    p->SetSelected(true, false);
    q->SetSelected(true, false);
    const QString before = DrawingFingerprint(Mgr());
    // Called without Run: with polylines selected, the tool acts on them at once and asks for no
    // picks.
    win->SetParcelLineColor(tagCOLORSTRUCT::Palette(1));
    EXPECT_EQ(Steps(), 1);
    EXPECT_TRUE(CMP_GC_COLOR(p->GetColor(), tagCOLORSTRUCT::Palette(1)));
    EXPECT_TRUE(CMP_GC_COLOR(q->GetColor(), tagCOLORSTRUCT::Palette(1)));
    EXPECT_TRUE(CMP_GC_COLOR(p->VertexAt(2)->Color, tagCOLORSTRUCT::Palette(1)));
    EXPECT_EQ(p->VertexAt(1)->Color.kind, gcCOLOR_ASENTITY) << "segments drawn as the polyline stay so";
    EXPECT_TRUE(UndoRedoCycles(m_Doc->GetUndoList(), Mgr(), before));
}

TEST_F(ParcelTools, LineColourByPicksColoursThePickedSegmentOnly)
{
    // Nothing is selected here, which is what sends the tool into picking.
    CEntityPLine* p = Square(0, 0, 10, proposta);
    NewPoint(30, 30, QStringLiteral("P"), proposta);
    const QString before = DrawingFingerprint(Mgr());
    // The segment from (10,0) to (10,10) ends at vertex 2; a point is no polyline.
    Run([&] { win->SetParcelLineColor(tagCOLORSTRUCT::Palette(3)); },
        {Click(10, 5), Click(30, 30), Key(Qt::Key_Escape)});
    EXPECT_TRUE(Said(572, 1));
    EXPECT_TRUE(Said(499, 3));
    // Two clicks but one step: the click on the point changes nothing.
    EXPECT_EQ(Steps(), 1);
    EXPECT_TRUE(CMP_GC_COLOR(p->VertexAt(2)->Color, tagCOLORSTRUCT::Palette(3)));
    for (int i : {0, 1, 3})
        EXPECT_EQ(p->VertexAt(i)->Color.kind, gcCOLOR_ASENTITY) << i;
    // The pick colours the segment through its vertex and leaves the polyline's own colour alone.
    EXPECT_FALSE(CMP_GC_COLOR(p->GetColor(), tagCOLORSTRUCT::Palette(3)));
    EXPECT_TRUE(UndoRedoCycles(m_Doc->GetUndoList(), Mgr(), before));
}

TEST_F(ParcelTools, LineTypeSetsThePenOfWholePolylines)
{
    CEntityPLine* p = Square(0, 0, 10, proposta);
    CEntityPLine* q = Square(20, 0, 10, proposta);
    auto* dashed = dynamic_cast<CPenSymbol*>(Mgr()->FindEntityByEUID(202));
    // The cast also gives null when the entity is there but is no pen symbol.
    ASSERT_NE(dashed, nullptr);
    p->SetSelected(true, false);
    q->SetSelected(true, false);
    const QString before = DrawingFingerprint(Mgr());
    win->SetParcelLineType(dashed);
    EXPECT_EQ(Steps(), 1);
    for (CEntityPLine* e : {p, q}) {
        SPropertyValue v;
        // Property 6 gives the polyline's pen as the EUID of its symbol.
        ASSERT_TRUE(e->GetProperty(6, v));
        EXPECT_EQ(v.EUID, 202u);
    }
    EXPECT_TRUE(UndoRedoCycles(m_Doc->GetUndoList(), Mgr(), before));
    // By picks: a step each.
    m_Doc->UnselectAll();
    // With the selection dropped above, the same call now asks for picks.
    auto* dotted = dynamic_cast<CPenSymbol*>(Mgr()->FindEntityByEUID(203));
    Run([&] { win->SetParcelLineType(dotted); }, {Click(10, 5), Click(30, 5), Key(Qt::Key_Escape)});
    // One step from the selection and one for each of the two picks: 1 + 2 = 3.
    EXPECT_EQ(Steps(), 3);
    for (CEntityPLine* e : {p, q}) {
        SPropertyValue v;
        ASSERT_TRUE(e->GetProperty(6, v));
        EXPECT_EQ(v.EUID, 203u);
    }
}

TEST_F(ParcelTools, AnnexBuildingInsideItsParcelTakesTheParcelsCode)
{
    CCatastoObject cadastre(m_Doc.get());
    CEntityPLine* parcel = Square(0, 0, 10, estratto, QStringLiteral("10"));
    CEntityPLine* house = Square(2, 2, 3, estratto, QStringLiteral("B5"));
    MarkBuilding(house);
    // Differs from the building's code only in case, and is still expected to follow it.
    CEntityPLine* sameCode = Square(40, 0, 2, estratto, QStringLiteral("b5"));
    CEntityPLine* otherDrawing = Square(50, 0, 2, proposta, QStringLiteral("B5"));
    const QString before = DrawingFingerprint(Mgr());
    // The building, then its parcel, then Enter.
    Run([&] { win->AnnexBuilding(&cadastre); }, {Click(3, 3), Click(8, 8), Key(Qt::Key_Return)});
    // The new codes of the house and of the other line are undone together.
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(house->GetCode(), QStringLiteral("10"));
    EXPECT_EQ(sameCode->GetCode(), QStringLiteral("10")) << "the map extract's other lines of the code follow";
    EXPECT_EQ(otherDrawing->GetCode(), QStringLiteral("B5"));
    EXPECT_EQ(parcel->GetVertexCount(), 4) << "a contained building merges nothing";
    EXPECT_EQ(ShapeCount(), 0);
    EXPECT_TRUE(Said(414, 0));
    EXPECT_TRUE(UndoRedoCycles(m_Doc->GetUndoList(), Mgr(), before));
}

TEST_F(ParcelTools, AnnexBuildingRefusesAParcelItCannotJoin)
{
    CCatastoObject cadastre(m_Doc.get());
    Square(0, 0, 10, estratto, QStringLiteral("10"));
    CEntityPLine* house = Square(30, 30, 3, estratto, QStringLiteral("B5"));
    MarkBuilding(house);
    const QString before = DrawingFingerprint(Mgr());
    // The script has no Enter: the parcel ends at 10 and the house starts at 30, so the tool
    // refuses and ends by itself after the second click. An Enter here would be left over and fail
    // Run.
    Run([&] { win->AnnexBuilding(&cadastre); }, {Click(31, 31), Click(5, 5)});
    EXPECT_TRUE(Said(582, 3));
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(DrawingFingerprint(Mgr()), before);
    EXPECT_EQ(ShapeCount(), 0);
    // Escape at the building, and no object at all: nothing.
    Run([&] { win->AnnexBuilding(&cadastre); }, {Key(Qt::Key_Escape)});
    // With an empty script nothing could end a modal loop, so the call has to return without
    // starting one.
    Run([&] { win->AnnexBuilding(nullptr); }, {});
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(Mgr()->GetSelEntityCount(), 0);
}

TEST_F(ParcelTools, AnnexBuildingJoinsAnAdjacentParcel)
{
    CCatastoObject cadastre(m_Doc.get());
    CEntityPLine* parcel = Square(0, 0, 10, estratto, QStringLiteral("10"));
    SDatiParticellaCatasto data;
    data.SUP_CENS = 100;
    ASSERT_TRUE(SetDatiParticellaCatasto(parcel, &data, true));
    // Shares the side x = 10 with the parcel, so the two can be joined although neither contains
    // the other.
    CEntityPLine* house = Square(10, 0, 10, estratto, QStringLiteral("B5"));
    MarkBuilding(house);
    const QString before = DrawingFingerprint(Mgr());
    Run([&] { win->AnnexBuilding(&cadastre); }, {Click(15, 5), Click(5, 5), Key(Qt::Key_Return)});
    EXPECT_EQ(Steps(), 1);
    // The joined outline goes into the existing parcel, which keeps its EUID, and not into a new
    // entity.
    ASSERT_NE(Mgr()->FindEntityByEUID(parcel->GetEUID()), nullptr);
    double x0, y0, x1, y1;
    ASSERT_TRUE(parcel->GetExtents(x0, y0, x1, y1));
    // 10 for the parcel and 10 for the building beside it.
    EXPECT_NEAR(x1 - x0, 20, 1e-9) << "the parcel takes the joined outline";
    EXPECT_NE(Mgr()->FindEntityByEUID(house->GetEUID()), nullptr) << "the building stays";
    EXPECT_EQ(house->GetCode(), QStringLiteral("10"));
    EXPECT_TRUE(UndoRedoCycles(m_Doc->GetUndoList(), Mgr(), before));
}

TEST_F(ParcelTools, AdaptMovesProposalPointsOntoClickedPlaces)
{
    CCatastoObject cadastre(m_Doc.get());
    CEntityPoint* moved = NewPoint(1, 1, QStringLiteral("1%"), proposta);
    CEntityPoint* extractPoint = NewPoint(6, 6, QStringLiteral("E"), estratto);
    // The target place is an extract point, so the extract can still be aimed at although its
    // points cannot be moved.
    NewPoint(4, 7, QStringLiteral("T"), estratto);
    const QString before = DrawingFingerprint(Mgr());
    // A point of the map extract cannot be picked first (its drawing is locked meanwhile); the
    // proposal point goes onto the map extract's point.
    Run([&] { win->AdaptParcelsManually(&cadastre); },
        {Click(6, 6), Click(1, 1), Click(4, 7), Key(Qt::Key_Escape)});
    // The tight tolerance asks for the target's own coordinates; a pixel is a tenth of a metre
    // here.
    EXPECT_NEAR(moved->GetX(), 4, 1e-9);
    EXPECT_NEAR(moved->GetY(), 7, 1e-9);
    EXPECT_NEAR(extractPoint->GetX(), 6, 1e-9);
    // The refused first click adds no step.
    EXPECT_EQ(Steps(), 1);
    EXPECT_TRUE(Said(565, 1));
    EXPECT_TRUE(Said(567, 0));
    EXPECT_FALSE(m_Doc->SnapData().Point) << "the point snap comes back as it was";
    EXPECT_EQ(panel->GetGhost(), nullptr);
    // Leaving by Escape must also undo the tool's temporary lock, or the extract would stay closed
    // to later searches and edits.
    EXPECT_FALSE(estratto->IsLocked());
    EXPECT_FALSE(proposta->IsLocked());
    EXPECT_TRUE(UndoRedoCycles(m_Doc->GetUndoList(), Mgr(), before));
}
