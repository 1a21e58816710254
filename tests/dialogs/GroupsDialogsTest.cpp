// The array copy, enlarged detail and new-symbol dialogs: start values, dependent controls,
// picks (cancelled ones leave the fields), refusals, and what their commands hand on.
#include "app/core/LangSupport.h"
#include "dialogs/FormArrayCopy.h"
#include "dialogs/FormCreaParticolare.h"
#include "dialogs/FormNewSymbol.h"
#include "dialogs/FrameSelColor.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityReference.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/Layer.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/ScriptedInOut.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {
double Num(const QLineEdit* e)
{
    // Goes through the program's own number conversion, so the checks compare values and not the
    // way a field formats them.
    return _Str2DoubleW(e->text(), NUM_KIND_DEFAULT);
}

// Answers message boxes and counts them.
struct TBoxes {
    QStringList texts;
    TMsgBoxHook saved;
    TBoxes()
    {
        // The hook holds a pointer to this object, so it must be taken out before the object dies;
        // the destructor does that by putting the former hook back. Answering IDOK at once also
        // keeps a refusal from blocking the test.
        saved = SetMsgBoxHook([this](const QString& t, const QString&, unsigned) {
            texts << t;
            return IDOK;
        });
    }
    ~TBoxes() { SetMsgBoxHook(saved); }
};

// Runs `act` on the modal dialog once it is open.
void WhenModal(std::function<void(QWidget*)> act)
{
    // A zero timer fires on the next turn of an event loop, which is the dialog's own loop once it
    // runs. WhenModal must therefore be called before the call that opens the dialog, and again
    // for each further dialog. If no modal window is open at that moment, the action is dropped.
    QTimer::singleShot(0, [act] {
        if (QWidget* w = QApplication::activeModalWidget())
            act(w);
    });
}

struct DocFixture : ::testing::Test {
    std::unique_ptr<CDocument> doc;
    void SetUp() override
    {
        // Each test gets a new document, so entity counts and undo counts start from nothing.
        doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
        doc->CreateCadManager(nullptr);
    }
    // The entity is created against the document's manager, and callers use the returned pointer
    // without deleting it.
    CEntityPoint* Point(double x, double y)
    {
        auto* p = new CEntityPoint(doc->GetCadManager());
        p->SetXYZ(x, y, 0);
        p->AutoCreateEUID();
        return p;
    }
};
// The empty subclasses give the two dialogs separate test suite names over the same fixture.
class ArrayCopyDialogTest : public DocFixture {};
class DetailDialogTest : public DocFixture {};
} // namespace

// ---- array copy ----

TEST_F(ArrayCopyDialogTest, StartValuesAndDependentControls)
{
    SArrayCopyValues v;
    TFormArrayCopy dlg;
    dlg.SetSelectedCount(3);
    EXPECT_EQ(dlg.lbSelected->text(), FormatLangString(5202, 3));
    // The second argument picks the page: false opens the rectangular one, true the circular one.
    dlg.SetValues(&v, false);
    dlg.show();
    EXPECT_EQ(dlg.Pages->currentWidget(), dlg.TSRect);
    EXPECT_EQ(dlg.rRow->text().toInt(), 4);
    EXPECT_EQ(dlg.rColumn->text().toInt(), 4);
    EXPECT_DOUBLE_EQ(Num(dlg.rOffsetRow), 1);
    EXPECT_DOUBLE_EQ(Num(dlg.rOffsetColumn), 1);
    EXPECT_DOUBLE_EQ(Num(dlg.rAng), 0);
    EXPECT_FALSE(dlg.rDQuotaRow->isEnabled());
    EXPECT_FALSE(dlg.rDQuotaColumn->isEnabled());
    // Each height field follows its own check box, so ticking the row's box must leave the
    // column's field disabled.
    dlg.ckDQuotaRow->setChecked(true);
    EXPECT_TRUE(dlg.rDQuotaRow->isEnabled());
    EXPECT_FALSE(dlg.rDQuotaColumn->isEnabled());
    EXPECT_TRUE(dlg.btnOk->isDefault());

    SArrayCopyValues r;
    TFormArrayCopy radial;
    radial.SetValues(&r, true);
    radial.show();
    EXPECT_EQ(radial.Pages->currentWidget(), radial.TSCircular);
    EXPECT_EQ(radial.cItemNo->text().toInt(), 4);
    for (QWidget* w : {static_cast<QWidget*>(radial.cRefX), static_cast<QWidget*>(radial.cRefY),
                       static_cast<QWidget*>(radial.btnPickRef), static_cast<QWidget*>(radial.cTQValue)})
        EXPECT_FALSE(w->isEnabled());
    // The reference box frees the two coordinates and their pick button, while the height field
    // stays off because it does not depend on this box.
    radial.ckRef->setChecked(true);
    EXPECT_TRUE(radial.cRefX->isEnabled());
    EXPECT_TRUE(radial.cRefY->isEnabled());
    EXPECT_TRUE(radial.btnPickRef->isEnabled());
    EXPECT_FALSE(radial.cTQValue->isEnabled());
}

