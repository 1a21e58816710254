// The computed new point: the five methods, the OK rules, the picks and the stake-out step.
#include "tests/pointdialogs/PointDialogsFixture.h"

#include "app/core/LangSupport.h"
#include "platform/cadengine/CadManager.h"
#include "platform/numbers/NumConvert.h"
#include "survey/pointdialogs/FormSpecialNewPoint.h"
#include "survey/pointdialogs/PointDialogCommands.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <cmath>

namespace {
// The mark for an undefined coordinate. It is stored and never calculated with, so the tests
// compare it exactly.
constexpr double U = -1e100;
const double kPi = std::acos(-1.0);

// Types into a box as the user does (the box's change handlers run).
void Type(QLineEdit* e, const QString& text)
{
    // Clearing goes through the keyboard too. Key events raise textEdited(), which setText()
    // doesn't, and an empty text leaves the box empty.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    if (!text.isEmpty())
        QTest::keyClicks(e, text);
}

// OK is judged by the inputs of the page in front, so the tests change pages before they look at
// the button.
void ShowPage(TFormSpecialNewPoint& dlg, QWidget* page)
{
    dlg.FnPageControl->setCurrentWidget(page);
}

// The pole is at the origin with elevation 100, and the orientation point is 10 further along y at
// 110. The line therefore has direction 0, climbs 1 per unit, and has positive x on its right,
// which keeps the expected results easy to work out.
class SpecialNewPoint : public PointDialogsTest {
protected:
    void SetUp() override
    {
        PointDialogsTest::SetUp();
        m_Pole = NewPoint(0, 0, 100, QStringLiteral("P1"));
        m_Ori = NewPoint(0, 10, 110, QStringLiteral("P2"));
    }
    void SelectBoth()
    {
        m_Pole->SetSelected(true);
        m_Ori->SetSelected(true);
    }
    // The dialog is given the address of the result, so the caller must keep it in a variable that
    // outlives the dialog. Mode 0 offers all five pages, 1 to 5 a single one.
    SSpecialNewPointParams Params(int mode = 0)
    {
        SSpecialNewPointParams p;
        p.Mode = mode;
        p.Document = m_Doc.get();
        p.CadManager = Mgr();
        return p;
    }
    // The point the dialog made: the last one of the drawing, when there is a third.
    bool NewOne(double& x, double& y, double& z)
    {
        const auto pts = Points();
        // With just the pole and the orientation point nothing was made, and x, y and z are left
        // untouched.
        if (pts.size() < 3)
            return false;
        pts.back()->GetXYZ(x, y, z);
        return true;
    }
    CEntityPoint* m_Pole = nullptr;
    CEntityPoint* m_Ori = nullptr;
};
} // namespace

TEST_F(SpecialNewPoint, SelectedPointsAreThePoleAndOrientationWithTheirInformation)
{
    // The selection has to be made before the dialog is built, which takes its points from it.
    SelectBoth();
    SSpecialNewPointParams p = Params();
    TFormSpecialNewPoint dlg(nullptr, &p);
    dlg.show();
    EXPECT_EQ(dlg.Codice_1->text(), QStringLiteral("P1"));
    EXPECT_EQ(dlg.Codice_2->text(), QStringLiteral("P2"));
    EXPECT_TRUE(dlg.rbDestra->isChecked());
    EXPECT_EQ(dlg.FnPageControl->count(), 5);
    EXPECT_EQ(dlg.FnPageControl->currentWidget(), dlg.tsTrilaterazione);
    EXPECT_NEAR(_Str2DoubleW(dlg.Dislivello->text(), -1), -10, 1e-9); // pole Z minus orientation Z
    // The boxes hold rounded text, hence the wide tolerance. Over a horizontal 10 and a rise of 10
    // the inclined distance is the root of 200, about 14.142.
    EXPECT_NEAR(_Str2DoubleW(dlg.DOriz->text(), 1), 10, 1e-3);
    EXPECT_NEAR(_Str2DoubleW(dlg.DIncl->text(), 1), std::sqrt(200.0), 1e-3);
    EXPECT_NEAR(_Str2AngleW(dlg.Azimut->text()), 0, 1e-9);
}

