// Automatic labels on new points, the add-label dialog and the label wizard, and the advanced
// code renaming, each on a real document.
#include "app/core/LangSupport.h"
#include "dialogs/AutoLabelSettings.h"
#include "dialogs/FormAddLabel.h"
#include "dialogs/FormRinominaCodiciAdvanced.h"
#include "dialogs/FormWizardLabel.h"
#include "document/CommandList.h"
#include "document/CreatePointsParams.h"
#include "document/DocumentHooks.h"
#include "document/DocumentModuleHooks.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/ui/MessageBox.h"
#include "tests/document/DocTestFixture.h"
#include "tests/support/DrawingFingerprint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextCursor>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

namespace {
// Adds to the document fixture what these tests share: recorded message boxes, fingerprints of the
// drawing and undo counts. The label hook, the label settings and the renaming options are global,
// so they have to be reset after each test.
class LabelsTest : public DocTest {
protected:
    // The base fixture goes first because it provides the document that the helpers below work on.
    void SetUp() override
    {
        DocTest::SetUp();
        // Boxes are answered with OK at once and their texts kept, so a refusal can be checked
        // without anyone closing a window. The former hook is saved for TearDown.
        m_Hook = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            m_Boxes << text;
            return IDOK;
        });
    }
    // Without these resets a later test would find its points labelled, or its renaming dialog
    // filled with settings confirmed here.
    void TearDown() override
    {
        SetMsgBoxHook(m_Hook);
        DocumentHooks().AutoLabel = nullptr;
        GetAutoLabelSettings().SetDefaults();
        RinominaCodiciOptions() = SRinominaCodiciOptions{};
    }
    // Replaces the document and all its entities, so pointers obtained before the call must not be
    // used afterwards. Undo history and codes start empty again.
    void FreshDocument()
    {
        m_Doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
        m_Doc->CreateCadManager(nullptr);
    }
    // A fingerprint stands for the state of the drawing. Take it before the action under test:
    // Cycles needs that earlier state to compare with what undo brings back.
    QString Print() const { return DrawingFingerprint(Mgr()); }
    ::testing::AssertionResult Cycles(const QString& before)
    {
        return UndoRedoCycles(m_Doc->GetUndoList(), Mgr(), before);
    }
    unsigned Steps() const { return m_Doc->GetUndoList()->GetUndoCount(); }
    CEntityArc* NewArc(double cx, double cy, double r)
    {
        auto* arc = new CEntityArc(Mgr());
        SVertex c;
        c.X = cx;
        c.Y = cy;
        c.Z = 0;
        arc->MakeBy_Angle(c, r, 0, 1, false, false);
        arc->AutoCreateEUID();
        return arc;
    }
    // Turns a missing label list into an empty vector, so callers can ask for empty() without a
    // null check. The result is a copy of the pointers and does not follow later changes.
    std::vector<CEntityText*> TextsOf(const CBaseEntity* e) const
    {
        const auto* labels = e->Labels();
        return labels ? *labels : std::vector<CEntityText*>{};
    }

    QStringList m_Boxes;
    TMsgBoxHook m_Hook;
};
} // namespace

// ---- automatic labels ------------------------------------------------------------------------

