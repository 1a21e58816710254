// The parallels dialog: the remembered settings, the checks of OK, the elevation step and the
// side and distance picks.
#include "tests/pointdialogs/PointDialogsFixture.h"

#include "app/core/LangSupport.h"
#include "platform/numbers/NumConvert.h"
#include "survey/pointdialogs/FormParallele.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {
// The settings behind ParalleleSettings() live longer than a dialog and even a test. SetUp puts
// the defaults back, so the tests don't depend on the order they run in.
class Parallele : public PointDialogsTest {
protected:
    void SetUp() override
    {
        PointDialogsTest::SetUp();
        ParalleleSettings() = SParalleleSettings();
        m_Params.CadManager = Mgr();
        m_Params.InOut = &m_InOut;
    }
    SParalleleParams m_Params;
};
} // namespace

TEST_F(Parallele, FirstOpeningShowsTheDefaults)
{
    TFormParallele dlg(nullptr, &m_Params);
    dlg.show();
    EXPECT_TRUE(dlg.rbDestra->isChecked());
    EXPECT_TRUE(dlg.RipetizioniEnabled->isChecked());
    EXPECT_EQ(dlg.NumRipetizioni->text(), QStringLiteral("1"));
    EXPECT_FALSE(dlg.TraslaQEnabled->isChecked());
    EXPECT_TRUE(dlg.rbFixedDeltaZ->isChecked());
    // The fixed step is the preset choice, but its radio button stays disabled as long as the
    // elevation shift is unchecked.
    EXPECT_FALSE(dlg.rbFixedDeltaZ->isEnabled());
    EXPECT_FALSE(dlg.DeltaQuota->isEnabled());
    EXPECT_EQ(_Str2DoubleW(dlg.DeltaQuota->text(), 1), 0);
    EXPECT_EQ(dlg.PanelObjSel->text(), FormatLangString(5202, 0));
    // Starts at 0, so the id checked below can only come from Validate.
    int message = 0;
    EXPECT_FALSE(dlg.Validate(message)); // the distance is still undefined
    EXPECT_EQ(message, 68013);
}

TEST_F(Parallele, ChecksAndElevationSteps)
{
    struct Case {
        QString dist;
        QString count; // empty: repetitions off
        // Index of the radio button and its box in the arrays below: 0 is the fixed step, 1 is
        // rbPendXY, 2 is rbPendYX.
        int mode;      // -1: no elevation shift
        QString value;
        int message;
        // With a distance of 5, mode 0 takes the value as it is, mode 1 gives 5 * 100 / 50 = 10
        // and mode 2 gives 5 * 2 / 100 = 0.1. In mode 1 a value of 0.00005 would give 10,000,000;
        // the step expected is 9999, with the sign of the value. A negative distance turns the
        // sign as well. Without a shift the step is the undefined value -1e100.
        double step;
    } cases[] = {
        {QStringLiteral("5"), QStringLiteral("201"), -1, {}, 68014, 0},
        {QStringLiteral("5"), QStringLiteral("-1"), -1, {}, 68014, 0},
        {QStringLiteral("5"), QStringLiteral("x"), -1, {}, 68014, 0},
        {QStringLiteral("5"), QStringLiteral(" 0 "), -1, {}, 0, -1e100},
        {QStringLiteral("abc"), {}, -1, {}, 68013, 0},
        {QStringLiteral("1e400"), {}, -1, {}, 68013, 0},
        {QString(), {}, -1, {}, 68013, 0},
        {QStringLiteral("5"), {}, 0, QStringLiteral("0.5"), 0, 0.5},
        {QStringLiteral("5"), {}, 0, QStringLiteral("?"), 68015, 0},
        {QStringLiteral("5"), {}, 1, QStringLiteral("0.00005"), 0, 9999},
        {QStringLiteral("5"), {}, 1, QStringLiteral("-0.00005"), 0, -9999},
        {QStringLiteral("5"), {}, 1, QStringLiteral("50"), 0, 10},
        {QStringLiteral("-5"), {}, 1, QStringLiteral("50"), 0, -10},
        {QStringLiteral("5"), {}, 1, QString(), 68016, 0},
        {QStringLiteral("5"), {}, 2, QStringLiteral("2"), 0, 0.1},
        {QStringLiteral("5"), {}, 2, QStringLiteral("z"), 68017, 0},
    };
    for (const Case& c : cases) {
        // A new dialog starts from what the last accepted case stored, so each case sets the
        // distance, both check boxes and the count itself.
        TFormParallele dlg(nullptr, &m_Params);
        dlg.Dist->setText(c.dist);
        dlg.RipetizioniEnabled->setChecked(!c.count.isEmpty());
        dlg.NumRipetizioni->setText(c.count);
        dlg.TraslaQEnabled->setChecked(c.mode >= 0);
        if (c.mode >= 0) {
            QRadioButton* rb[3] = {dlg.rbFixedDeltaZ, dlg.rbPendXY, dlg.rbPendYX};
            QLineEdit* box[3] = {dlg.DeltaQuota, dlg.edPendXY, dlg.edPendYX};
            rb[c.mode]->setChecked(true);
            box[c.mode]->setText(c.value);
        }
        // A copy, not a reference: it must keep the old distance while Validate runs.
        const SParalleleSettings before = ParalleleSettings();
        // Neither 0 nor a message id, so a success has to write 0 itself.
        int message = -1;
        const bool ok = dlg.Validate(message);
        const std::string name = (c.dist + QLatin1Char('|') + c.count + QLatin1Char('|') + c.value).toStdString();
        EXPECT_EQ(ok, c.message == 0) << name;
        EXPECT_EQ(message, c.message) << name;
        // Validate stores the settings when it succeeds, so the step can be read here without OK
        // being pressed.
        if (ok) {
            EXPECT_NEAR(ParalleleSettings().ElevationStep, c.step, 1e-9) << name;
        } else {
            EXPECT_EQ(ParalleleSettings().Distance, before.Distance) << name; // nothing stored
        }
    }
}

