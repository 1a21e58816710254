/*
 * Exercises the splash window, the version text lookup and the help file lookup against files that
 * the tests write or copy into a test home folder. The splash is driven through the free functions
 * SetSplashProgress and HideSplashProgress, which find it through TFormSplash::Instance. Version
 * texts come from an ini file or from a marker inside a binary file. Help requests are caught by a
 * URL handler, so no browser or viewer opens.
 */
#include "app/AppHelp.h"
#include "app/FileVersion.h"
#include "app/FormSplash.h"

#include "tests/app/AppTestEnv.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QUrl>

namespace {

// QDesktopServices calls the handler by its slot name through the meta-object, hence Q_OBJECT and
// the .moc include at the end.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

class SplashVersionTest : public AppFolderTest {};

} // namespace

TEST_F(SplashVersionTest, ProgressFollowsTheBackPanelAndStopsWithTheSplash)
{
    auto* splash = new TFormSplash;
    EXPECT_EQ(TFormSplash::Instance(), splash);
    EXPECT_EQ(splash->height(), SPLASH_HEIGHT);
    EXPECT_EQ(splash->lbl3264Bit->text(), QStringLiteral("%1 bit").arg(sizeof(void*) * 8));
    // Two pixels of the back panel stay free: (302 - 2) * 50 / 100 gives 150, and 100 percent
    // gives 300.
    splash->ProgressBarBackPanel->resize(302, splash->ProgressBarBackPanel->height());
    SetSplashProgress(50);
    EXPECT_EQ(splash->ProgressBarPanel->width(), 150);
    SetSplashProgress(100);
    EXPECT_EQ(splash->ProgressBarPanel->width(), 300);
    HideSplashProgress();
    // isVisibleTo tells whether the panel itself was hidden, even if the splash is not on screen.
    EXPECT_FALSE(splash->ProgressBarBackPanel->isVisibleTo(splash));

    EXPECT_FALSE(splash->AutoDelete().isActive());
    splash->StartAutoClose();
    EXPECT_TRUE(splash->AutoDelete().isActive());
    EXPECT_EQ(splash->AutoDelete().interval(), 2500);
    QPointer<TFormSplash> alive(splash);
    // Calling the slot directly saves the 2.5 second wait. Instance is already null here, while
    // the object lives on until its deferred delete is delivered.
    splash->AutoDeleteTimer();
    EXPECT_EQ(TFormSplash::Instance(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    SetSplashProgress(40); // no splash: nothing happens
    HideSplashProgress();
}

TEST_F(SplashVersionTest, VersionTextsOfFoldersVersionIniAndProgramFiles)
{
    const QString folder = TestHome() + "/versions/";
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(TestDataDir() + "/shellwin/Version.ini", folder + "Version.ini"));
    EXPECT_EQ(GetFileVersionText(folder), QStringLiteral("24.1.3 build 512"));
    EXPECT_EQ(GetFileVersionText(TestHome() + "/versions"), QStringLiteral("n/d"))
        << "a folder without its slash is a file";
    WriteTestFile(folder + "VERSION.INI", "[version]\nlastversion=7.0\n");
    EXPECT_EQ(GetFileVersionText(folder + "VERSION.INI"), QStringLiteral("7.0"));
    EXPECT_EQ(GetFileVersionText(TestHome() + "/nowhere/"), QString());

    WriteTestFile(folder + "plain.drd", "no version here");
    EXPECT_EQ(GetFileVersionText(folder + "plain.drd"), QStringLiteral("n/d"));
    EXPECT_EQ(GetFileVersionText(folder + "missing.drd"), QStringLiteral("n/d"));
    // The first marker has no version behind it, so the search must go on to the second one.
    const char marked[] = "xx\0@(#)GemraFileVersion \0yy@(#)GemraFileVersion 3.2.1.9\0zz";
    // The explicit length keeps the embedded zero bytes; without it the array would end after
    // "xx".
    WriteTestFile(folder + "marked.drd", QByteArray(marked, sizeof marked - 1));
    EXPECT_EQ(GetFileVersionText(folder + "marked.drd"), QStringLiteral("3.2.1.9"));
    const char odd[] = "@(#)GemraFileVersion beta\0";
    WriteTestFile(folder + "odd.drd", QByteArray(odd, sizeof odd - 1));
    // A marker followed by something other than numbers gives zeros, not "n/d".
    EXPECT_EQ(GetFileVersionText(folder + "odd.drd"), QStringLiteral("0.0.0.0"));

    EXPECT_EQ(GetFileVersionText(QCoreApplication::applicationFilePath()), GetProgramVersionText());
    EXPECT_EQ(GetProgramVersionText().count(u'.'), 3);
    // The instrument drivers of the build carry the program's version.
    const QStringList drivers = QDir(TestBinDir() + "/DRD").entryList({"*.drd"}, QDir::Files);
    ASSERT_FALSE(drivers.isEmpty());
    EXPECT_EQ(GetFileVersionText(TestBinDir() + "/DRD/" + drivers.first()), GetProgramVersionText());
}

TEST_F(SplashVersionTest, HelpOpensTheHtmlOrPdfFileOfTheHelpFolder)
{
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    EXPECT_EQ(GetHelpFilePath(), QString());
    EXPECT_FALSE(ShowHelp(nullptr, -1));

    const QString help = GetAppFolder(700);
    QDir().mkpath(help);
    WriteTestFile(help + "BrevantSuite.pdf", "%PDF");
    EXPECT_EQ(GetHelpFilePath(), help + "BrevantSuite.pdf");
    WriteTestFile(help + "BrevantSuite.html", "<html/>");
    EXPECT_EQ(GetHelpFilePath(), help + "BrevantSuite.html");
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    WriteTestFile(help + own + ".pdf", "%PDF");
    // The base name counts before the extension: the program's own PDF wins over the shared HTML
    // file.
    EXPECT_EQ(GetHelpFilePath(), help + own + ".pdf") << "the program's own help comes first";
    QFile::remove(help + own + ".pdf");

    EXPECT_TRUE(ShowHelp(nullptr, -1));
    EXPECT_TRUE(ShowHelp(nullptr, 40070));
    // The handler refers to a local object, so it is removed before the ASSERT below can leave the
    // test.
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(help + "BrevantSuite.html"));
    EXPECT_EQ(catcher.urls[1].fragment(), QStringLiteral("40070"));
    EXPECT_EQ(catcher.urls[1].toLocalFile(), help + "BrevantSuite.html");
}

#include "SplashVersionTest.moc"
