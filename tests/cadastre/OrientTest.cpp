// Orienting the field book onto the map extract: pairs typed and picked, the transformation
// applied to the copy in "Proposta" (undoably, once), the command's ends.

#include "app/core/LangSupport.h"
#include "cadastre/FormCatastoOrienta.h"
#include "platform/ui/BrvDrawGrid.h"
#include "platform/ui/MessageBox.h"
#include "tests/cadastre/CadastreFixture.h"
#include "tests/support/ScriptedInOut.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

constexpr double kAngle = 0.5; // radians, counter-clockwise
constexpr double kShiftX = 1000.0;
constexpr double kShiftY = 2000.0;

// The survey's grid positions of points "1".."6" (no three on one line).
const T_POINT2D kBook[] = {{0, 0}, {40, 0}, {40, 30}, {0, 30}, {15, 12}, {28, 5}};

// Turns, then scales, then shifts, so the scale does not touch the shift. At scale 1 the book
// point (40, 0) lands near (1035.103, 2019.177).
T_POINT2D Turned(const T_POINT2D& p, double scale = 1.0)
{
    const double c = std::cos(kAngle), s = std::sin(kAngle);
    return {kShiftX + scale * (c * p.X - s * p.Y), kShiftY + scale * (s * p.X + c * p.Y)};
}

// Each test runs the whole orientation command with a callback in place of the user: it gets the
// form, works it, and returns the dialog's result. Survey points stay in drawing zero; what moves
// is their copy in the proposal.
class OrientTest : public CadastreTest {
protected:
    void SetUp() override
    {
        CadastreTest::SetUp();
        // The former hook is kept for TearDown, because this one captures the fixture.
        m_Old = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            m_Boxes << text;
            return IDOK;
        });
        // The map extract exists from the start but is empty until MakeSurvey fills it.
        m_Map = AddDrawing(kDrawingEstratto);
    }
    void TearDown() override { SetMsgBoxHook(m_Old); }
    // The survey (linked to the field book, in drawing zero) and the map extract's points "Mi",
    // the survey's points turned, shifted and scaled.
    void MakeSurvey(double scale = 1.0)
    {
        for (int i = 0; i < 6; ++i) {
            // The field book UID, 100 to 105 here, is what marks the point as part of the survey.
            NewPoint(kBook[i].X, kBook[i].Y, QString::number(i + 1), nullptr)->SetFieldBookUID(100 + i);
            const T_POINT2D t = Turned(kBook[i], scale);
            NewPoint(t.X, t.Y, QStringLiteral("M%1").arg(i + 1), m_Map);
        }
    }
    // The copy of survey point i in "Proposta" (its code gets "*").
    CEntityPoint* Copy(int i) const
    {
        // Looked up on every call, and so is the point: undoing or cancelling can remove the copy,
        // and a later run makes a new one. Without a copy the result is null, so a test that is
        // not sure of it checks first.
        CDrawing* p = Drawing(kDrawingProposta);
        for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = Mgr()->NextEntityObj(e))
            if (e->GetDrawing() == p && e->GetObjectID() == ECadObjType::Point &&
                static_cast<CEntityPoint*>(e)->GetCode() == QStringLiteral("%1*").arg(i + 1))
                return static_cast<CEntityPoint*>(e);
        return nullptr;
    }
    T_POINT2D At(CEntityPoint* p) const
    {
        double x, y, z;
        p->GetXYZ(x, y, z);
        return {x, y};
    }
    // Needs the proposal drawing to exist, since a null drawing would match the survey points in
    // drawing zero.
    int InProposta() const
    {
        int n = 0;
        for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = Mgr()->NextEntityObj(e))
            n += e->GetDrawing() == Drawing(kDrawingProposta);
        return n;
    }
    // Pair i typed by codes on the new-pair row.
    static void TypePair(TFormCatastoOrienta& f, int i)
    {
        // Row 0 holds no pair and the last row is the one for a new pair. Filling in both codes
        // turns it into a normal row and adds another blank one, so n typed pairs give n + 2 rows.
        const int row = f.RowCount() - 1;
        f.DGListaPuntiSetEditText(row, 1, QString::number(i + 1));
        f.DGListaPuntiSetEditText(row, 4, QStringLiteral("M%1").arg(i + 1));
    }

    CDrawing* m_Map = nullptr;
    QStringList m_Boxes;
    TMsgBoxHook m_Old;
    // Stands in for picking in the drawing: it hands out the queued points and records the
    // prompts. With nothing queued a pick counts as cancelled.
    TScriptedInOut m_Picks;
};

