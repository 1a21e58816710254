// The arrangement of the ribbon, the application menu and the information line.

#include "tests/mainwindow/MainWindowFixture.h"

#include "app/core/LangSupport.h"
#include "mainwindow/MainWndLink.h"
#include "app/ShellUtils.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/Skins.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>
#include <QToolBar>

#include <cstdlib>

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

// No large button of the ribbon is text alone: standard commands show the icon theme's pictures
// (the bundled fallback theme where the desktop has none), the drawing tools glyphs of our own.
TEST_F(MainWindowTest, EveryLargeRibbonButtonHasAPicture)
{
    TMainForm& w = Window();
    int large = 0;
    for (QToolButton* b : w.Ribbon()->findChildren<QToolButton*>()) {
        if (!b->property("ribbonLarge").toBool())
            continue;
        ++large;
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString() << " \"" << b->text().toStdString() << "\"";
    }
    EXPECT_GT(large, 10);
    auto drawn = [](const QIcon& icon) {
        const QImage img = icon.pixmap(32, 32).toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > 0)
                    return true;
        return false;
    };
    struct Case {
        const char* action;
        const char* theme; // null: our glyph
    } cases[] = {
        {"ActionOpenFile", "document-open"},  {"ActionSaveFile", "document-save"},
        {"ActionUndo", "edit-undo"},          {"ActionRedo", "edit-redo"},
        {"CadActionFitAll", "zoom-fit-best"}, {"ActionSimplePrint", "document-print"},
        {"ActionFind", "edit-find"},          {"ActionDeleteSel", "edit-delete"},
        {"CadActionMMPoint", nullptr},        {"CadActionMMPLine", nullptr},
        {"CadActionMMCircle", nullptr},       {"CadActionMMArc", nullptr},
        {"CadActionMMText", nullptr},         {"CadActionMMHatch", nullptr},
    };
    for (const Case& c : cases) {
        QAction* a = w.Action(QLatin1String(c.action));
        ASSERT_NE(a, nullptr) << c.action;
        EXPECT_TRUE(drawn(a->icon())) << c.action;
        if (c.theme)
            EXPECT_EQ(a->icon().name(), QLatin1String(c.theme)) << c.action;
    }
    // The glyphs differ from one another.
    EXPECT_NE(w.Action(QStringLiteral("CadActionMMCircle"))->icon().pixmap(32, 32).toImage(),
              w.Action(QStringLiteral("CadActionMMArc"))->icon().pixmap(32, 32).toImage());
}

// A disabled command reads as disabled in every colour scheme: its text keeps a colour of its
// own, nearer the page than the enabled text, also on the dark schemes.
TEST_F(MainWindowTest, DisabledRibbonCommandsLookDisabledInEveryScheme)
{
    TMainForm& w = Window();
    TRibbon* r = w.Ribbon();
    Refresh();
    QToolButton* georef = nullptr;
    for (QToolButton* b : r->findChildren<QToolButton*>())
        if (b->defaultAction() == w.Action(QStringLiteral("ActionGeoreferenzia")))
            georef = b;
    ASSERT_NE(georef, nullptr);
    ASSERT_FALSE(georef->isEnabled()) << "no image is selected";
    auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    for (const char* name : {"Office2010Blue", "Office2010Silver", "Office2010Black", "Office2013White", "Blue", "White",
                             "Colorful"}) {
        SCOPED_TRACE(name);
        TRibbonColors c;
        ASSERT_TRUE(RibbonColorScheme(QLatin1String(name), c));
        r->SetColorSchemeName(QLatin1String(name));
        const QPalette p = georef->palette();
        const QColor enabled = p.color(QPalette::Active, QPalette::ButtonText);
        const QColor disabled = p.color(QPalette::Disabled, QPalette::ButtonText);
        EXPECT_EQ(enabled, c.PageText);
        EXPECT_EQ(p.color(QPalette::Inactive, QPalette::ButtonText), c.PageText);
        EXPECT_LT(distance(disabled, c.Page), distance(enabled, c.Page) * 3 / 4);
        EXPECT_GT(distance(disabled, c.Page), 0);
        // The band's quick commands and the tabs alike.
        EXPECT_NE(r->palette().color(QPalette::Disabled, QPalette::ButtonText), c.TabText);
        EXPECT_NE(r->TabBar()->palette().color(QPalette::Disabled, QPalette::ButtonText), c.TabText);
    }
}