TEST_F(ArrayCopyDialogTest, PicksWriteTheirFieldsAndCancelledOnesLeaveThem)
{
    TScriptedInOut io;
    // Each list holds the answers for one kind of pick. With a single distance, the row pick takes
    // 2.5 and the column pick finds the list empty, which counts as a cancel.
    io.Distances = {2.5};
    io.Angles = {0.5};
    io.Points = {{10, 20, 0}};
    SArrayCopyValues v;
    TFormArrayCopy dlg;
    dlg.SetInOut(&io);
    dlg.SetValues(&v, false);
    dlg.show();
    dlg.btnPickRow->click();
    EXPECT_DOUBLE_EQ(Num(dlg.rOffsetRow), 2.5);
    dlg.btnPickColumn->click(); // nothing left: cancelled
    EXPECT_DOUBLE_EQ(Num(dlg.rOffsetColumn), 1);
    dlg.btnPickAng->click();
    // Only a change from the start text is asked for, so the check does not depend on how the
    // picked angle is displayed.
    EXPECT_NE(dlg.rAng->text(), QStringLiteral("0"));
    // The dialog has to be back on screen after the picks, cancelled or not.
    EXPECT_TRUE(dlg.isVisible());
    // Row, column and angle make three; the cancelled column pick is counted too.
    EXPECT_EQ(io.Picks, 3);

    SArrayCopyValues r;
    TFormArrayCopy radial;
    radial.SetInOut(&io);
    radial.SetValues(&r, true);
    radial.show();
    radial.btnPickCenter->click();
    EXPECT_DOUBLE_EQ(Num(radial.cCenterX), 10);
    EXPECT_DOUBLE_EQ(Num(radial.cCenterY), 20);
    radial.btnPickRef->click(); // cancelled
    EXPECT_DOUBLE_EQ(Num(radial.cRefX), 0);
    // Without a pick service the buttons do nothing.
    TFormArrayCopy none;
    SArrayCopyValues n;
    none.SetValues(&n, false);
    // No pick service was set on this dialog, so the click must return without touching the field
    // or failing.
    none.btnPickRow->click();
    EXPECT_DOUBLE_EQ(Num(none.rOffsetRow), 1);
}

TEST_F(ArrayCopyDialogTest, CountsBelowOneOrTooManyCopiesAreRefusedAndTheDialogStays)
{
    TBoxes boxes;
    // The selected count takes part in the limit: 1000 * 1000 * 10 = 10,000,000 still passes,
    // while 11 selected entities give 11,000,000 and are refused. A count below one has a message
    // of its own, 29024, apart from 29025 for too many copies. One by one is accepted here, even
    // though it leaves nothing to copy.
    struct {
        int rows, columns, selected;
        bool ok;
        int message;
    } cases[] = {{0, 4, 1, false, 29024},        {4, -1, 1, false, 29024},  {10000, 10000, 1, false, 29025},
                 {1000, 1000, 11, false, 29025}, {1000, 1000, 10, true, 0}, {1, 1, 5, true, 0}};
    for (const auto& c : cases) {
        SArrayCopyValues v;
        TFormArrayCopy dlg;
        dlg.SetSelectedCount(c.selected);
        dlg.SetValues(&v, false);
        // The dialog must be shown first, or the visibility check after a refusal would mean
        // nothing.
        dlg.show();
        dlg.rRow->setText(QString::number(c.rows));
        dlg.rColumn->setText(QString::number(c.columns));
        // Emptied just before OK, so the size check below counts the boxes of this case alone.
        boxes.texts.clear();
        dlg.btnOk->click();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.ok) << c.rows << " x " << c.columns;
        if (!c.ok) {
            // Stops the test here if no box came, because the next line reads the first text.
            ASSERT_EQ(boxes.texts.size(), 1);
            EXPECT_EQ(boxes.texts[0], LoadLangString(c.message));
            EXPECT_TRUE(dlg.isVisible());
        }
    }
}

