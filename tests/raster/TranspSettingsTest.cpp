// The transparency rules on pixel probes, and the record exchanged whole.

#include "platform/raster/TranspSettings.h"

#include <QImage>

#include <cstring>
#include <vector>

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

// Reads row 0, the one row the probe has.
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
        // Expected alpha of the probe's pixels in their order: white, black, red, grey.
        int alpha[4];
    };
    STranspSettings none;
    STranspSettings global;
    global.Mode = STranspSettings::ModeGlobal;
    // The level scales the alpha already there: 255 * 127 / 255 is 127, and the grey's 128 * 127 /
    // 255 is 63.75, which the margin of 1 below accepts as 63 or 64.
    global.GlobalLevel = 127;
    STranspSettings white;
    white.Mode = STranspSettings::ModeByColors;
    white.ColorCount = 1;
    white.Colors[0] = 0x00FFFFFF;
    // Copied from the white rule, so it keeps the mode and the count of one. With the logic at 0
    // the listed colour stays and the others are cleared.
    STranspSettings notRed = white;
    notRed.Colors[0] = 0x000000FF; // 0x00BBGGRR: red
    notRed.ColorLogic = 0;
    STranspSettings dark;
    // The logic flag keeps its default, which clears what lies inside the range. Black at 0 and
    // red at 76 fall within 0 to 100 and vanish, while white and grey keep their own alpha.
    dark.Mode = STranspSettings::ModeByLuminosity;
    dark.LumMin = 0;
    dark.LumMax = 100;
    STranspSettings bright = dark;
    bright.LumLogic = 0;
    STranspSettings alpha;
    alpha.Mode = STranspSettings::ModeAlpha;
    // Opaque pixels become clear, and the grey's 128 becomes 255 - 128 = 127.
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
    // The rule's result is premultiplied. It is brought back to straight ARGB so that the
    // comparisons below are made on plain colours.
    const QImage out = imgApplyTransparency(Probe(), s).convertToFormat(QImage::Format_ARGB32);
    // White is the listed colour, so it stays clear although a colour is forced. Painting it would
    // bring back what the rule removed.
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
    // Three colours are counted but one is filled in, so the comparison after the round trip also
    // covers entries left at their default.
    s.ColorCount = 3;
    s.Colors[2] = 0x00123456;
    const QByteArray bytes = s.ToBytes();
    ASSERT_EQ(bytes.size(), 99);
    EXPECT_EQ(uint8_t(bytes[91]), 10); // luminosity minimum at byte 91
    EXPECT_TRUE(STranspSettings::FromBytes(bytes) == s);
    // One byte short of 99, the record is refused as a whole: nothing of the mode or the limits
    // set above comes through.
    EXPECT_TRUE(STranspSettings::FromBytes(bytes.left(98)) == STranspSettings());
    EXPECT_FALSE(STranspSettings().ChangesPixels());
    QByteArray many = bytes;
    // Byte 6 belongs to the colour count. Loops over the listed colours run up to that count, so
    // an unchecked value from a foreign record would take them past the list.
    many[6] = char(200); // a count past twenty is held at twenty
    EXPECT_EQ(uint32_t(STranspSettings::FromBytes(many).ColorCount), 20u); // packed record: compare a copy
}

