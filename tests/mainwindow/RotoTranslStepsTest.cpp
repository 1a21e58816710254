// The main window's roto-translation steps: the 3D record reset by kind, and the dialogs'
// results applied to the selection as one undo step.

#include "tests/mainwindow/MainWindowFixture.h"

#include "document/CommandList.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/crs/RefSysGeoRef3D.h"
#include "transform/rototransl/FormNewRotoTraslaByParams.h"
#include "transform/rototransl/ModalRunner.h"
#include "transform/rototransl3d/DlgRototraslazione3D.h"
#include "transform/rototransl3d/Rototraslazione3DResDlg.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <cmath>

// Checks how a 3D result record is reset for each kind, how a shift typed in the parameters dialog
// moves a selected point, and how a shift solved from point couples moves a mixed selection. The
// two window tests open a project file, select entities directly and install a runner that
// receives the dialogs, fills them in and clicks their buttons. Coordinates and the undo count are
// read before the step and compared after it. One undo must then bring the old values back.
TEST(RotoTrasla3DParams, ResetsTheValuesOfItsKindAndKeepsKindAndFlag)
{
    struct Case {
        int kind;
        std::vector<std::pair<int, double>> values; // index, value after the reset
    };
    // All values are filled with 9 beforehand, so an expected 9 means the reset left that index
    // alone. For kind 1, indexes 0 and 5 become 0, index 6 becomes 1 and index 7 keeps its 9; kind
    // 0 leaves both checked values as they were.
    const std::vector<Case> cases = {
        {1, {{0, 0}, {5, 0}, {6, 1.0}, {7, 9}}},
        {2, {{0, 9}, {1, 0}, {6, 0}, {7, 1.0}, {9, 1.0}, {10, 9}}},
        {3, {{0, 0}, {5, 0}, {6, 9}}},
        {4, {{0, 0}, {5, 0}, {6, 9}}},
        {0, {{0, 9}, {6, 9}}},
    };
    for (const Case& c : cases) {
        SGeoRef3DResult r;
        r.kind = c.kind;
        r.error = 7;
        std::fill(std::begin(r.values), std::end(r.values), 9.0);
        std::fill(std::begin(r.matrix), std::end(r.matrix), 5.0);
        TBaseMainForm::InitRotoTrasla3DParams(&r);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.error, 7);
        // The remainder is 0 for k = 0, 5, 10 and 15, the diagonal of a 4 x 4 matrix, so every
        // kind, 0 included, must end with the identity.
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(r.matrix[k], k % 5 == 0 ? 1.0 : 0.0) << c.kind;
        for (const auto& [i, v] : c.values)
            EXPECT_EQ(r.values[i], v) << "kind " << c.kind << " value " << i;
    }
    // A null record must be accepted: the check is that the call returns.
    TBaseMainForm::InitRotoTrasla3DParams(nullptr);
}

class RotoTranslStepsTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        // The runner is set through a free function and not on the window, so it is emptied here
        // to keep one test's lambda from answering later dialogs.
        SetRotoTraslaModalRunner({});
        MainWindowTest::TearDown();
    }
};

TEST_F(RotoTranslStepsTest, ByParametersTurnsTheSelectionInOneUndoableStep)
{
    TMainForm& w = Window();
    ASSERT_NE(OpenWithDrawingWindow(MakeProjectFile(QStringLiteral("job.gpf"), 3)), nullptr);
    CDocument* doc = w.GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    CCadManager* m = doc->GetCadManager();
    auto* p = dynamic_cast<CEntityPoint*>(m->FirstEntityObj());
    ASSERT_NE(p, nullptr);
    p->SetSelected(true, false);
    const double x0 = p->GetX(), y0 = p->GetY();
    // The step opens more than one dialog and each comes through this runner. The object name
    // tells them apart, and the static_cast relies on that check.
    SetRotoTraslaModalRunner([](QDialog& d) {
        if (d.objectName() == QStringLiteral("FormNewRotoTraslaByParams")) {
            auto& f = static_cast<TFormNewRotoTraslaByParams&>(d);
            f.TraslaX->setText(QStringLiteral("10"));
            f.BTN_OK->click();
            return d.result();
        }
        d.findChild<QPushButton*>(QStringLiteral("btnOk"))->click(); // the options
        return d.result();
    });
    const unsigned steps = doc->GetUndoList()->GetUndoCount();
    ASSERT_TRUE(w.RotoTranslateByParams(doc, nullptr));
    EXPECT_NEAR(p->GetX(), x0 + 10, 1e-9);
    EXPECT_NEAR(p->GetY(), y0, 1e-9);
    EXPECT_EQ(doc->GetUndoList()->GetUndoCount(), steps + 1);
    doc->GetUndoList()->Undo(1);
    // Compared exactly, unlike after the move: undo has to give back the old value itself, with no
    // rounding left over.
    EXPECT_EQ(p->GetX(), x0);
}

