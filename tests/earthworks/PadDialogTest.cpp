// The pad design dialog offscreen: the model list, the perimeter at opening and by pick, the side
// list and its slopes, the cursor at the chosen vertex, OK's requirements.

#include "tests/earthworks/PadFixture.h"
#include "tests/support/ScriptedInOut.h"

#include "app/core/LangSupport.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"
#include "terrain/earthworks/FormPiazzola.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {
// Each test holds the dialog from Open in a local, so it is destroyed before TearDown drops the
// document. That order matters: the dialog keeps pointers to m_Io and to the CAD manager, and its
// cursor sink writes into m_Cursor.
class PadDialogTest : public PadTest {
protected:
    // Selection and TINs are normally made before this call: the perimeter is taken from the
    // selection at opening, and the model list is filled as the last step. A test that adds a TIN
    // afterwards calls FillModelList again.
    std::unique_ptr<TFormPiazzola> Open()
    {
        auto d = std::make_unique<TFormPiazzola>(nullptr);
        d->SetInOutObject(&m_Io);
        d->SetCadManager(Mgr());
        d->SetCursorSink([this](double x, double y) { m_Cursor.push_back({x, y}); });
        d->FillModelList();
        return d;
    }
    // Works by real key events, so the edit reports a change for the empty text and for each
    // prefix: "120" passes through "", "1", "12" and "120". Tests that must avoid half-typed
    // values use setText instead.
    void Type(QLineEdit* e, const QString& text)
    {
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
    }
    TScriptedInOut m_Io;
    std::vector<T_POINT2D> m_Cursor;
};
} // namespace

// A closed pad is selected first, so the model is the one requirement missing when OK is clicked.
// The same dialog is then accepted once a TIN is listed, which shows that the refusal came from
// the empty list.
TEST_F(PadDialogTest, WithoutTinsTheModelListIsEmptyAndOkStaysOpen)
{
    CEntityPLine* pad = Pad(100, true);
    Mgr()->SelectOneEntity(pad);
    auto d = Open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Progettazione scavi e spianamenti"));
    EXPECT_EQ(d->cbRefModel->count(), 0);
    d->show();
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    EXPECT_NE(d->result(), QDialog::Accepted);
    // With a TIN it closes.
    TiltedTin();
    d->FillModelList();
    EXPECT_EQ(d->cbRefModel->currentText(), QStringLiteral("Terreno"));
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

// The opening selection and the pick button follow different rules, so both are tried with the
// same open polyline. It has three vertices and two segments, yet gives three list lines: the list
// has one line per vertex.
TEST_F(PadDialogTest, TheFirstSelectedPolylineIsThePerimeterEvenOpenButThePickTakesClosedOnly)
{
    TiltedTin();
    CEntityPLine* open = NewPLine({{0, 0, 1}, {10, 0, 1}, {10, 10, 1}}, false);
    CEntityPLine* closed = Pad(100, true);
    CEntityPLine* other = Pad(101, false);
    Mgr()->SelectOneEntity(open);
    auto d = Open();
    EXPECT_EQ(d->GetPerimeter(), open);
    EXPECT_EQ(d->ListaLati->count(), 3);
    d->show();
    // Picking an open polyline, or cancelling, leaves no perimeter; the list stays.
    for (uint32_t euid : {open->GetEUID(), 0u}) {
        // The round with 0 puts nothing in the script and stands for the cancelled pick.
        if (euid)
            m_Io.Polylines = {euid};
        QTest::mouseClick(d->sbPerimeter, Qt::LeftButton);
        EXPECT_EQ(d->GetPerimeter(), nullptr);
        EXPECT_EQ(d->ListaLati->count(), 3);
        EXPECT_TRUE(d->isVisible());
        // The side list still has its three lines here, so OK has to look at the perimeter itself
        // and not at whether the list is filled.
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        EXPECT_NE(d->result(), QDialog::Accepted);
    }
    EXPECT_EQ(m_Io.Messages.last(), LoadLangString(21200));
    m_Io.Polylines = {closed->GetEUID()};
    QTest::mouseClick(d->sbPerimeter, Qt::LeftButton);
    EXPECT_EQ(d->GetPerimeter(), closed);
    // Going from 3 to 4 lines proves that a successful pick refills the list.
    EXPECT_EQ(d->ListaLati->count(), 4);
    (void)other;
}

// The first vertex is given by bare coordinates and the second by a point entity, so only the
// second line carries a point code. Line numbers start at 1 while items start at 0, and 200.0 is
// the slope both faces start with.
TEST_F(PadDialogTest, SideLinesNameTheirPointAndShowBothSlopes)
{
    TiltedTin();
    auto* pt = new CEntityPoint(Mgr());
    pt->AutoCreateEUID();
    pt->SetCode(QStringLiteral("P12"));
    pt->SetXYZ(40, 60, 100);
    auto* pad = new CEntityPLine(Mgr());
    pad->AddVertex(gcVERTEXPOS_LAST, 40, 40, 100);
    pad->AddVertex(gcVERTEXPOS_LAST, pt);
    pad->AddVertex(gcVERTEXPOS_LAST, 60, 60, 100);
    pad->SetClosed(true);
    pad->AutoCreateEUID();
    auto d = Open();
    // Nothing was selected at opening, so the perimeter is handed over directly.
    d->SetPerimeter(pad);
    EXPECT_EQ(d->ListaLati->item(0)->text(), QStringLiteral("Lato (1) PS = 200.0 : PR = 200.0"));
    EXPECT_EQ(d->ListaLati->item(1)->text(), QStringLiteral("Lato (2) -> Punto (P12) PS = 200.0 : PR = 200.0"));
}

TEST_F(PadDialogTest, ChoosingASideShowsItsSlopesAndPutsTheCursorAtItsVertex)
{
    TiltedTin();
    CEntityPLine* pad = Pad(100, true);
    Mgr()->SelectOneEntity(pad);
    auto d = Open();
    d->show();
    EXPECT_FALSE(d->btnSetAll->isEnabled());
    EXPECT_FALSE(d->PendenzaScavo->isEnabled());
    EXPECT_TRUE(d->PendenzaScavo->text().isEmpty());
    // Row 2 is the third vertex of the clockwise pad (40,40), (40,60), (60,60), (60,40), hence the
    // cursor at 60, 60 below.
    d->ListaLati->setCurrentRow(2);
    EXPECT_TRUE(d->btnSetAll->isEnabled());
    // The text is read back as a number, so the check does not depend on how many decimals the
    // field shows.
    EXPECT_DOUBLE_EQ(_Str2DoubleW(d->PendenzaScavo->text(), NUM_KIND_PLAIN), 200.0);
    ASSERT_FALSE(m_Cursor.empty());
    EXPECT_EQ(m_Cursor.back().X, 60);
    EXPECT_EQ(m_Cursor.back().Y, 60);

    struct Case {
        const char* typed;
        double cut;
    };
    // Empty is 0; a text that does not read keeps the value before it (pasted, so that no
    // half-typed text comes between).
    const Case cases[] = {{"150", 150}, {"", 0}, {"abc", 0}, {"75.5", 75.5}, {"1e300", 75.5}, {"-20", -20}};
    // The cases run in order on one dialog and lean on each other: "abc" expects 0 because the
    // empty text before it set 0, and "1e300" expects 75.5 because it is refused after "75.5". A
    // negative slope is accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        d->PendenzaScavo->setText(QString::fromLatin1(c.typed));
        EXPECT_DOUBLE_EQ(d->GetSide(2)->CutSlope, c.cut);
        // Editing the cut slope must touch neither the fill slope of the same side nor the
        // neighbouring side.
        EXPECT_DOUBLE_EQ(d->GetSide(2)->FillSlope, 200.0);
        EXPECT_DOUBLE_EQ(d->GetSide(1)->CutSlope, 200.0);
    }
    EXPECT_EQ(d->ListaLati->item(2)->text(), QStringLiteral("Lato (3) PS = -20.0 : PR = 200.0"));
}

