// Select by rules, find, drawings and select inside polygons, each on a real small drawing and
// against a plain walk of it.
#include "app/core/LangSupport.h"
#include "dialogs/DlgSelectEntitiesByRules.h"
#include "dialogs/FormDrawings.h"
#include "dialogs/FormFindEntity.h"
#include "dialogs/FormSelezionaInterni.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/Layer.h"
#include "platform/ui/MessageBox.h"
#include "tests/document/DocTestFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <set>

namespace {
// Runs four selection and drawing commands on a small in-memory drawing and checks the result
// against one the test works out itself. Modal commands take two steps: Drive queues a callback,
// then the command opens its dialog, whose event loop runs the callback to fill in and close it.
// Non-modal tests call the dialog's methods directly. Message boxes are caught by a hook that
// stores their text in m_Boxes, and the rule record, a global that outlives each dialog, is reset
// before each test.
class SelectionDialogsTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // Answering IDOK from the hook keeps a box from blocking the run. The lambda captures the
        // fixture, so the earlier hook is kept and put back in TearDown before the fixture goes
        // away.
        m_Prev = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            m_Boxes << text;
            return IDOK;
        });
        // A confirmed dialog writes into this record, so without the reset the result of one test
        // would depend on which ones ran before it.
        SetSelectByRuleDefaults(sSelectByRuleParams);
    }
    void TearDown() override { SetMsgBoxHook(m_Prev); }
    // Collects the EUIDs of the selected entities. A set makes the comparison independent of the
    // order in which the manager yields them.
    std::set<uint32_t> Selected() const
    {
        std::set<uint32_t> s;
        for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = Mgr()->NextEntityObj(e))
            if (e->ISSelected())
                s.insert(e->GetEUID());
        return s;
    }
    // The reference answer: the same walk as Selected, with a predicate in place of the selection
    // flag, so that the two sets can be compared directly.
    std::set<uint32_t> Where(const std::function<bool(const CCadEntity*)>& test) const
    {
        std::set<uint32_t> s;
        for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = Mgr()->NextEntityObj(e))
            if (test(e))
                s.insert(e->GetEUID());
        return s;
    }
    // Runs a modal dialog's command, working the dialog with `drive` once it shows.
    template <class D> void Drive(std::function<void(D*)> drive)
    {
        // Drive has to be called before the command. A zero timer fires only once an event loop
        // runs, and here that is the loop of the modal dialog. The callback is captured by copy
        // because Drive has returned by then.
        QTimer::singleShot(0, [drive] {
            // The cast gives null when no modal window is open or it is of another class; the
            // assertion then leaves the lambda before drive can use the pointer.
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            drive(d);
        });
    }
    QStringList m_Boxes;
    TMsgBoxHook m_Prev;
};

// Even-odd rule: a ray runs from the point towards larger X, and each edge it crosses flips the
// answer. For (3.3, 4.6) in the square 0..15, the edge at X = 15 lies to the right and flips to
// true, the edge at X = 0 lies to the left and does not, so the point is inside.
bool InPolygon(double x, double y, const std::vector<T_POINT2D>& poly)
{
    bool in = false;
    // j trails i by one and starts at the last vertex, so the closing edge is covered without
    // repeating the first point. A horizontal edge fails the Y comparison, which keeps the
    // division below from ever having a zero divisor.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i].Y > y) != (poly[j].Y > y) &&
            x < (poly[j].X - poly[i].X) * (y - poly[i].Y) / (poly[j].Y - poly[i].Y) + poly[i].X)
            in = !in;
    return in;
}
} // namespace

// ---- select by rules ----

