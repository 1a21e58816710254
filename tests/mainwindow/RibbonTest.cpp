// The arrangement of the ribbon, the application menu and the information line.

#include "tests/mainwindow/MainWindowFixture.h"

#include "app/core/LangSupport.h"
#include "mainwindow/MainWndLink.h"
#include "app/ShellUtils.h"
#include "platform/ui/Ribbon.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>
#include <QToolBar>

TEST_F(MainWindowTest, RibbonArrangement)
{
    TMainForm& w = Window();
    TRibbon* r = w.Ribbon();
    QStringList tabs;
    for (TRibbonTab* t : r->Tabs())
        if (!t->objectName().startsWith(QStringLiteral("XMQ_"))) // the loaded modules' own tabs
            tabs << t->objectName();
    EXPECT_EQ(tabs, (QStringList{"ARibbonPrincipale", "ARibbonTopografia", "ARibbonCatasto", "ARibbonImg",
                                 "ARibbonModellazione", "GemraRibbonFieldSurvey"}));
    // Without modules "Topografia" is absent; the field survey tab is never shown.
    EXPECT_FALSE(r->IsTabVisible(r->FindTab(QStringLiteral("ARibbonTopografia"))));
    EXPECT_FALSE(r->IsTabVisible(r->FindTab(QStringLiteral("GemraRibbonFieldSurvey"))));
    EXPECT_EQ(r->ActiveTab()->objectName(), QStringLiteral("ARibbonPrincipale"));
    EXPECT_EQ(r->TabBar()->tabText(0), LoadLangString(22400));
    // "Principale" shows its groups from "Modifica" on.
    TRibbonTab* principale = r->FindTab(QStringLiteral("ARibbonPrincipale"));
    EXPECT_TRUE(principale->Groups().at(0)->isHidden());
    EXPECT_EQ(principale->VisibleGroupCount(), 4);
    // Guide and about end the windows group.
    TRibbonGroup* finestre = principale->Groups().at(4);
    EXPECT_EQ(finestre->Items().at(finestre->Items().size() - 1)->objectName(), QStringLiteral("lbtnAbout"));
    EXPECT_EQ(finestre->Items().at(finestre->Items().size() - 2)->objectName(), QStringLiteral("lbtnOnlineGuide"));

    // Galleries: item groups and titled separators.
    auto* vincoli = w.findChild<TRibbonGallery*>(QStringLiteral("rgCADVincoli"));
    ASSERT_NE(vincoli, nullptr);
    QStringList items;
    for (QAction* a : vincoli->Menu()->actions())
        items << (a->isSeparator() ? QStringLiteral("|") + a->text() : a->objectName());
    EXPECT_EQ(items.size(), 11);
    EXPECT_EQ(items[6], QStringLiteral("|") + LoadLangString(22622));
    // "Dividi area..." is listed and always disabled.
    auto* cogo = w.findChild<TRibbonGallery*>(QStringLiteral("rgCAD_COGO"));
    QAction* division = w.Action(QStringLiteral("ActionAreaDivision"));
    EXPECT_TRUE(cogo->Menu()->actions().contains(division));
    Refresh();
    EXPECT_FALSE(division->isEnabled());
    // The axis toggle with its five angle steps.
    auto* axes = w.findChild<QToolButton*>(QStringLiteral("rgCADASSI"));
    ASSERT_NE(axes, nullptr);
    EXPECT_EQ(axes->menu()->actions().size(), 5);
    EXPECT_EQ(axes->defaultAction(), w.Action(QStringLiteral("CadActionDConAssi")));

    // Application menu: the recent pane's header; the import menu shows three items.
    EXPECT_EQ(r->ApplicationMenu()->ExtraPaneHeader(), LoadLangString(20381));
    auto* io = w.findChild<QMenu*>(QStringLiteral("dxBarSubItemImportExport_menu"));
    int visible = 0;
    for (QAction* a : io->actions())
        visible += !a->isSeparator() && a->isVisible();
    EXPECT_EQ(visible, 3);
    // The correction-grid bar stays hidden without its module.
    EXPECT_FALSE(w.findChild<QToolBar*>(QStringLiteral("toolbarImgCorrGrid"))->isVisibleTo(&w));
}

TEST_F(MainWindowTest, InformationLineKeepsItsNewestLines)
{
    TMainForm& w = Window();
    TMainWndLink* link = TMainWndLink::Instance();
    ASSERT_NE(link, nullptr);
    for (int i = 0; i < 200; ++i)
        link->AddInfoLine(QStringLiteral("riga %1").arg(i), 0);
    QListWidget* list = w.InfoList();
    ASSERT_EQ(list->count(), 129);
    EXPECT_EQ(list->item(128)->text(), QStringLiteral("   >riga 199"));
    link->AddInfoLine(QString(), 0);
    EXPECT_EQ(list->count(), 129);
    link->AddInfoLine(QStringLiteral("x"), 4); // no line, but the oldest goes
    EXPECT_EQ(list->count(), 128);
    link->AddInfoLine(QStringLiteral("attenzione"), 2);
    EXPECT_EQ(list->item(list->count() - 1)->text(), LoadLangString(10004) + QStringLiteral("!  attenzione"));
    link->ClearInfoLines();
    EXPECT_EQ(list->count(), 0);
    // The program-wide helper reaches the list through the link.
    AddMainInfoMessage(QStringLiteral("nota"), 1);
    EXPECT_EQ(list->item(0)->text(), LoadLangString(10003) + QStringLiteral(" : nota"));
}