TEST_F(ArrayCopyDialogTest, HandsTheValuesOnAndOneByOneCopiesNothing)
{
    CCadManager* m = doc->GetCadManager();
    CEntityPoint* first = Point(0, 0);
    first->SetSelected(true, false);
    // Registered before the command runs, since RunArrayCopyDialog does not return until the
    // dialog closes. The cast relies on the array dialog being the active modal window.
    WhenModal([](QWidget* w) {
        auto* d = static_cast<TFormArrayCopy*>(w);
        d->rRow->setText(QStringLiteral("1"));
        d->rColumn->setText(QStringLiteral("1"));
        d->btnOk->click();
    });
    RunArrayCopyDialog(nullptr, doc.get(), false, nullptr);
    EXPECT_EQ(m->GetEntityCountByType(ECadObjType::Point), 1);
    // With nothing copied, the command must not leave an empty undo step either.
    EXPECT_TRUE(doc->IsUndoEmpty());
    // Three columns and two rows: five copies, one step; the columns along X.
    first->SetSelected(true, false);
    WhenModal([](QWidget* w) {
        auto* d = static_cast<TFormArrayCopy*>(w);
        d->rRow->setText(QStringLiteral("2"));
        d->rColumn->setText(QStringLiteral("3"));
        d->rOffsetColumn->setText(QStringLiteral("10"));
        d->rOffsetRow->setText(QStringLiteral("5"));
        d->btnOk->click();
    });
    RunArrayCopyDialog(nullptr, doc.get(), false, nullptr);
    // Two rows by three columns make six places, and the original already fills one of them.
    EXPECT_EQ(m->GetEntityCountByType(ECadObjType::Point), 6);
    EXPECT_EQ(doc->GetUndoCount(), 1);
    double maxX = 0, maxY = 0;
    // The cast to a point is valid because the drawing holds nothing but points here. Absolute
    // values make the check independent of the side on which the copies are laid out.
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e)) {
        double x, y, z;
        static_cast<CEntityPoint*>(e)->GetXYZ(x, y, z);
        maxX = std::max(maxX, std::fabs(x));
        maxY = std::max(maxY, std::fabs(y));
    }
    // The third column is two steps of 10 away, so 20; the second row is one step of 5 away.
    EXPECT_NEAR(maxX, 20, 1e-9);
    EXPECT_NEAR(maxY, 5, 1e-9);
    // Cancelled: nothing.
    WhenModal([](QWidget* w) { static_cast<TFormArrayCopy*>(w)->btnCancel->click(); });
    // The flag now asks for the circular page, so cancelling is covered for that variant.
    RunArrayCopyDialog(nullptr, doc.get(), true, nullptr);
    EXPECT_EQ(m->GetEntityCountByType(ECadObjType::Point), 6);
}

// ---- enlarged detail ----

