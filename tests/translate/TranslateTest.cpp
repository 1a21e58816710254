// Translating the selection as the user drives the dialog (typed and picked points, the three
// elevation rules, undo), and re-aligning a building survey by regression line or manual axis.

#include "tests/document/DocTestFixture.h"

#include "app/core/LangSupport.h"
#include "document/CommandList.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/ScriptedInOut.h"
#include "transform/translate/FormTraslaSel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <cmath>

namespace {
constexpr double U = UNDEFINED_REAL;

// While an instance lives, message boxes are recorded in texts and answered with OK, so no test
// waits for a user. The constructor keeps the earlier hook and the destructor restores it. The
// hook captures this, so the object must stay at one address.
class TBoxes {
public:
    TBoxes()
    {
        m_Prev = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            texts << text;
            return IDOK;
        });
    }
    ~TBoxes() { SetMsgBoxHook(m_Prev); }
    QStringList texts;

private:
    TMsgBoxHook m_Prev;
};

// The user replaces a box's text by typing.
void Type(QLineEdit* e, const QString& text)
{
    // With everything selected, the first key replaces the old text. Real key events are sent
    // because setText does not emit textEdited, the signal that marks a change by the user.
    e->selectAll();
    QTest::keyClicks(e, text);
}
} // namespace

// Starts each test with three points of different elevations and a dialog parameter block tied to
// the document. A and B are selected on demand, and C stays outside the selection to show that
// unselected points do not move.
class TraslaSelTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        a = NewPoint(0, 0, 10, QStringLiteral("A"));
        b = NewPoint(5, 5, 20, QStringLiteral("B"));
        c = NewPoint(50, 50, 30, QStringLiteral("C")); // never selected
        params.Document = m_Doc.get();
        params.CadManager = Mgr();
    }
    void SelectAB()
    {
        Mgr()->SelectOneEntity(a);
        Mgr()->SelectOneEntity(b);
    }
    // The number of undo steps, used to tell one grouped change from several, or from none.
    unsigned Steps() const { return m_Doc->GetUndoList()->GetUndoCount(); }

    CEntityPoint *a = nullptr, *b = nullptr, *c = nullptr;
    TFormTraslaSelParams params;
    TScriptedInOut io;
    TBoxes boxes;
};

TEST(TraslaSelRules, AnUndefinedSideCountsAsZeroUnlessBothAre)
{
    struct Row {
        double orig, dest, delta;
    };
    // With one usable side the other counts as 0, so an origin of 10 without a destination gives 0
    // - 10 = -10. 1e39 lies beyond the dialog limit and NAN is not a number, so both count as
    // undefined.
    const Row rows[] = {{10, 15, 5}, {U, 15, 15}, {10, U, -10}, {U, U, U}, {1e39, 2, 2}, {NAN, U, U}};
    for (const Row& r : rows) {
        TFormTraslaSel::TValues v;
        v.fill(U);
        v[TFormTraslaSel::OrigZ] = r.orig;
        v[TFormTraslaSel::DestZ] = r.dest;
        TFormTraslaSel::DeltasFromPoints(v);
        EXPECT_EQ(v[TFormTraslaSel::DelZ], r.delta) << r.orig << " " << r.dest;
        // and back: the destination from the origin and that delta
        v[TFormTraslaSel::DestZ] = 0;
        TFormTraslaSel::DestinationFromDeltas(v);
        // The way back follows the same rule and does not always restore the input: for an origin
        // of 10 and a delta of -10 the destination becomes 0, although it was undefined at the
        // start.
        const double back = !IsUsableReal(r.orig, USABLE_LIMIT_DIALOG) && !IsUsableReal(r.delta, USABLE_LIMIT_DIALOG)
                                ? U
                                : (IsUsableReal(r.orig, USABLE_LIMIT_DIALOG) ? r.orig : 0) +
                                      (IsUsableReal(r.delta, USABLE_LIMIT_DIALOG) ? r.delta : 0);
        EXPECT_EQ(v[TFormTraslaSel::DestZ], back) << r.orig << " " << r.delta;
    }
}

