#include "platform/raster/TranspSettings.h"

#include <algorithm>
#include <cstring>

STranspSettings STranspSettings::FromBytes(const QByteArray& bytes)
{
    STranspSettings s;
    if (bytes.size() == qsizetype(sizeof(STranspSettings)))
        std::memcpy(&s, bytes.constData(), sizeof s);
    // The record is packed: its members are read by value, never bound to a reference.
    s.ColorCount = std::min(uint32_t(s.ColorCount), uint32_t(kMaxColors));
    return s;
}

QByteArray STranspSettings::ToBytes() const
{
    return QByteArray(reinterpret_cast<const char*>(this), sizeof *this);
}

bool STranspSettings::ChangesPixels() const
{
    if (ForceColor)
        return true;
    switch (Mode) {
    case ModeGlobal:
        return GlobalLevel != 255;
    case ModeByColors:
        return ColorCount > 0 || ColorLogic == 0;
    case ModeByLuminosity:
    case ModeAlpha:
        return true;
    default:
        return false;
    }
}

bool STranspSettings::operator==(const STranspSettings& o) const
{
    return std::memcmp(this, &o, sizeof *this) == 0;
}

uint32_t imgRgbToColorRef(QRgb rgb)
{
    return uint32_t(qRed(rgb)) | uint32_t(qGreen(rgb)) << 8 | uint32_t(qBlue(rgb)) << 16;
}

QRgb imgColorRefToRgb(uint32_t c)
{
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

int imgLuminosity(QRgb rgb)
{
    return (qRed(rgb) * 299 + qGreen(rgb) * 587 + qBlue(rgb) * 114 + 500) / 1000;
}

QImage imgApplyTransparency(const QImage& picture, const STranspSettings& s)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    const uint32_t count = std::min(uint32_t(s.ColorCount), uint32_t(STranspSettings::kMaxColors));
    QRgb listed[STranspSettings::kMaxColors];
    for (uint32_t i = 0; i < count; ++i)
        listed[i] = imgColorRefToRgb(s.Colors[i]) & 0x00FFFFFFu;
    const QRgb forced = imgColorRefToRgb(s.ForcedColor) & 0x00FFFFFFu;
    const int w = out.width();
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb px = line[x];
            int alpha = qAlpha(px);
            switch (s.Mode) {
            case STranspSettings::ModeGlobal:
                alpha = alpha * s.GlobalLevel / 255;
                break;
            case STranspSettings::ModeByColors: {
                const QRgb rgb = px & 0x00FFFFFFu;
                const bool inList = std::find(listed, listed + count, rgb) != listed + count;
                if (inList == (s.ColorLogic != 0))
                    alpha = 0;
                break;
            }
            case STranspSettings::ModeByLuminosity: {
                const int lum = imgLuminosity(px);
                const bool inside = lum >= s.LumMin && lum <= s.LumMax;
                if (inside == (s.LumLogic != 0))
                    alpha = 0;
                break;
            }
            case STranspSettings::ModeAlpha:
                if (s.InvertAlpha)
                    alpha = 255 - alpha;
                break;
            default:
                break;
            }
            const QRgb rgb = s.ForceColor ? forced : (px & 0x00FFFFFFu);
            line[x] = alpha == 0 ? 0u : (uint32_t(alpha) << 24 | rgb);
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