TEST_F(SelectionDialogsTest, RulesDialogStartsFromTheDefaults)
{
    // The dialog is built but not shown; its widgets already carry the values of the default
    // record.
    TDlgSelectEntitiesByRules d(nullptr, m_Doc.get());
    EXPECT_TRUE(d.cbEntType_Points->isChecked());
    EXPECT_FALSE(d.cbEntType_Polylines->isChecked());
    EXPECT_TRUE(d.cbEntType_Texts_OfPoints->isChecked());
    EXPECT_FALSE(d.cbEntType_Texts_OfIsoCurves->isChecked());
    EXPECT_EQ(d.cbLayer->currentText(), QStringLiteral("0"));
    EXPECT_FALSE(d.cbEntType_Texts_Standalone->isEnabled()) << "texts are not ticked";
    EXPECT_FALSE(d.edCode_Start->isEnabled());
    EXPECT_EQ(d.cbSrc3DModelForCDL->currentIndex(), 0);
}

TEST_F(SelectionDialogsTest, RulesDialogRefusesWhatItCannotUse)
{
    // Each case spoils one thing in an otherwise default dialog and names the language string that
    // the refusal must show.
    const struct {
        const char* name;
        std::function<void(TDlgSelectEntitiesByRules&)> set;
        int message;
    } cases[] = {
        {"no kind", [](auto& d) { d.cbEntType_Points->setChecked(false); }, 207023},
        {"no text kind",
         [](auto& d) {
             // The text kind of contour lines already starts unticked, so clearing these four
             // leaves no text kind at all.
             for (QCheckBox* b : {d.cbEntType_Texts_Standalone, d.cbEntType_Texts_OfPoints,
                                  d.cbEntType_Texts_OfPolylines, d.cbEntType_Texts_OfArcs})
                 b->setChecked(false);
         },
         207024},
        {"empty code start", [](auto& d) { d.cbRule_Code_StartsWith->setChecked(true); }, 207028},
        {"minimum no number",
         [](auto& d) {
             d.cbHeightInRange->setChecked(true);
             d.edZMin->setText(QStringLiteral("abc"));
         },
         207041},
        {"maximum empty",
         [](auto& d) {
             d.cbHeightInRange->setChecked(true);
             d.edZMax->setText(QString());
         },
         207042},
        {"minimum above maximum",
         [](auto& d) {
             // Both limits are valid numbers here, so only their order, 20 above 10, can cause the
             // refusal.
             d.cbHeightInRange->setChecked(true);
             d.edZMin->setText(QStringLiteral("20"));
             d.edZMax->setText(QStringLiteral("10"));
         },
         207043},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Boxes.clear();
        // Copy of the record from before the attempt. A refused Confirm must not have stored part
        // of the dialog, and the flag compared below is one that the three height cases tick.
        const SSelectByRules before = sSelectByRuleParams;
        // A new dialog for each case, so that the changes of one do not add to the next.
        TDlgSelectEntitiesByRules d(nullptr, m_Doc.get());
        c.set(d);
        EXPECT_FALSE(d.Confirm());
        ASSERT_EQ(m_Boxes.size(), 1);
        EXPECT_EQ(m_Boxes[0], LoadLangString(c.message));
        EXPECT_EQ(sSelectByRuleParams.UseHeightRange, before.UseHeightRange) << "the record keeps its values";
    }
}

TEST_F(SelectionDialogsTest, RulesDialogStoresATypologyRuleOffWithoutPoints)
{
    TDlgSelectEntitiesByRules d(nullptr, m_Doc.get());
    // The typology rule is ticked and filled in, but points are not among the kinds to select.
    // Confirm accepts this and stores the rule as off instead of refusing it.
    d.cbEntType_Points->setChecked(false);
    d.cbEntType_Polylines->setChecked(true);
    d.cbRule_PCode->setChecked(true);
    d.edPCode->setText(QStringLiteral("X"));
    ASSERT_TRUE(d.Confirm());
    EXPECT_FALSE(sSelectByRuleParams.UseTypology);
    EXPECT_TRUE(sSelectByRuleParams.PLines);
}

