// The correction grid's line counts: the inner lines shown, the preview re-laying the grid, the
// saved grid back on Cancel or without preview, and Confirm asking once and dropping the history.

#include "transform/images/EditImgCorrRefGridDialog.h"

#include "app/core/LangSupport.h"
#include "document/CmdToggles.h"
#include "platform/cadengine/EntityImageCorrRefGrid.h"
#include "platform/ui/MessageBox.h"
#include "tests/document/DocTestFixture.h"

#include <QCheckBox>
#include <QSpinBox>

namespace {
class EditImgCorrRefGridDialogTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        m_OldBox = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            Boxes << text;
            return Answer;
        });
        // A 4 x 4 grid over (0,0)-(30,30), its points 10 apart.
        m_Grid = new CEntityImageCorrRefGrid(Mgr());
        m_Grid->SetRowCount(4);
        m_Grid->SetColCount(4);
        m_Grid->SetGridPtCoordsByRC(0, 0, {0, 0});
        m_Grid->SetGridPtCoordsByRC(0, 3, {30, 0});
        m_Grid->SetGridPtCoordsByRC(3, 0, {0, 30});
        m_Grid->SetGridPtCoordsByRC(3, 3, {30, 30});
        m_Grid->Rebuild();
        m_Grid->AutoCreateEUID();
        // The vertex moved as the move tool does: a step in the history.
        m_Doc->AddCommand(new CCmdImageCorrRefGridEditGridPt(Mgr(), m_Grid, 1, 1, T_POINT2D{12, 13}));
        ASSERT_FALSE(m_Doc->IsUndoEmpty());
    }
    void TearDown() override { SetMsgBoxHook(m_OldBox); }
    T_POINT2D At(int row, int col) const
    {
        T_POINT2D p{};
        EXPECT_TRUE(m_Grid->GetGridPtCoordsByRC(row, col, p));
        return p;
    }
    void ExpectSaved() const
    {
        ASSERT_EQ(m_Grid->GetRowCount(), 4);
        ASSERT_EQ(m_Grid->GetColCount(), 4);
        EXPECT_DOUBLE_EQ(At(1, 1).X, 12);
        EXPECT_DOUBLE_EQ(At(1, 1).Y, 13);
        EXPECT_DOUBLE_EQ(At(2, 1).X, 10);
        EXPECT_DOUBLE_EQ(At(3, 3).Y, 30);
    }

    CEntityImageCorrRefGrid* m_Grid = nullptr;
    QStringList Boxes;
    int Answer = IDYES;

private:
    TMsgBoxHook m_OldBox;
};
} // namespace

TEST_F(EditImgCorrRefGridDialogTest, AFourByFourGridShowsTwoInnerLinesEachWayWithinOneToThirty)
{
    TEditImgCorrRefGridDialog dlg(nullptr, m_Doc.get(), m_Grid);
    EXPECT_EQ(dlg.edNumVertLines->value(), 2);
    EXPECT_EQ(dlg.edNumHorzLines->value(), 2);
    EXPECT_TRUE(dlg.cbPreview->isChecked());
    ExpectSaved(); // the preview of unchanged counts moves nothing
    for (auto [typed, kept] : {std::pair{0, 1}, {31, 30}, {7, 7}}) {
        dlg.edNumVertLines->setValue(typed);
        EXPECT_EQ(dlg.edNumVertLines->value(), kept);
        EXPECT_EQ(m_Grid->GetColCount(), kept + 2);
    }
}

TEST_F(EditImgCorrRefGridDialogTest, OneVerticalLineGivesThreeColumnsReLaidBetweenTheCorners)
{
    TEditImgCorrRefGridDialog dlg(nullptr, m_Doc.get(), m_Grid);
    dlg.edNumVertLines->setValue(1);
    ASSERT_EQ(m_Grid->GetColCount(), 3);
    ASSERT_EQ(m_Grid->GetRowCount(), 4);
    EXPECT_DOUBLE_EQ(At(0, 1).X, 15);
    EXPECT_DOUBLE_EQ(At(1, 1).X, 15); // the moved vertex is back on the mesh
    EXPECT_DOUBLE_EQ(At(1, 1).Y, 10);
    EXPECT_DOUBLE_EQ(At(3, 2).X, 30);
    EXPECT_DOUBLE_EQ(At(3, 2).Y, 30);
    // Without preview the saved grid shows again, the moved vertex included.
    dlg.cbPreview->click();
    ExpectSaved();
    dlg.cbPreview->click();
    EXPECT_EQ(m_Grid->GetColCount(), 3);
    // Cancel restores every saved vertex after a previewed change.
    dlg.reject();
    EXPECT_EQ(dlg.result(), TEditImgCorrRefGridDialog::ResultCancel);
    ExpectSaved();
    EXPECT_FALSE(m_Doc->IsUndoEmpty());
    EXPECT_TRUE(Boxes.isEmpty());
}

TEST_F(EditImgCorrRefGridDialogTest, ConfirmAsksOnceAndThenDropsTheHistory)
{
    TEditImgCorrRefGridDialog dlg(nullptr, m_Doc.get(), m_Grid);
    dlg.edNumHorzLines->setValue(3);
    Answer = IDNO;
    dlg.btnConfirmClick();
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_EQ(Boxes[0], LoadLangString(61037) + QLatin1Char('\n') + LoadLangString(61038));
    EXPECT_EQ(dlg.result(), 0); // still open
    EXPECT_EQ(m_Grid->GetRowCount(), 5);
    EXPECT_FALSE(m_Doc->IsUndoEmpty());
    Answer = IDYES;
    dlg.btnConfirmClick();
    EXPECT_EQ(Boxes.size(), 2); // no second question about the history
    EXPECT_EQ(dlg.result(), TEditImgCorrRefGridDialog::ResultOk);
    EXPECT_EQ(m_Grid->GetRowCount(), 5);
    EXPECT_TRUE(m_Doc->IsUndoEmpty());
}
