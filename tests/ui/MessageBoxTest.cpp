#include "platform/ui/MessageBox.h"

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
