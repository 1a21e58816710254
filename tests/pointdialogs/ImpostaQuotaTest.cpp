// The set-elevation dialog: each mode one undo step, the refusals, the point picks.
#include "tests/pointdialogs/PointDialogsFixture.h"

#include "app/core/LangSupport.h"
#include "platform/numbers/NumConvert.h"
#include "survey/pointdialogs/FormImpostaQuota.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {
// Both entities are selected, so one press of OK has to change a point and a polyline together.
// The point sits at x = 5, halfway between the vertices at x = 0 and x = 10, so an elevation that
// rises evenly with x gives it the mean of the two vertex values.
class ImpostaQuota : public PointDialogsTest {
protected:
    void SetUp() override
    {
        PointDialogsTest::SetUp();
        m_P = NewPoint(5, 3, 100);
        m_PL = NewPLine({{0, 0, 10}, {10, 0, 20}});
        m_P->SetSelected(true);
        m_PL->SetSelected(true);
        // The parameters hold plain pointers to the document, its CAD manager and the scripted
        // input. The base SetUp must therefore run first, and no dialog may outlive the test body.
        m_Params.Document = m_Doc.get();
        m_Params.CadManager = Mgr();
        m_Params.InOut = &m_InOut;
    }
    // Reads one vertex by its position; i must be 0 or 1, the two vertices added in SetUp.
    double VertexZ(int i)
    {
        SVertex v;
        m_PL->GetVertexByPosition(i, v);
        return v.Z;
    }
    SImpostaQuotaParams m_Params;
    CEntityPoint* m_P = nullptr;
    CEntityPLine* m_PL = nullptr;
};
} // namespace

TEST_F(ImpostaQuota, OpensOnTheHeightDifference)
{
    TFormImpostaQuota dlg(nullptr, &m_Params);
    EXPECT_TRUE(dlg.rbDelta->isChecked());
    EXPECT_TRUE(dlg.DeltaZ->isEnabled());
    EXPECT_FALSE(dlg.Quota->isEnabled());
    EXPECT_FALSE(dlg.cbModello->isEnabled());
    EXPECT_FALSE(dlg.ButtonP1_2P->isEnabled());
    EXPECT_FALSE(dlg.Edit3P[2][2]->isEnabled());
    // An index of -1 is a combo box with no current item, the state behind the "no model" refusal
    // tested further down.
    EXPECT_EQ(dlg.cbModello->currentIndex(), -1);
    // click() emits clicked() like a user's press, whereas setChecked() emits only toggled().
    dlg.rbQDaDuePunti->click();
    EXPECT_FALSE(dlg.DeltaZ->isEnabled());
    EXPECT_TRUE(dlg.ButtonP2_2P->isEnabled());
    EXPECT_TRUE(dlg.Edit2P[1][2]->isEnabled());
    EXPECT_FALSE(dlg.ButtonP1_3P->isEnabled());

    SImpostaQuotaParams none;
    TFormImpostaQuota bare(nullptr, &none); // without a CAD manager everything stays off
    EXPECT_FALSE(bare.rbDelta->isChecked());
    EXPECT_FALSE(bare.DeltaZ->isEnabled());
}

TEST_F(ImpostaQuota, EachModeIsOneUndoStep)
{
    // The height difference is the mode the dialog opens in, so the first case just types a value:
    // 100 + 1.5 = 101.5. The other fills choose their radio button first.
    struct Case {
        const char* name;
        std::function<void(TFormImpostaQuota&)> fill;
        double pointZ, v0, v1;
    } cases[] = {
        {"height difference", [](TFormImpostaQuota& d) { d.DeltaZ->setText(QStringLiteral("1.5")); }, 101.5, 11.5,
         21.5},
        {"absolute",
         [](TFormImpostaQuota& d) {
             d.rbAssoluta->setChecked(true);
             d.Quota->setText(QStringLiteral("50"));
         },
         50, 50, 50},
        {"line through two points",
         [](TFormImpostaQuota& d) {
             // The elevation rises from 100 to 110 over 10 units of x, so x = 5 gives 105. The
             // point's y of 3 is off the line and doesn't matter, as the position along the line
             // counts.
             d.rbQDaDuePunti->setChecked(true);
             const char* vals[2][3] = {{"0", "0", "100"}, {"10", "0", "110"}};
             for (int i = 0; i < 2; ++i)
                 for (int a = 0; a < 3; ++a)
                     d.Edit2P[i][a]->setText(QString::fromLatin1(vals[i][a]));
         },
         105, 100, 110},
        {"plane through three points",
         [](TFormImpostaQuota& d) {
             // These three points span the plane z = x: the point at x = 5 gets 5, the vertices 0
             // and 10.
             d.rbQDaTrePunti->setChecked(true);
             const char* vals[3][3] = {{"0", "0", "0"}, {"10", "0", "10"}, {"0", "10", "0"}};
             for (int i = 0; i < 3; ++i)
                 for (int a = 0; a < 3; ++a)
                     d.Edit3P[i][a]->setText(QString::fromLatin1(vals[i][a]));
         },
         5, 0, 10},
    };
    for (const Case& c : cases) {
        TFormImpostaQuota dlg(nullptr, &m_Params);
        dlg.show();
        c.fill(dlg);
        // The fills use setChecked(), which emits no clicked(), so the enabled state of the boxes
        // is brought up to date by hand.
        dlg.EnableInputs();
        // Counted just before OK, so the one extra step belongs to the press and must hold the
        // changes of both entities.
        const int steps = m_Doc->GetUndoCount();
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.name;
        EXPECT_EQ(m_Doc->GetUndoCount(), steps + 1) << c.name;
        EXPECT_NEAR(m_P->GetZ(), c.pointZ, 1e-9) << c.name;
        EXPECT_NEAR(VertexZ(0), c.v0, 1e-9) << c.name;
        EXPECT_NEAR(VertexZ(1), c.v1, 1e-9) << c.name;
        m_Doc->Undo();
        // Undo has to bring back the stored number itself, hence the exact comparison. The next
        // case also relies on it, because the entities are shared by the whole loop.
        EXPECT_EQ(m_P->GetZ(), 100) << c.name;
        EXPECT_EQ(VertexZ(1), 20) << c.name;
        EXPECT_TRUE(m_Boxes.isEmpty()) << c.name;
    }
}

