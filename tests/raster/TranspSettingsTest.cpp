// The transparency rules on pixel probes, and the record exchanged whole.

#include "platform/raster/TranspSettings.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {
// Four pixels: white, black, red, a mid grey half transparent.
QImage Probe()
{
    QImage img(4, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(255, 255, 255, 255));
    img.setPixel(1, 0, qRgba(0, 0, 0, 255));
    img.setPixel(2, 0, qRgba(255, 0, 0, 255));
    img.setPixel(3, 0, qRgba(128, 128, 128, 128));
    return img;
}

int AlphaAt(const QImage& img, int x)
{
    return qAlpha(img.pixel(x, 0));
}
} // namespace

TEST(TranspSettings, EachModeClearsWhatItSays)
{
    struct Case {
        const char* name;
        STranspSettings s;
        int alpha[4];
    };
    STranspSettings none;
    STranspSettings global;
    global.Mode = STranspSettings::ModeGlobal;
    global.GlobalLevel = 127;
    STranspSettings white;
    white.Mode = STranspSettings::ModeByColors;
    white.ColorCount = 1;
    white.Colors[0] = 0x00FFFFFF;
    STranspSettings notRed = white;
    notRed.Colors[0] = 0x000000FF; // 0x00BBGGRR: red
    notRed.ColorLogic = 0;
    STranspSettings dark;
    dark.Mode = STranspSettings::ModeByLuminosity;
    dark.LumMin = 0;
    dark.LumMax = 100;
    STranspSettings bright = dark;
    bright.LumLogic = 0;
    STranspSettings alpha;
    alpha.Mode = STranspSettings::ModeAlpha;
    alpha.InvertAlpha = 1;
    const Case cases[] = {
        {"none", none, {255, 255, 255, 128}},
        {"global 127", global, {127, 127, 127, 64}},
        {"white transparent", white, {0, 255, 255, 128}},
        {"all but red transparent", notRed, {0, 0, 255, 0}},
        {"dark transparent", dark, {255, 0, 0, 128}},        // red's luminosity is 76
        {"outside the dark range", bright, {0, 255, 255, 0}}, // grey's is 128
        {"inverted alpha", alpha, {0, 0, 0, 127}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage out = imgApplyTransparency(Probe(), c.s);
        for (int x = 0; x < 4; ++x)
            EXPECT_NEAR(AlphaAt(out, x), c.alpha[x], 1) << x;
    }
}

TEST(TranspSettings, TheForcedColourPaintsOnlyWhatStaysVisible)
{
    STranspSettings s;
    s.Mode = STranspSettings::ModeByColors;
    s.ColorCount = 1;
    s.Colors[0] = 0x00FFFFFF;
    s.ForceColor = 1;
    s.ForcedColor = 0x00FF0000; // blue
    const QImage out = imgApplyTransparency(Probe(), s).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(AlphaAt(out, 0), 0);
    EXPECT_EQ(out.pixel(1, 0), qRgba(0, 0, 255, 255));
    EXPECT_EQ(out.pixel(2, 0), qRgba(0, 0, 255, 255));
    EXPECT_TRUE(s.ChangesPixels());
}

TEST(TranspSettings, TheRecordTravelsWholeAndAForeignBlobIsTheDefault)
{
    STranspSettings s;
    s.Mode = STranspSettings::ModeByLuminosity;
    s.LumMin = 10;
    s.LumMax = 200;
    s.ColorCount = 3;
    s.Colors[2] = 0x00123456;
    const QByteArray bytes = s.ToBytes();
    ASSERT_EQ(bytes.size(), 99);
    EXPECT_EQ(uint8_t(bytes[91]), 10); // luminosity minimum at byte 91
    EXPECT_TRUE(STranspSettings::FromBytes(bytes) == s);
    EXPECT_TRUE(STranspSettings::FromBytes(bytes.left(98)) == STranspSettings());
    EXPECT_FALSE(STranspSettings().ChangesPixels());
    QByteArray many = bytes;
    many[6] = char(200); // a count past twenty is held at twenty
    EXPECT_EQ(uint32_t(STranspSettings::FromBytes(many).ColorCount), 20u); // packed record: compare a copy
}
