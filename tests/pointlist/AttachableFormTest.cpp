/*
 * Exercises TAttachableForm on its own, with plain forms and pages built in the test and lambdas
 * standing in as callbacks. Redraw locks, page selection, indexed options and the modal loop are
 * each driven through public calls and judged by what the form reports back. State callbacks carry
 * a number, and the tests read 0 as activation, 1 as deactivation and 2 as destruction.
 */
#include "mainwindow/AttachableForm.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

TEST(AttachableForm, NestedRedrawLocksRepaintOnceAtTheLastEnd)
{
    TAttachableForm f(nullptr);
    f.BeginUpdate();
    f.BeginUpdate();
    f.BeginUpdate();
    f.EndUpdate();
    f.EndUpdate();
    // Three begins and two ends leave one lock open, so nothing has been redrawn and Qt updates
    // are still off.
    EXPECT_EQ(f.GetRedrawCount(), 0);
    EXPECT_FALSE(f.updatesEnabled());
    f.EndUpdate();
    EXPECT_EQ(f.GetRedrawCount(), 1);
    EXPECT_TRUE(f.updatesEnabled());
    f.EndUpdate(); // one too many: nothing
    EXPECT_EQ(f.GetRedrawCount(), 1);
}

TEST(AttachableForm, PagesSelectActivateAndDeactivate)
{
    QStringList events; // outlives the pages, which report their destruction
    TAttachableForm host(nullptr);
    auto* a = new TAttachableForm(&host, QStringLiteral("Uno"));
    auto* b = new TAttachableForm(&host, QStringLiteral("Due"));
    host.AddPage(a, QStringLiteral("Uno"));
    host.AddPage(b, QStringLiteral("Due"));
    // An event is the page name followed by the state, so "Uno0" means Uno was activated and
    // "Uno1" that it was deactivated.
    auto record = [&](int state, TAttachableForm* f, int) {
        events << QStringLiteral("%1%2").arg(f->GetPageName()).arg(state);
    };
    a->SetStateCallback(record);
    b->SetStateCallback(record);

    EXPECT_TRUE(host.SelectPage(QStringLiteral("uno"))); // names ignore case
    EXPECT_EQ(host.GetCurrentPage(), a);
    events.clear();
    EXPECT_TRUE(host.SelectPage(QStringLiteral("Uno"))); // again: activated again, not deactivated
    EXPECT_FALSE(events.contains(QStringLiteral("Uno1")));
    EXPECT_TRUE(events.contains(QStringLiteral("Uno0")));
    events.clear();
    // A name no page has still leaves the current page: the call fails, Uno is deactivated and no
    // page is current.
    EXPECT_FALSE(host.SelectPage(QStringLiteral("Tre")));
    EXPECT_EQ(host.GetCurrentPage(), nullptr);
    EXPECT_TRUE(events.contains(QStringLiteral("Uno1")));
    EXPECT_EQ(host.FindPage(QString()), nullptr);
    EXPECT_TRUE(host.SelectPageForm(nullptr));
}

TEST(AttachableForm, AccessorsIgnoreIndexesOutOfRangeAndDestructionReportsTwo)
{
    QStringList events;
    {
        TAttachableForm f(nullptr);
        // Index 1 is stored, while index 3 is out of range: setting it does nothing and reading it
        // gives false.
        f.SetOption(1, true);
        f.SetOption(3, true);
        EXPECT_TRUE(f.GetOption(1));
        EXPECT_FALSE(f.GetOption(3));
        f.SetOptionText(2, QStringLiteral("t"));
        f.SetOptionText(-1, QStringLiteral("x"));
        EXPECT_EQ(f.GetOptionText(2), QStringLiteral("t"));
        EXPECT_TRUE(f.GetOptionText(-1).isEmpty());
        f.SetUserPair({3, -4});
        EXPECT_EQ(f.GetUserPair().Second, -4);
        QString sent;
        f.SendText(QStringLiteral("nothing"), 1); // no callback: nothing
        f.SetTextCallback([&](TAttachableForm*, const QString& t, intptr_t v) { sent = t + QString::number(v); });
        f.SendText(QStringLiteral("ciao"), 5);
        EXPECT_EQ(sent, QStringLiteral("ciao5"));
        f.SetStateCallback([&](int state, TAttachableForm*, int) { events << QString::number(state); });
    }
    // Other states may come earlier, so only the last two count: deactivation, then destruction.
    ASSERT_GE(events.size(), 2);
    EXPECT_EQ(events.last(), QStringLiteral("2"));
    EXPECT_EQ(events[events.size() - 2], QStringLiteral("1"));
}

TEST(AttachableForm, TheModalLoopLeavesOtherWindowsEnabledAndEndsWithItsResult)
{
    TAttachableForm f(nullptr);
    QPushButton other;
    other.show();
    bool otherEnabled = false, inLoop = false;
    // Queued before RunModalLoop, which blocks: the lambda runs inside the loop and its result 1
    // is what ends it.
    QTimer::singleShot(0, [&] {
        otherEnabled = other.isEnabled() && !QApplication::activeModalWidget();
        inLoop = f.IsInModalLoop();
        f.SetModalResult(1);
    });
    EXPECT_EQ(f.RunModalLoop(), 1);
    EXPECT_TRUE(otherEnabled);
    EXPECT_TRUE(inLoop);
    EXPECT_FALSE(f.IsInModalLoop());
}