TEST_F(ImpostaQuota, RefusalsKeepTheDialogOpenAndChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(TFormImpostaQuota&)> fill;
        // Id of the language string whose text the message box must show.
        int message;
    } cases[] = {
        {"letters", [](TFormImpostaQuota& d) { d.DeltaZ->setText(QStringLiteral("abc")); }, 206721},
        {"empty", [](TFormImpostaQuota& d) { d.DeltaZ->clear(); }, 206721},
        {"too large",
         [](TFormImpostaQuota& d) {
             d.rbAssoluta->setChecked(true);
             // 1e400 is beyond the range of a double, which ends near 1.8e308, so it is refused
             // like letters.
             d.Quota->setText(QStringLiteral("1e400"));
         },
         206721},
        {"no model", [](TFormImpostaQuota& d) { d.rbQDaModello->setChecked(true); }, 206720},
        {"a missing point", [](TFormImpostaQuota& d) { d.rbQDaDuePunti->setChecked(true); }, 206721},
    };
    for (const Case& c : cases) {
        // The list belongs to the fixture and would otherwise still hold the box of the case
        // before.
        m_Boxes.clear();
        TFormImpostaQuota dlg(nullptr, &m_Params);
        dlg.show();
        c.fill(dlg);
        const int steps = m_Doc->GetUndoCount();
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        // Accepting a dialog hides it, so a visible one shows that OK was refused.
        EXPECT_TRUE(dlg.isVisible()) << c.name;
        EXPECT_EQ(m_Doc->GetUndoCount(), steps) << c.name;
        EXPECT_EQ(m_P->GetZ(), 100) << c.name;
        // An assertion that stops the test, because the next line reads element 0.
        ASSERT_EQ(m_Boxes.size(), 1) << c.name;
        EXPECT_EQ(m_Boxes[0], LoadLangString(c.message)) << c.name;
    }
}

TEST_F(ImpostaQuota, PickedPointsFillTheBoxes)
{
    TFormImpostaQuota dlg(nullptr, &m_Params);
    dlg.show();
    dlg.rbQDaDuePunti->click();
    // Each pick uses up one scripted point in order: the first goes to P1, the second to P2. They
    // describe the same line as the typed case, hence 105 at x = 5 again.
    m_InOut.Points.push_back({0, 0, 100, 0});
    m_InOut.Points.push_back({10, 0, 110, 0});
    dlg.ButtonP1_2P->click();
    dlg.ButtonP2_2P->click();
    EXPECT_EQ(dlg.Edit2P[1][0]->text(), _Double2StrW(10.0, NUM_KIND_EAST));
    EXPECT_EQ(dlg.Edit2P[1][2]->text(), _Double2StrW(110.0, NUM_KIND_ELEVATION));
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    EXPECT_NEAR(m_P->GetZ(), 105, 1e-9);

    TFormImpostaQuota again(nullptr, &m_Params);
    again.show();
    again.rbQDaDuePunti->click();
    // Both scripted points are spent by now, so this pick finds none.
    again.ButtonP1_2P->click(); // Escape: the undefined value
    EXPECT_EQ(again.Edit2P[0][0]->text(), _Double2StrW(-1e100, NUM_KIND_EAST));
    EXPECT_TRUE(again.isVisible());
}
