// The slope barbs dialog and command offscreen: the defaults the command gives it, the sorted
// types, a bad step refused, and the command making one barbs polyline that one undo removes.

#include "tests/earthworks/PadFixture.h"
#include "tests/support/ColorCompare.h"

#include "app/core/LangSupport.h"
#include "dialogs/FrameSelColor.h"
#include "platform/cadengine/Layer.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"
#include "terrain/earthworks/FormDlgBarbette.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
class BarbsDialogTest : public PadTest {
protected:
    // Answers the next modal dialog: optionally changes it, then OK.
    void AnswerWith(std::function<void(TFormDlgBarbette*)> change)
    {
        // The command blocks while its dialog is open, so the answer is queued first and runs in
        // the dialog's own event loop. Hence AnswerWith must be called before the command, and
        // change is captured by copy because this method has returned by then.
        QTimer::singleShot(0, [change] {
            auto* d = qobject_cast<TFormDlgBarbette*>(QApplication::activeModalWidget());
            // ASSERT_NE leaves only this lambda; the test itself goes on.
            ASSERT_NE(d, nullptr);
            if (change)
                change(d);
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
        });
    }
};
} // namespace

TEST_F(BarbsDialogTest, TheCommandsDefaultsAndTheSortedTypes)
{
    auto* layer = new CLayer(Mgr(), 5);
    layer->AutoCreateEUID();
    layer->SetName(QStringLiteral("Scarpate"));
    // The layer is selected before Setup, since the dialog is expected to take the selected layer
    // as its default.
    Mgr()->SetSelected(EObjectList::Layers, layer);
    TFormDlgBarbette d(nullptr);
    d.Setup(m_Doc.get());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Barbette"));
    tagCOLORSTRUCT c;
    d.FrameSelColorRilevato->GetColor(c);
    EXPECT_EQ(c, tagCOLORSTRUCT::Palette(1));
    d.FrameSelColorScavo->GetColor(c);
    EXPECT_EQ(c, tagCOLORSTRUCT::Palette(2));
    EXPECT_EQ(d.GetLayer(), layer);
    EXPECT_TRUE(d.cbSCAVO->isChecked());
    EXPECT_TRUE(d.cbRILEVATO->isChecked());
    // Read back through the distance conversion, as the field holds text and not a number.
    EXPECT_DOUBLE_EQ(_Str2DoubleW(d.PASSO->text(), NUM_KIND_DISTANCE), 5.0);
    ASSERT_EQ(d.cbTipo->count(), 4);
    // Strictly ascending, so two equal texts would fail as well.
    for (int i = 1; i < 4; ++i)
        EXPECT_LT(d.cbTipo->itemText(i - 1).compare(d.cbTipo->itemText(i)), 0);
    // The first text in sort order, whichever type it is.
    EXPECT_EQ(d.cbTipo->currentIndex(), 0);
    // After sorting, the position in the list no longer tells the type: index 0 holds type 1,
    // whose text is number 22228.
    EXPECT_EQ(d.cbTipo->currentText(), LoadLangString(22227 + d.GetType()));
    EXPECT_EQ(d.GetType(), 1);
}

TEST_F(BarbsDialogTest, AStepThatIsNotANumberAboveZeroIsRefused)
{
    // 1e300 is above zero and still refused, so the check has an upper limit too.
    for (const char* typed : {"0", "-1", "abc", "", "1e300"}) {
        SCOPED_TRACE(typed);
        // The fixture collects the messages; without clearing, the count of one would fail from
        // the second value on.
        m_Boxes.clear();
        TFormDlgBarbette d(nullptr);
        d.Setup(m_Doc.get());
        // Shown without exec, so that a refused OK can be told from an accepted one by the dialog
        // still being visible.
        d.show();
        d.PASSO->setText(QString::fromLatin1(typed));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(m_Boxes.size(), 1);
        EXPECT_EQ(m_Boxes[0], LoadLangString(30011));
    }
    TFormDlgBarbette d(nullptr);
    d.Setup(m_Doc.get());
    d.show();
    d.PASSO->setText(QStringLiteral("2.5"));
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(d.GetStep(), 2.5);
}

TEST_F(BarbsDialogTest, TheCommandMakesOneBarbsPolylineThatOneUndoRemoves)
{
    CEntityPLine* top = NewPLine({{0, 10, 100}, {20, 10, 100}}, false);
    CEntityPLine* foot = NewPLine({{0, 0, 90}, {20, 0, 90}}, false);
    // Fewer than two selected polylines: no dialog, nothing made.
    Mgr()->SelectOneEntity(top);
    RunSlopeBarbs(nullptr, m_Doc.get());
    EXPECT_EQ(PLines().size(), 2u);
    // Adds to the selection: top stays selected, and the command now has its two polylines.
    Mgr()->SelectOneEntity(foot);
    AnswerWith([](TFormDlgBarbette* d) { d->PASSO->setText(QStringLiteral("2")); });
    RunSlopeBarbs(nullptr, m_Doc.get());
    ASSERT_EQ(PLines().size(), 3u);
    // All strokes are vertices of a single polyline, which is why one undo step is enough to
    // remove them.
    EXPECT_EQ(PLines()[2]->GetVertexCount(), 30);
    EXPECT_EQ(m_Doc->GetUndoCount(), 1);
    m_Doc->Undo();
    EXPECT_EQ(PLines().size(), 2u);
    // Neither edge documented: no stroke, no polyline, no undo step.
    AnswerWith([](TFormDlgBarbette* d) {
        d->cbSCAVO->setChecked(false);
        d->cbRILEVATO->setChecked(false);
    });
    RunSlopeBarbs(nullptr, m_Doc.get());
    EXPECT_EQ(PLines().size(), 2u);
    // The undo above brought the count back to 0, so 0 here shows that this run added no step.
    EXPECT_EQ(m_Doc->GetUndoCount(), 0);
}