TEST_F(RotoTranslStepsTest, The3DStepMovesTheSelectedPointsOnlyInOneStep)
{
    TMainForm& w = Window();
    ASSERT_NE(OpenWithDrawingWindow(MakeProjectFile(QStringLiteral("job3d.gpf"), 3)), nullptr);
    CDocument* doc = w.GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    CCadManager* m = doc->GetCadManager();
    auto* p = dynamic_cast<CEntityPoint*>(m->FirstEntityObj());
    ASSERT_NE(p, nullptr);
    auto* line = new CEntityPLine(m);
    line->AddVertex(gcVERTEXPOS_LAST, 0, 0, 0);
    line->AddVertex(gcVERTEXPOS_LAST, 5, 0, 0);
    line->AutoCreateEUID();
    // Both entities are selected, so it is the kind of entity and not the selection that decides
    // what moves.
    p->SetSelected(true, false);
    line->SetSelected(true, false);
    const double x0 = p->GetX(), y0 = p->GetY(), z0 = p->GetZ();
    const unsigned steps = doc->GetUndoList()->GetUndoCount();
    // Cancel: nothing moves.
    SetRotoTraslaModalRunner([](QDialog&) { return int(QDialog::Rejected); });
    // The cancelled run adds no undo step, so the same count serves as the baseline for the real
    // run below.
    EXPECT_FALSE(w.RotoTranslate3D(doc));
    EXPECT_EQ(p->GetX(), x0);
    EXPECT_EQ(doc->GetUndoList()->GetUndoCount(), steps);
    // Four couples shifted by (10, 20, 30): "Conferma", apply, Yes.
    SetRotoTraslaModalRunner([](QDialog& d) {
        if (auto* dlg = dynamic_cast<TDlgRototraslazione3D*>(&d)) {
            // The origin and one point on each axis do not lie in one plane, so they fix the
            // rotation in space. Each target is its source plus the same shift, for example (10,
            // 0, 0) to (20, 20, 30), so the solution is a pure translation.
            for (auto [x, y, z] : {std::array{0.0, 0.0, 0.0}, {10.0, 0.0, 0.0}, {0.0, 10.0, 0.0}, {0.0, 0.0, 10.0}}) {
                SGeoRef3DCouple c;
                c.src[0] = x;
                c.src[1] = y;
                c.src[2] = z;
                c.dst[0] = x + 10;
                c.dst[1] = y + 20;
                c.dst[2] = z + 30;
                dlg->Solver()->AddCouple(&c);
            }
            dlg->btnOk->click();
            return d.result();
        }
        // The cast to a reference throws if any dialog other than the results one arrives here.
        auto& res = dynamic_cast<TRototraslazione3DResDlg&>(d);
        // Applying asks for confirmation, so the hook answers Yes during the click and the
        // previous hook is put back at once.
        const TMsgBoxHook prev = SetMsgBoxHook([](const QString&, const QString&, unsigned) { return IDYES; });
        res.btnApply->click();
        SetMsgBoxHook(prev);
        return d.result();
    });
    ASSERT_TRUE(w.RotoTranslate3D(doc));
    EXPECT_NEAR(p->GetX(), x0 + 10, 1e-6);
    EXPECT_NEAR(p->GetY(), y0 + 20, 1e-6);
    EXPECT_NEAR(p->GetZ(), z0 + 30, 1e-6);
    EXPECT_EQ(line->VertexAt(1)->X, 5); // points only
    EXPECT_EQ(doc->GetUndoList()->GetUndoCount(), steps + 1);
    doc->GetUndoList()->Undo(1);
    EXPECT_EQ(p->GetX(), x0);
    EXPECT_EQ(p->GetZ(), z0);
}
