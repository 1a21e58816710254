// The coordinate and distance input dialogs behind the document's questions.
#include "tests/pointdialogs/PointDialogsFixture.h"

#include "app/core/LangSupport.h"
#include "document/DocumentAsk.h"
#include "platform/numbers/NumConvert.h"
#include "survey/pointdialogs/FormEditCoord.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
class CoordDialogs : public PointDialogsTest {
protected:
    // The base set-up runs first, then the dialogs are installed that the document's questions
    // open in these tests.
    void SetUp() override
    {
        PointDialogsTest::SetUp();
        InstallDocumentAskDialogs();
    }
};
} // namespace

TEST_F(CoordDialogs, CancelLeavesTheValues)
{
    // Set before the question, since the call below blocks until its dialog is closed.
    WhenModal([](QWidget* w) {
        auto* dlg = qobject_cast<TFormEditCoord*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_NEAR(_Str2DoubleW(dlg->CoordY->text(), 1), 2, 1e-9);
        // An edit that must be thrown away: Button2 cancels, so x has to stay 1.
        dlg->CoordX->setText(QStringLiteral("99"));
        QTest::mouseClick(dlg->Button2, Qt::LeftButton);
    });
    double x = 1, y = 2, z = 3;
    EXPECT_FALSE(m_Doc->AskCoordinates(x, y, z, false));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(z, 3);
    // The open mark must be cleared on cancel too, or a later question would be taken for a nested
    // one.
    EXPECT_FALSE(IsDocumentAskOpen());
}

TEST_F(CoordDialogs, OkReadsTheBoxesAndANestedRequestIsAnsweredAtOnce)
{
    bool nested = false;
    int dialogs = 0;
    double nx = 7, ny = 8, nz = 9;
    WhenModal([&](QWidget* w) {
        auto* dlg = qobject_cast<TFormEditCoord*>(w);
        ASSERT_NE(dlg, nullptr);
        ++dialogs;
        // Asked while the outer dialog is still open. It returns true at once with its values
        // unchanged and opens no second dialog.
        nested = m_Doc->AskCoordinates(nx, ny, nz, false);
        dlg->CoordX->setText(QStringLiteral("abc")); // does not read: the dialog comes back
        QTest::mouseClick(dlg->Button1, Qt::LeftButton);
        // Set from inside the first handler, ready for the dialog's return after the unreadable
        // entry. The pointer comparison shows that the same object comes back, not a new one.
        WhenModal([dlg](QWidget* again) {
            auto* d2 = qobject_cast<TFormEditCoord*>(again);
            ASSERT_EQ(d2, dlg);
            EXPECT_EQ(d2->CoordX->text(), QStringLiteral("abc")); // the entries are kept
            d2->CoordX->setText(QStringLiteral("10.5"));
            d2->CoordZ->clear(); // a blank box is the undefined elevation
            QTest::mouseClick(d2->Button1, Qt::LeftButton);
        });
    });
    double x = 1, y = 2, z = 3;
    ASSERT_TRUE(m_Doc->AskCoordinates(x, y, z, false));
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(nested);
    EXPECT_EQ(nx, 7);
    // The nested call's values are still the ones it was given, though it reported success.
    EXPECT_EQ(nz, 9);
    EXPECT_NEAR(x, 10.5, 1e-9);
    EXPECT_EQ(y, 2); // untouched: bit for bit
    // A blank elevation is accepted and stored as -1e100, whereas unreadable text brings the
    // dialog back.
    EXPECT_EQ(z, -1e100);
}

TEST_F(CoordDialogs, DistanceAndElevation)
{
    WhenModal([](QWidget* w) {
        auto* dlg = qobject_cast<TFormDistance*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), LoadLangString(93000));
        // Only the distance is edited, so the elevation must come back as exactly the 4 that went
        // in.
        dlg->Distance->setText(QStringLiteral("12.25"));
        QTest::mouseClick(dlg->Button1, Qt::LeftButton);
    });
    double d = 1, z = 4;
    ASSERT_TRUE(m_Doc->AskDistanceAndElevation(d, z));
    EXPECT_NEAR(d, 12.25, 1e-9);
    EXPECT_EQ(z, 4);
}

TEST_F(CoordDialogs, TextAndRealThroughTheInputBox)
{
    WhenModal([](QWidget* w) {
        auto* box = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Caption"));
        EXPECT_EQ(box->labelText(), QStringLiteral("Prompt"));
        EXPECT_EQ(box->textValue(), QStringLiteral("start"));
        box->setTextValue(QStringLiteral("a longer answer"));
        box->accept();
    });
    // Holds the starting text and receives the answer. Nine units leave room for 8 characters and
    // the terminator, so "a longer answer" is cut to "a longer" and the call still succeeds.
    char16_t buf[9] = u"start";
    ASSERT_TRUE(m_Doc->AskText(QStringLiteral("Caption"), QStringLiteral("Prompt"), buf, 9));
    EXPECT_EQ(QString::fromUtf16(buf), QStringLiteral("a longer"));

    // Asked with no words (as the text tool asks), the box has its own, in the program's language.
    WhenModal([](QWidget* w) {
        auto* box = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Testo"));
        EXPECT_EQ(box->labelText(), LoadLangString(92006));
        EXPECT_FALSE(box->labelText().isEmpty());
        EXPECT_EQ(box->okButtonText(), QStringLiteral("&Conferma"));
        EXPECT_EQ(box->cancelButtonText(), QStringLiteral("&Annulla"));
        box->reject();
    });
    double v = 3.5;
    // AskReal() uses the same input box as AskText(). On cancel it returns false and v keeps its
    // value.
    EXPECT_FALSE(m_Doc->AskReal(QString(), QString(), v));
    EXPECT_EQ(v, 3.5);
}