TEST_F(TraslaSelTest, PickedPointsGiveTheDeltasAndRaiseByTheHeightDifference)
{
    SelectAB();
    TFormTraslaSel dlg(nullptr, &params);
    dlg.SetInOutManager(&io);
    // The scripted picks are handed out in order: the first becomes the origin, the second the
    // destination. Their difference is (5, -2, 2), so A rises from 10 to 12 and B from 20 to 22.
    io.Points.push_back({10, 20, 5});
    io.Points.push_back({15, 18, 7});
    dlg.PickOrigin();
    dlg.PickDestination();
    EXPECT_EQ(io.Picks, 2);
    EXPECT_DOUBLE_EQ(dlg.Values()[TFormTraslaSel::DelX], 5);
    EXPECT_DOUBLE_EQ(dlg.Values()[TFormTraslaSel::DelY], -2);
    EXPECT_DOUBLE_EQ(dlg.Values()[TFormTraslaSel::DelZ], 2);
    EXPECT_TRUE(dlg.rbDelta->isChecked());
    ASSERT_TRUE(dlg.Confirm());
    EXPECT_DOUBLE_EQ(a->GetX(), 5);
    EXPECT_DOUBLE_EQ(a->GetY(), -2);
    EXPECT_DOUBLE_EQ(a->GetZ(), 12);
    EXPECT_DOUBLE_EQ(b->GetX(), 10);
    EXPECT_DOUBLE_EQ(b->GetZ(), 22);
    EXPECT_DOUBLE_EQ(c->GetX(), 50);
    EXPECT_DOUBLE_EQ(c->GetZ(), 30);
    // Both points move within one step, so the single Undo below must bring back A and B together.
    EXPECT_EQ(Steps(), 1u);
    EXPECT_EQ(m_Doc->GetUndoCaption(), LoadLangString(3029));
    EXPECT_FALSE(LoadLangString(3029).isEmpty());
    m_Doc->Undo();
    EXPECT_DOUBLE_EQ(a->GetX(), 0);
    EXPECT_DOUBLE_EQ(a->GetZ(), 10);
    EXPECT_DOUBLE_EQ(b->GetY(), 5);
}

TEST_F(TraslaSelTest, ACancelledPickChangesNothing)
{
    SelectAB();
    TFormTraslaSel dlg(nullptr, &params);
    dlg.SetInOutManager(&io);
    // Gives the dialog a value that differs from its starting state, so that a cancelled pick
    // which reset or overwrote the origin would be noticed.
    Type(dlg.OrigineX, QStringLiteral("7"));
    const auto before = dlg.Values();
    const QString shown = dlg.OrigineX->text();
    // No point is scripted, so the pick ends as cancelled. It still counts as a pick, but neither
    // the values nor the displayed text may change.
    dlg.PickOrigin(); // Escape
    EXPECT_EQ(io.Picks, 1);
    EXPECT_EQ(dlg.Values(), before);
    EXPECT_EQ(dlg.OrigineX->text(), shown);
}

