// The create-points dialog: its defaults, the options it hands to the document, and the command.
#include "tests/pointdialogs/PointDialogsFixture.h"

#include "dialogs/FrameSelColor.h"
#include "dialogs/FrameSelPointSymbol.h"
#include "document/CreatePointsParams.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/BrvComboBox.h"
#include "survey/pointdialogs/FormCreaPunti.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {
class CreaPunti : public PointDialogsTest {
protected:
    // Fills in only the document and the selected layer; the other fields keep the record's own
    // initial values. A test that wants another layer must select it before calling this.
    SCreaPuntiParams Defaults()
    {
        SCreaPuntiParams p;
        p.Document = m_Doc.get();
        p.Layer = Mgr()->GetLayerSelected();
        return p;
    }
};
} // namespace

TEST_F(CreaPunti, FirstRunShowsTheDefaults)
{
    CLayer* layer = m_Doc->GetOrCreateLayer(QStringLiteral("RILIEVO"), nullptr);
    // Selected before Defaults() runs, because the record takes the layer that is current at that
    // moment.
    Mgr()->SetSelected(EObjectList::Layers, layer);
    SCreaPuntiParams p = Defaults();
    TFormCreaPunti dlg(nullptr, &p);
    dlg.show();
    EXPECT_NEAR(_Str2DoubleW(dlg.EditPasso->text(), 1), 1.0, 1e-12);
    EXPECT_NEAR(_Str2DoubleW(dlg.SymbolSize->text(), 3), 0.002, 1e-12);
    EXPECT_NEAR(_Str2DoubleW(dlg.DistMin->text(), 1), 0.001, 1e-12);
    EXPECT_EQ(dlg.EditNParti->text().trimmed(), QStringLiteral("0"));
    EXPECT_TRUE(dlg.cbPuntiCaratteristici->isChecked());
    EXPECT_FALSE(dlg.cbCentro->isChecked() || dlg.cbPasso->isChecked() || dlg.cbParti->isChecked());
    EXPECT_TRUE(dlg.rbDaFigura->isChecked());
    // A value box stays disabled until its option is chosen. Ticking the step option below enables
    // its box.
    EXPECT_FALSE(dlg.EditPasso->isEnabled());
    EXPECT_FALSE(dlg.EditNParti->isEnabled());
    EXPECT_FALSE(dlg.EditQuota->isEnabled());
    EXPECT_FALSE(dlg.cbModello->isEnabled());
    EXPECT_EQ(dlg.cbModello->count(), 0); // no terrain model in the drawing
    EXPECT_EQ(dlg.cbLayer->currentText(), QStringLiteral("RILIEVO"));
    EXPECT_EQ(dlg.FrameSymbol->GetSymbol(), Mgr()->GetPointSymbolSelected());
    tagCOLORSTRUCT c;
    dlg.FrameColor->GetColor(c);
    EXPECT_EQ(c.Packed(), Mgr()->GetDefaultColor().Packed());
    // click() acts like the user's mouse and emits clicked as well as toggled, so the box is
    // enabled whichever of the two the dialog listens to.
    dlg.cbPasso->click();
    EXPECT_TRUE(dlg.EditPasso->isEnabled());
}

// Follows values from the widgets through ReadOptions() into the record for the document. Options
// left alone, such as the characteristic points and the symbol size, must arrive with their
// defaults.
TEST_F(CreaPunti, TheOptionsRecordHandedOver)
{
    SCreaPuntiParams p = Defaults();
    TFormCreaPunti dlg(nullptr, &p);
    dlg.show();
    dlg.cbCentro->setChecked(true);
    dlg.cbParti->setChecked(true);
    dlg.EditNParti->setText(QStringLiteral("4"));
    dlg.cbPasso->setChecked(true);
    dlg.EditPasso->setText(QStringLiteral("2.5"));
    dlg.rbDaModello->setChecked(true); // no model in the list: none is handed over
    dlg.cbSoloAggancio->setChecked(true);
    dlg.DistMin->setText(QStringLiteral("0.01"));
    SCreatePointsParams o;
    ASSERT_TRUE(dlg.ReadOptions(o));
    EXPECT_TRUE(o.CharPoints && o.Center && o.ByStep && o.EqualParts);
    EXPECT_EQ(o.PartCount, 4);
    EXPECT_EQ(o.Step, 2.5);
    // Elevation mode 3 means taken from a terrain model. With no model in the list the mode is
    // still handed over, paired with a null model, and the options are accepted.
    EXPECT_EQ(o.ElevationMode, 3);
    EXPECT_EQ(o.Model, nullptr);
    EXPECT_TRUE(o.LinkOnly);
    EXPECT_EQ(o.OverlapDistance, 0.01);
    EXPECT_EQ(o.SymbolSize, 0.002);
    EXPECT_EQ(o.Layer, Mgr()->GetLayerSelected());
    EXPECT_EQ(o.Symbol, Mgr()->GetPointSymbolSelected());

    // The radio buttons exclude each other, so this replaces the model choice and the mode becomes
    // 2, with the fixed elevation read from its box.
    dlg.rbFissa->setChecked(true);
    dlg.EditQuota->setText(QStringLiteral("12.5"));
    ASSERT_TRUE(dlg.ReadOptions(o));
    EXPECT_EQ(o.ElevationMode, 2);
    EXPECT_EQ(o.FixedElevation, 12.5);

    dlg.EditNParti->setText(QStringLiteral("four")); // does not read: refused, dialog kept
    EXPECT_FALSE(dlg.ReadOptions(o));
    // OK with the same unreadable count must leave the dialog open. One message box has been
    // recorded by the end of the test.
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(m_Boxes.size(), 1);
}

TEST_F(CreaPunti, OkMakesThePointsAsOneStep)
{
    // Three vertices give three characteristic points with the default options. The polyline is
    // selected because the command works on the selection.
    CEntityPLine* pl = NewPLine({{0, 0, 1}, {10, 0, 2}, {10, 10, 3}});
    pl->SetSelected(true);
    WhenModal([](QWidget* w) {
        auto* dlg = qobject_cast<TFormCreaPunti*>(w);
        ASSERT_NE(dlg, nullptr);
        QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    });
    // Taken after the polyline exists, so the difference counts only the command: three points,
    // one undo step.
    const int steps = m_Doc->GetUndoCount();
    ASSERT_TRUE(ExecuteCreaPuntiDialog(m_Doc.get()));
    EXPECT_EQ(Points().size(), 3u);
    EXPECT_EQ(m_Doc->GetUndoCount(), steps + 1);

    // A document built from null pointers and a null document are both refused with false.
    CDocument bare(nullptr, nullptr, nullptr, 1);
    EXPECT_FALSE(ExecuteCreaPuntiDialog(&bare));
    EXPECT_FALSE(ExecuteCreaPuntiDialog(nullptr));
}