TEST_F(OrientTest, TypedPairsOrientTheCopyAndBecomeRows)
{
    MakeSurvey();
    CCatastoObject obj(m_Doc.get());
    // An orientation row from an earlier time; it must not show up in the grid and must be gone
    // once the new orientation is accepted.
    obj.AddOrientationRow(QStringLiteral("6|PV|old|old|"));
    const int answer = RunOrientation(nullptr, &obj, nullptr, &m_Picks, [&](TFormCatastoOrienta& f) {
        f.show();
        EXPECT_EQ(f.RowCount(), 2);
        EXPECT_EQ(f.DGListaPuntiGetEditText(1, 0), QString()); // the new-pair row shows nothing
        TypePair(f, 0);
        TypePair(f, 1);
        EXPECT_EQ(f.RowCount(), 4);
        EXPECT_EQ(f.DGListaPuntiGetEditText(2, 4), QStringLiteral("M2"));
        // Automatic computation is checked by the command, but it follows picks only: typed
        // pairs need the button, which must be there to press.
        EXPECT_TRUE(f.btnCalcola->isEnabled());
        f.btnCalcola->click();
        // Only the start of the text is compared, up to the point where the computed figure
        // follows.
        EXPECT_TRUE(f.LabelErrori->text().startsWith(LoadLangString(908) + QStringLiteral(" : ") +
                                                     LoadLangString(5602) + QStringLiteral(" = ")));
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(answer, 1);
    // Two pairs fix the transformation, but all six copied points have to move with it.
    for (int i = 0; i < 6; ++i) {
        CEntityPoint* p = Copy(i);
        ASSERT_NE(p, nullptr) << i;
        const T_POINT2D want = Turned(kBook[i]);
        EXPECT_NEAR(At(p).X, want.X, 1e-6) << i;
        EXPECT_NEAR(At(p).Y, want.Y, 1e-6) << i;
    }
    EXPECT_TRUE(obj.m_bOriented);
    ASSERT_NE(obj.GetOrientation(), nullptr);
    EXPECT_TRUE(obj.GetOrientation()->IsComputed());
    // One row for each pair, holding the two codes; the earlier "old" row has been replaced.
    EXPECT_EQ(obj.GetOrientationRows(), (QStringList{QStringLiteral("6|PV|1|M1|"), QStringLiteral("6|PV|2|M2|")}));
    // view mode 2: the map extract and the proposal
    EXPECT_TRUE(Drawing(kDrawingLibretto)->IsHidden());
    EXPECT_FALSE(Drawing(kDrawingEstratto)->IsHidden());
    EXPECT_FALSE(Drawing(kDrawingProposta)->IsHidden());
    EXPECT_TRUE(m_Boxes.isEmpty());
}

TEST_F(OrientTest, ComputingTwiceGivesTheDrawingOfOnce)
{
    MakeSurvey();
    CCatastoObject obj(m_Doc.get());
    RunOrientation(nullptr, &obj, nullptr, &m_Picks, [&](TFormCatastoOrienta& f) {
        f.show();
        for (int i = 0; i < 3; ++i)
            TypePair(f, i);
        EXPECT_TRUE(f.btnCalcolaClick());
        // Taken after the first computation, so it already includes that computation's undo step.
        const int steps = m_Doc->GetUndoCount();
        const T_POINT2D once = At(Copy(4));
        EXPECT_TRUE(f.btnCalcolaClick());
        // The second computation replaces the first instead of being added to it. Were it applied
        // on top, the points would be turned and shifted twice.
        EXPECT_EQ(m_Doc->GetUndoCount(), steps);
        EXPECT_NEAR(At(Copy(4)).X, once.X, 1e-9);
        EXPECT_NEAR(At(Copy(4)).Y, once.Y, 1e-9);
        // deleting a pair leaves the drawing until the next computation
        f.SetCurrentRow(1);
        f.btnEliminaClick();
        // Three pairs made five rows; one deleted leaves four.
        EXPECT_EQ(f.RowCount(), 4);
        EXPECT_EQ(m_Doc->GetUndoCount(), steps);
        EXPECT_NEAR(At(Copy(4)).X, once.X, 1e-9);
        return int(QDialog::Accepted);
    });
    // one undo takes the transformation away, the next the copy
    m_Doc->Undo();
    // After one undo the copy is still there, back at the survey's own position (15, 12).
    EXPECT_NEAR(At(Copy(4)).X, kBook[4].X, 1e-9);
    EXPECT_NEAR(At(Copy(4)).Y, kBook[4].Y, 1e-9);
    m_Doc->Undo();
    EXPECT_EQ(InProposta(), 0);
}

TEST_F(OrientTest, TheScaleVariesOnlyFromFivePairs)
{
    // The map is slightly larger than the survey, so a rigid fit must leave residuals and only a
    // fit with free scale can reach zero.
    MakeSurvey(1.001);
    // The first case ticks the box with four pairs, where it has no effect and the fit stays
    // rigid. The other two have five pairs and differ only in the box.
    struct Case {
        int pairs;
        bool scaleChecked;
        uint32_t kind;
        bool exact; // the residuals vanish
    } cases[] = {
        {4, true, GFXRT_KIND_CLASSIC_RIGID, false},
        {5, true, GFXRT_KIND_CLASSIC_ISOTROPIC, true},
        {5, false, GFXRT_KIND_CLASSIC_RIGID, false},
    };
    for (const Case& c : cases) {
        // A new object for each case, so no orientation is carried over from the case before.
        CCatastoObject obj(m_Doc.get());
        RunOrientation(nullptr, &obj, nullptr, &m_Picks, [&](TFormCatastoOrienta& f) {
            f.show();
            f.ckCalcoloAuto->setChecked(false);
            f.ckVariazioneDiScala->setChecked(c.scaleChecked);
            for (int i = 0; i < c.pairs; ++i)
                TypePair(f, i);
            // The box becomes available with the fifth pair; its tick, set earlier, is kept and
            // takes effect from then on.
            EXPECT_EQ(f.ckVariazioneDiScala->isEnabled(), c.pairs > 4) << c.pairs;
            EXPECT_TRUE(f.btnCalcolaClick());
            return int(QDialog::Accepted);
        });
        ASSERT_NE(obj.GetOrientation(), nullptr);
        EXPECT_EQ(obj.GetOrientation()->Solver()->GetKind(), c.kind) << c.pairs << c.scaleChecked;
        const double e = obj.GetOrientation()->GetResidualErrorE();
        // The limit need not be fine-tuned: between points 1 and 3, which are 50 apart, the scale
        // alone makes a difference of 0.05, far above 1e-9.
        EXPECT_EQ(e < 1e-9, c.exact) << c.pairs << " " << c.scaleChecked << " " << e;
    }
}

TEST_F(OrientTest, PicksCompleteARowAndKeepFieldBookPositions)
{
    MakeSurvey();
    CCatastoObject obj(m_Doc.get());
    RunOrientation(nullptr, &obj, nullptr, &m_Picks, [&](TFormCatastoOrienta& f) {
        f.show();
        // a cancelled pick changes nothing
        f.btnOrigineClick();
        EXPECT_EQ(f.RowCount(), 2);
        // The prompt is recorded even though the pick was cancelled.
        EXPECT_EQ(m_Picks.Prompts.value(0), LoadLangMessage(HInstance, 726, 1));
        // pair 1 by picks: source, then destination; the row moves down and the computation runs
        m_Picks.Points.push_back({kBook[0].X, kBook[0].Y, 0, Copy(0)->GetEUID()});
        f.btnOrigineClick();
        const T_POINT2D t0 = Turned(kBook[0]);
        // The last value is the EUID of the picked entity. Here it is 0, so the destination is
        // given by its position alone.
        m_Picks.Points.push_back({t0.X, t0.Y, 0, 0});
        f.btnDestClick();
        EXPECT_EQ(f.RowCount(), 3);
        // Row 2 is now the new-pair row, so the selection has moved on from the completed pair.
        EXPECT_EQ(f.CurrentRow(), 2);
        EXPECT_EQ(f.LabelErrori->text(), LoadLangString(33015)); // one pair gives nothing
        // pair 2 after choosing its row
        f.DGListaPuntiClick();
        m_Picks.Points.push_back({kBook[1].X, kBook[1].Y, 0, Copy(1)->GetEUID()});
        f.btnOrigineClick();
        const T_POINT2D t1 = Turned(kBook[1]);
        m_Picks.Points.push_back({t1.X, t1.Y, 0, 0});
        f.btnDestClick();
        // Nobody pressed the button: completing the second pair by a pick was enough to compute.
        EXPECT_TRUE(f.IsSolved());
        // This point belongs to no pair yet, so it shows that the whole copy was moved.
        EXPECT_NEAR(At(Copy(2)).X, Turned(kBook[2]).X, 1e-6);
        // a pick on the transformed copy records the field book's position
        f.DGListaPuntiClick();
        const T_POINT2D t2 = Turned(kBook[2]);
        // The copy has been moved by now, so the picked position is on the map. Recorded as it is,
        // it would feed an already transformed position into the next computation as a source.
        m_Picks.Points.push_back({t2.X, t2.Y, 0, Copy(2)->GetEUID()});
        f.btnOrigineClick();
        // A row with only its source filled in already counts, so a blank row follows it.
        EXPECT_EQ(f.RowCount(), 5);
        EXPECT_EQ(f.DGListaPuntiGetEditText(3, 1), QStringLiteral("3*")); // the copy picked
        bool ok = false;
        // The grid holds text, so the coordinates are compared to 1e-3 and not to full precision.
        EXPECT_NEAR(f.DGListaPuntiGetEditText(3, 2).toDouble(&ok), kBook[2].X, 1e-3);
        EXPECT_TRUE(ok);
        EXPECT_NEAR(f.DGListaPuntiGetEditText(3, 3).toDouble(), kBook[2].Y, 1e-3);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(obj.m_bOriented);
    // the drawings are unlocked as they were after every pick
    EXPECT_FALSE(Drawing(kDrawingEstratto)->IsLocked());
}

TEST_F(OrientTest, AFailedSolveAppliesNothingAndOkWaitsForOne)
{
    MakeSurvey();
    CCatastoObject obj(m_Doc.get());
    struct Case {
        const char* what;
        std::vector<std::pair<QString, QString>> pairs;
    } cases[] = {
        {"single pair", {{"1", "M1"}}},
        {"coinciding pairs", {{"1", "M1"}, {"1", "M2"}}},
        {"unknown codes", {{"x", "y"}, {"z", "w"}}},
    };
    for (const Case& c : cases) {
        const int answer = RunOrientation(nullptr, &obj, nullptr, &m_Picks, [&](TFormCatastoOrienta& f) {
            f.show();
            const int steps = m_Doc->GetUndoCount();
            for (const auto& [from, to] : c.pairs) {
                const int row = f.RowCount() - 1;
                f.DGListaPuntiSetEditText(row, 1, from);
                f.DGListaPuntiSetEditText(row, 4, to);
            }
            EXPECT_FALSE(f.btnCalcolaClick()) << c.what;
            EXPECT_EQ(f.LabelErrori->text(), LoadLangString(33015)) << c.what;
            // A failed computation must not leave an empty undo step behind.
            EXPECT_EQ(m_Doc->GetUndoCount(), steps) << c.what;
            EXPECT_NEAR(At(Copy(3)).X, kBook[3].X, 1e-12) << c.what;
            f.btnOK->click();
            // The dialog stays open: OK sets no result and shows a message different from the one
            // for the failed computation.
            EXPECT_EQ(f.result(), 0) << c.what;
            EXPECT_EQ(f.LabelErrori->text(), LoadLangString(33016)) << c.what;
            return int(QDialog::Accepted);
        });
        // The callback returns Accepted all the same, and the command still answers 0 because
        // nothing was solved.
        EXPECT_EQ(answer, 0) << c.what;
        EXPECT_FALSE(obj.m_bOriented) << c.what;
        EXPECT_EQ(obj.GetOrientation(), nullptr) << c.what;
        // The copy made for this run is taken away again, so the next case starts without one.
        EXPECT_EQ(InProposta(), 0) << c.what;
    }
}

TEST_F(OrientTest, CancelGivesBackTheOrientationHeldBefore)
{
    MakeSurvey();
    CCatastoObject obj(m_Doc.get());
    // Runs the command with the first `pairs` points and ends it with `end`. The computation is
    // done in both outcomes, so a cancelled run has a transformation to take back.
    auto orient = [&](int pairs, int end) {
        return RunOrientation(nullptr, &obj, nullptr, &m_Picks, [&](TFormCatastoOrienta& f) {
            f.show();
            for (int i = 0; i < pairs; ++i)
                TypePair(f, i);
            f.btnCalcolaClick();
            return end;
        });
    };
    // a first run cancelled leaves nothing
    EXPECT_EQ(orient(3, QDialog::Rejected), 0);
    EXPECT_FALSE(obj.m_bOriented);
    EXPECT_EQ(obj.GetOrientation(), nullptr);
    EXPECT_EQ(InProposta(), 0);
    EXPECT_TRUE(Drawing(kDrawingProposta)->IsHidden()); // view mode 5
    EXPECT_FALSE(Drawing(kDrawingLibretto)->IsHidden());
    // a good one, then a cancelled one over it
    EXPECT_EQ(orient(2, QDialog::Accepted), 1);
    // Compared as a pointer below: the same object has to come back, not an equal one.
    CStandardRotoTraslaObj* good = obj.GetOrientation();
    const QStringList rows = obj.GetOrientationRows();
    // Kept as a position and not as a point, since the cancelled run may replace the copy.
    const T_POINT2D placed = At(Copy(5));
    // Four pairs instead of two, so the rows of the cancelled run differ from the accepted ones
    // and would be noticed if they stayed.
    EXPECT_EQ(orient(4, QDialog::Rejected), 0);
    EXPECT_TRUE(obj.m_bOriented);
    EXPECT_EQ(obj.GetOrientation(), good);
    EXPECT_EQ(obj.GetOrientationRows(), rows);
    ASSERT_NE(Copy(5), nullptr);
    EXPECT_NEAR(At(Copy(5)).X, placed.X, 1e-9);
    EXPECT_NEAR(At(Copy(5)).Y, placed.Y, 1e-9);
}

TEST_F(OrientTest, WithoutMapExtractOrFieldBook)
{
    CCatastoObject obj(m_Doc.get());
    obj.AddOrientationRow(QStringLiteral("6|PV|a|b|"));
    bool shown = false;
    // Notes whether the command got as far as opening the form.
    auto exec = [&](TFormCatastoOrienta&) {
        shown = true;
        return int(QDialog::Rejected);
    };
    // the map extract is empty
    NewPoint(0, 0, QStringLiteral("1"), nullptr)->SetFieldBookUID(7);
    // The survey has a linked point but the map extract has nothing to match it to, so the command
    // ends with one message before the form appears.
    EXPECT_EQ(RunOrientation(nullptr, &obj, nullptr, &m_Picks, exec), 0);
    EXPECT_EQ(m_Boxes, QStringList{LoadLangString(1333)});
    // Ending early leaves the stored rows alone; they are replaced only by an accepted
    // orientation.
    EXPECT_EQ(obj.GetOrientationRows().size(), 1);
    EXPECT_FALSE(shown);
}

} // namespace