TEST_F(SpecialNewPoint, EachMethodMakesItsPoint)
{
    struct Case {
        const char* name;
        int mode;
        // Object name of each box and the text typed into it.
        std::vector<std::pair<const char*, QString>> inputs;
        bool left;
        // By elevation, 105 is (105 - 100) / (110 - 100) of the line, so y = 5, and 120 lands at y
        // = 20, past the orientation point. The polar quarter turn goes clockwise from y to
        // positive x. A positive offset goes right, a negative one left. Two distances of 10 over
        // a base of 10 meet at y = 5 and x = root of (100 - 25), about 8.66, on the chosen side.
        double x, y, z;
    } cases[] = {
        {"elevation 105", 2, {{"dqQuota", QStringLiteral("105")}}, false, 0, 5, 105},
        {"elevation 120 beyond", 2, {{"dqQuota", QStringLiteral("120")}}, false, 0, 20, 120},
        {"polar quarter turn",
         4,
         {{"poOri", _Angle2StrW(0)},
          {"poAngOriz", _Angle2StrW(kPi / 2)},
          {"poDist", QStringLiteral("10")},
          {"poQuota", QStringLiteral("7")}},
         false,
         10,
         0,
         7},
        {"right-angle offset right",
         3,
         {{"sqDist", QStringLiteral("5")}, {"sqSquadro", QStringLiteral("2")}, {"sqQuota", QStringLiteral("3")}},
         false,
         2,
         5,
         3},
        {"right-angle offset without elevation",
         3,
         {{"sqDist", QStringLiteral("5")}, {"sqSquadro", QStringLiteral("-2")}},
         false,
         -2,
         5,
         U},
        {"distance along the line", 5, {{"disDaPolo", QStringLiteral("5")}}, false, 0, 5, 105},
        {"trilateration right",
         1,
         {{"trDist1", QStringLiteral("10")}, {"trDist2", QStringLiteral("10")}},
         false,
         std::sqrt(75.0),
         5,
         U},
        {"trilateration left",
         1,
         {{"trDist1", QStringLiteral("10")}, {"trDist2", QStringLiteral("10")}},
         true,
         -std::sqrt(75.0),
         5,
         U},
    };
    for (const Case& c : cases) {
        // Each case gets a new document, so the third point in it is the one this case made. The
        // framework has already called SetUp once and calls TearDown once more at the end; both
        // can be repeated.
        SetUp();
        SelectBoth();
        SSpecialNewPointParams p = Params(c.mode);
        {
            // The inner block destroys the dialog before TearDown frees the document it points to.
            TFormSpecialNewPoint dlg(nullptr, &p);
            dlg.show();
            ASSERT_EQ(dlg.FnPageControl->count(), 1) << c.name;
            // The names must match the boxes' object names, since findChild() returns null for a
            // name it doesn't find.
            for (const auto& [box, text] : c.inputs)
                Type(dlg.findChild<QLineEdit*>(QString::fromLatin1(box)), text);
            if (c.left)
                dlg.rbSinistra->setChecked(true);
            ASSERT_TRUE(dlg.btnOk->isEnabled()) << c.name;
            QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
            EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.name;
        }
        double x, y, z;
        // Stops the test when no point was made, as x, y and z would hold no value.
        ASSERT_TRUE(NewOne(x, y, z)) << c.name;
        EXPECT_NEAR(x, c.x, 1e-9) << c.name;
        EXPECT_NEAR(y, c.y, 1e-9) << c.name;
        if (c.z == U)
            EXPECT_EQ(z, U) << c.name;
        else
            EXPECT_NEAR(z, c.z, 1e-9) << c.name;
        EXPECT_TRUE(m_Boxes.isEmpty()) << c.name;
        TearDown();
    }
}

TEST_F(SpecialNewPoint, FailuresKeepTheDialogOpenAndMakeNothing)
{
    struct Case {
        int mode;
        std::vector<std::pair<const char*, QString>> inputs;
        int message;
    } cases[] = {
        {1, {{"trDist1", QStringLiteral("1")}, {"trDist2", QStringLiteral("1")}}, 27005},
        {2, {{"dqQuota", QStringLiteral("105")}}, 27006}, // on a level line
    };
    // Levels the line at 100, so no place on it has elevation 105. The trilateration case fails
    // for another reason: two distances of 1 reach 2 together, but the points are 10 apart.
    m_Ori->SetXYZ(0, 10, 100);
    for (const Case& c : cases) {
        m_Boxes.clear();
        SelectBoth();
        SSpecialNewPointParams p = Params(c.mode);
        TFormSpecialNewPoint dlg(nullptr, &p);
        dlg.show();
        for (const auto& [box, text] : c.inputs)
            Type(dlg.findChild<QLineEdit*>(QString::fromLatin1(box)), text);
        // The inputs are complete, so OK is enabled; the failure shows only when the point is
        // calculated.
        ASSERT_TRUE(dlg.btnOk->isEnabled());
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(Points().size(), 2u);
        ASSERT_EQ(m_Boxes.size(), 1);
        EXPECT_EQ(m_Boxes[0], LoadLangString(c.message));
    }
}