TEST_F(LabelsTest, NewPointsGetTheAutomaticLabelOnlyWhenItIsOn)
{
    // The hook stays installed for both rounds below, so it is the Enabled setting alone that
    // decides whether a label appears.
    InstallAutoLabelHook();
    // Both ways of creating a point are wrapped as functions, so they go through the same checks.
    const struct {
        const char* how;
        std::function<CEntityPoint*(CDocument&)> make;
    } creators[] = {
        {"code given", [](CDocument& d) { return d.CreatePointWithCode(10, 20, 5, QStringLiteral("77")); }},
        {"drawing tool", [](CDocument& d) { return d.CreatePointFromTracker(3, 4, 0); }},
    };
    for (bool on : {true, false}) {
        GetAutoLabelSettings().Enabled = on;
        GetAutoLabelSettings().Text = QStringLiteral("P [Codice]");
        GetAutoLabelSettings().DeltaX = 1;
        GetAutoLabelSettings().DeltaY = -1;
        for (const auto& c : creators) {
            // Taken before the point exists, so undo has to remove the point and its label to
            // match it.
            const QString before = Print();
            CEntityPoint* p = c.make(*m_Doc);
            ASSERT_NE(p, nullptr) << c.how;
            CEntityText* label = p->GetFirstLabel();
            if (!on) {
                EXPECT_EQ(label, nullptr) << c.how;
                // With labelling off there is no label to measure, so the remaining checks are
                // passed over.
                continue;
            }
            ASSERT_NE(label, nullptr) << c.how;
            // The field in brackets is replaced by the point's own code, so code 77 gives "P 77".
            EXPECT_EQ(label->GetParsedText(), QStringLiteral("P ") + p->GetCode()) << c.how;
            // The offsets are added to the point: for (10, 20) the label stands at (11, 19).
            EXPECT_DOUBLE_EQ(label->GetX(), p->GetX() + 1) << c.how;
            EXPECT_DOUBLE_EQ(label->GetY(), p->GetY() - 1) << c.how;
            EXPECT_TRUE(Cycles(before)) << c.how; // the label comes and goes with its point
        }
    }
}

TEST_F(LabelsTest, PointsOnEntitiesAreLabelledInTheirOneStep)
{
    InstallAutoLabelHook();
    // Three vertices, which is where the three points counted below come from.
    CEntityPLine* l = NewPLine({{0, 0}, {10, 0}, {10, 10}});
    l->SetSelected(true, false);
    const QString before = Print();
    const unsigned steps = Steps();
    SCreatePointsParams params;
    m_Doc->CreatePointsOnSelection(params);
    // Three points and three labels must still add up to one step, or a single undo would leave
    // part of them behind.
    EXPECT_EQ(Steps(), steps + 1);
    int points = 0;
    for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = e->NextInOrder())
        if (e->GetObjectID() == ECadObjType::Point) {
            ++points;
            ASSERT_NE(e->GetFirstLabel(), nullptr);
            // The template was not changed in this test, and its default text is the code alone.
            EXPECT_EQ(e->GetFirstLabel()->GetParsedText(), e->GetCode());
        }
    EXPECT_EQ(points, 3);
    EXPECT_TRUE(Cycles(before));
}

TEST_F(LabelsTest, AnUnknownFieldInTheTemplateStaysText)
{
    InstallAutoLabelHook();
    // The first field is not known and the second is, so the test shows that one unknown name does
    // not stop the others from being replaced.
    GetAutoLabelSettings().Text = QStringLiteral("[Sconosciuto] [Codice]");
    CEntityPoint* p = m_Doc->CreatePointWithCode(1, 1, 1, QStringLiteral("5"));
    ASSERT_NE(p->GetFirstLabel(), nullptr);
    EXPECT_EQ(p->GetFirstLabel()->GetParsedText(), QStringLiteral("[Sconosciuto] 5"));
}

// ---- add-label dialog and wizard ---------------------------------------------------------------

TEST(AddLabelValues, EscapementAndAlignment)
{
    // Angles come in as radians and go out as tenths of a degree within one turn. Fractions are
    // cut, not rounded: 45.06 degrees is 450.6 tenths and gives 450, 359.99 gives 3599. Negative
    // angles wrap, so -90 becomes 2700, and a full turn becomes 0.
    const struct {
        double degrees;
        uint16_t tenths;
    } angles[] = {{90, 900}, {-0.05, 0}, {0, 0}, {45.06, 450}, {-90, 2700}, {360, 0}, {359.99, 3599}};
    for (const auto& a : angles)
        EXPECT_EQ(TFormAddLabel::EscapementOf(a.degrees * std::numbers::pi / 180), a.tenths) << a.degrees;
    // Not-a-number must be caught before the conversion, since turning it into an integer is
    // undefined in C++.
    EXPECT_EQ(TFormAddLabel::EscapementOf(std::nan("")), 0);
    // The three alignment parts and the no-line-break bit 0x1000 are joined with a bitwise or; 32
    // is 0x20, hence 0x1020 in the next case.
    EXPECT_EQ(TFormAddLabel::AlignmentValue(0, 0, 0, true), 0x1000u);
    EXPECT_EQ(TFormAddLabel::AlignmentValue(0, 32, 0, true), 0x1020u);
    EXPECT_EQ(TFormAddLabel::AlignmentValue(2, 16, 512, false), 2u | 16u | 512u);
}

