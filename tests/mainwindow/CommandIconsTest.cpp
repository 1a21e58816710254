// The pictures of the commands: made when something first shows or asks about them, and then the
// same pictures as ever.

#include "tests/mainwindow/MainWindowFixture.h"

#include "platform/ui/Ribbon.h"
#include "platform/ui/ToolIcons.h"

#include <QAction>
#include <QPainter>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

bool Drawn(const QIcon& icon)
{
    const QImage img = icon.pixmap(16, 16).toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

TEST(CommandIcons, AnIconOnDemandIsMadeOnceWhenFirstAsked)
{
    int made = 0;
    const QIcon icon = IconOnDemand([&made] {
        ++made;
        return ToolGlyphIcon(EToolGlyph::Circle);
    });
    const QIcon copy = icon;
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(copy.isNull());
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(icon.pixmap(24, 24).isNull());
    EXPECT_EQ(made, 1); // copies share the one made

    // Nothing is made of nothing: a null icon stays null.
    const QIcon none = IconOnDemand([] { return QIcon(); });
    EXPECT_TRUE(none.isNull());
    EXPECT_TRUE(none.pixmap(16, 16).isNull());
}

TEST(CommandIcons, AnIconOnDemandShowsTheSamePicturesAsTheIconItself)
{
    const QIcon direct = ToolGlyphIcon(EToolGlyph::Hatch);
    const QIcon deferred = IconOnDemand([] { return ToolGlyphIcon(EToolGlyph::Hatch); });
    EXPECT_EQ(deferred.availableSizes(), direct.availableSizes());
    for (const int size : {16, 20, 24, 32, 40, 48})
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            EXPECT_EQ(deferred.pixmap(size, size, mode).toImage(), direct.pixmap(size, size, mode).toImage())
                << size << " " << mode;
            EXPECT_EQ(deferred.actualSize(QSize(size, size), mode), direct.actualSize(QSize(size, size), mode));
        }
    // Painted into a rectangle as a button paints it.
    QImage a(40, 30, QImage::Format_ARGB32_Premultiplied), b = a;
    a.fill(Qt::transparent);
    b.fill(Qt::transparent);
    {
        QPainter pa(&a), pb(&b);
        direct.paint(&pa, QRect(2, 3, 35, 24));
        deferred.paint(&pb, QRect(2, 3, 35, 24));
    }
    EXPECT_EQ(a, b);
}

// Once the window shows, its bars and commands are all there and every button that shows a
// picture has one.
TEST_F(MainWindowTest, TheShownWindowHasItsBarsCommandsAndPictures)
{
    TMainForm& w = Window();
    QStringList before;
    for (QToolBar* bar : w.ClassicBars())
        before << bar->objectName() + QString::number(bar->actions().size()) + (bar->isHidden() ? "h" : "v");
    const auto actions = w.findChildren<QAction*>().size();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(50);
    QStringList after;
    for (QToolBar* bar : w.ClassicBars())
        after << bar->objectName() + QString::number(bar->actions().size()) + (bar->isHidden() ? "h" : "v");
    EXPECT_EQ(after, before);
    EXPECT_EQ(w.ClassicBars().size(), 8);
    EXPECT_GE(w.findChildren<QAction*>().size(), actions);

    int pictures = 0;
    const QList<QToolButton*> buttons = w.Ribbon()->findChildren<QToolButton*>();
    for (QToolButton* b : buttons) {
        if (!b->isVisibleTo(&w) || b->toolButtonStyle() == Qt::ToolButtonTextOnly)
            continue;
        const QIcon icon = b->defaultAction() ? b->defaultAction()->icon() : b->icon();
        if (!b->property("ribbonLarge").toBool() && icon.isNull())
            continue; // a small button or a bar's own button without a picture
        ++pictures;
        EXPECT_FALSE(icon.isNull()) << b->objectName().toStdString();
        EXPECT_TRUE(Drawn(icon)) << b->objectName().toStdString();
    }
    EXPECT_GT(pictures, 15);
    // The quick access bar's standard commands.
    for (const char* name : {"ActionSaveFile", "ActionFind", "ActionUndo", "ActionRedo"}) {
        QAction* a = w.Action(QLatin1String(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_TRUE(Drawn(a->icon())) << name;
        QWidget* shown = w.Ribbon()->QuickAccessBar()->widgetForAction(a);
        ASSERT_NE(shown, nullptr) << name;
        EXPECT_FALSE(static_cast<QToolButton*>(shown)->icon().isNull()) << name;
    }
}
