// The contour-line options dialog used as a user would: the values shown, a wrong number refused
// with a message while the dialog stays open, "Conferma" taking the values back.

#include "app/core/LangSupport.h"
#include "platform/ui/MessageBox.h"
#include "terrain/FormCDLOptions.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
class FormCDLOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
        m_Old = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            boxes << text;
            return IDOK;
        });
    }
    void TearDown() override { SetMsgBoxHook(m_Old); }
    QStringList boxes;
    TMsgBoxHook m_Old;
};

void Type(QLineEdit* e, const QString& text)
{
    // Typing nothing over a selection leaves it: clear the field as the user's Delete would.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}
} // namespace

TEST_F(FormCDLOptionsTest, ShowsTheValuesAndTakesThemBackOnConferma)
{
    TFormCDLOptions dlg(nullptr);
    SCDLOptionValues v;
    v.MinElevation = 95.5;
    v.FillGaps = true;
    v.DeleteOld = false;
    dlg.SetValues(v);
    EXPECT_EQ(dlg.btnConferma->text(), QStringLiteral("Conferma"));
    ASSERT_NE(dlg.findChild<QCheckBox*>(QStringLiteral("cbAutoPtCloudFillGaps")), nullptr);
    EXPECT_TRUE(dlg.cbAutoPtCloudFillGaps->isChecked());
    EXPECT_FALSE(dlg.cbDeleteOld->isChecked());
    dlg.show();
    Type(dlg.edMaxElevation, QStringLiteral("250"));
    Type(dlg.edStep, QStringLiteral("2.5"));
    QTest::mouseClick(dlg.cbDeleteOld, Qt::LeftButton);
    QTest::mouseClick(dlg.btnConferma, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.isEmpty());
    const SCDLOptionValues& got = dlg.GetValues();
    EXPECT_NEAR(got.MinElevation, 95.5, 1e-9);
    EXPECT_NEAR(got.MaxElevation, 250.0, 1e-9);
    EXPECT_NEAR(got.OrdinaryStep, 2.5, 1e-9);
    EXPECT_TRUE(got.DeleteOld);
    EXPECT_TRUE(got.FillGaps);
}

TEST_F(FormCDLOptionsTest, WrongValuesKeepTheDialogOpen)
{
    struct Case {
        const char* name;
        QLineEdit* TFormCDLOptions::*field;
        const char* text;
    };
    const Case cases[] = {
        {"letters", &TFormCDLOptions::edMinLength, "abc"},
        {"empty", &TFormCDLOptions::edMinArea, ""},
        {"zero step", &TFormCDLOptions::edIndexStep, "0"},
        {"minimum above maximum", &TFormCDLOptions::edMinElevation, "500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        TFormCDLOptions dlg(nullptr);
        dlg.show();
        Type(dlg.*c.field, QString::fromLatin1(c.text));
        QTest::mouseClick(dlg.btnConferma, Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(boxes.size(), 1);
        QTest::mouseClick(dlg.btnAnnulla, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
}