TEST_F(LabelsTest, AddLabelLabelsSelectedPointsPolylinesAndArcsInOneStep)
{
    // List positions are not the stored bits. Horizontal entries 1 and 2 store 2 and 1, vertical
    // entries 0 and 2 store 32 and 16, and justify entries 1 and 2 store 512 and 256. The entries
    // selected at the start store 0. The second case therefore expects 2 | 32 | 256, plus 0x1000
    // for the ticked no-break box. The flags 0x24 go with dynamic placement and are absent without
    // it.
    const struct {
        int h, v, j;
        bool noBreak, dynamic;
        uint32_t align, flags;
    } cases[] = {
        {0, 1, 0, false, true, 0, 0x24},     // the lists as they open
        {1, 0, 2, true, false, 2 | 32 | 256 | 0x1000, 0},
        {2, 2, 1, false, false, 1 | 16 | 512, 0},
    };
    CEntityPoint* p = NewPoint(1, 1, 0, QStringLiteral("1"));
    CEntityPLine* l = NewPLine({{0, 0}, {5, 0}}, false, QStringLiteral("L1"));
    CEntityArc* a = NewArc(10, 10, 2);
    // Selected along with the others so that the command has to pass over an entity it does not
    // label.
    CEntityText* loose = NewText(QStringLiteral("t"), 3, 3);
    for (CCadEntity* e : std::initializer_list<CCadEntity*>{p, l, a, loose})
        e->SetSelected(true, false);
    for (const auto& c : cases) {
        // The entities keep the labels of earlier cases, so the fingerprint is taken anew for each
        // case.
        const QString before = Print();
        const unsigned steps = Steps();
        TFormAddLabelParams params{m_Doc.get(), Mgr()};
        TFormAddLabel dlg(nullptr, &params);
        // These checks also guard the table: its first row is described as the state in which the
        // lists open.
        EXPECT_EQ(dlg.cbHAlign->currentIndex(), 0);
        EXPECT_EQ(dlg.cbVAlign->currentIndex(), 1);
        EXPECT_EQ(dlg.cbJustify->currentIndex(), 0);
        EXPECT_TRUE(dlg.ckDynamic->isChecked());
        dlg.mmText->setPlainText(QStringLiteral("[Codice]\nriga"));
        dlg.cbHAlign->setCurrentIndex(c.h);
        dlg.cbVAlign->setCurrentIndex(c.v);
        dlg.cbJustify->setCurrentIndex(c.j);
        dlg.ckNoLineBreak->setChecked(c.noBreak);
        dlg.ckDynamic->setChecked(c.dynamic);
        dlg.edAngle->setText(QStringLiteral("90")); // degrees, the angle unit of the number settings
        dlg.edDeltaX->setText(QStringLiteral("2"));
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // One step for the three labelled entities together.
        EXPECT_EQ(Steps(), steps + 1);
        for (CCadEntity* e : std::initializer_list<CCadEntity*>{p, l, a}) {
            const auto texts = TextsOf(e);
            ASSERT_FALSE(texts.empty());
            // Each case adds one more label to the same entities, and the last in the list is the
            // one just made.
            CEntityText* t = texts.back();
            // The label stores the template with its field unresolved, so its text can follow the
            // code later.
            EXPECT_EQ(t->GetUnparsedText(), QStringLiteral("[Codice]\nriga"));
            EXPECT_EQ(t->GetTextAlign(), c.align);
            EXPECT_EQ(t->GetTextFlags(), c.flags);
            EXPECT_NEAR(t->GetFontSize(), 2000, 1e-3);
            // The typed 90 degrees, stored in tenths.
            EXPECT_EQ(t->GetEscapement(), 900);
            if (e == p)
                EXPECT_DOUBLE_EQ(t->GetX(), p->GetX() + 2);
        }
        EXPECT_TRUE(TextsOf(loose).empty()); // a text is not labelled
        EXPECT_TRUE(Cycles(before));
    }
}

