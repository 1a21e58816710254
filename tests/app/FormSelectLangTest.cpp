/*
 * Tests the language dialog without running it modally: languages are added, the form is shown,
 * and its buttons are clicked from code. AddLanguage pairs an id with a caption, LanguageButton
 * finds a button by its position, and GetSelectedLanguage answers with the id. Languages are added
 * before the form is shown, and the first one is then found selected.
 */
#include "app/FormSelectLang.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {
QPushButton* Button(TFormSelectLang& f, const char* name)
{
    return f.findChild<QPushButton*>(name);
}
} // namespace

TEST(FormSelectLang, FixedCaptionsAndNamedControls)
{
    TFormSelectLang f;
    EXPECT_EQ(f.windowTitle(), "Lingua/Language/Sprachen/Langues....");
    for (const char* name : {"btnOk", "btnCancel", "btnUp", "btnDown"})
        EXPECT_NE(Button(f, name), nullptr) << name;
    EXPECT_NE(f.findChild<QScrollArea*>("sbButtons"), nullptr);
}

TEST(FormSelectLang, OneLanguageIsSelectedAtOnceAndNoneLeavesOkDisabled)
{
    TFormSelectLang none;
    none.show();
    EXPECT_FALSE(Button(none, "btnOk")->isEnabled());
    EXPECT_TRUE(Button(none, "btnCancel")->isEnabled());
    // The result -1 stands for no selection, which keeps it apart from the valid id 0 used below.
    EXPECT_EQ(none.GetSelectedLanguage(), -1);

    TFormSelectLang one;
    one.AddLanguage(0, "Italiano");
    one.show();
    EXPECT_TRUE(Button(one, "btnOk")->isEnabled());
    EXPECT_EQ(one.GetSelectedLanguage(), 0);
    EXPECT_TRUE(one.LanguageButton(0)->isChecked());
    EXPECT_EQ(one.LanguageButton(0)->height(), 64);
}

TEST(FormSelectLang, ClickingSelectsOneButtonAtATime)
{
    TFormSelectLang f;
    // The ids 10 to 12 differ from the positions 0 to 2, so mixing them up would show: position 2
    // must give id 12.
    f.AddLanguage(10, "Italiano");
    f.AddLanguage(11, "English");
    f.AddLanguage(12, "Deutsch");
    f.show();
    EXPECT_EQ(f.GetSelectedLanguage(), 10);
    f.LanguageButton(2)->click();
    EXPECT_EQ(f.GetSelectedLanguage(), 12);
    EXPECT_TRUE(f.LanguageButton(2)->isChecked());
    EXPECT_FALSE(f.LanguageButton(0)->isChecked());
    EXPECT_FALSE(f.LanguageButton(2)->icon().isNull());
    EXPECT_TRUE(f.LanguageButton(0)->icon().isNull());
    EXPECT_LT(f.LanguageButton(0)->y(), f.LanguageButton(1)->y()) << "the first added is at the top";
}

TEST(FormSelectLang, UpAndDownAppearWhenTheListScrolls)
{
    TFormSelectLang f;
    f.AddLanguage(0, "Italiano");
    f.AddLanguage(1, "English");
    f.show();
    // Pending events are handled first so that the layout is settled before the visibility of the
    // buttons is checked.
    QApplication::processEvents();
    EXPECT_FALSE(Button(f, "btnUp")->isVisible());
    EXPECT_FALSE(Button(f, "btnDown")->isVisible());

    TFormSelectLang many;
    // Twelve buttons at the height of 64 checked above need 768 pixels, more than the list shows
    // at once.
    for (int i = 0; i < 12; ++i)
        many.AddLanguage(i, QStringLiteral("Lingua %1").arg(i));
    many.show();
    QApplication::processEvents();
    QPushButton* up = Button(many, "btnUp");
    QPushButton* down = Button(many, "btnDown");
    ASSERT_TRUE(down->isVisible());
    EXPECT_TRUE(up->isVisible());
    EXPECT_FALSE(up->isEnabled()) << "the first is selected";
    EXPECT_TRUE(down->isEnabled());
    // Down moves the selection itself and not just the view, here from 0 to 1.
    down->click();
    EXPECT_EQ(many.GetSelectedLanguage(), 1);
    many.LanguageButton(11)->click();
    // Nothing follows position 11, so down is disabled there, just as up was at position 0.
    EXPECT_FALSE(down->isEnabled());
    down->click(); // disabled: nothing
    EXPECT_EQ(many.GetSelectedLanguage(), 11);
    up->click();
    EXPECT_EQ(many.GetSelectedLanguage(), 10);
}