TEST_F(DetailDialogTest, DialogStartValuesListsAndChoices)
{
    CCadManager* m = doc->GetCadManager();
    // Creating the layer with the manager is enough to list it, and the dialog is expected to open
    // with this newest layer chosen.
    auto* last = new CLayer(m);
    last->SetName(QStringLiteral("Particolari"));
    SZoomedDetailParams v;
    TFormCreaParticolare dlg;
    dlg.SetDocument(doc.get());
    dlg.SetValues(&v);
    dlg.show();
    for (QLineEdit* e : {dlg.BL_EST, dlg.BL_NORD, dlg.TR_EST, dlg.TR_NORD, dlg.POS_EST, dlg.POS_NORD})
        EXPECT_DOUBLE_EQ(Num(e), 0) << e->objectName().toStdString();
    EXPECT_EQ(dlg.EST_SCALA->text(), QStringLiteral("1"));
    EXPECT_EQ(dlg.NORD_SCALA->text(), QStringLiteral("1"));
    EXPECT_TRUE(dlg.CLIP_RETTANGOLO->isChecked());
    EXPECT_TRUE(dlg.CK_LINEAREF->isChecked());
    EXPECT_TRUE(dlg.CK_SOURCEAREA->isChecked());
    EXPECT_EQ(dlg.cbLayer->currentText(), QStringLiteral("Particolari"));
    ASSERT_EQ(dlg.SPESSORE_LINEA->count(), 9);
    // The width texts have consecutive message numbers, 38037 for the first entry up to 38045 for
    // the ninth.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(dlg.SPESSORE_LINEA->itemText(i), LoadLangString(38037 + i));
    // A separate structure receives the choices, so what is checked comes from the controls and
    // not from the bound values in v.
    SZoomedDetailParams out;
    dlg.ReadChoices(out);
    // The clip kinds are 0 for none, 1 for the rectangle and 2 for the circle; the rectangle is
    // the start choice.
    EXPECT_EQ(out.ClipKind, 1);
    EXPECT_EQ(out.Layer, last);
    // Packed turns a colour into one comparable value, so kind and content are compared together.
    EXPECT_EQ(out.FrameColor.Packed(), tagCOLORSTRUCT::Palette(7).Packed());
    EXPECT_EQ(out.LinkColor.Packed(), tagCOLORSTRUCT::Palette(7).Packed());
    dlg.CLIP_NESSUNO->setChecked(true);
    dlg.ReadChoices(out);
    EXPECT_EQ(out.ClipKind, 0);
    dlg.CLIP_CERCHIO->setChecked(true);
    dlg.EST_SCALA->setText(QStringLiteral("2.5"));
    dlg.ReadChoices(out);
    EXPECT_EQ(out.ClipKind, 2);
    EXPECT_DOUBLE_EQ(out.ScaleX, 2.5);
    // A width from the list becomes the field's value.
    dlg.SPESSORE_CORNICE->activated(7);
    // Entry 7 stands for a width of 0.001. It reaches the bound structure as soon as the list is
    // used, without OK or ReadChoices.
    EXPECT_DOUBLE_EQ(v.FrameThick, 0.001);
}

