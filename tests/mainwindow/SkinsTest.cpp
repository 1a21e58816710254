// The skins of the main window and the colours its ribbon takes from them: the designed look,
// the stored settings and the gallery's choice under each ribbon style.

#include "tests/mainwindow/MainWindowFixture.h"

#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "mainwindow/SkinChooser.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/Skins.h"

#include <QApplication>
#include <QMenu>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QToolButton>

namespace {

// Checks which skin and ribbon colours the main window wears without settings, with stored ones
// and after a choice in the gallery, and what the gallery offers. The fixture empties the settings
// section around each test and puts back the application's style and palette, which the whole
// process shares. Stored settings have to be written after SetUp, which erases them, and before
// the window is first asked for. ExpectColours then compares the live ribbon with the colours
// looked up for a scheme name.
const QString Section = QStringLiteral("LookAndFeel");

class SkinsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_palette = QApplication::palette();
        // Only the name is kept, because the application deletes its old style object when another
        // is set; TearDown creates a new one from the name.
        m_style = QApplication::style()->name();
        GetIniManager()->EraseSection(Section);
    }
    void TearDown() override
    {
        // The window goes first, so anything it might store while closing is erased by the next
        // line.
        MainWindowTest::TearDown();
        GetIniManager()->EraseSection(Section);
        QApplication::setStyle(QStyleFactory::create(m_style));
        // The palette comes after the style, since changing the style can reset the application's
        // palette.
        QApplication::setPalette(m_palette);
    }
    TSkinChooser* Chooser() { return Window().findChild<TSkinChooser*>(QStringLiteral("SkinChooser")); }
    QString Ini(const char* key) { return GetIniManager()->GetIniString(Section, QString::fromLatin1(key), {}); }
    // The ribbon shows the colours of the scheme: its band, the tabs' texts and the page.
    void ExpectColours(const QString& scheme)
    {
        TRibbon* r = Window().Ribbon();
        TRibbonColors c;
        // The lookup fills c with the expected colours. A failed ASSERT leaves only this helper,
        // and the calling test goes on.
        ASSERT_TRUE(RibbonColorScheme(scheme, c)) << scheme.toStdString();
        EXPECT_EQ(r->ColorSchemeName(), scheme);
        EXPECT_EQ(r->palette().color(QPalette::Window), c.TabBand);
        auto* pages = r->findChild<QStackedWidget*>(r->objectName() + QStringLiteral("_Pages"));
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(pages->palette().color(QPalette::Window), c.Page);
        EXPECT_EQ(pages->palette().color(QPalette::ButtonText), c.PageText);
        QTabBar* tabs = r->TabBar();
        // With at least two tabs, both the active and the inactive text colour are compared.
        ASSERT_GT(tabs->count(), 1);
        for (int i = 0; i < tabs->count(); ++i)
            EXPECT_EQ(tabs->tabTextColor(i), i == tabs->currentIndex() ? c.ActiveTabText : c.TabText) << i;
    }
    QPalette m_palette;
    QString m_style;
};

} // namespace

TEST_F(SkinsTest, WithoutSettingsTheRibbonWearsTheDesignedScheme)
{
    ASSERT_NE(Chooser(), nullptr);
    // The application's skin and the ribbon's scheme are separate settings: here the first is a
    // plain skin while the bar takes a ribbon one.
    EXPECT_EQ(Chooser()->Skin(), QStringLiteral("MoneyTwins"));
    EXPECT_EQ(Chooser()->BarSkin(), QStringLiteral("Office2010Blue"));
    EXPECT_EQ(Window().Ribbon()->Style(), 2);
    ExpectColours(QStringLiteral("Office2010Blue"));
    // Another tab opened: the active text colour follows it.
    TRibbon* r = Window().Ribbon();
    // The helper reads the current index again, so this also checks that the first tab went back
    // to the inactive colour.
    r->TabBar()->setCurrentIndex(1);
    ExpectColours(QStringLiteral("Office2010Blue"));
}

TEST_F(SkinsTest, StoredSkinAndSchemeAreWornAtStart)
{
    // A stored scheme wins over the skin, as Colorful does over MoneyTwins. Without one, a ribbon
    // skin gives its own scheme, found whatever its letter case and kept as written. An empty or
    // unknown skin falls back to MoneyTwins, and with no scheme stored either the ribbon wears
    // Office2010Blue.
    struct {
        const char* skin;
        const char* scheme;
        const char* worn;      // the ribbon's scheme
        const char* skinAfter; // the application's skin
    } const cases[] = {
        {"Office2010Silver", "", "Office2010Silver", "Office2010Silver"},
        {"office2010black", "", "office2010black", "office2010black"},
        {"MoneyTwins", "Colorful", "Colorful", "MoneyTwins"},
        {"", "White", "White", "MoneyTwins"},
        {"NoSuchSkin", "", "Office2010Blue", "MoneyTwins"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin + std::string("/") + c.scheme);
        // Each case needs a window that starts with its own settings, so the fixture is taken down
        // and set up again inside the test. The framework's final TearDown closes the last round.
        TearDown();
        SetUp();
        GetIniManager()->SetIniString(Section, QStringLiteral("Skin"), QString::fromLatin1(c.skin));
        GetIniManager()->SetIniString(Section, QStringLiteral("ColorScheme"), QString::fromLatin1(c.scheme));
        ExpectColours(QString::fromLatin1(c.worn));
        EXPECT_EQ(Chooser()->Skin(), QString::fromLatin1(c.skinAfter));
    }
}

