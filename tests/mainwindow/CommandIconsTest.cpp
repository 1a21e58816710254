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

// A glyph's icon draws a size only when something shows it, and shows what an icon holding the
// four sizes drawn at once shows: for every size asked, every mode and state, and painted into
// rectangles of any shape.
TEST(CommandIcons, AGlyphIsDrawnInTheSizeShownAndLooksAsIfDrawnInAllSizes)
{
    const int before = ToolGlyphPixmapsDrawn();
    const QIcon lazy = ToolGlyphIcon(EToolGlyph::Polygon);
    const QIcon copy = lazy;
    EXPECT_FALSE(copy.isNull());
    EXPECT_EQ(lazy.availableSizes(), QList<QSize>({QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48)}));
    EXPECT_TRUE(lazy.availableSizes(QIcon::Disabled).isEmpty());
    EXPECT_EQ(lazy.actualSize(QSize(20, 20)), QSize(20, 20));
    EXPECT_EQ(lazy.actualSize(QSize(64, 64)), QSize(48, 48));
    EXPECT_EQ(ToolGlyphPixmapsDrawn(), before); // asked about, never shown
    EXPECT_FALSE(copy.pixmap(32, 32).isNull());
    EXPECT_EQ(ToolGlyphPixmapsDrawn(), before + 1);
    EXPECT_FALSE(lazy.pixmap(32, 32).isNull());
    EXPECT_EQ(ToolGlyphPixmapsDrawn(), before + 1); // copies share the sizes drawn

    for (const EToolGlyph glyph : {EToolGlyph::Polygon, EToolGlyph::Text, EToolGlyph::Hatch}) {
        QIcon whole;
        for (const int size : {16, 24, 32, 48})
            whole.addPixmap(ToolGlyphPixmap(glyph, size));
        const QIcon fresh = ToolGlyphIcon(glyph);
        for (const QSize size : {QSize(8, 8), QSize(16, 16), QSize(20, 20), QSize(24, 24), QSize(30, 12), QSize(32, 32),
                                 QSize(40, 40), QSize(48, 48), QSize(12, 60), QSize(64, 64)})
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
                for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
                    EXPECT_EQ(fresh.actualSize(size, mode, state), whole.actualSize(size, mode, state))
                        << size.width() << "x" << size.height() << " " << mode << " " << state;
                    EXPECT_EQ(fresh.pixmap(size, mode, state).toImage(), whole.pixmap(size, mode, state).toImage())
                        << size.width() << "x" << size.height() << " " << mode << " " << state;
                }
        for (const QRect rect : {QRect(2, 3, 35, 24), QRect(0, 0, 16, 16), QRect(1, 1, 10, 30), QRect(0, 0, 60, 60)}) {
            QImage a(64, 64, QImage::Format_ARGB32_Premultiplied), b = a;
            a.fill(Qt::transparent);
            b.fill(Qt::transparent);
            {
                QPainter pa(&a), pb(&b);
                whole.paint(&pa, rect, Qt::AlignCenter, QIcon::Disabled);
                ToolGlyphIcon(glyph).paint(&pb, rect, Qt::AlignCenter, QIcon::Disabled);
            }
            EXPECT_EQ(a, b) << rect.width() << "x" << rect.height();
        }
    }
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