// Dynamic placement puts a polyline's label on the midpoint of its middle side, along that side and
// reading from left to right; without it the label stands at the offset from the polyline.
TEST_F(LabelsTest, AddLabelDynamicPlacementStandsOnTheMiddleSide)
{
    CEntityPLine* const threeSides = NewPLine({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // The typed X offset of 1 is added along the drawing's X axis, whatever the direction of the
    // side. The middle side from (10, 0) to (10, 10) has its midpoint at (10, 5), so the label
    // stands at (11, 5) turned by 900 tenths. The side from (6, 0) to (0, 0) has its midpoint at
    // (3, 0), giving (4, 0), and its half turn is taken back to 0 so that the text is not upside
    // down. Without dynamic placement the extents' middle (5, 5) gives (6, 5).
    const struct {
        CEntityPLine* pline;
        bool dynamic;
        double x, y;
        uint16_t escapement;
    } cases[] = {
        {threeSides, true, 11, 5, 900},                              // the second of three sides
        {NewPLine({{6, 0}, {0, 0}}), true, 4, 0, 0},                  // leftwards: turned to read
        {NewPLine({{0, 0}, {4, 4}}), true, 3, 2, 450},
        {NewPLine({{0, 0}, {10, 0}, {10, 10}}, true), true, 11, 5, 900}, // the closing side counts
        {threeSides, false, 6, 5, 0}, // the middle of its extents
    };
    for (const auto& c : cases) {
        CEntityPLine* l = c.pline;
        // The polylines of the table all exist already, so the selection is cleared to label just
        // the one of this case.
        Mgr()->UnselectAllEntity();
        l->SetSelected(true, false);
        TFormAddLabelParams params{m_Doc.get(), Mgr()};
        TFormAddLabel dlg(nullptr, &params);
        dlg.mmText->setPlainText(QStringLiteral("x"));
        dlg.ckDynamic->setChecked(c.dynamic);
        dlg.edDeltaX->setText(QStringLiteral("1"));
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        const auto texts = TextsOf(l);
        // The three-sided polyline appears twice in the table and then has two labels, hence the
        // last one is taken.
        ASSERT_FALSE(texts.empty());
        const CEntityText* t = texts.back(); // this case's label
        EXPECT_NEAR(t->GetX(), c.x, 1e-9) << c.x << " " << c.dynamic;
        EXPECT_NEAR(t->GetY(), c.y, 1e-9) << c.x << " " << c.dynamic;
        EXPECT_EQ(t->GetEscapement(), c.escapement) << c.x << " " << c.dynamic;
    }
}

TEST_F(LabelsTest, AddLabelWithNothingSelectedAddsNothingAndABadNumberKeepsTheDialogOpen)
{
    TFormAddLabelParams params{m_Doc.get(), Mgr()};
    TFormAddLabel dlg(nullptr, &params);
    const unsigned steps = Steps();
    // Digits followed by letters must be refused as a whole and not read as 12.
    dlg.edSize->setText(QStringLiteral("12abc"));
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(m_Boxes.size(), 1);
    // The box may hold more than the message itself, so the text is searched for and not compared.
    EXPECT_TRUE(m_Boxes[0].contains(LoadLangString(28007))) << m_Boxes[0].toStdString();
    // The same dialog is used again, which shows that a refused OK leaves it in working order.
    dlg.edSize->setText(QStringLiteral("0.003"));
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Steps(), steps); // an empty selection leaves no step
}

TEST(LabelWizard, InsertReplacesTheSelectionAndCancelKeepsTheText)
{
    // The text goes in through this structure and comes back through it, but only OK may write to
    // it.
    TFormWizardLabelParams params{QStringLiteral("abc XYZ")};
    {
        TFormWizardLabel dlg(nullptr, &params);
        // The row checks below need a filled list, so a wrong count ends the test at once.
        ASSERT_EQ(dlg.lbFields->count(), 18);
        // Compares each entry with the one before it, which proves the list is sorted without
        // naming the fields.
        for (int i = 1; i < dlg.lbFields->count(); ++i)
            EXPECT_LE(dlg.lbFields->item(i - 1)->text(), dlg.lbFields->item(i)->text());
        EXPECT_EQ(dlg.lbFields->currentRow(), 0);
        // This is a copy of the editor's cursor, so the selection has no effect until the copy is
        // set back.
        QTextCursor cursor = dlg.Memo->textCursor();
        // "abc " takes positions 0 to 3, so 4 to 7 with the anchor kept selects the three letters
        // after it.
        cursor.setPosition(4);
        cursor.setPosition(7, QTextCursor::KeepAnchor); // "XYZ"
        dlg.Memo->setTextCursor(cursor);
        const QString field = dlg.lbFields->item(0)->text();
        dlg.btnInsertClick();
        // The field goes in with brackets added and takes the place of the selected letters; the
        // text before them stays.
        EXPECT_EQ(dlg.Memo->toPlainText(), QStringLiteral("abc [") + field + QLatin1Char(']'));
        dlg.btnCancel->click();
    }
    // The memo was changed before Cancel, so the unchanged text shows that edits are not written
    // through.
    EXPECT_EQ(params.Text, QStringLiteral("abc XYZ"));
    TFormWizardLabel dlg(nullptr, &params);
    dlg.Memo->setPlainText(QStringLiteral("[Codice]"));
    dlg.btnOk->click();
    EXPECT_EQ(params.Text, QStringLiteral("[Codice]"));
}

// ---- code renaming -----------------------------------------------------------------------------

namespace {
// One row of the renaming table. The expected codes stand in the order of the selected ones, and
// the unselected ones are there to hold codes that the renaming must avoid.
struct SRenameCase {
    const char* name;
    std::vector<const char*> selected;   // codes of the selected points
    std::vector<const char*> unselected; // codes of the others
    SRinominaCodiciOptions options;
    std::vector<const char*> expected; // the selected points' codes after
};

// Passing a prefix or postfix both switches it on and gives its text; a null pointer leaves it off
// with an empty text.
SRinominaCodiciOptions Options(bool renumber, const char* first, const char* prefix = nullptr,
                               const char* postfix = nullptr)
{
    SRinominaCodiciOptions o;
    o.renumber = renumber;
    o.firstCode = QString::fromLatin1(first);
    o.addPrefix = prefix != nullptr;
    o.prefix = QString::fromLatin1(prefix ? prefix : "");
    o.addPostfix = postfix != nullptr;
    o.postfix = QString::fromLatin1(postfix ? postfix : "");
    return o;
}
} // namespace

TEST_F(LabelsTest, RenamingTable)
{
    // Codes of unselected points are held and must be avoided. Counting from 100 with 101 held
    // gives 100, 102, 103. Numbering picks its number before the prefix and postfix go on, so 101
    // is taken and only the finished P101S meets a held code and becomes P101S(2). Selected points
    // give up their codes, so 2 can be handed out again. A first code without digits gets a number
    // added, A then A1, and 999 grows to 1000.
    const SRenameCase cases[] = {
        {"renumber around a held code", {"7", "8", "9"}, {"101"}, Options(true, "100"), {"100", "102", "103"}},
        {"prefix, an empty code kept", {"1", "2", ""}, {}, Options(false, "", "A"), {"A1", "A2", ""}},
        {"shared code renumbered", {"5", "5"}, {}, Options(true, "10"), {"10", "11"}},
        {"shared code with a postfix", {"5", "5"}, {}, Options(false, "", nullptr, "X"), {"5X", "5"}},
        {"prefix meets a held code", {"1"}, {"P1"}, Options(false, "", "P"), {"P1(2)"}},
        {"a selected holder frees its code", {"1", "2"}, {}, Options(true, "2"), {"2", "3"}},
        {"codes exchanged", {"B", "A"}, {}, Options(true, "A"), {"A", "A1"}},
        {"renumber then prefix and postfix", {"x", "y"}, {"P101S"}, Options(true, "100", "P", "S"),
         {"P100S", "P101S(2)"}},
        // A duplicate form another new code already took moves on to the next one.
        {"duplicates never meet", {"1", "1(2)"}, {"P1"}, Options(false, "", "P"), {"P1(2)", "P1(3)"}},
        {"held codes ignore case", {"7"}, {"a100"}, Options(true, "A100"), {"A101"}},
        {"a long number carries", {"1"}, {"P999"}, Options(true, "P999"), {"P1000"}},
    };
    for (const auto& c : cases) {
        // Codes left from the case before would count as held, so each case needs an empty
        // document.
        FreshDocument();
        std::vector<CEntityPoint*> sel;
        double x = 0;
        // The running x gives each point a place of its own, and the row y = 1 sets the selected
        // ones apart.
        for (const char* code : c.unselected)
            NewPoint(x++, 0, 0, QString::fromLatin1(code));
        // The points are kept in table order, so the result can be compared position by position.
        for (const char* code : c.selected) {
            sel.push_back(NewPoint(x++, 1, 0, QString::fromLatin1(code)));
            sel.back()->SetSelected(true, false);
        }
        const QString before = Print();
        const unsigned steps = Steps();
        SCodeRenaming result;
        ASSERT_TRUE(RinominaCodici(m_Doc.get(), c.options, result)) << c.name;
        for (size_t i = 0; i < sel.size(); ++i)
            EXPECT_EQ(sel[i]->GetCode(), QString::fromLatin1(c.expected[i])) << c.name << " #" << i;
        // No two points share a code.
        QSet<QString> codes;
        // Covers unselected points too, and folds case because a100 and A100 count as the same
        // code. Empty codes are left out, since several points may have none.
        for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = e->NextInOrder())
            if (const QString k = e->GetCode().toCaseFolded(); !k.isEmpty()) {
                EXPECT_FALSE(codes.contains(k)) << c.name << " " << k.toStdString();
                codes.insert(k);
            }
        // An undo step is asked for only when something was renamed.
        if (!result.renamed.empty()) {
            EXPECT_EQ(Steps(), steps + 1) << c.name;
            EXPECT_EQ(m_Doc->GetUndoList()->GetUndoItem(0)->GetName(), LoadLangString(3054));
        }
        // Undo must give back the old codes, including those that moved from one selected point to
        // another.
        EXPECT_TRUE(Cycles(before)) << c.name;
    }
}

