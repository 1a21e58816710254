/*
 * Checks the small helpers of the application's user interface: escaping of ini texts, plain names
 * from captions, the information line, translucent polygons, focus queries and the keeping of the
 * number format. The tests are independent of one another, but several change state of the whole
 * program, namely the message sink, the main form and the default locale. Each of these puts it
 * back or resets it before it ends.
 */
#include "tests/app/AppTestEnv.h"

#include "app/FmtSettingsSaver.h"
#include "app/core/LangSupport.h"
#include "app/ShellUtils.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>

#include <gtest/gtest.h>

TEST(ShellUtils, IniTextEscaping)
{
    // A byte below 32 becomes '%' and two decimal digits: tab is %09, carriage return %13 and 0x1F
    // %31. The text with a zero byte needs its length given, as a C string would end there.
    struct Case {
        QByteArray text, escaped;
    } cases[] = {
        {"a\tb", "a%09b"}, {"riga1\r\nriga2", "riga1%13%10riga2"}, {QByteArray("\0x", 2), "%00x"},
        {"\x1F", "%31"},   {"100% \x80\xE8", "100% \x80\xE8"}, // '%' and high bytes stay
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeIniText(c.text), c.escaped) << c.text.toHex().constData();
        EXPECT_EQ(UnescapeIniText(c.escaped), c.text) << c.escaped.constData();
    }
    // not exact inverses: digits after a '%' that escaping did not write are read as a byte too
    EXPECT_EQ(UnescapeIniText("sconto %65"), "sconto A");
    // Two digits are needed after the '%'; with one or none the text stays as it is, while "%65"
    // above is byte 65, the letter A.
    EXPECT_EQ(UnescapeIniText("%6"), "%6");
    EXPECT_EQ(UnescapeIniText("%6x%"), "%6x%");
}

TEST(ShellUtils, CaptionsBecomePlainNames)
{
    EXPECT_EQ(StripAmpersandsAndDots("&Apri..."), "Apri");
    EXPECT_EQ(StripAmpersandsAndDots("Salva &con nome..."), "Salva con nome");
    EXPECT_EQ(StripAmpersandsAndDots(""), "");
}

TEST_F(AppFolderTest, InformationLineGoesToTheSinkWhileThereIsOne)
{
    AddMainInfoMessage("nessuno ascolta", INFO_NOTE); // no main window: nothing happens
    ClearMainInfoMessages();

    QStringList lines;
    int clears = 0;
    // The sink refers to local variables of this test, so the old one must be set again before
    // they go out of scope.
    TMainInfoSink old = SetMainInfoSink(
        {[&](const QString& text, int kind) { lines << QString::number(kind) + ':' + text; }, [&] { ++clears; }});
    AddMainInfoMessage("Punto 12 non trovato", INFO_ERROR);
    ShowOnOffMessage(true);
    ShowOnOffMessage(false);
    ClearMainInfoMessages();
    SetMainInfoSink(old);
    EXPECT_EQ(lines, QStringList({"3:Punto 12 non trovato", "0:" + LoadLangString(414), "0:" + LoadLangString(416)}));
    EXPECT_EQ(clears, 1);
    // If both messages had the same text, the check above could not tell on from off.
    EXPECT_NE(LoadLangString(414), LoadLangString(416));
    EXPECT_EQ(GetNewProjectName(), LoadLangString(1005));
    EXPECT_FALSE(GetNewProjectName().isEmpty());
}

TEST(ShellUtils, TranslucentFillUsesTheWindowsColourAtHalfAlpha)
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const int32_t square[] = {2, 2, 18, 2, 18, 18, 2, 18};
    {
        QPainter p(&image);
        // Source mode writes the colour with its alpha straight into the pixel, without blending,
        // so the value can be compared exactly.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        FillPolygonTranslucent({&p, 0x000000FF, square, 4}); // pure red as a COLORREF
    }
    // A COLORREF has red in its lowest byte and QImage in the third, so 0x000000FF becomes FF0000
    // with alpha 0x80 in front.
    EXPECT_EQ(image.pixel(10, 10), 0x80FF0000u);
    EXPECT_EQ(image.pixel(0, 0), 0x00000000u);

    // a self-crossing outline leaves its inner part empty (alternate fill)
    image.fill(Qt::transparent);
    // Five points joined by skipping neighbours: the outline runs twice round the centre, so (10,
    // 10) counts as outside, while (10, 3) lies in the upper tip and is crossed once.
    const int32_t star[] = {10, 0, 16, 19, 0, 7, 19, 7, 4, 19};
    {
        QPainter p(&image);
        FillPolygonTranslucent({&p, 0x0000FF00, star, 5});
    }
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0);
    EXPECT_EQ(qAlpha(image.pixel(10, 3)), 0x80);
    EXPECT_EQ(qGreen(image.pixel(10, 3)), 0xFF);
}

TEST(ShellUtils, FocusTests)
{
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    auto* childForm = new QWidget;
    auto* edit = new QLineEdit(childForm);
    QMdiSubWindow* sub = area->addSubWindow(childForm);
    auto* mainEdit = new QLineEdit(&main);
    QWidget otherForm;
    auto* otherEdit = new QLineEdit(&otherForm);

    SetAppMainForm(nullptr);
    EXPECT_FALSE(IsFocusInsideControl(&main)) << "no main form";
    SetAppMainForm(&main);
    main.show();
    sub->show();
    area->setActiveSubWindow(sub);
    main.activateWindow();
    // Qt hands out the focus only in an active window, so the activation has to be processed
    // before a widget asks for it.
    QApplication::processEvents();

    edit->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    EXPECT_TRUE(IsFocusInsideControl(childForm));
    EXPECT_TRUE(IsFocusInsideControl(&main));
    EXPECT_FALSE(IsFocusInsideControl(&otherForm));
    EXPECT_FALSE(IsFocusInsideControl(nullptr));
    EXPECT_TRUE(IsFocusInActiveMDIChild());

    // This field belongs to the main window but not to the MDI child, which separates the two
    // questions.
    mainEdit->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(IsFocusInsideControl(childForm));
    EXPECT_TRUE(IsFocusInsideControl(&main));
    EXPECT_FALSE(IsFocusInActiveMDIChild());

    otherForm.show();
    otherForm.activateWindow();
    otherEdit->setFocus();
    QApplication::processEvents();
    // Whether a second window becomes active depends on the platform, so these checks run only if
    // the focus really moved.
    if (QApplication::focusWidget() == otherEdit) {
        EXPECT_TRUE(IsFocusInsideControl(&otherForm));
        EXPECT_TRUE(IsFocusInsideControl(&main)) << "any focused widget of the application counts for the main form";
        EXPECT_FALSE(IsFocusInActiveMDIChild());
    }
    // The main form is a local object and must not stay registered after it is destroyed.
    SetAppMainForm(nullptr);
}

TEST(ShellUtils, FmtSettingsSaverPutsTheFormatBack)
{
    // Italian writes 1.234,5, so both the fixed format inside the block and the return to the old
    // one can be seen.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    {
        // Takes the current format when it is made and gives it back when the block ends, so the
        // change must come after it and within its scope.
        TFmtSettingsSaver saver;
        EXPECT_TRUE(saver.IsHolding());
        TFmtSettingsSaver::UseFixedNumberFormat();
        EXPECT_EQ(QLocale().toString(1234.5, 'f', 1), "1234.5");
    }
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 1), "1.234,5");
    QLocale::setDefault(QLocale::c());
}
