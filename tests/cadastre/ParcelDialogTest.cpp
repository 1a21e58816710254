/*
 * Drives the parcel property dialog without a user. RunParcelProperties hands the form to a
 * callback, which reads and edits the widgets and returns the dialog result. Accepting writes the
 * fields to the selected parcel as a single undo step, and rejecting leaves both parcel and undo
 * history alone.
 */
#include "cadastre/FormParticellaProperty.h"
#include "cadastre/ParcelData.h"
#include "tests/cadastre/CadastreFixture.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

class ParcelDialogTest : public CadastreTest {};

TEST_F(ParcelDialogTest, ShowsTheOwnAreaAndOneUndoRestoresAll)
{
    AddCadastreSymbols();
    CDrawing* map = AddDrawing(kDrawingEstratto);
    CEntityPLine* p = NewParcel({{0, 0}, {20, 0}, {20, 10}, {0, 10}}, map, QStringLiteral("P1"));
    // The dialog works on the selection; with nothing selected the callback is not called at all.
    p->SetSelected(true, false);
    QString shownArea, shownCarto;
    RunParcelProperties(nullptr, m_Doc.get(), [&](TFormParticellaProperty& f) {
        shownArea = f.Area->text();
        shownCarto = f.SupCarto->text();
        f.Codice->setText(QStringLiteral("P9"));
        f.Classe->setText(QStringLiteral("12a"));
        f.Qualita->setText(QStringLiteral("SEMIN"));
        f.SupCensuaria->setText(QStringLiteral("150"));
        f.ckFabbricato->setChecked(true);
        return int(QDialog::Accepted);
    });
    // The sides are 20 and 10, so both fields start at 200, although no record was written to the
    // parcel before.
    EXPECT_NEAR(shownArea.toDouble(), 200.0, 1e-6);
    EXPECT_NEAR(shownCarto.toDouble(), 200.0, 1e-6);
    SDatiParticellaCatasto d;
    GetDatiParticellaCatasto(p, &d);
    EXPECT_EQ(p->GetCode(), QStringLiteral("P9"));
    EXPECT_EQ(d.CLASSE, 12);
    EXPECT_EQ(d.QUALITA, QStringLiteral("SEMIN"));
    EXPECT_EQ(d.SUP_CENS, 150.0);
    EXPECT_NEAR(d.AREA, 200.0, 1e-6);
    EXPECT_TRUE(d.FABBRICATO);
    EXPECT_EQ(p->GetColor().Packed(), tagCOLORSTRUCT::Palette(2).Packed());
    // A single Undo has to bring back the code and the record together.
    m_Doc->Undo();
    GetDatiParticellaCatasto(p, &d);
    EXPECT_EQ(p->GetCode(), QStringLiteral("P1"));
    EXPECT_EQ(d.CLASSE, 0);
    EXPECT_EQ(d.SUP_CENS, 0.0);
    EXPECT_FALSE(d.FABBRICATO);
}

TEST_F(ParcelDialogTest, CancelOrAWrongSelectionChangesNothing)
{
    CEntityPLine* p = NewParcel({{0, 0}, {20, 0}, {20, 10}}, nullptr, QStringLiteral("P1"));
    int shown = 0;
    auto cancel = [&](TFormParticellaProperty& f) {
        ++shown;
        f.Codice->setText(QStringLiteral("X"));
        return int(QDialog::Rejected);
    };
    RunParcelProperties(nullptr, m_Doc.get(), cancel); // nothing selected
    EXPECT_EQ(shown, 0);
    p->SetSelected(true, false);
    RunParcelProperties(nullptr, m_Doc.get(), cancel);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(p->GetCode(), QStringLiteral("P1"));
    // Cancelling must not leave even an empty step in the history.
    EXPECT_TRUE(m_Doc->IsUndoEmpty());
}

} // namespace