TEST_F(DetailDialogTest, PicksFillTheAreaAndPositionAndCancelledOnesKeepThem)
{
    TScriptedInOut io;
    // The corners come upper right first, (30, 8) then (10, 2). The dialog has to sort them so
    // that the smaller coordinates land in the BL fields and the larger ones in the TR fields. One
    // rectangle and one point are scripted, so the second pick of either kind is a cancel.
    io.Rectangles = {{30, 8, 10, 2}};
    io.Points = {{100, 200, 0}};
    SZoomedDetailParams v;
    TFormCreaParticolare dlg;
    dlg.SetInOut(&io);
    dlg.SetDocument(doc.get());
    dlg.SetValues(&v);
    dlg.show();
    dlg.btnPickArea->click();
    EXPECT_DOUBLE_EQ(Num(dlg.BL_EST), 10);
    EXPECT_DOUBLE_EQ(Num(dlg.BL_NORD), 2);
    EXPECT_DOUBLE_EQ(Num(dlg.TR_EST), 30);
    EXPECT_DOUBLE_EQ(Num(dlg.TR_NORD), 8);
    EXPECT_EQ(io.Prompts.value(0), LoadLangString(750));
    dlg.btnPickPos->click();
    // Read from the bound structure instead of the field, which shows that a pick also updates the
    // values behind the dialog.
    EXPECT_DOUBLE_EQ(v.X, 100);
    EXPECT_DOUBLE_EQ(Num(dlg.POS_NORD), 200);
    dlg.btnPickArea->click(); // cancelled
    dlg.btnPickPos->click();
    EXPECT_DOUBLE_EQ(Num(dlg.BL_EST), 10);
    EXPECT_DOUBLE_EQ(Num(dlg.POS_EST), 100);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(DetailDialogTest, OkRefusesUnusableValuesAndTheCommandBuildsTheDetail)
{
    // Must be in place before the dialog opens, because both refusals below raise a box while the
    // modal loop is running.
    TBoxes boxes;
    // Lies inside the area from (0, 0) to (10, 4) entered below, so the detail has something to
    // show.
    Point(3, 2);
    // All zero: an empty area, refused.
    WhenModal([](QWidget* w) {
        // A single action drives three OK attempts in one modal run; the first two leave the
        // dialog open, so the same pointer stays usable.
        auto* d = static_cast<TFormCreaParticolare*>(w);
        d->btnOk->click();
        EXPECT_TRUE(d->isVisible());
        // The area becomes valid in these steps, leaving the zero factor as the remaining reason
        // to refuse.
        d->NORD_SCALA->setText(QStringLiteral("0"));
        d->TR_EST->setText(QStringLiteral("10"));
        d->TR_NORD->setText(QStringLiteral("4"));
        d->btnOk->click(); // a zero factor: refused too
        EXPECT_TRUE(d->isVisible());
        d->NORD_SCALA->setText(QStringLiteral("2"));
        d->EST_SCALA->setText(QStringLiteral("2"));
        d->POS_EST->setText(QStringLiteral("100"));
        d->POS_NORD->setText(QStringLiteral("100"));
        d->btnOk->click();
    });
    CGCadView view(doc->GetCadManager(), QStringLiteral("TEST"));
    RunZoomedDetailDialog(nullptr, doc.get(), &view, nullptr);
    // One box for each refusal and none for the accepted values.
    EXPECT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(doc->GetCadManager()->GetEntityCountByType(ECadObjType::Reference), 1);
    EXPECT_EQ(doc->GetCadManager()->GetEntityCountByType(ECadObjType::PLine), 3);
    // The reference and the polylines belong to a single step, so one undo takes back the whole
    // detail.
    EXPECT_EQ(doc->GetUndoCount(), 1);
}

// ---- new symbol ----

TEST(NewSymbolDialogTest, OkOnlyForNamesThatKeepSomethingAndTheKindIsRead)
{
    TFormNewSymbol dlg;
    dlg.rbPoint->setChecked(true);
    dlg.SymName->setText(LoadLangString(10002));
    dlg.show();
    EXPECT_TRUE(dlg.Button1->isEnabled());
    EXPECT_TRUE(dlg.Button1->isDefault());
    EXPECT_EQ(dlg.windowTitle(), LoadLangString(66000));
    // Nothing of these names survives the cleaning, so there would be no name to store and OK
    // stays off. Dots and underscores do count, as the next check shows.
    for (const char* name : {"", "   ", "?!*", "---"}) {
        dlg.SymName->setText(QString::fromLatin1(name));
        EXPECT_FALSE(dlg.Button1->isEnabled()) << name;
    }
    dlg.SymName->setText(QStringLiteral("._"));
    EXPECT_TRUE(dlg.Button1->isEnabled());
    // The space and the slash are dropped, while letters, the digit and the dot stay in order.
    EXPECT_EQ(TFormNewSymbol::CleanName(QStringLiteral("pozzetto 1/a.b")), QStringLiteral("pozzetto1a.b"));
    // Long names are cut: 150 letters come out as 99.
    EXPECT_EQ(TFormNewSymbol::CleanName(QString(150, QLatin1Char('x'))).size(), 99);

    WhenModal([](QWidget* w) {
        auto* d = static_cast<TFormNewSymbol*>(w);
        EXPECT_TRUE(d->rbPoint->isChecked());
        d->rbBrush->setChecked(true);
        d->SymName->setText(QStringLiteral("siepe"));
        d->Button1->click();
    });
    // Both start with values the dialog will not produce, so a result that was never written would
    // be noticed.
    QString name = QStringLiteral("x");
    int kind = -1;
    ASSERT_TRUE(TFormNewSymbol::Ask(name, kind));
    EXPECT_EQ(name, QStringLiteral("siepe"));
    // The brush button was chosen in the dialog, and its kind is 2.
    EXPECT_EQ(kind, 2);
    // Closing with the second button must make Ask return false.
    WhenModal([](QWidget* w) { static_cast<TFormNewSymbol*>(w)->Button2->click(); });
    EXPECT_FALSE(TFormNewSymbol::Ask(name, kind));
}