TEST_F(SelectionDialogsTest, SelectByRulesMatchesAPlainWalk)
{
    auto* other = new CLayer(Mgr());
    other->AutoCreateEUID();
    other->SetName(QStringLiteral("Rilievo"));
    // Gives codes 0, 7, 14 up to 203 and elevations 0 to 290 in steps of 10, with every third
    // point, ten in all, on the second layer. Codes starting with 1 are 14 and then 105 to 196,
    // fifteen points.
    for (int i = 0; i < 30; ++i) {
        CEntityPoint* p = NewPoint(i, i, i * 10.0, QString::number(i * 7));
        if (i % 3 == 0)
            p->SetLayer(other);
    }
    // This polyline is there to be left out: its "100" starts with 1, but the default kinds do not
    // include polylines.
    NewPLine({{0, 0}, {5, 5}}, false, QStringLiteral("100"));
    const struct {
        const char* name;
        std::function<void(TDlgSelectEntitiesByRules&)> set;
        std::function<bool(const CCadEntity*)> expect;
    } cases[] = {
        {"code starts with 1",
         [](auto& d) {
             d.cbRule_Code_StartsWith->setChecked(true);
             d.edCode_Start->setText(QStringLiteral("1"));
         },
         [](const CCadEntity* e) { return e->GetObjectID() == ECadObjType::Point && e->GetCode().startsWith(u'1'); }},
        {"layer, any case",
         [](auto& d) {
             // Typed in lower case while the layer is named "Rilievo". The expected set compares
             // layer pointers, so it does not depend on the spelling.
             d.cbRule_Layer->setChecked(true);
             d.cbLayer->setEditText(QStringLiteral("rilievo"));
         },
         [other](const CCadEntity* e) { return e->GetObjectID() == ECadObjType::Point && e->GetLayer() == other; }},
        {"elevation range with code",
         [](auto& d) {
             // Two rules that must both hold. Elevations 50 to 120 leave the codes 35, 42, 49, 56,
             // 63, 70, 77 and 84, of which 42, 49 and 84 contain a 4.
             d.cbHeightInRange->setChecked(true);
             d.edZMin->setText(QStringLiteral("50"));
             d.edZMax->setText(QStringLiteral("120"));
             d.cbRule_Code_Contains->setChecked(true);
             d.edCode_Contains->setText(QStringLiteral("4"));
         },
         [](const CCadEntity* e) {
             // The limits belong to the range: the point with code 84 lies exactly at 120 and must
             // be selected.
             double x, y, z;
             e->GetReferencePoint(x, y, z);
             return e->GetObjectID() == ECadObjType::Point && z >= 50 && z <= 120 && e->GetCode().contains(u'4');
         }},
        {"nothing matches",
         [](auto& d) {
             d.cbRule_Code_EndsWith->setChecked(true);
             d.edCode_Ends->setText(QStringLiteral("zz"));
         },
         [](const CCadEntity*) { return false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case confirmed its dialog, so its rules are in the record and would show up
        // ticked in the next one.
        SetSelectByRuleDefaults(sSelectByRuleParams);
        m_Doc->UnselectAll();
        m_Boxes.clear();
        Drive<TDlgSelectEntitiesByRules>([&c](TDlgSelectEntitiesByRules* d) {
            c.set(*d);
            d->btnOk->click();
        });
        // The command returns true for a confirmed dialog even when nothing matches; only the
        // message tells the two outcomes apart.
        EXPECT_TRUE(SelectEntitiesByRules(m_Doc.get(), nullptr));
        const std::set<uint32_t> want = Where(c.expect);
        EXPECT_EQ(Selected(), want);
        ASSERT_EQ(m_Boxes.size(), 1);
        // One box per run: string 929 when nothing was found, otherwise string 928 with the number
        // of entities filled in.
        EXPECT_EQ(m_Boxes[0], want.empty() ? LoadLangString(929) : FormatLangString(928, int(want.size())));
    }
}

// ---- find ----

TEST_F(SelectionDialogsTest, FindSplitsWordsAndQuotedPhrases)
{
    // Runs of blanks give no empty words, quotes hold a phrase together, an unclosed quote reaches
    // to the end of the text, and an empty pair of quotes gives no word.
    const struct {
        QString text;
        QStringList words;
    } cases[] = {
        {QStringLiteral("a b  c"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("\"muro di\" cinta"), {QStringLiteral("muro di"), QStringLiteral("cinta")}},
        {QStringLiteral("\"aperto"), {QStringLiteral("aperto")}},
        {QStringLiteral("  \"\" "), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFormFindEntity::SplitWords(c.text), c.words) << c.text.toStdString();
}

TEST_F(SelectionDialogsTest, FindWordRules)
{
    // ci ignores case, whole asks for whole words, and all needs every word where otherwise one is
    // enough. With "muro nord" against "muro sud", one word is present, so the entry matches only
    // while all is off.
    const struct {
        const char* text;
        const char* words;
        bool ci, whole, all, match;
    } cases[] = {
        {"Muro nord", "muro", true, false, false, true},     {"Muro nord", "muro", false, false, false, false},
        {"Muro2 e muro", "muro", true, true, false, false}, // only the first occurrence counts
        {"il muro", "muro", true, true, false, true},        {"muri", "muro nord", true, false, false, false},
        {"muro sud", "muro nord", true, false, false, true}, {"muro sud", "muro nord", true, false, true, false},
        {"qualunque", "", true, false, true, true}, // no words: all of none
        {"qualunque", "", true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.words);
        EXPECT_EQ(TFormFindEntity::Matches(QString::fromUtf8(c.text),
                                           TFormFindEntity::SplitWords(QString::fromUtf8(c.words)), c.ci, c.whole,
                                           c.all),
                  c.match);
    }
}

TEST_F(SelectionDialogsTest, FindWalksOneMatchAtATimeAndForgetsADeletedEntity)
{
    // Three entities hold the word in different cases and kinds, and the fourth does not hold it.
    // The walk must give the three in the order they were made and then stop.
    NewPoint(0, 0, 0, QStringLiteral("MURO1"));
    NewText(QStringLiteral("muro di cinta"), 5, 5);
    CEntityPoint* third = NewPoint(9, 9, 0, QStringLiteral("muro3"));
    NewPLine({{0, 0}, {1, 1}}, false, QStringLiteral("strada"));
    TFormFindEntity d(nullptr);
    d.SetCadManager(Mgr());
    d.show();
    d.lbField->setCurrentRow(d.lbField->count() - 1); // everything
    d.TextToFind->setText(QStringLiteral("muro"));
    d.FindFirst();
    EXPECT_EQ(d.ResultText(), QStringLiteral("MURO1"));
    d.FindNext();
    EXPECT_EQ(d.ResultText(), QStringLiteral("muro di cinta"));
    d.FindNext();
    EXPECT_EQ(d.Found(), third);
    // The search past the last match clears Found, while the text of that match stays on show.
    // With nothing found there is nothing to continue from or select, so both buttons go off.
    d.FindNext();
    EXPECT_EQ(d.Found(), nullptr);
    EXPECT_EQ(d.ResultText(), QStringLiteral("muro3")) << "the last match stays";
    EXPECT_FALSE(d.btnNext->isEnabled());
    EXPECT_FALSE(d.btnSel->isEnabled());
    // The entity found goes away between two searches: it is never reached.
    d.FindFirst();
    ASSERT_NE(d.Found(), nullptr);
    // Deleting the entity behind the dialog's back must make Found return null rather than a
    // dangling pointer. The two calls that follow must cope with that and leave the selection
    // empty.
    delete d.Found();
    EXPECT_EQ(d.Found(), nullptr);
    d.FindNext();
    d.SelectFound();
    EXPECT_TRUE(Selected().empty());
    // Empty words find nothing and say so.
    d.TextToFind->clear();
    d.FindFirst();
    EXPECT_EQ(d.ResultText(), LoadLangString(6020));
    EXPECT_FALSE(d.btnFind->isEnabled());
}

TEST_F(SelectionDialogsTest, FindInTextContentNeverMatchesOtherKindsAndShowCentresTheView)
{
    // The point and the text share the same word, so a hit on the point would show that the search
    // looked beyond text content.
    NewPoint(0, 0, 0, QStringLiteral("cippo"));
    CEntityText* t = NewText(QStringLiteral("cippo"), 40, 30);
    TFormFindEntity bare(nullptr);
    bare.SetCadManager(Mgr());
    EXPECT_TRUE(bare.btnShow->isHidden()) << "no main view";
    // This view is created between the two dialogs: the first, set up without it, keeps its show
    // button hidden, and the second offers it.
    CGCadView view(Mgr(), QStringLiteral("GEMRA_MAIN_VIEW"));
    view.SetClientSize(200, 200);
    TFormFindEntity d(nullptr);
    d.SetCadManager(Mgr());
    d.show();
    EXPECT_FALSE(d.btnShow->isHidden());
    // Ties row 2 to its caption before the row number is used, so a reordered list fails here and
    // not in the search below.
    ASSERT_EQ(d.lbField->item(2)->text(), LoadLangString(6012));
    d.lbField->setCurrentRow(2);
    d.TextToFind->setText(QStringLiteral("cippo"));
    d.FindFirst();
    EXPECT_EQ(d.Found(), t);
    d.ShowFound();
    EXPECT_DOUBLE_EQ(view.GetCenterX(), 40);
    EXPECT_DOUBLE_EQ(view.GetCenterY(), 30);
    d.SelectFound();
    EXPECT_TRUE(t->ISSelected());
}

// ---- drawings ----

TEST_F(SelectionDialogsTest, DrawingsFlagsAreWrittenOnConfermaOnly)
{
    auto* second = new CDrawing(Mgr());
    second->AutoCreateEUID();
    second->SetName(QStringLiteral("Rilievo"));
    // Cancel runs first because the effects of a confirmed pass stay in the drawings. The order
    // also tests the cancel twice: clicks toggle, so a flag written by the first pass would be
    // switched off again by the second.
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        Drive<TFormDrawings>([confirm](TFormDrawings* d) {
            // Drawing "0" is chosen and highlighted at opening: the boxes act on the row shown.
            EXPECT_EQ(d->lbLista->currentRow(), 0);
            ASSERT_NE(d->lbLista->item(0), nullptr);
            EXPECT_TRUE(d->lbLista->item(0)->isSelected());
            EXPECT_TRUE(d->ckHidden->isEnabled());
            // The lock is set on row 0 and the other two flags on row 1. Going back to row 0 must
            // reload its box from the dialog's working record, since nothing has reached the
            // drawings yet.
            d->ckLocked->click();
            d->ChooseItem(1);
            d->ckHidden->click();
            d->ckDontPrint->click();
            d->ChooseItem(0);
            EXPECT_TRUE(d->ckLocked->isChecked()) << "the record kept the first change";
            (confirm ? d->Button1 : d->Button2)->click();
        });
        // The return value and the written flags go together: Button1 gives true and writes,
        // Button2 gives false and leaves the drawings as they were.
        EXPECT_EQ(EditDrawings(m_Doc.get(), nullptr), confirm);
        EXPECT_EQ(Mgr()->GetDrawingZero()->IsLocked(), confirm);
        EXPECT_EQ(second->IsHidden(), confirm);
        EXPECT_EQ(second->IsDontPrint(), confirm);
        // The lock was clicked while row 0 was shown, so it must not have carried over to the
        // second drawing.
        EXPECT_FALSE(second->IsLocked());
        EXPECT_EQ(m_Doc->GetUndoCount(), 0) << "outside the undo history";
    }
}

// ---- select inside polygons ----

TEST_F(SelectionDialogsTest, SelectInsideMatchesPointInPolygonInBothModes)
{
    // A grid of 441 points. The offsets 0.3 and 0.6 keep each point off the edges and its Y off
    // the vertices of both polygons, where two correct inside tests could disagree.
    std::vector<CEntityPoint*> points;
    for (int x = 0; x <= 20; ++x)
        for (int y = 0; y <= 20; ++y)
            points.push_back(NewPoint(x + 0.3, y + 0.6));
    // The outlines are held twice, as plain vertices for InPolygon and as closed polylines for the
    // command. A change to one has to be made to the other.
    const std::vector<T_POINT2D> big = {{0, 0}, {15, 0}, {15, 15}, {0, 15}};
    const std::vector<T_POINT2D> small = {{5, 5}, {20, 5}, {10, 20}};
    CEntityPLine* a = NewPLine({{0, 0}, {15, 0}, {15, 15}, {0, 15}}, true);
    CEntityPLine* b = NewPLine({{5, 5}, {20, 5}, {10, 20}}, true);
    // At Y = 1 it runs below the triangle, which starts at Y = 5, so subtracting the triangle does
    // not affect it and one expectation serves both modes.
    CEntityPLine* crossing = NewPLine({{14, 1}, {16, 1}}); // crosses the first polygon's edge
    for (bool subtract : {false, true})
        for (bool crossingToo : {false, true}) {
            SCOPED_TRACE(std::to_string(subtract) + std::to_string(crossingToo));
            m_Doc->UnselectAll();
            // The first polygon is both made and selected before the second, and subtraction is
            // expected to take the second away from the first.
            a->SetSelected(true);
            b->SetSelected(true);
            Drive<TFormSelezionaInterni>([subtract, crossingToo](TFormSelezionaInterni* d) {
                // Checked on each of the four runs: the dialog opens on union without crossings,
                // whatever the run before had chosen.
                EXPECT_TRUE(d->SBUnione->isChecked());
                EXPECT_FALSE(d->CKBIntersezioni->isChecked());
                if (subtract)
                    d->SBSottrazione->click();
                if (crossingToo)
                    d->CKBIntersezioni->click();
                d->Button1->click();
            });
            EXPECT_TRUE(SelectInsidePolygons(m_Doc.get(), nullptr));
            for (CEntityPoint* p : points) {
                double x, y, z;
                p->GetReferencePoint(x, y, z);
                const bool inA = InPolygon(x, y, big), inB = InPolygon(x, y, small);
                // For example, (8.3, 7.6) lies in both outlines: union selects it, subtraction
                // does not. (2.3, 2.6) lies only in the square and is selected in both modes;
                // (16.3, 6.6) lies only in the triangle and is selected by union alone.
                EXPECT_EQ(p->ISSelected(), subtract ? inA && !inB : inA || inB) << x << "," << y;
            }
            EXPECT_TRUE(a->ISSelected());
            EXPECT_TRUE(b->ISSelected()) << "the polygons stay selected";
            EXPECT_EQ(crossing->ISSelected(), crossingToo);
        }
}

TEST_F(SelectionDialogsTest, SelectInsideWithAnOpenPolylineOrNoneChangesNothing)
{
    // The point lies within the square that the polyline would enclose if it were closed, so
    // treating an open polyline as closed would select it.
    CEntityPoint* p = NewPoint(2, 2);
    CEntityPLine* open = NewPLine({{0, 0}, {5, 0}, {5, 5}, {0, 5}});
    for (bool withOpen : {false, true}) {
        m_Doc->UnselectAll();
        if (withOpen)
            open->SetSelected(true);
        Drive<TFormSelezionaInterni>([](TFormSelezionaInterni* d) { d->Button1->click(); });
        // The return value is left unchecked here; what counts is that the point stays unselected,
        // with no polygon selected and with an open one.
        SelectInsidePolygons(m_Doc.get(), nullptr);
        EXPECT_FALSE(p->ISSelected());
    }
    // Cancel does nothing at all.
    Drive<TFormSelezionaInterni>([](TFormSelezionaInterni* d) { d->Button2->click(); });
    EXPECT_FALSE(SelectInsidePolygons(m_Doc.get(), nullptr));
}