TEST_F(TraslaSelTest, TypingADeltaMovesTheDestination)
{
    TFormTraslaSel dlg(nullptr, &params);
    Type(dlg.OrigineX, QStringLiteral("1"));
    Type(dlg.OrigineY, QStringLiteral("1"));
    // The origin is fixed and the destination follows: 1 + 3 = 4. In Y no delta is typed, so the
    // destination stays 0 and the delta becomes 0 - 1 = -1.
    Type(dlg.DeltaX, QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(dlg.Values()[TFormTraslaSel::DestX], 4);
    // typing the origin changed the delta, not the destination
    EXPECT_DOUBLE_EQ(dlg.Values()[TFormTraslaSel::DelY], -1);
    EXPECT_DOUBLE_EQ(dlg.Values()[TFormTraslaSel::DestY], 0);
    EXPECT_EQ(dlg.DestinazioneX->text().toDouble(), 4.0) << dlg.DestinazioneX->text().toStdString();
    // typing the destination gives the deltas back
    Type(dlg.DestinazioneY, QStringLiteral("6"));
    EXPECT_DOUBLE_EQ(dlg.Values()[TFormTraslaSel::DelY], 5);
}

TEST_F(TraslaSelTest, BothElevationsUndefinedKeepTheElevations)
{
    SelectAB();
    TFormTraslaSel dlg(nullptr, &params);
    for (QLineEdit* z : {dlg.OrigineZ, dlg.DestinazioneZ}) { // both emptied by the user
        // Typing an empty string sends no keys and would leave the old text, so the selected text
        // is deleted with Backspace.
        z->selectAll();
        QTest::keyClick(z, Qt::Key_Backspace);
    }
    Type(dlg.DestinazioneX, QStringLiteral("2"));
    // The undefined delta must never be added to an elevation as a number; Confirm moves X by 2
    // and leaves Z as it was.
    EXPECT_EQ(dlg.Values()[TFormTraslaSel::DelZ], U);
    ASSERT_TRUE(dlg.Confirm());
    EXPECT_DOUBLE_EQ(a->GetX(), 2);
    EXPECT_DOUBLE_EQ(a->GetZ(), 10);
    EXPECT_DOUBLE_EQ(b->GetZ(), 20);
}

TEST_F(TraslaSelTest, AnAbsoluteElevationSetsEveryOneWhileXAndYMove)
{
    SelectAB();
    TFormTraslaSel dlg(nullptr, &params);
    Type(dlg.DeltaX, QStringLiteral("1"));
    // Chosen before typing, because the choice enables the Quota box and a disabled widget ignores
    // key events.
    dlg.rbAssoluta->setChecked(true);
    EXPECT_TRUE(dlg.Quota->isEnabled());
    EXPECT_FALSE(dlg.DeltaZ->isEnabled());
    Type(dlg.Quota, QStringLiteral("100"));
    ASSERT_TRUE(dlg.Confirm());
    EXPECT_DOUBLE_EQ(a->GetX(), 1);
    EXPECT_DOUBLE_EQ(a->GetZ(), 100);
    EXPECT_DOUBLE_EQ(b->GetX(), 6);
    EXPECT_DOUBLE_EQ(b->GetZ(), 100);
    EXPECT_DOUBLE_EQ(c->GetZ(), 30);
}

TEST_F(TraslaSelTest, NothingSelectedShowsZeroAndMovesNothing)
{
    TFormTraslaSel dlg(nullptr, &params);
    // The expected label comes from the same language string as the dialog's, with the count
    // filled in, so the check holds in whatever language is loaded.
    EXPECT_EQ(dlg.PanelObjSel->text(), QString::asprintf(LoadLangString(5202).toUtf8().constData(), 0));
    Type(dlg.DeltaX, QStringLiteral("9"));
    ASSERT_TRUE(dlg.Confirm());
    EXPECT_DOUBLE_EQ(a->GetX(), 0);
    EXPECT_DOUBLE_EQ(b->GetX(), 5);
    SelectAB();
    // A second dialog is built after the selection is made, so that its label is filled with the
    // new count.
    TFormTraslaSel two(nullptr, &params);
    EXPECT_EQ(two.PanelObjSel->text(), QString::asprintf(LoadLangString(5202).toUtf8().constData(), 2));
}

TEST_F(TraslaSelTest, WithoutAModelTheModelRuleIsRefused)
{
    SelectAB();
    TFormTraslaSel dlg(nullptr, &params);
    EXPECT_EQ(dlg.cbModello->count(), 0);
    EXPECT_FALSE(dlg.QDaModello->isEnabled());
    // setChecked works on a disabled button too, so this gets past the disabled control and tests
    // the check inside Confirm.
    dlg.QDaModello->setChecked(true); // as if the choice were made anyway
    Type(dlg.DeltaX, QStringLiteral("1"));
    EXPECT_FALSE(dlg.Confirm());
    EXPECT_EQ(boxes.texts, QStringList{LoadLangString(209035)});
    EXPECT_DOUBLE_EQ(a->GetX(), 0);
    EXPECT_DOUBLE_EQ(a->GetZ(), 10);
    // The refusal must come before anything is changed: even the valid X delta of 1 is not applied
    // and no undo step is left behind.
    EXPECT_EQ(Steps(), 0u);
}

// The regression line is the line of least perpendicular distances through the points.
TEST_F(DocTest, TheRegressionLineFollowsTheRowWhateverItsDirection)
{
    struct Case {
        const char* what;
        std::vector<T_POINT2D> points;
        bool line;
        T_POINT2D first, second;
    };
    // The ends come back with the smaller X first, whatever the order of the points, and with the
    // smaller Y first when X is equal. In the offset row X falls by about 0.004 per unit of Y, so
    // the fitted ends are near 99.94 at Y 30 and 100.06 at Y 0, and the north end comes first.
    const std::vector<Case> cases = {
        {"diagonal", {{0, 0}, {10, 10}, {20, 20}}, true, {0, 0}, {20, 20}},
        {"east-west", {{5, 1}, {0, 1}, {10, 1}}, true, {0, 1}, {10, 1}},
        {"vertical: smaller Y first", {{3, 9}, {3, 2}, {3, 5}}, true, {3, 2}, {3, 9}},
        // leaning a little west going north: the north end has the smaller X
        {"north-south with offsets", {{100.1, 0}, {99.9, 10}, {100.1, 20}, {99.9, 30}}, true, {100, 30}, {100, 0}},
        {"one point", {{1, 1}}, false, {}, {}},
        {"one position twice", {{4, 4}, {4, 4}}, false, {}, {}},
        {"none", {}, false, {}, {}},
    };
    for (const Case& c : cases) {
        // Called by hand because all cases share one test: points left from the case before would
        // otherwise join the fit.
        SetUp(); // a fresh drawing
        for (const T_POINT2D& p : c.points)
            NewPoint(p.X, p.Y, 0);
        // Starts from a position that no case expects, so ends left unwritten by a successful fit
        // would fail the comparisons.
        T_POINT2D a{-1, -1}, b{-1, -1};
        EXPECT_EQ(m_Doc->FitLineToPoints(a, b), c.line) << c.what;
        if (!c.line)
            continue;
        // The tolerance of 0.1 covers the slight tilt of the offset row, whose ends lie about 0.06
        // from X = 100.
        EXPECT_NEAR(a.X, c.first.X, 0.1) << c.what;
        EXPECT_NEAR(a.Y, c.first.Y, 0.1) << c.what;
        EXPECT_NEAR(b.X, c.second.X, 0.1) << c.what;
        EXPECT_NEAR(b.Y, c.second.Y, 0.1) << c.what;
    }
}