TEST_F(PadDialogTest, SetAllGivesEverySideTheSameSlopesAndBothFaces)
{
    TiltedTin();
    CEntityPLine* pad = Pad(100, true);
    auto d = Open();
    d->SetPerimeter(pad);
    d->show();
    // Both faces are switched off on every side first, so that the button has to turn them on and
    // not merely copy slopes.
    for (int i = 0; i < d->GetSideCount(); ++i)
        d->GetSide(i)->CutOn = d->GetSide(i)->FillOn = false;
    // A side must be chosen before typing, because the slope fields are disabled until then.
    d->ListaLati->setCurrentRow(0);
    Type(d->PendenzaScavo, QStringLiteral("120"));
    Type(d->PendenzaRilevato, QStringLiteral("66.6"));
    QTest::mouseClick(d->btnSetAll, Qt::LeftButton);
    for (int i = 0; i < d->GetSideCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(d->GetSide(i)->CutSlope, 120.0);
        EXPECT_DOUBLE_EQ(d->GetSide(i)->FillSlope, 66.6);
        EXPECT_TRUE(d->GetSide(i)->CutOn);
        EXPECT_TRUE(d->GetSide(i)->FillOn);
        // Only the end of the line is compared, since the side number in front differs from row to
        // row.
        EXPECT_TRUE(d->ListaLati->item(i)->text().endsWith(QStringLiteral(" PS = 120.0 : PR = 66.6")));
    }
    // The pad has sides 0 to 3, so 4 is the first index past the end. A bad index or a null dialog
    // gives a null record.
    EXPECT_EQ(GetPadSideRecord(d.get(), 4), nullptr);
    EXPECT_EQ(GetPadSideRecord(d.get(), -1), nullptr);
    EXPECT_EQ(GetPadSideRecord(nullptr, 0), nullptr);
}