TEST_F(LabelsTest, APointLabelKeepsItsCodeAndHoldsNothing)
{
    CEntityPoint* p = NewPoint(0, 0, 0, QStringLiteral("1"));
    CEntityText* label = p->AddLabel(QStringLiteral("[Codice]"));
    // The code 2 on the label is the one the point is about to receive. If labels held their
    // codes, the point would have to take another.
    label->SetCode(QStringLiteral("2"));
    CEntityPoint* other = NewPoint(5, 5, 0, QStringLiteral("x"));
    // A label of an entity that is renamed does not hold its code.
    CEntityPLine* l = NewPLine({{0, 0}, {1, 1}}, false, QStringLiteral("L"));
    CEntityText* lineLabel = l->AddLabel(QStringLiteral("t"));
    lineLabel->SetCode(QStringLiteral("M"));
    // The label is selected as well, to show that selecting it does not get it renamed or use up a
    // number.
    for (CCadEntity* e : std::initializer_list<CCadEntity*>{p, label})
        e->SetSelected(true, false);
    SCodeRenaming result;
    ASSERT_TRUE(RinominaCodici(m_Doc.get(), Options(true, "2"), result));
    EXPECT_EQ(p->GetCode(), QStringLiteral("2"));
    EXPECT_EQ(label->GetCode(), QStringLiteral("2"));
    EXPECT_EQ(other->GetCode(), QStringLiteral("x"));
    // Cleared so that the second renaming works on the polyline alone and its label is not part of
    // the selection.
    p->SetSelected(false, false);
    label->SetSelected(false, false);
    l->SetSelected(true, false);
    ASSERT_TRUE(RinominaCodici(m_Doc.get(), Options(true, "M"), result));
    EXPECT_EQ(l->GetCode(), QStringLiteral("M"));
}