TEST_F(SkinsTest, ChoosingASkinColoursTheRibbonByItsGroupOrTheRibbonStyle)
{
    // The rows run on one window and their order matters: style 4 has no scheme, so the last row
    // expects the Colorful left by the row before. For plain skins style 2 gives White, 0 and 1
    // give Blue and 3 gives Colorful, while Office2013White keeps its own colours even under style
    // 0.
    struct {
        const char* skin;
        int style;
        const char* scheme;
    } const cases[] = {
        {"Office2010Black", 2, "Office2010Black"}, // a ribbon skin wears its own scheme
        {"Office2013White", 0, "Office2013White"},
        {"MoneyTwins", 2, "White"},
        {"DevExpressDarkStyle", 1, "Blue"},
        {"MoneyTwins", 0, "Blue"},
        {"DevExpressDarkStyle", 3, "Colorful"},
        {"MoneyTwins", 4, "Colorful"}, // a style without a scheme keeps the last one
    };
    TSkinChooser* chooser = Chooser();
    ASSERT_NE(chooser, nullptr);
    TRibbon* r = Window().Ribbon();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.skin) + "/" + std::to_string(c.style));
        // The style is set before the skin is chosen, because the choice takes a plain skin's
        // scheme from the current style.
        r->SetStyle(c.style);
        chooser->btnSkinChooserGallerySkinChanged(QString::fromLatin1(c.skin));
        ExpectColours(QString::fromLatin1(c.scheme));
        EXPECT_EQ(chooser->Skin(), QString::fromLatin1(c.skin));
        EXPECT_EQ(chooser->BarSkin(), QString::fromLatin1(c.skin));
        EXPECT_EQ(Ini("Skin"), QString::fromLatin1(c.skin));
        // What is stored is the scheme the ribbon ended up with, which for a plain skin differs
        // from the skin's name.
        EXPECT_EQ(Ini("ColorScheme"), QString::fromLatin1(c.scheme));
    }
    // A name the program does not have changes nothing and writes nothing.
    chooser->btnSkinChooserGallerySkinChanged(QStringLiteral("NoSuchSkin"));
    // These are still the values of the last row above.
    EXPECT_EQ(Ini("Skin"), QStringLiteral("MoneyTwins"));
    ExpectColours(QStringLiteral("Colorful"));
}

TEST_F(SkinsTest, TheGalleryOffersEverySkinOnce)
{
    TSkinChooser* chooser = Chooser();
    ASSERT_NE(chooser, nullptr);
    QStringList offered;
    for (QAction* a : chooser->btnSkinChooserGallery->menu()->actions())
        if (!a->isSeparator())
            offered << a->text();
    QStringList all = SkinNames();
    // The two groups are headed in the user's language; the chooser's own caption is designed.
    QStringList headings;
    for (QAction* a : chooser->btnSkinChooserGallery->menu()->actions())
        if (a->isSeparator())
            headings << a->text();
    EXPECT_EQ(headings, QStringList({LoadLangString(22652), LoadLangString(22653)}));
    // Without this, two missing texts would match two empty headings in the comparison above.
    EXPECT_FALSE(LoadLangString(22652).isEmpty());
    EXPECT_EQ(chooser->btnSkinChooserGallery->text(), QStringLiteral("Skin Chooser"));
    // The menu is split into groups, so both lists are sorted before comparing. Duplicates stay
    // in, so a skin offered twice fails as surely as one left out.
    offered.sort();
    all.sort();
    EXPECT_EQ(offered, all);
    for (const QString& name : SkinNames()) {
        const int kind = SkinGroupKind(name);
        EXPECT_TRUE(kind == kSkinGroupRibbon || kind == kSkinGroupPlain) << name.toStdString();
        // The lookup must succeed for ribbon skins and fail for plain ones, which is why a plain
        // skin needs the ribbon style to pick its colours.
        TRibbonColors c;
        // Every ribbon skin has colours of its own.
        EXPECT_EQ(RibbonColorScheme(name, c), kind == kSkinGroupRibbon) << name.toStdString();
    }
}
