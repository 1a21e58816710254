/*
 * Checks that a fixer built on a nested widget makes its top-level window the main window for as
 * long as it lives, that an inner fixer neither replaces nor clears that owner, and that a null
 * widget sets none.
 */
#include "drivers/framework/AppHandleFixer.h"

#include <QWidget>

#include <gtest/gtest.h>

TEST(AppHandleFixer, OwnerIsTheTopLevelWindowForTheCallOnly)
{
    QWidget top;
    QWidget middle(&top);
    QWidget inner(&middle);
    ASSERT_EQ(TAppHandleFixer::MainWindow(), nullptr);
    {
        TAppHandleFixer fixer(&inner);
        EXPECT_EQ(TAppHandleFixer::MainWindow(), &top);
        {
            // a nested entry point keeps the owner set by the outer one
            QWidget other;
            TAppHandleFixer nested(&other);
            EXPECT_EQ(TAppHandleFixer::MainWindow(), &top);
        }
        EXPECT_EQ(TAppHandleFixer::MainWindow(), &top);
    }
    EXPECT_EQ(TAppHandleFixer::MainWindow(), nullptr);
    {
        TAppHandleFixer none(nullptr);
        EXPECT_EQ(TAppHandleFixer::MainWindow(), nullptr);
    }
}