TEST_F(LabelsTest, RenamingDialogValidatesAndRemembersOnlyConfirmedSettings)
{
    CEntityPoint* p = NewPoint(0, 0, 0, QStringLiteral("1"));
    p->SetSelected(true, false);
    // All three actions are off in the stored options, which is the state in which the dialog has
    // to turn renumbering on by itself.
    RinominaCodiciOptions() = Options(false, "100");
    RinominaCodiciOptions().renumber = false;
    // One row for each refusal: no action chosen, an empty prefix, an empty postfix, and a first
    // code that is blank once its spaces are ignored.
    const struct {
        bool prefix, postfix, renumber;
        const char* first;
        int message;
    } invalid[] = {{false, false, false, "100", 103514}, {true, false, false, "100", 103515},
                   {false, true, false, "100", 103516}, {false, false, true, " ", 103517}};
    for (const auto& c : invalid) {
        TFormRinominaCodiciAdvanced dlg(nullptr, m_Doc.get());
        EXPECT_TRUE(dlg.cbRenumber->isChecked()); // none on: renumbering is
        // All controls are set in each round, so a refusal comes from the one invalid setting of
        // its row.
        dlg.cbAddPrefix->setChecked(c.prefix);
        dlg.edPrefix->clear();
        dlg.cbAddPostfix->setChecked(c.postfix);
        dlg.edPostfix->clear();
        dlg.cbRenumber->setChecked(c.renumber);
        EXPECT_EQ(dlg.edFirstCode->isEnabled(), c.renumber);
        dlg.edFirstCode->setText(QString::fromLatin1(c.first));
        m_Boxes.clear();
        dlg.btnOk->click();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        ASSERT_EQ(m_Boxes.size(), 1);
        EXPECT_EQ(m_Boxes[0], LoadLangString(c.message));
        dlg.btnCancel->click();
        // The dialog opened with renumbering ticked, yet neither the refused OK nor Cancel may
        // store that. This also gives each round the same start.
        EXPECT_FALSE(RinominaCodiciOptions().renumber);
    }
    TFormRinominaCodiciAdvanced dlg(nullptr, m_Doc.get());
    // The spaces around the code must be trimmed, or the point would not end up as Q200.
    dlg.edFirstCode->setText(QStringLiteral(" 200 "));
    dlg.cbAddPrefix->setChecked(true);
    dlg.edPrefix->setText(QStringLiteral("Q"));
    dlg.btnOk->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(p->GetCode(), QStringLiteral("Q200"));
    EXPECT_EQ(RinominaCodiciOptions().firstCode, QStringLiteral("200")); // not advanced
    EXPECT_TRUE(RinominaCodiciOptions().addPrefix);
}

