#pragma once
// How a raster image is drawn transparent: not at all, by one level, by a list of colours, by a
// luminosity range or by its own alpha channel; in every mode the parts left visible may be
// forced to one colour. The record is exchanged whole (99 bytes).

#include <QByteArray>
#include <QImage>

#include <cstdint>

#pragma pack(push, 1)
struct STranspSettings {
    enum : uint32_t { ModeNone = 0, ModeGlobal = 1, ModeByColors = 2, ModeByLuminosity = 3, ModeAlpha = 4 };
    static constexpr int kMaxColors = 20;

    uint32_t Mode = ModeNone;
    uint8_t GlobalLevel = 255;     // 255 opaque, 0 invisible
    uint8_t ColorLogic = 1;        // 1 the listed colours are transparent, 0 the others
    uint32_t ColorCount = 0;       // 0 to 20
    uint32_t Colors[kMaxColors] = {}; // 0x00BBGGRR
    uint8_t LumLogic = 1;          // 1 inside the range is transparent, 0 outside
    uint8_t LumMin = 0;
    uint8_t LumMax = 255;
    uint8_t InvertAlpha = 0;
    uint8_t ForceColor = 0;
    uint32_t ForcedColor = 0; // 0x00BBGGRR

    // The record of a blob kept by an image; the default one for a blob of another size.
    static STranspSettings FromBytes(const QByteArray& bytes);
    QByteArray ToBytes() const;
    // True when drawing with these settings changes any pixel.
    bool ChangesPixels() const;
    bool operator==(const STranspSettings& o) const;
};
#pragma pack(pop)
static_assert(sizeof(STranspSettings) == 99);

// 0x00BBGGRR of a Qt colour and back.
uint32_t imgRgbToColorRef(QRgb rgb);
QRgb imgColorRefToRgb(uint32_t colorRef);
// Luminosity 0 (black) to 255 (white) of a colour.
int imgLuminosity(QRgb rgb);

// The picture as the settings draw it (premultiplied ARGB): transparent pixels cleared, the
// global level applied, visible parts forced to the colour when asked. The picture itself is
// not changed.
QImage imgApplyTransparency(const QImage& picture, const STranspSettings& settings);
// The rule applied in place to the pixels of a premultiplied image sampled from an opaque
// picture: its clear pixels (outside the picture) stay clear, the others are read as opaque.
void imgApplyTransparencyToSampled(QImage& sampled, const STranspSettings& settings);