TEST_F(Parallele, SettingsAreKeptAcrossRunsAndCancels)
{
    {
        // The dialogs run one after the other, and the inner blocks destroy each before the next
        // is built. What the last one shows can therefore come only from the kept settings.
        TFormParallele dlg(nullptr, &m_Params);
        dlg.Dist->setText(QStringLiteral("5"));
        dlg.rbSinistra->setChecked(true);
        dlg.NumRipetizioni->setText(QStringLiteral("3"));
        dlg.TraslaQEnabled->setChecked(true);
        dlg.rbPendYX->setChecked(true);
        dlg.edPendYX->setText(QStringLiteral("2"));
        dlg.show();
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    {
        TFormParallele dlg(nullptr, &m_Params); // changed, then cancelled
        // This dialog opened with 5 and the left side; neither change may reach the settings, as
        // the third dialog checks.
        dlg.Dist->setText(QStringLiteral("9"));
        dlg.rbDestra->setChecked(true);
        dlg.show();
        QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    }
    TFormParallele dlg(nullptr, &m_Params);
    dlg.show();
    EXPECT_NEAR(_Str2DoubleW(dlg.Dist->text(), 1), 5, 1e-9);
    EXPECT_TRUE(dlg.rbSinistra->isChecked());
    EXPECT_EQ(dlg.NumRipetizioni->text(), QStringLiteral("3"));
    EXPECT_TRUE(dlg.TraslaQEnabled->isChecked());
    EXPECT_TRUE(dlg.rbPendYX->isChecked());
    // The value was typed as "2" and comes back written with two decimals.
    EXPECT_EQ(dlg.edPendYX->text(), QStringLiteral("2.00"));
    EXPECT_TRUE(dlg.edPendYX->isEnabled());
    EXPECT_FALSE(dlg.DeltaQuota->isEnabled());
    // 2 per cent of the distance 5 is 0.1.
    EXPECT_NEAR(ParalleleSettings().ElevationStep, 0.1, 1e-12);
}

TEST_F(Parallele, SideAndDistancePicks)
{
    // The polyline runs towards positive x, so its left side is where y is positive.
    CEntityPLine* pl = NewPLine({{0, 0, 0}, {10, 0, 0}});
    TFormParallele dlg(nullptr, &m_Params);
    dlg.show();
    struct Case {
        double y;
        // The cases end on the left, away from the default right, so the Escape below can show
        // that the choice was kept.
        bool left;
    } cases[] = {{3, true}, {-3, false}, {1, true}};
    for (const Case& c : cases) {
        // A side pick takes an entity and then a point, so both are queued afresh for each case.
        m_InOut.Entities.push_back(pl->GetEUID());
        m_InOut.Points.push_back({5, c.y, 0, 0});
        dlg.btnPikLatoClick();
        EXPECT_EQ(dlg.rbSinistra->isChecked(), c.left) << c.y;
        EXPECT_EQ(dlg.rbDestra->isChecked(), !c.left) << c.y;
    }
    EXPECT_EQ(m_InOut.Prompts.value(0), LoadLangString(21300));
    dlg.btnPikLatoClick(); // Escape: nothing changes
    EXPECT_TRUE(dlg.rbSinistra->isChecked());
    EXPECT_TRUE(dlg.isVisible());

    // One distance is queued for two calls: the first fills the box with 7.5, the second finds
    // nothing and puts the box back to undefined.
    m_InOut.Distances.push_back(7.5);
    dlg.DistBtnClick();
    EXPECT_NEAR(_Str2DoubleW(dlg.Dist->text(), 1), 7.5, 1e-9);
    dlg.DistBtnClick(); // abandoned: undefined, which OK refuses
    int message = 0;
    EXPECT_FALSE(dlg.Validate(message));
    EXPECT_EQ(message, 68013);
}