TEST_F(LabelsTest, AHundredThousandPointsRenamedInOneStep)
{
    constexpr int n = 100000;
    std::vector<CEntityPoint*> points;
    for (int i = 0; i < n; ++i) {
        points.push_back(NewPoint(i, 0, 0, QString::number(i)));
        points.back()->SetSelected(true, false);
    }
    // Not selected, so it holds P50 and forces the point with code 50 to a duplicate form in the
    // middle of the run.
    NewPoint(-1, 0, 0, QStringLiteral("P50"));
    SCodeRenaming result;
    ASSERT_TRUE(RinominaCodici(m_Doc.get(), Options(false, "", "P"), result));
    // Creating the points leaves no steps of its own, so the renaming accounts for the one counted
    // here.
    EXPECT_EQ(Steps(), 1u);
    EXPECT_EQ(points[50]->GetCode(), QStringLiteral("P50(2)"));
    // The last point had code 99999 and meets no held code, so it just gets the prefix.
    EXPECT_EQ(points[n - 1]->GetCode(), QStringLiteral("P") + QString::number(n - 1));
    m_Doc->Undo();
    EXPECT_EQ(points[50]->GetCode(), QStringLiteral("50"));
}

TEST_F(LabelsTest, ALargeRenamingShowsProgressAndAStopChangesNothing)
{
    // Exactly the threshold, so the test also fixes that progress starts at this count and not
    // above it.
    const int n = kRinominaProgressFrom;
    std::vector<CEntityPoint*> points;
    for (int i = 0; i < n; ++i) {
        points.push_back(NewPoint(i, 0, 0, QString::number(i)));
        points.back()->SetSelected(true, false);
    }
    // A stop value of 101 can never be reached by a percentage, so the default lets the work
    // finish.
    struct SSeen {
        int begins = 0, ends = 0, stopAt = 101;
        std::vector<int> percents;
    } seen;
    // These hooks are global and the ones set below refer to locals of this test, so the saved set
    // must be put back before it ends.
    const TDocumentModuleHooks saved = DocumentModuleHooks();
    DocumentModuleHooks().ProgressBegin = [&] { return ++seen.begins, true; };
    DocumentModuleHooks().ProgressEnd = [&] { return ++seen.ends, true; };
    // Asks for a stop from the given percentage on and records each report, including the one that
    // asks.
    DocumentModuleHooks().SetProgressPercent = [&](int percent, bool& stop) {
        seen.percents.push_back(percent);
        stop = percent >= seen.stopAt;
        return true;
    };
    // One fingerprint serves the stopped run, which comes first because the completed one changes
    // the codes.
    const QString before = Print();
    for (int stopAt : {60, 101}) {
        seen = {};
        seen.stopAt = stopAt;
        SCodeRenaming result;
        const bool done = RinominaCodici(m_Doc.get(), Options(true, "A1"), result);
        EXPECT_EQ(seen.begins, 1) << stopAt;
        // The end must be reported once for a stopped run too, or the progress display would stay
        // open.
        EXPECT_EQ(seen.ends, 1) << stopAt;
        ASSERT_FALSE(seen.percents.empty());
        // Equal neighbours are allowed, but the percentage may never fall back.
        EXPECT_TRUE(std::is_sorted(seen.percents.begin(), seen.percents.end()));
        if (stopAt <= 100) {
            EXPECT_FALSE(done);
            EXPECT_EQ(result.errorId, 103520);
            // A stopped run reports no renamed entities, in line with the unchanged drawing and
            // the missing undo step.
            EXPECT_TRUE(result.renamed.empty());
            EXPECT_EQ(Print(), before);
            EXPECT_EQ(Steps(), 0u);
            // The last report is the one that asked to stop, so no further report follows and 60
            // itself is not skipped.
            EXPECT_EQ(seen.percents.back(), stopAt);
        } else {
            EXPECT_TRUE(done);
            // The last report need not be 100, but it has to come near the end.
            EXPECT_GE(seen.percents.back(), 90);
            EXPECT_EQ(Steps(), 1u);
            // Counting from A1 over n points gives the last one A followed by n.
            EXPECT_EQ(points[n - 1]->GetCode(), QStringLiteral("A") + QString::number(n));
        }
    }
    // Below the threshold the work is silent.
    seen = {};
    // Leaves just the first point selected. The document is as large as before, so this shows that
    // the threshold goes by the selected entities.
    for (int i = 1; i < n; ++i)
        points[size_t(i)]->SetSelected(false, false);
    SCodeRenaming result;
    EXPECT_TRUE(RinominaCodici(m_Doc.get(), Options(true, "Z1"), result));
    EXPECT_EQ(seen.begins, 0);
    EXPECT_TRUE(seen.percents.empty());
    DocumentModuleHooks() = saved;
}