// The one-pass rule gives, pixel for pixel, what the rule on the straight colours followed by
// the platform's premultiplying gives, for each source format pictures are kept in, every alpha
// and every mode.
TEST(TranspSettings, OnePassMatchesTheRuleOnStraightColoursThenPremultiplied)
{
    // Alpha is (x + 29y) modulo 256, so each row of 256 pixels runs through every alpha once. The
    // other channels follow different steps, which keeps colour and alpha from moving together.
    QImage straight(256, 64, QImage::Format_ARGB32);
    for (int y = 0; y < straight.height(); ++y)
        for (int x = 0; x < straight.width(); ++x)
            straight.setPixel(x, y, qRgba((x * 7 + y) & 255, (y * 37) & 255, (x ^ y * 5) & 255, (x + y * 29) & 255));
    // The slow statement of the rules used as the yardstick: the picture is turned into straight
    // ARGB, each pixel is judged on its unmultiplied colour, and Qt premultiplies at the end. A
    // new mode or flag in the rules has to be added here too, or the comparison no longer means
    // anything.
    auto reference = [](const QImage& picture, const STranspSettings& s) {
        QImage out = picture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                const QRgb px = out.pixel(x, y);
                int alpha = qAlpha(px);
                // Colours are compared without their alpha, so a listed colour matches however
                // transparent the pixel is.
                const QRgb rgb = px & 0x00FFFFFFu;
                if (s.Mode == STranspSettings::ModeGlobal)
                    alpha = alpha * s.GlobalLevel / 255;
                else if (s.Mode == STranspSettings::ModeByColors) {
                    bool listed = false;
                    for (uint32_t i = 0; i < s.ColorCount; ++i)
                        listed = listed || (imgColorRefToRgb(s.Colors[i]) & 0x00FFFFFFu) == rgb;
                    // One test serves both logics: with the flag set the listed pixels are
                    // cleared, with 0 the unlisted ones.
                    if (listed == (s.ColorLogic != 0))
                        alpha = 0;
                } else if (s.Mode == STranspSettings::ModeByLuminosity) {
                    const int lum = imgLuminosity(px);
                    // Both limits belong to the range: with 40 to 150, a luminosity of 40 or 150
                    // counts as inside.
                    if ((lum >= s.LumMin && lum <= s.LumMax) == (s.LumLogic != 0))
                        alpha = 0;
                } else if (s.Mode == STranspSettings::ModeAlpha && s.InvertAlpha) {
                    alpha = 255 - alpha;
                }
                // The forced colour is stored as 0x00BBGGRR and has to be turned into Qt's order
                // before it is combined with the alpha.
                const QRgb shown = s.ForceColor ? imgColorRefToRgb(s.ForcedColor) & 0x00FFFFFFu : rgb;
                out.setPixel(x, y, alpha == 0 ? 0u : (uint32_t(alpha) << 24 | shown));
            }
        return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    std::vector<STranspSettings> rules(6);
    rules[0].Mode = STranspSettings::ModeGlobal;
    rules[0].GlobalLevel = 77;
    rules[1].Mode = STranspSettings::ModeByColors;
    rules[1].ColorCount = 2;
    // The listed colours are taken from the pattern itself, so the rule has something to match.
    // Pixel (3, 0), for example, is red 21, green 0, blue 3.
    rules[1].Colors[0] = imgRgbToColorRef(straight.pixel(3, 0));
    rules[1].Colors[1] = imgRgbToColorRef(straight.pixel(100, 7));
    rules[2] = rules[1];
    rules[2].ColorLogic = 0;
    rules[2].ForceColor = 1;
    rules[2].ForcedColor = 0x00336699;
    rules[3].Mode = STranspSettings::ModeByLuminosity;
    rules[3].LumMin = 40;
    rules[3].LumMax = 150;
    rules[4] = rules[3];
    rules[4].LumLogic = 0;
    rules[5].Mode = STranspSettings::ModeAlpha;
    rules[5].InvertAlpha = 1;
    for (QImage::Format f : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32,
                             QImage::Format_RGB888, QImage::Format_Grayscale8}) {
        const QImage picture = straight.convertToFormat(f);
        for (size_t r = 0; r < rules.size(); ++r) {
            SCOPED_TRACE(testing::Message() << "format " << int(f) << " rule " << r);
            const QImage got = imgApplyTransparency(picture, rules[r]);
            ASSERT_EQ(got.format(), QImage::Format_ARGB32_Premultiplied);
            const QImage want = reference(picture, rules[r]);
            int differ = 0;
            // Only the bytes of the pixels are compared, four each, because row padding may hold
            // anything. The count is of differing rows, not pixels.
            for (int y = 0; y < got.height(); ++y)
                differ += std::memcmp(got.constScanLine(y), want.constScanLine(y), size_t(got.width()) * 4) != 0;
            EXPECT_EQ(differ, 0);
        }
    }
    // A part of a picture read in place (rows of the whole picture) gives the part's pixels.
    const QImage whole = straight.convertToFormat(QImage::Format_RGB32);
    const QRect part(17, 5, 100, 30);
    // The view owns no pixels: it starts 17 * 4 = 68 bytes into row 5 and steps by the row length
    // of the whole picture, which therefore has to outlive it. Stepping by its own width would
    // slant the rows.
    const QImage view(whole.constScanLine(part.top()) + part.left() * 4, part.width(), part.height(),
                      whole.bytesPerLine(), whole.format());
    EXPECT_EQ(imgApplyTransparency(view, rules[3]), imgApplyTransparency(whole.copy(part), rules[3]));

    // In place on pixels sampled from an opaque picture: clear pixels stay clear (even where the
    // rule would make a pixel visible), the others come out as from the picture itself.
    QImage sampled = whole.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // One pixel in every third row is cleared, at a column that moves with the row: row 3 at
    // column 3, row 51 at column 1.
    for (int y = 0; y < sampled.height(); y += 3)
        reinterpret_cast<QRgb*>(sampled.scanLine(y))[y % 50] = 0;
    for (size_t r = 0; r < rules.size(); ++r) {
        SCOPED_TRACE(testing::Message() << "in place, rule " << r);
        // The call rewrites the picture it is given, so each rule gets a copy and starts from the
        // same sampled pixels.
        QImage got = sampled.copy();
        imgApplyTransparencyToSampled(got, rules[r]);
        // The expected picture comes from the opaque original, then gets the same holes. Without
        // that step the inverted alpha rule would disagree, as it turns a clear pixel's 0 into
        // 255.
        QImage want = imgApplyTransparency(whole, rules[r]);
        for (int y = 0; y < sampled.height(); y += 3)
            reinterpret_cast<QRgb*>(want.scanLine(y))[y % 50] = 0;
        EXPECT_EQ(got, want);
    }
}
