#include "platform/ui/MessageBox.h"

#include <QDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

TEST(MessageBox, DefaultResultsFollowTheFlags)
{
    struct Case {
        unsigned flags;
        int result;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON3, IDYES}, // no third button: the first
        {MB_RETRYCANCEL, IDRETRY},
        {0x40024, IDYES},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MsgBoxDefaultResult(c.flags), c.result) << std::hex << c.flags;
}

TEST(MessageBox, WithoutADisplayAnswersTheDefaultAndAHookAnswersInstead)
{
    EXPECT_EQ(brvMsgBox(nullptr, "Salvare il progetto?", "Brevant Suite", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
    QString seenText;
    unsigned seenFlags = 0;
    auto old = SetMsgBoxHook([&](const QString& text, const QString&, unsigned flags) {
        seenText = text;
        seenFlags = flags;
        return IDCANCEL;
    });
    EXPECT_EQ(brvMsgBox(nullptr, "Salvare?", "Brevant Suite", MB_YESNOCANCEL | MB_ICONQUESTION), IDCANCEL);
    EXPECT_EQ(seenText, "Salvare?");
    EXPECT_EQ(seenFlags, MB_YESNOCANCEL | MB_ICONQUESTION);
    SetMsgBoxHook(old);
}

// A box stands over a window the user can see: a page's host dialog that is never shown (its
// controls live on a shown dialog's page) hands the box to the shown window it belongs to; an
// owner on a shown window keeps the box.
TEST(MessageBox, StandsOverTheShownWindowItsOwnerBelongsTo)
{
    QDialog shown;
    auto* field = new QLineEdit(&shown);
    auto* pageHost = new QDialog(&shown); // a window of its own, never shown
    shown.show();
    ASSERT_TRUE(shown.isVisible());
    ASSERT_FALSE(pageHost->isVisible());
    EXPECT_EQ(MsgBoxParentFor(pageHost), &shown);
    EXPECT_EQ(MsgBoxParentFor(field), field);
    EXPECT_EQ(MsgBoxParentFor(&shown), &shown);
    QDialog lone; // nothing of it on the screen: the main window
    QWidget mainWindow;
    brvCustomMsgBoxSetMainWndHandle(&mainWindow);
    shown.hide();
    EXPECT_EQ(MsgBoxParentFor(&lone), &mainWindow);
    EXPECT_EQ(MsgBoxParentFor(nullptr), &mainWindow);
    brvCustomMsgBoxSetMainWndHandle(nullptr);
}