TEST_F(SpecialNewPoint, OkNeedsEveryInputOfThePage)
{
    SSpecialNewPointParams p = Params();
    TFormSpecialNewPoint dlg(nullptr, &p);
    dlg.show();
    // nothing selected: no pole, no orientation point
    for (QWidget* page : {dlg.tsTrilaterazione, dlg.tsDaQuota, dlg.tsSquadro, dlg.tsPolari, dlg.tsDistanza}) {
        ShowPage(dlg, page);
        EXPECT_FALSE(dlg.btnOk->isEnabled());
    }
    // Only x and y are typed, so both elevations stay undefined.
    Type(dlg.poloX, QStringLiteral("0"));
    Type(dlg.poloY, QStringLiteral("0"));
    Type(dlg.oriX, QStringLiteral("0"));
    Type(dlg.oriY, QStringLiteral("10"));
    ShowPage(dlg, dlg.tsDistanza);
    // On this page the two positions are enough: neither the elevations nor the distance box have
    // been touched.
    EXPECT_TRUE(dlg.btnOk->isEnabled());
    ShowPage(dlg, dlg.tsSquadro);
    EXPECT_FALSE(dlg.btnOk->isEnabled());
    Type(dlg.sqDist, QStringLiteral("3"));
    Type(dlg.sqSquadro, QStringLiteral("1"));
    EXPECT_TRUE(dlg.btnOk->isEnabled()); // the elevation may stay undefined
    ShowPage(dlg, dlg.tsDaQuota);
    // The target elevation alone doesn't help, because the place on the line comes from the
    // elevations at its two ends.
    Type(dlg.dqQuota, QStringLiteral("5"));
    EXPECT_FALSE(dlg.btnOk->isEnabled()); // both elevations are needed
    // bad boxes: letters, out of range, empty; an empty pole box is not 0
    for (const QString& bad : {QStringLiteral("abc"), QStringLiteral("1e400"), QString()}) {
        ShowPage(dlg, dlg.tsDistanza);
        Type(dlg.poloX, bad);
        EXPECT_FALSE(dlg.btnOk->isEnabled()) << bad.toStdString();
        // A bad text resets the value to undefined instead of keeping the last good one.
        EXPECT_EQ(dlg.m_PoloX, U);
        Type(dlg.poloX, QStringLiteral("0"));
        EXPECT_TRUE(dlg.btnOk->isEnabled());
        ShowPage(dlg, dlg.tsSquadro);
        Type(dlg.sqDist, bad);
        EXPECT_FALSE(dlg.btnOk->isEnabled()) << bad.toStdString();
        // Puts a good value back, so the next bad text is the single reason for OK to go off.
        Type(dlg.sqDist, QStringLiteral("3"));
    }
}

TEST_F(SpecialNewPoint, PicksFillThePointsAndEscapeLeavesThemUndefined)
{
    SSpecialNewPointParams p = Params(5);
    TFormSpecialNewPoint dlg(nullptr, &p);
    dlg.show();
    // The last number is the id of the picked entity. With the pole's id its code P1 appears; the
    // second pick passes 0, so its code stays empty although P2 lies at the same place.
    m_InOut.Points.push_back({0, 0, 100, m_Pole->GetEUID()});
    m_InOut.Points.push_back({0, 10, 110, 0});
    QTest::mouseClick(dlg.btnPikOrigine, Qt::LeftButton);
    QTest::mouseClick(dlg.btnPikRef, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.Codice_1->text(), QStringLiteral("P1"));
    EXPECT_TRUE(dlg.Codice_2->text().isEmpty());
    EXPECT_EQ(m_InOut.Prompts.value(0), LoadLangString(751));
    EXPECT_EQ(dlg.m_OriZ, 110);
    EXPECT_TRUE(dlg.btnOk->isEnabled());
    EXPECT_NEAR(_Str2DoubleW(dlg.Dislivello->text(), -1), -10, 1e-9);

    QTest::mouseClick(dlg.btnPikOrigine, Qt::LeftButton); // the script is empty: Escape
    // An abandoned pick clears the pole set before, along with its code, and so turns OK off.
    EXPECT_EQ(dlg.m_PoloX, U);
    EXPECT_TRUE(dlg.Codice_1->text().isEmpty());
    EXPECT_FALSE(dlg.btnOk->isEnabled());
    EXPECT_EQ(Points().size(), 2u);
}

TEST_F(SpecialNewPoint, StakeOutSelectsTheNewPointAndRunsTheModuleCommand)
{
    SelectBoth();
    QStringList ran;
    // Must be set up before the dialog opens, because RunSpecialNewPoint doesn't return until it
    // is closed.
    WhenModal([](QWidget* w) {
        auto* dlg = qobject_cast<TFormSpecialNewPoint*>(w);
        ASSERT_NE(dlg, nullptr);
        Type(dlg->disDaPolo, QStringLiteral("5"));
        dlg->cbPicchetta->setChecked(true);
        QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    });
    // Taken before the run; the new point must add exactly one undo step.
    const int steps = m_Doc->GetUndoCount();
    ASSERT_TRUE(RunSpecialNewPoint(nullptr, m_Doc.get(), 5, [&](const QString& c) { ran << c; }));
    EXPECT_EQ(m_Doc->GetUndoCount(), steps + 1);
    EXPECT_EQ(ran, QStringList{QStringLiteral("xmq.fldbk.nogui.stakeout")});
    // The pole and the orientation point were selected at the start, so a count of 1 shows that
    // the new point replaced them in the selection.
    ASSERT_EQ(Mgr()->GetSelEntityCount(), 1);
    EXPECT_EQ(Mgr()->FirstSelectEntityObj(), Points().back());
}
