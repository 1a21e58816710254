// The entity property dialog on a real document: what it loads from a selection, what a
// confirmation writes (only what the user changed, one command per entity), the pages a selection
// shows, the OK checks, the point annotations, and one confirmation as one undo step.
#include "app/core/LangSupport.h"
#include "dialogs/FrameSelColor.h"
#include "dialogs/FrameSelPointSymbol.h"
#include "dialogs/entityprops/FormProperty.h"
#include "document/CommandList.h"
#include "document/CommandPerformerGroup.h"
#include "document/CmdUndoProperty.h"
#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityHatch.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/numbers/CBrvNoBaseObj.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/BrvComboBox.h"
#include "platform/ui/MessageBox.h"
#include "tests/document/DocTestFixture.h"
#include "tests/support/TestEnv.h"
#include "dialogs/NumericFieldCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <cmath>
#include <numbers>

namespace {
// The number counts from 1 while the dialog's edAnnotation array counts from 0, so Annotation(1),
// "$annotation.1$", is the record behind edAnnotation[0].
QString Annotation(int i)
{
    return QStringLiteral("$annotation.%1$").arg(i);
}

// Gives the tests a document to select in, a dialog opened on that selection, and a way to read
// back what a confirmation left on the undo list. Message boxes are caught and kept as text, so a
// test can count and compare them.
class PropertyDialog : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // With the hook in place a refusal cannot stop the test on a modal box: the text is kept
        // and the answer is IDOK. The lambda captures this fixture, so it must be taken out before
        // the fixture goes; TearDown puts the previous hook back.
        m_Prev = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            m_Boxes << text;
            return IDOK;
        });
    }
    void TearDown() override { SetMsgBoxHook(m_Prev); }

    std::unique_ptr<TFormProperty> Open()
    {
        auto d = std::make_unique<TFormProperty>(nullptr, TFormPropertyParams{m_Doc.get(), Mgr()});
        d->show(); // loads a second time, as showing does
        return d;
    }
    // Clears the old selection first, so the entities named here are the only ones selected when
    // the dialog opens.
    void Select(std::initializer_list<CCadEntity*> es)
    {
        Mgr()->UnselectAllEntity();
        for (CCadEntity* e : es)
            e->SetSelected(true);
    }
    // The commands of the last undo step (the dialog's group inside the pending one).
    std::vector<CCmdUndoProperty_Base*> LastCommands() const
    {
        std::vector<CCmdUndoProperty_Base*> out;
        // Goes down through nested groups depth first and keeps the order of the items, so tests
        // can compare positions in the result. Commands that are not property commands are passed
        // over. A std::function is used because a plain lambda cannot call itself by name.
        std::function<void(TCommandPerformer*)> walk = [&](TCommandPerformer* p) {
            if (auto* g = dynamic_cast<TCommandPerformerGroup*>(p)) {
                for (int i = 0; i < g->GetCount(); ++i)
                    walk(g->GetItem(i));
            } else if (auto* c = dynamic_cast<CCmdUndoProperty_Base*>(p)) {
                out.push_back(c);
            }
        };
        // Item 0 is taken as the newest step. The pointers returned are not copies of the
        // commands, so read them before calling Undo or ClearUndo.
        if (m_Doc->GetUndoCount() > 0)
            walk(m_Doc->GetUndoList()->GetUndoItem(0));
        return out;
    }
    // The result of GetProperty is not looked at, so pass an id that the entity's kind really has.
    static SPropertyValue Prop(CBaseEntity* e, int32_t id)
    {
        SPropertyValue v;
        e->GetProperty(id, v);
        return v;
    }
    // Sends real key presses instead of calling setText, which in Qt does not emit textEdited and
    // resets the modified flag. Selecting everything first makes the new text replace the old.
    static void Type(QLineEdit* e, const QString& text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        // An empty string produces no key presses at all, so the selected text has to be removed
        // with Delete.
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Delete);
    }
    int PageIndex(const TFormProperty& d, QWidget* page) const { return d.PageControlProperty->indexOf(page); }
    // A page that is not among the tabs has index -1, and Qt answers false for it, so it counts as
    // not shown.
    bool Shown(const TFormProperty& d, QWidget* page) const
    {
        return d.PageControlProperty->isTabVisible(PageIndex(d, page));
    }

    // Grows over the whole test, across several dialogs; a test that counts boxes per round must
    // clear it first.
    QStringList m_Boxes;
    TMsgBoxHook m_Prev;
};

TEST_F(PropertyDialog, UntouchedConfirmationWritesNothingAndLeavesNoStep)
{
    // Values chosen to fall between what the boxes show: they must still come back unchanged.
    auto* p1 = NewPoint(1000.123456789, 2000.987654321, 12.3456789, QStringLiteral("A1"));
    // Shares elevation and code with the first point but not X and Y, so the untouched
    // confirmation meets both common and differing values.
    auto* p2 = NewPoint(1001.1, 2001.1, 12.3456789, QStringLiteral("A1"));
    auto* pl = NewPLine({{0, 0}, {10, 0}, {10, 10}}, false);
    // The line break is \r\n. A text box that hands back a bare \n must not make this count as a
    // change.
    auto* t = NewText(QStringLiteral("Riga 1\r\nRiga 2"), 5, 5);
    for (CCadEntity* e : std::initializer_list<CCadEntity*>{p1, p2, pl, t}) {
        e->SetProperty(gcPROP_PENTHICK, SPropertyValue::FromDouble(123.4567));
        e->SetProperty(gcPROP_PENSYMBOLSIZE, SPropertyValue::FromDouble(1234.567));
    }
    // Text rotation is stored as whole tenths of a degree, so 3599 is 359.9 degrees. The points
    // get an odd fraction from the same number, 3599 * 0.001234567 = 4.443206633, with more digits
    // than a box is likely to show.
    for (int tenths : {0, 1, 7, 333, 451, 899, 1799, 3599}) {
        SCOPED_TRACE(tenths);
        t->SetProperty(gcPROP_TEXT_ROTATION, SPropertyValue::FromInt(tenths));
        p1->SetProperty(gcPROP_POINT_SYMBOLROTATION, SPropertyValue::FromDouble(tenths * 0.001234567));
        p2->SetProperty(gcPROP_POINT_SYMBOLROTATION, SPropertyValue::FromDouble(tenths * 0.001234567));
        Select({p1, p2, pl, t});
        // The count is taken after the set-up and compared after the confirmation, so the test
        // asks only whether the dialog added a step.
        const int steps = m_Doc->GetUndoCount();
        auto d = Open();
        ASSERT_TRUE(d->ConfirmOk());
        EXPECT_EQ(m_Doc->GetUndoCount(), steps);
        EXPECT_TRUE(m_Boxes.isEmpty());
    }
}

