// The new-image dialog: scales and sizes follow each other through the picture's size on paper,
// picks in the drawing, and what each way of closing leaves in the record.

#include "transform/images/FormImageFromFile.h"

#include "app/core/LangSupport.h"
#include "platform/com/SmartRef.h"
#include "platform/raster/LImage.h"
#include "tests/support/ScriptedInOut.h"
#include "tests/support/TestEnv.h"

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// A picture of 0.2 x 0.1 m on paper (200 x 100 pixels at 1000 dots a metre).
TSmartRef<KImgMgr::ILImage> Picture(int dotsPerMeter = 1000)
{
    QImage pic(200, 100, QImage::Format_RGB32);
    pic.fill(Qt::white);
    pic.setDotsPerMeterX(dotsPerMeter);
    pic.setDotsPerMeterY(dotsPerMeter);
    TSmartRef<KImgMgr::ILImage> img;
    imgCreateNew(pic, img.Put());
    return img;
}

void Retype(QLineEdit* e, const QString& text)
{
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

double Num(QLineEdit* e)
{
    return e->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

class FormImageFromFileTest : public ::testing::Test {
protected:
    void SetUp() override { LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040); }
};
} // namespace

TEST_F(FormImageFromFileTest, ScaleAndSizeFollowEachOtherThroughThePaperSize)
{
    auto img = Picture();
    TFormImageFromFileParams p;
    p.Image = img.Get();
    TFormImageFromFile dlg(nullptr, &p, nullptr);
    dlg.show();
    EXPECT_NEAR(Num(dlg.Width_M), 20, 1e-6); // 0.2 m at scale 100
    EXPECT_NEAR(Num(dlg.Height_M), 10, 1e-6);
    EXPECT_EQ(dlg.Width_Pixel->text(), QStringLiteral("200"));
    EXPECT_EQ(dlg.DPI_X->text(), QStringLiteral("25")); // 1000 dots a metre
    EXPECT_EQ(dlg.BitXPixel->text(), QStringLiteral("32"));
    Retype(dlg.Width_M, QStringLiteral("40"));
    EXPECT_NEAR(p.ScaleX, 200, 1e-9);
    EXPECT_NEAR(Num(dlg.ScalaX), 200, 1e-6);
    EXPECT_NEAR(p.ScaleY, 100, 1e-9); // the other side stays
    Retype(dlg.ScalaY, QStringLiteral("50"));
    EXPECT_NEAR(p.Height, 5, 1e-9);
    EXPECT_NEAR(Num(dlg.Height_M), 5, 1e-6);
}

TEST_F(FormImageFromFileTest, WithoutAnImageTheFieldsStayApart)
{
    TFormImageFromFileParams p;
    TFormImageFromFile dlg(nullptr, &p, nullptr);
    dlg.show();
    Retype(dlg.Width_M, QStringLiteral("40"));
    EXPECT_EQ(p.ScaleX, 100);
    EXPECT_FALSE(dlg.btnPickWidth->isEnabled()); // no picks without an input service
}

TEST_F(FormImageFromFileTest, PicksChangeTheRecordAndACancelledOneNothing)
{
    auto img = Picture();
    TFormImageFromFileParams p;
    p.Image = img.Get();
    TScriptedInOut input;
    input.Distances = {30};
    input.Angles = {0.5};
    TFormImageFromFile dlg(nullptr, &p, &input);
    dlg.btnPickWidth->click();
    EXPECT_DOUBLE_EQ(p.Width, 30);
    EXPECT_NEAR(p.ScaleX, 150, 1e-9); // the scale follows the picked size
    EXPECT_NEAR(Num(dlg.ScalaX), 150, 1e-6);
    dlg.btnPickHeight->click(); // nothing left in the script: Escape
    EXPECT_NEAR(p.Height, 10, 1e-9);
    dlg.btnPickAngle->click();
    EXPECT_DOUBLE_EQ(p.Rotation, 0.5);
}

TEST_F(FormImageFromFileTest, EachButtonEndsWithItsResult)
{
    auto img = Picture();
    struct Case {
        const char* button;
        int result;
        double centreX; // what the record holds afterwards
    };
    for (const Case& c : {Case{"btnOk", TFormImageFromFile::ResultOk, 123},
                          Case{"btnCancel", TFormImageFromFile::ResultCancel, 0},
                          Case{"btnGeoRef", TFormImageFromFile::ResultGeoRef, 0}}) {
        SCOPED_TRACE(c.button);
        TFormImageFromFileParams p;
        p.Image = img.Get();
        TFormImageFromFile dlg(nullptr, &p, nullptr);
        dlg.show();
        Retype(dlg.CoordX, QStringLiteral("123"));
        QTimer::singleShot(0, &dlg, [&] { dlg.findChild<QPushButton*>(QLatin1String(c.button))->click(); });
        EXPECT_EQ(dlg.exec(), c.result);
        // Georeferenzia places at the centre last picked (none: 0), not the typed one.
        EXPECT_DOUBLE_EQ(p.CenterX, c.centreX);
    }
}