TEST_F(PropertyDialog, EachPropertyLoadsWhatAllShareAndWritesOnlyWhenChanged)
{
    // One row per control: what the user does, the property, and the value expected on every
    // selected entity of the kind.
    struct Case {
        const char* what;
        // Runs on the open dialog, after the values are loaded and before ConfirmOk.
        std::function<void(TFormProperty&)> act;
        int32_t id;
        SPropertyValue expected;
    };
    // Sizes are expected in millionths of a metre or unit: 0.35mm is 0.00035 m, times 1e6 gives
    // 350, and a symbol size of 2.5 gives 2500000. The thickness is expected after a pass through
    // float, so the comparison repeats that cast.
    const Case cases[] = {
        {"name", [](TFormProperty& d) { Type(d.prName, QStringLiteral("Muro")); }, gcPROP_NAME,
         SPropertyValue::FromString(QStringLiteral("Muro"))},
        {"pen thickness by layer", [](TFormProperty& d) { d.prPenThick->setCurrentIndex(0); }, gcPROP_PENTHICK,
         SPropertyValue::FromDouble(0)},
        {"pen thickness typed", [](TFormProperty& d) { d.prPenThick->setEditText(QStringLiteral("0.35mm")); },
         gcPROP_PENTHICK, SPropertyValue::FromDouble(double(float(0.00035 * 1e6)))},
        {"pen symbol size", [](TFormProperty& d) { Type(d.prPenSymSize, _Double2StrW(2.5, NUM_KIND_SIZE)); },
         gcPROP_PENSYMBOLSIZE, SPropertyValue::FromDouble(2500000.0)},
        {"polyline closed", [](TFormProperty& d) { d.plClosed->setChecked(true); }, gcPROP_PLINE_CLOSED,
         SPropertyValue::FromBool(true)},
        {"smoothing cut 7 is 4",
         [](TFormProperty& d) {
             // List entry 2 with level 7 is stored as 4: the level is brought down and the sign
             // stays positive.
             d.plSmoothType->setCurrentIndex(2);
             Type(d.plSmoothLevel, QStringLiteral("7"));
         },
         gcPROP_PLINE_SMOOTH, SPropertyValue::FromInt(4)},
        {"smoothing fill 3 is -3",
         [](TFormProperty& d) {
             // List entry 1 stores the level with a minus sign, so 3 becomes -3. One integer thus
             // carries both the kind of smoothing and its level.
             d.plSmoothType->setCurrentIndex(1);
             Type(d.plSmoothLevel, QStringLiteral("3"));
         },
         gcPROP_PLINE_SMOOTH, SPropertyValue::FromInt(-3)},
        {"end symbols packed",
         [](TFormProperty& d) {
             // Entries are found by their data and not by their position in the list. The first
             // symbol goes into the top byte and the last into the low bits: 5 << 24 | 2 is
             // 83886080 + 2 = 83886082.
             d.plSymFirst->setCurrentIndex(d.plSymFirst->findData(5));
             d.plSymLast->setCurrentIndex(d.plSymLast->findData(2));
         },
         gcPROP_PLINE_ENDSYMBOLS, SPropertyValue::FromInt(5 << 24 | 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the undo list lets each round expect exactly one step. The polylines are made
        // anew as well, so a change from the row before cannot satisfy this one.
        m_Doc->ClearUndo();
        Mgr()->UnselectAllEntity();
        auto* a = NewPLine({{0, 0}, {1, 0}, {1, 1}});
        auto* b = NewPLine({{5, 0}, {6, 0}, {6, 1}});
        // Both start from the same thickness other than 0, so the box loads a common value, and
        // choosing "by layer", which writes 0, is a real change.
        a->SetProperty(gcPROP_PENTHICK, SPropertyValue::FromDouble(200));
        b->SetProperty(gcPROP_PENTHICK, SPropertyValue::FromDouble(200));
        Select({a, b});
        auto d = Open();
        c.act(*d);
        ASSERT_TRUE(d->ConfirmOk());
        ASSERT_EQ(m_Doc->GetUndoCount(), 1);
        const auto cmds = LastCommands();
        // The count also holds for the smoothing and end symbol rows, where two controls are
        // touched: they feed one packed property, so they still make one command for each
        // polyline.
        ASSERT_EQ(cmds.size(), 2u) << "one command per entity";
        EXPECT_EQ(cmds[0]->GetEntity(), a->GetEUID());
        EXPECT_EQ(cmds[1]->GetEntity(), b->GetEUID());
        for (CCadEntity* e : {a, b})
            EXPECT_TRUE(Prop(e, c.id).Compare(c.expected)) << Prop(e, c.id).Double << " " << Prop(e, c.id).Int;
    }
}

TEST_F(PropertyDialog, DifferingValuesShowTheirStartValuesAndAreNotWritten)
{
    // X and Z differ between the two points and Y is 20 on both, so the loaded data must hold the
    // differing marker for X and the plain value for Y.
    auto* p1 = NewPoint(10, 20, 1);
    auto* p2 = NewPoint(11, 20, 2);
    p1->SetColor(tagCOLORSTRUCT::Palette(1));
    p2->SetColor(tagCOLORSTRUCT::Palette(3));
    CLayer* other = m_Doc->GetOrCreateLayer(QStringLiteral("Altro"), nullptr);
    p2->SetLayer(other);
    Select({p1, p2});
    auto d = Open();
    EXPECT_EQ(d->Data().X, kDifferingReal);
    EXPECT_EQ(d->Data().Y, 20);
    tagCOLORSTRUCT shown;
    d->FrameSelColor->GetColor(shown);
    // The colours are 1 and 3, and the box shows neither: with no common colour it starts from
    // palette colour 7.
    EXPECT_TRUE(CMP_GC_COLOR(shown, tagCOLORSTRUCT::Palette(7)));
    // Index -1 is a combo box with nothing chosen, the start value when the layers differ.
    EXPECT_EQ(d->cbLayer->currentIndex(), -1);
    // The marker does not survive the box, but an untouched box writes nothing.
    ASSERT_TRUE(d->ConfirmOk());
    EXPECT_EQ(m_Doc->GetUndoCount(), 0);
    EXPECT_EQ(p1->GetX(), 10);
    EXPECT_EQ(p2->GetX(), 11);
    EXPECT_EQ(p2->GetLayer(), other);

    // Choosing colour 7 writes it to both, also to the one that had it.
    Select({p1, p2});
    // The colours still differ, 7 on one point and 3 on the other, but now the start value 7 is
    // also the first point's own colour. Picking 5 must reach both.
    p1->SetColor(tagCOLORSTRUCT::Palette(7));
    auto d2 = Open();
    d2->FrameSelColor->SetColor(tagCOLORSTRUCT::Palette(5));
    ASSERT_TRUE(d2->ConfirmOk());
    EXPECT_TRUE(CMP_GC_COLOR(p1->GetColor(), tagCOLORSTRUCT::Palette(5)));
    EXPECT_TRUE(CMP_GC_COLOR(p2->GetColor(), tagCOLORSTRUCT::Palette(5)));
}

TEST_F(PropertyDialog, CodeGoesToAllUnlessSeveralPointsAreSelected)
{
    auto* p1 = NewPoint(0, 0, 0, QStringLiteral("P1"));
    auto* p2 = NewPoint(1, 0, 0, QStringLiteral("P2"));
    auto* p3 = NewPoint(2, 0, 0, QStringLiteral("P3"));
    // Three points at once is the case in which a typed code is held back. The name typed beside
    // it must still be written, and the warning must come once, not once per point.
    Select({p1, p2, p3});
    {
        auto d = Open();
        Type(d->prCode, QStringLiteral("X"));
        Type(d->prName, QStringLiteral("Nome"));
        ASSERT_TRUE(d->ConfirmOk());
    }
    EXPECT_EQ(p1->GetCode(), QStringLiteral("P1"));
    EXPECT_EQ(p3->GetCode(), QStringLiteral("P3"));
    EXPECT_EQ(p3->GetName(), QStringLiteral("Nome")) << "the rest is written";
    ASSERT_EQ(m_Boxes.size(), 1) << "one warning for three points";
    EXPECT_EQ(m_Boxes[0], LoadLangString(1304));

    m_Boxes.clear();
    auto* a = NewPLine({{0, 0}, {1, 1}});
    auto* b = NewPLine({{0, 1}, {1, 2}});
    // Only one point is in this selection, so the code is written to it and to both polylines
    // without a warning.
    Select({p1, a, b});
    {
        auto d = Open();
        Type(d->prCode, QStringLiteral("K9"));
        ASSERT_TRUE(d->ConfirmOk());
    }
    for (CCadEntity* e : std::initializer_list<CCadEntity*>{p1, a, b})
        EXPECT_EQ(e->GetCode(), QStringLiteral("K9"));
    EXPECT_TRUE(m_Boxes.isEmpty());
}

TEST_F(PropertyDialog, TextAlignmentAndFlagsAreRebuiltFromTheControls)
{
    auto* t = NewText(QStringLiteral("T"), 0, 0);
    Select({t});
    auto d = Open();
    d->ttAlignOriz->setCurrentIndex(1);  // 5301: 2
    d->ttAlignVert->setCurrentIndex(0);  // 5303: 32
    d->ttJiustify->setCurrentIndex(1);   // 5307: 512
    d->ttSingleLine->setChecked(true);
    d->cbAutoLblPos->setChecked(true);
    d->cbOpaqueText->setChecked(true);
    ASSERT_TRUE(d->ConfirmOk());
    // The alignment word is compared whole: 2 + 32 + 512 + 4096 = 4642. A bit left over from the
    // old alignment would fail the test.
    EXPECT_EQ(Prop(t, gcPROP_TEXT_ALIGN).Int, 2 + 32 + 512 + 0x1000);
    // The flag word comes to 0x24 | 0x40 = 0x64, which is 100.
    EXPECT_EQ(Prop(t, gcPROP_TEXT_FLAGS).Int, 0x24 | 0x40);
}

TEST_F(PropertyDialog, RotationTypedInDegreesBecomesTenths)
{
    auto* t = NewText(QStringLiteral("T"), 0, 0);
    Select({t});
    auto d = Open();
    // The box shows the number manager's angle unit; radians written back round to tenths.
    const double wanted = 30.05 * std::numbers::pi / 180.0;
    // The angle is formatted by the same number manager the box uses, so the test does not depend
    // on the unit set there.
    Type(d->ttEscapement, _Angle2StrW(wanted));
    ASSERT_TRUE(d->ConfirmOk());
    // 30.05 degrees is 300.5 tenths, halfway between two storable values, and the box text may
    // itself be rounded; the tolerance of 1 accepts either neighbour.
    EXPECT_NEAR(Prop(t, gcPROP_TEXT_ROTATION).Int, 300, 1);
}

TEST_F(PropertyDialog, PagesFollowTheSelection)
{
    auto* a = NewPLine({{0, 0}, {1, 0}});
    auto* b = NewPLine({{0, 1}, {1, 1}});
    auto* p = NewPoint(0, 0);
    auto* t = NewText(QStringLiteral("x"), 0, 0);
    struct Case {
        std::vector<CCadEntity*> sel;
        bool point, pline, text;
    } cases[] = {
        {{a, b}, false, true, false},
        {{p}, true, false, false},
        {{p, t, a}, true, true, true},
    };
    // The rows go from one kind, through a single entity, to a mix of three. In the mixed row the
    // pages of all three kinds must show together, not just those common to the selection.
    for (const Case& c : cases) {
        Mgr()->UnselectAllEntity();
        for (CCadEntity* e : c.sel)
            e->SetSelected(true);
        auto d = Open();
        EXPECT_TRUE(Shown(*d, d->TSGlobal));
        EXPECT_TRUE(Shown(*d, d->TSInfo));
        EXPECT_EQ(Shown(*d, d->TSPoint), c.point);
        EXPECT_EQ(Shown(*d, d->TSPLine), c.pline);
        EXPECT_EQ(Shown(*d, d->TSText), c.text);
        EXPECT_FALSE(Shown(*d, d->TSArc));
        EXPECT_FALSE(Shown(*d, d->TSHatch));
        // A point alone does not bring up this page; it also needs a field book record, as the
        // survey test below sets up.
        EXPECT_FALSE(Shown(*d, d->TSTopografia));
        // The dialog opens on its first page whatever was selected.
        EXPECT_EQ(d->PageControlProperty->currentIndex(), 0);
        EXPECT_EQ(d->ecGlobal->text(), FormatLangString(2000, int(c.sel.size())));
    }
}

TEST_F(PropertyDialog, InfoSumsLengthsAreasAndTheElevationRangeOnce)
{
    // Two sides of 3 and 4 give a length of 7. Being open, this polyline adds nothing to the area
    // or the perimeter.
    auto* open = NewPLine({{0, 0}, {3, 0}, {3, 4}});
    // A closed 2 by 2 square: area 4 and perimeter 8, and its 8 also goes into the total length, 7
    // + 8 = 15.
    auto* square = NewPLine({{10, 0}, {12, 0}, {12, 2}, {10, 2}}, true);
    auto* p = NewPoint(0, 0, 7.5);
    // A point without an elevation must enter neither end of the range, which stays 0 to 7.5.
    auto* q = NewPoint(0, 0, UNDEFINED_REAL);
    Select({open, square, p, q});
    auto d = Open();
    // Open loads the dialog twice. If the second load added to the first, the lines would be
    // repeated and the sums doubled.
    ASSERT_EQ(d->InfoLineCount(), 7) << "loaded twice, shown once";
    const SPropertyDlgData& D = d->Data();
    EXPECT_DOUBLE_EQ(D.Len2D, 7 + 8);
    EXPECT_DOUBLE_EQ(D.Area, 4);
    EXPECT_DOUBLE_EQ(D.Perim2D, 8);
    EXPECT_DOUBLE_EQ(D.ZMax, 7.5);
    EXPECT_DOUBLE_EQ(D.ZMin, 0);
    EXPECT_EQ(d->lblInfoTitle[2]->text(), LoadLangString(21802) + QStringLiteral(" :"));
    EXPECT_FALSE(d->lblInfoTitle[7]->isVisibleTo(d.get()));
}

TEST_F(PropertyDialog, UnreadableOrNegativeThicknessIsRefusedAndNothingApplied)
{
    auto* a = NewPLine({{0, 0}, {1, 0}});
    Select({a});
    for (const char* text : {"abc", "-0.5mm"}) {
        SCOPED_TRACE(text);
        m_Boxes.clear();
        auto d = Open();
        // A valid change is made beside the bad one. The refusal has to come before anything is
        // written, so the name must still be empty afterwards.
        Type(d->prName, QStringLiteral("Nuovo"));
        // The first text is no number at all; the second reads well with its unit but is below
        // zero. Both are refused with a single box.
        d->prBrushThick->setEditText(QString::fromLatin1(text));
        EXPECT_FALSE(d->ConfirmOk());
        EXPECT_EQ(m_Boxes.size(), 1);
        EXPECT_EQ(m_Doc->GetUndoCount(), 0);
        EXPECT_TRUE(a->GetName().isEmpty());
        // No command group may stay open after a refusal, or later commands would be gathered into
        // it.
        EXPECT_FALSE(m_Doc->HasCommandGroup());
    }
}

// A numeric box that does not read keeps the dialog open, on the box's page, with a message that
// names it; nothing at all is written (not even the other changes).
TEST_F(PropertyDialog, UnreadableNumberInAnyBoxIsNamedOnItsPageAndNothingApplied)
{
    auto* pt = NewPoint(100, 200, 10);
    auto* pl = NewPLine({{0, 0}, {1, 0}});
    auto* tx = NewText(QStringLiteral("T"), 5, 5);
    struct Case {
        // A pointer to member lets the table be written before a dialog exists; each round applies
        // it to the dialog just opened.
        QLineEdit* TFormProperty::*Box;
        // The object name of the label beside the box, used to look up the caption that the
        // message must contain.
        const char* Label;
        const char* Page;
        const char* Text;
    };
    const Case cases[] = {
        {&TFormProperty::ptEST, "BrvLabel10", "TSPoint", "12,,3x"},
        {&TFormProperty::ptQUOTA, "BrvLabel12", "TSPoint", "abc"},
        {&TFormProperty::prBrushSymRot, "Label2", "TSGlobal", "1..2"},
        {&TFormProperty::plQuotaEstrusione, "LabelEstrusione", "TSPLine", "3x"},
        {&TFormProperty::ttFontSize, "BrvLabel28", "TSText", "--2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // With a point, a polyline and a text selected, the pages of all the boxes in the table
        // are shown.
        Select({pt, pl, tx});
        m_Boxes.clear();
        auto d = Open();
        Type(d->prName, QStringLiteral("Nuovo"));
        QLineEdit* box = (*d).*c.Box;
        Type(box, QString::fromLatin1(c.Text));
        // Leaves the box's page on purpose, so the check further down proves that the refusal
        // brings that page back to the front.
        d->PageControlProperty->setCurrentWidget(d->TSInfo);
        EXPECT_FALSE(d->ConfirmOk());
        EXPECT_FALSE(d->result() == QDialog::Accepted);
        ASSERT_EQ(m_Boxes.size(), 1);
        // The caption on screen may hold an ampersand for the keyboard shortcut, and spaces around
        // it. The message uses the bare words, so they are stripped before comparing.
        const QString caption =
            d->findChild<QLabel*>(QString::fromLatin1(c.Label))->text().remove(QLatin1Char('&')).trimmed();
        ASSERT_FALSE(caption.isEmpty());
        EXPECT_EQ(m_Boxes[0], FormatLangString(3102, caption));
        EXPECT_EQ(d->PageControlProperty->currentWidget()->objectName(), QString::fromLatin1(c.Page));
        EXPECT_EQ(m_Doc->GetUndoCount(), 0);
        EXPECT_FALSE(m_Doc->HasCommandGroup());
        EXPECT_TRUE(pt->GetName().isEmpty());
        EXPECT_DOUBLE_EQ(pt->GetX(), 100);
        EXPECT_DOUBLE_EQ(pt->GetZ(), 10);
        // Mended, the same dialog confirms.
        Type(box, QStringLiteral("7"));
        EXPECT_TRUE(d->ConfirmOk());
        EXPECT_EQ(pt->GetName(), QStringLiteral("Nuovo"));
        // Takes the confirmed step back, so the next round again starts from an empty name, the
        // old coordinates and an undo count of 0.
        m_Doc->Undo();
    }
}

TEST_F(PropertyDialog, OneConfirmationIsOneStepThatOneUndoRestores)
{
    auto* p = NewPoint(5, 5, 1, QStringLiteral("P"));
    auto* l = NewPLine({{0, 0}, {1, 0}, {1, 1}});
    // The changes below have different reach: name and colour apply to both entities, the
    // elevation only to the point, closing only to the polyline. All of them must still land in
    // one step.
    Select({p, l});
    auto d = Open();
    Type(d->prName, QStringLiteral("N"));
    d->FrameSelColor->SetColor(tagCOLORSTRUCT::Palette(4));
    Type(d->ptQUOTA, QStringLiteral("9.5"));
    d->plClosed->setChecked(true);
    ASSERT_TRUE(d->ConfirmOk());
    ASSERT_EQ(m_Doc->GetUndoCount(), 1);
    EXPECT_EQ(p->GetZ(), 9.5);
    EXPECT_TRUE(l->IsClosed());
    EXPECT_EQ(m_Doc->GetUndoCaption().contains(LoadLangString(3064)), true) << m_Doc->GetUndoCaption().toStdString();
    m_Doc->Undo();
    EXPECT_EQ(p->GetZ(), 1);
    EXPECT_FALSE(l->IsClosed());
    EXPECT_TRUE(p->GetName().isEmpty());
    // The polyline's colour was never set in this test, so undo must bring back "by layer" and not
    // some palette colour.
    EXPECT_TRUE(CMP_GC_COLOR(l->GetColor(), tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER)));
}

TEST_F(PropertyDialog, AnnotationsDifferingShowTheMarkerAndFollowTheFocus)
{
    std::vector<CEntityPoint*> pts;
    for (int i = 0; i < 3; ++i) {
        CEntityPoint* p = NewPoint(i, 0);
        // GetAttributesDB is paired with __Release throughout these tests; a new call needs its
        // own release.
        CAttributesDB* db = p->GetAttributesDB(true);
        // The first annotation is v0, v1 and v2 on the three points, so it differs. The second has
        // the same text on all three and can be shown as it is.
        db->AddTextAttribute(gcEAC_ANNOTATIONS, Annotation(1), QStringLiteral("v%1").arg(i));
        db->AddTextAttribute(gcEAC_ANNOTATIONS, Annotation(2), QStringLiteral("comune"));
        db->__Release();
        pts.push_back(p);
    }
    Select({pts[0], pts[1], pts[2]});
    auto d = Open();
    d->activateWindow();
    EXPECT_EQ(d->edAnnotation[0]->text(), LoadLangString(70144));
    EXPECT_EQ(d->edAnnotation[1]->text(), QStringLiteral("comune"));
    // A widget on a page that is not in front cannot take the focus, so the page is brought
    // forward first.
    d->PageControlProperty->setCurrentWidget(d->TSPoint);
    d->edAnnotation[0]->setFocus();
    QFocusEvent in(QEvent::FocusIn);
    // The focus events are sent by hand, so the reaction does not depend on the window system
    // making the test window active.
    QApplication::sendEvent(d->edAnnotation[0], &in);
    EXPECT_NE(d->edAnnotation[0]->text(), LoadLangString(70144));
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(d->edAnnotation[0], &out);
    // Nothing was typed between entering and leaving, so the marker comes back, and the box must
    // not count as changed when the dialog is confirmed.
    EXPECT_EQ(d->edAnnotation[0]->text(), LoadLangString(70144));
    // Clearing the shared one deletes it everywhere; a new third one goes to all.
    Type(d->edAnnotation[1], QStringLiteral("   "));
    Type(d->edAnnotation[2], QStringLiteral("terza"));
    ASSERT_TRUE(d->ConfirmOk());
    for (int i = 0; i < 3; ++i) {
        CAttributesDB* db = pts[size_t(i)]->GetAttributesDB(false);
        ASSERT_NE(db, nullptr);
        ASSERT_NE(db->Find(gcEAC_ANNOTATIONS, Annotation(1)), nullptr);
        EXPECT_EQ(db->Find(gcEAC_ANNOTATIONS, Annotation(1))->Text, QStringLiteral("v%1").arg(i)) << "untouched";
        // Three spaces were typed, not an empty text: a text of blanks alone also deletes the
        // record.
        EXPECT_EQ(db->Find(gcEAC_ANNOTATIONS, Annotation(2)), nullptr);
        ASSERT_NE(db->Find(gcEAC_ANNOTATIONS, Annotation(3)), nullptr);
        EXPECT_EQ(db->Find(gcEAC_ANNOTATIONS, Annotation(3))->Text, QStringLiteral("terza"));
        db->__Release();
    }
    // The deletion and the addition belong to the same step, so a single Undo must bring back the
    // second annotation and remove the third.
    m_Doc->Undo();
    CAttributesDB* db = pts[0]->GetAttributesDB(false);
    EXPECT_NE(db->Find(gcEAC_ANNOTATIONS, Annotation(2)), nullptr);
    EXPECT_EQ(db->Find(gcEAC_ANNOTATIONS, Annotation(3)), nullptr);
    db->__Release();
}

TEST_F(PropertyDialog, AnAddedAnnotationReplacesOneOfThatNameInPlace)
{
    // Only the first point holds annotation 1: the selection has no common record for it.
    auto* p1 = NewPoint(0, 0);
    auto* p2 = NewPoint(1, 0);
    CAttributesDB* db = p1->GetAttributesDB(true);
    db->AddTextAttribute(gcEAC_ANNOTATIONS, Annotation(1), QStringLiteral("vecchia"));
    // A second record behind the annotation makes the order visible: deleting and appending would
    // move the annotation from position 0 to 1.
    db->AddTextAttribute(gcEAC_ATTRIBUTES, QStringLiteral("Dopo"), QStringLiteral("x"));
    db->__Release();
    Select({p1, p2});
    auto d = Open();
    // An annotation that only some of the points hold leaves the box empty, unlike one that all
    // hold with different texts, which shows the marker.
    EXPECT_TRUE(d->edAnnotation[0]->text().isEmpty());
    Type(d->edAnnotation[0], QStringLiteral("nuova"));
    ASSERT_TRUE(d->ConfirmOk());
    for (CEntityPoint* p : {p1, p2}) {
        CAttributesDB* a = p->GetAttributesDB(false);
        ASSERT_NE(a, nullptr);
        int named = 0;
        // Counts the records by name over the whole store, since Find alone would not reveal a
        // second record with the same name.
        for (const gcENTITYATTRIBUTE* r : a->All())
            named += r->Name == Annotation(1);
        EXPECT_EQ(named, 1);
        EXPECT_EQ(a->Find(gcEAC_ANNOTATIONS, Annotation(1))->Text, QStringLiteral("nuova"));
        // Only the first point held the annotation before, so only there is a position to keep.
        if (p == p1) {
            EXPECT_EQ(a->GetAttributePosition(a->Find(gcEAC_ANNOTATIONS, Annotation(1))), 0) << "in place";
        }
        a->__Release();
    }
}

TEST_F(PropertyDialog, ShowEntityPropertiesTellsTheManagerAroundTheDialog)
{
    struct Receiver : INotifyReceiver {
        std::vector<uint32_t> codes;
        void OnNotify(const SGCadNotice& n) override
        {
            // Other notices may arrive while the dialog writes its changes; just the opening and
            // closing ones are kept, so their order can be compared exactly.
            if (n.Code == gcNOTIFY_PROPDLG_OPEN || n.Code == gcNOTIFY_PROPDLG_CLOSE)
                codes.push_back(n.Code);
        }
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        uint32_t AddRef() override { return 1; }
        uint32_t Release() override { return 1; }
    } r;
    Mgr()->IGetNotifyManager()->RegisterReceiver(&r);
    auto* p = NewPoint(0, 0);
    Select({p});
    // Runner gives a reference to a function that outlives this test, so the old one is saved here
    // and put back after the call.
    TFormProperty::TRunner saved = TFormProperty::Runner();
    bool ran = false;
    bool editOpen = false;
    // Runs in place of the user's session with the dialog. At this moment the opening notice must
    // have gone out and the closing one not yet, hence one code so far.
    TFormProperty::Runner() = [&](TFormProperty& d) {
        ran = true;
        // The state is read here because it holds only while the dialog is up; after
        // ShowEntityProperties returns it must be false again.
        editOpen = static_cast<CGemraCadManager*>(Mgr())->IsPropertyEditOpen();
        EXPECT_EQ(r.codes.size(), 1u);
        Type(d.prName, QStringLiteral("Dal dialogo"));
        d.ConfirmOk();
    };
    EXPECT_EQ(ShowEntityProperties(nullptr, m_Doc.get()), 0);
    TFormProperty::Runner() = saved;
    Mgr()->IGetNotifyManager()->UnregisterReceiver(&r);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(editOpen);
    EXPECT_FALSE(static_cast<CGemraCadManager*>(Mgr())->IsPropertyEditOpen());
    EXPECT_EQ(r.codes, (std::vector<uint32_t>{gcNOTIFY_PROPDLG_OPEN, gcNOTIFY_PROPDLG_CLOSE}));
    EXPECT_EQ(p->GetName(), QStringLiteral("Dal dialogo"));
    EXPECT_EQ(ShowEntityProperties(nullptr, nullptr), 0) << "no document: nothing";
}

TEST_F(PropertyDialog, PointSymbolChosenGoesToEverySelectedPoint)
{
    auto* p1 = NewPoint(0, 0);
    auto* p2 = NewPoint(1, 0);
    auto* l = NewPLine({{0, 0}, {1, 1}});
    // Gives the symbol list something to offer, so that entry 1 below exists.
    auto* croce = new CPointSymbol(nullptr, Mgr());
    croce->SetName(QStringLiteral("croce"));
    croce->AutoCreateEUID();
    Select({p1, l, p2});
    auto d = Open();
    ASSERT_GT(d->ptSelPointSymbol->Combo()->count(), 1);
    d->ptSelPointSymbol->Combo()->setCurrentIndex(1);
    CPointSymbol* chosen = d->ptSelPointSymbol->GetSymbol();
    ASSERT_NE(chosen, nullptr);
    Type(d->ptSymSize, _Double2StrW(1.5, NUM_KIND_SIZE));
    ASSERT_TRUE(d->ConfirmOk());
    const auto cmds = LastCommands();
    // Two properties, symbol and size, on two points make four commands. The polyline selected
    // between them gets none.
    ASSERT_EQ(cmds.size(), 4u);
    for (CEntityPoint* p : {p1, p2}) {
        EXPECT_EQ(Prop(p, gcPROP_POINT_SYMBOL).EUID, chosen->GetEUID());
        EXPECT_DOUBLE_EQ(Prop(p, gcPROP_POINT_SYMBOLSIZE).Double, 1500000.0);
    }
}
} // namespace

namespace {
// A hatch measures what it covers (an island inside its boundary is a hole) and its outlines; a
// circle or arc has a 3D length as a polyline has, climbing between its points' elevations.
TEST_F(PropertyDialog, InfoMeasuresHatchesAndArcsInThreeDimensions)
{
    // Builds a hatch with one path for each outline given, all vertices at elevation 0. The mode
    // decides how overlapping outlines combine and is 0 unless a row says otherwise.
    auto hatch = [&](std::initializer_list<std::vector<T_POINT2D>> paths, int mode = 0) {
        auto* h = new CEntityHatch(Mgr());
        h->SetHatchFillMode(mode);
        for (const std::vector<T_POINT2D>& path : paths) {
            const int i = h->AddPath(0, 0);
            for (const T_POINT2D& q : path)
                h->AddPathVertex(i, {q.X, q.Y, 0, 0});
        }
        h->AutoCreateEUID();
        return static_cast<CCadEntity*>(h);
    };
    auto at = [](double x, double y, double z) {
        SVertex v;
        v.X = x;
        v.Y = y;
        v.Z = z;
        return v;
    };
    auto arc = [&](const SVertex& a, const SVertex& b, const SVertex& c, bool circle) {
        auto* e = new CEntityArc(Mgr());
        // EXPECT is used because an ASSERT returns without a value and will not compile in a
        // lambda that returns a pointer.
        EXPECT_TRUE(e->MakeBy_3Point(a, b, c, false, circle));
        e->AutoCreateEUID();
        return static_cast<CCadEntity*>(e);
    };
    const double pi = std::numbers::pi;
    const double quarter = 5 * pi / 2; // a quarter of a circle of radius 5
    const std::vector<T_POINT2D> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Overlaps the first square in a 5 by 5 corner of area 25. That gives 200 - 2 * 25 = 150 for
    // odd-even, 25 for the part in both, 200 - 25 = 175 for the union and 100 - 25 = 75 for the
    // first less the other.
    const std::vector<T_POINT2D> shifted = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    // Hatches have no length, only area and perimeter; an open arc has only length. In the half
    // circle row the first quarter, 7.854 long, climbs 3 and measures hypot(7.854, 3) = 8.407; the
    // second stays level, so the 3D length is about 16.261.
    struct Case {
        const char* what;
        CCadEntity* e;
        double len2D, len3D, area, perim2D, perim3D;
    } cases[] = {
        {"hatch of a 10 m square", hatch({square}), 0, 0, 100, 40, 40},
        {"hatch with an island", hatch({square, {{4, 4}, {6, 4}, {6, 6}, {4, 6}}}), 0, 0, 96, 48, 48},
        // Two squares overlapping by a quarter: odd-even leaves the overlap out, each other mode
        // keeps what it names.
        {"overlapping squares, odd-even", hatch({square, shifted}, 0), 0, 0, 150, 80, 80},
        {"overlapping squares, covered once", hatch({square, shifted}, 1), 0, 0, 150, 80, 80},
        {"overlapping squares, covered by both", hatch({square, shifted}, 2), 0, 0, 25, 20, 20},
        {"overlapping squares, union", hatch({square, shifted}, 4), 0, 0, 175, 60, 60},
        {"overlapping squares, first less the other", hatch({square, shifted}, 5), 0, 0, 75, 40, 40},
        // An outline that crosses itself covers its two triangles, each side bounding them.
        {"bow tie", hatch({{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}), 0, 0, 50, 20 + 2 * std::hypot(10, 10),
         20 + 2 * std::hypot(10, 10)},
        {"flat circle", arc(at(5, 0, 0), at(0, 5, 0), at(-5, 0, 0), true), 10 * pi, 10 * pi, 25 * pi, 10 * pi,
         10 * pi},
        {"circle without elevations", arc(at(5, 0, UNDEFINED_REAL), at(0, 5, UNDEFINED_REAL),
                                          at(-5, 0, UNDEFINED_REAL), true),
         10 * pi, 10 * pi, 25 * pi, 10 * pi, 10 * pi},
        {"half circle rising 3 m to its middle", arc(at(5, 0, 0), at(0, 5, 3), at(-5, 0, 3), false), 2 * quarter,
         std::hypot(quarter, 3) + quarter, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Select({c.e});
        auto d = Open();
        const SPropertyDlgData& D = d->Data();
        EXPECT_NEAR(D.Len2D, c.len2D, 1e-6) << c.what;
        EXPECT_NEAR(D.Len3D, c.len3D, 1e-6) << c.what;
        EXPECT_NEAR(D.Area, c.area, 1e-6) << c.what;
        EXPECT_NEAR(D.Perim2D, c.perim2D, 1e-6) << c.what;
        EXPECT_NEAR(D.Perim3D, c.perim3D, 1e-6) << c.what;
        EXPECT_EQ(d->lblInfoValue[2]->text(), _Double2StrW(c.area, NUM_KIND_DISTANCE)) << c.what;
        // isHidden looks at the label's own flag and not at its page, so the answer is right even
        // though the information page is not in front.
        EXPECT_TRUE(d->lblInfoTitle[7]->isHidden()) << c.what;
    }

    // A star of 20,001 spikes crosses itself some fifty million times: the dialog opens at once,
    // draws its preview and says the star was not measured.
    std::vector<T_POINT2D> star;
    // The number is odd so that the step of 10000 corners, just under half a turn, shares no
    // factor with it: the outline visits all 20001 corners before closing, and each side runs
    // nearly across the whole circle.
    const int corners = 20001;
    for (int i = 0; i < corners; ++i) {
        // The product peaks at 20000 * 20000 = 400 million, which fits an int, and the division by
        // 2 is exact because corners - 1 is even.
        const double a = 2 * pi * double((i * (corners - 1) / 2) % corners) / corners;
        star.push_back({500 + 100 * std::cos(a), 100 * std::sin(a)});
    }
    Select({hatch({star})});
    auto d = Open();
    // An area of 0 here means "not measured", so the extra information line, with its count of 1,
    // has to appear and say so.
    EXPECT_EQ(d->Data().Area, 0);
    EXPECT_FALSE(d->lblInfoTitle[7]->isHidden());
    EXPECT_EQ(d->lblInfoTitle[7]->text(), LoadLangString(21814) + QStringLiteral(" :"));
    EXPECT_EQ(d->lblInfoValue[7]->text(), QStringLiteral("1"));
}

TEST_F(PropertyDialog, HatchesWithOtherEntitiesLeaveTheSelectionAndAloneTheFirstStays)
{
    // Hatches without a path are enough here, as only the selection and the pages are tested.
    auto* h1 = new CEntityHatch(Mgr());
    h1->AutoCreateEUID();
    auto* h2 = new CEntityHatch(Mgr());
    h2->AutoCreateEUID();
    auto* p = NewPoint(0, 0);
    CAttributesDB* db = p->GetAttributesDB(true);
    db->AddTextAttribute(gcEAC_ANNOTATIONS, Annotation(1), QStringLiteral("nota"));
    db->__Release();
    // The point stands between the two hatches, so both the hatch before it and the one after it
    // must be dropped from the selection.
    Select({h1, p, h2});
    {
        auto d = Open();
        EXPECT_FALSE(h1->ISSelected());
        EXPECT_FALSE(h2->ISSelected());
        EXPECT_TRUE(p->ISSelected());
        EXPECT_EQ(d->ecGlobal->text(), FormatLangString(2000, 1));
        // The hatches carry no such annotation. Had they still counted, there would be no record
        // common to all and the box would be empty.
        EXPECT_EQ(d->edAnnotation[0]->text(), QStringLiteral("nota")) << "the point alone";
        EXPECT_FALSE(Shown(*d, d->TSHatch));
    }
    // With nothing but hatches selected the rule changes: the first stays selected and the others
    // leave, so the page describes a single hatch.
    Select({h1, h2});
    auto d = Open();
    EXPECT_TRUE(h1->ISSelected());
    EXPECT_FALSE(h2->ISSelected());
    EXPECT_TRUE(Shown(*d, d->TSHatch));
    EXPECT_NE(d->HatchPage(), nullptr);
    EXPECT_EQ(d->PageControlProperty->tabText(PageIndex(*d, d->TSHatch)), QStringLiteral("Campitura"));
    // Loaded twice: the hatch page's panel is on its page once.
    EXPECT_EQ(d->TSHatch->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(PropertyDialog, SurveyBookPageWritesQualityAfterTheCoordinatesAndTheFlagBits)
{
    auto* p = NewPoint(100, 200, 3);
    p->SetFieldBookUID(4711);
    // The record is created with the same number, 4711, that the point was given; this match is
    // what makes the survey page appear.
    TSmartRef<IFBPoint> fb = fbCreatePoint(4711);
    fb->SetQuality(3);
    auto* plain = NewPoint(5, 5);
    Select({plain});
    {
        auto d = Open();
        EXPECT_FALSE(Shown(*d, d->TSTopografia));
    }
    Select({p});
    auto d = Open();
    ASSERT_TRUE(Shown(*d, d->TSTopografia));
    // The list position is not the stored number: quality 3 shows as entry 0, and choosing entry 1
    // stores quality 0.
    EXPECT_EQ(d->libQualita->currentIndex(), 0);
    EXPECT_EQ(d->libQualitaInfo->text(), LoadLangString(21810));
    d->libQualita->setCurrentIndex(1); // surveyed
    d->prePuntoIsolatoAttiva->setChecked(true);
    d->prePuntoIsolatoDirezione->setChecked(true);
    // Unlike the boxes that refuse unreadable text, this one takes the leading digits: "12ab" is
    // stored as 12 and the dialog confirms.
    d->preFidicialiPlnAttendibilita->setEditText(QStringLiteral("12ab"));
    ASSERT_TRUE(d->ConfirmOk());
    ASSERT_EQ(m_Doc->GetUndoCount(), 1);
    std::vector<int32_t> ids;
    for (auto* c : LastCommands())
        ids.push_back(c->GetPropertyId());
    // The coordinates were not touched, yet they are written again when the quality changes, and
    // ahead of it. The order is part of what is tested, so the commands must not be sorted or
    // merged.
    EXPECT_EQ(ids, (std::vector<int32_t>{gcPROP_POINT_X, gcPROP_POINT_Y, gcPROP_POINT_Z, gcPROP_FB_QUALITY,
                                         gcPROP_FB_FLAGS, gcPROP_FB_PLANI_REL}));
    EXPECT_EQ(fb->GetQuality(), 0);
    // The two boxes ticked set bits 1 and 2, together 3; the mask leaves the other bits of the
    // word out of the comparison.
    EXPECT_EQ(Prop(p, gcPROP_FB_FLAGS).Int & 3, 3);
    EXPECT_EQ(Prop(p, gcPROP_FB_PLANI_REL).Int, 12);
}

TEST_F(PropertyDialog, ImagePlacementIsRefusedWithScaleZeroAndGoesToEveryImageOtherwise)
{
    gcIMAGEPARAMS2 pp;
    pp.OriginX = 10;
    pp.OriginY = 20;
    // The image stores the inverse of the scale, so 0.5 here is shown in the dialog as 1 / 0.5 =
    // 2.
    pp.InvScaleX = 0.5;
    pp.InvScaleY = 0.5;
    auto* a = new CEntityImage(Mgr());
    a->SetParamsEx(&pp);
    a->AutoCreateEUID();
    auto* b = new CEntityImage(Mgr());
    b->SetParamsEx(&pp);
    b->AutoCreateEUID();
    Select({a, b});
    {
        auto d = Open();
        ASSERT_TRUE(Shown(*d, d->TSImmagine));
        EXPECT_DOUBLE_EQ(d->Data().Placement[2], 2.0);
        // A scale of 0 has no inverse to store. It reads well as a number, so it is refused with a
        // message of its own.
        Type(d->imScalaX, QStringLiteral("0"));
        EXPECT_FALSE(d->ConfirmOk());
        ASSERT_EQ(m_Boxes.size(), 1);
        EXPECT_EQ(m_Boxes[0], LoadLangString(70146));
        EXPECT_EQ(m_Doc->GetUndoCount(), 0);
        // The same dialog is mended and confirmed: a scale of 4 is stored as 1 / 4 = 0.25.
        Type(d->imScalaX, QStringLiteral("4"));
        ASSERT_TRUE(d->ConfirmOk());
    }
    for (CEntityImage* e : {a, b}) {
        gcIMAGEPARAMS2 now;
        e->GetParamsEx(&now);
        EXPECT_DOUBLE_EQ(now.InvScaleX, 0.25);
        // The Y scale and the origin were left alone, so they keep their values though they belong
        // to the same placement.
        EXPECT_DOUBLE_EQ(now.InvScaleY, 0.5);
        EXPECT_DOUBLE_EQ(now.OriginX, 10);
    }
}
} // namespace

// Every numeric box the dialog reads back is named in a refusal by the caption the user reads
// beside it, in either language: none by the name the code gives it.
TEST_F(PropertyDialog, EveryNumericBoxIsNamedByItsCaptionInBothLanguages)
{
    // When the dialog gets another numeric box that it reads back, add it here, or its caption
    // goes untested.
    QLineEdit* TFormProperty::* const boxes[] = {
        &TFormProperty::prPenSymSize, &TFormProperty::prBrushSymSize, &TFormProperty::prBrushSymScaling,
        &TFormProperty::prBrushSymRot, &TFormProperty::ptEST, &TFormProperty::ptNORD, &TFormProperty::ptQUOTA,
        &TFormProperty::ptSymAng, &TFormProperty::ptSymSize, &TFormProperty::plSmoothLevel,
        &TFormProperty::plQuotaEstrusione, &TFormProperty::plSymSize, &TFormProperty::imOriginX,
        &TFormProperty::imOriginY, &TFormProperty::imScalaX, &TFormProperty::imScalaY, &TFormProperty::imAngle,
        &TFormProperty::refX, &TFormProperty::refY, &TFormProperty::refZ, &TFormProperty::refScalaX,
        &TFormProperty::refScalaY, &TFormProperty::refRotazione, &TFormProperty::ttCoordX, &TFormProperty::ttCoordY,
        &TFormProperty::ttCoordZ, &TFormProperty::ttFontSize, &TFormProperty::ttEscapement,
        &TFormProperty::preFidicialiPlnEst, &TFormProperty::preFidicialiPlnNord,
        &TFormProperty::preFidicialiAltQuota};
    // One point is enough: the boxes exist on the dialog even when their page is not shown for the
    // selection, so the ones for images and texts can be checked too.
    Select({NewPoint(1, 2, 3)});
    // 1040 and 1033 are the Windows language identifiers for Italian and US English. The messages
    // are loaded before the dialog is opened, so that it is built with captions in that language.
    for (int language : {1040, 1033}) {
        SCOPED_TRACE(language);
        LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), language);
        auto d = Open();
        for (QLineEdit* TFormProperty::*member : boxes) {
            QLineEdit* box = (*d).*member;
            ASSERT_NE(box, nullptr);
            const QString caption = FieldCaption(d.get(), box);
            EXPECT_FALSE(caption.isEmpty()) << box->objectName().toStdString();
            // A caption equal to the object name would mean that no label was found and the user
            // would read a name from the code.
            EXPECT_NE(caption, box->objectName()) << box->objectName().toStdString();
        }
    }
    // The loaded language is shared by the whole program, so Italian is loaded again for the tests
    // that run after this one.
    LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
}
