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

namespace {
// One pass over the pixels (straight ARGB or opaque RGB32): each pixel's alpha decided by the
// rule, written premultiplied. The rule is chosen once per picture, not once per pixel.
template <class Rule>
void ApplyRule(const QImage& in, QImage& out, const STranspSettings& s, Rule alphaOf, bool keepClear = false)
{
    const QRgb forced = imgColorRefToRgb(s.ForcedColor) & 0x00FFFFFFu;
    const bool force = s.ForceColor != 0;
    const bool opaque = in.format() == QImage::Format_RGB32;
    const int w = in.width();
    for (int y = 0; y < in.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            QRgb px = src[x];
            if (keepClear) {
                if (qAlpha(px) == 0)
                    continue; // in place: it stays clear
                px |= 0xFF000000u;
            } else if (opaque) {
                px |= 0xFF000000u;
            }
            const int alpha = alphaOf(px);
            if (alpha == 0) {
                dst[x] = 0;
                continue;
            }
            const QRgb straight = uint32_t(alpha) << 24 | (force ? forced : (px & 0x00FFFFFFu));
            dst[x] = alpha == 255 ? straight : qPremultiply(straight);
        }
    }
}

void ApplyMode(const QImage& in, QImage& out, const STranspSettings& s, bool keepClear)
{
    switch (s.Mode) {
    case STranspSettings::ModeGlobal: {
        const int level = s.GlobalLevel;
        ApplyRule(in, out, s, [level](QRgb px) { return qAlpha(px) * level / 255; }, keepClear);
        break;
    }
    case STranspSettings::ModeByColors: {
        const uint32_t count = std::min(uint32_t(s.ColorCount), uint32_t(STranspSettings::kMaxColors));
        QRgb listed[STranspSettings::kMaxColors];
        for (uint32_t i = 0; i < count; ++i)
            listed[i] = imgColorRefToRgb(s.Colors[i]) & 0x00FFFFFFu;
        const bool listedGo = s.ColorLogic != 0;
        ApplyRule(in, out, s, [&listed, count, listedGo](QRgb px) {
            const QRgb rgb = px & 0x00FFFFFFu;
            const bool inList = std::find(listed, listed + count, rgb) != listed + count;
            return inList == listedGo ? 0 : qAlpha(px);
        }, keepClear);
        break;
    }
    case STranspSettings::ModeByLuminosity: {
        const int lo = s.LumMin, hi = s.LumMax;
        const bool insideGoes = s.LumLogic != 0;
        ApplyRule(in, out, s, [lo, hi, insideGoes](QRgb px) {
            const int lum = imgLuminosity(px);
            return (lum >= lo && lum <= hi) == insideGoes ? 0 : qAlpha(px);
        }, keepClear);
        break;
    }
    case STranspSettings::ModeAlpha: {
        const bool invert = s.InvertAlpha != 0;
        ApplyRule(in, out, s, [invert](QRgb px) { return invert ? 255 - qAlpha(px) : qAlpha(px); }, keepClear);
        break;
    }
    default:
        ApplyRule(in, out, s, [](QRgb px) { return qAlpha(px); }, keepClear);
        break;
    }
}
} // namespace

QImage imgApplyTransparency(const QImage& picture, const STranspSettings& s)
{
    if (picture.isNull())
        return {};
    // Opaque pictures (maps, orthophotos) are read as they are; any other is first made straight
    // ARGB by the platform, whose un-premultiplying the rule's colours follow.
    const QImage in = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                          ? picture
                          : picture.convertToFormat(QImage::Format_ARGB32);
    QImage out(in.size(), QImage::Format_ARGB32_Premultiplied);
    if (in.isNull() || out.isNull())
        return {};
    out.setDotsPerMeterX(in.dotsPerMeterX());
    out.setDotsPerMeterY(in.dotsPerMeterY());
    ApplyMode(in, out, s, false);
    return out;
}

void imgApplyTransparencyToSampled(QImage& sampled, const STranspSettings& s)
{
    if (sampled.isNull() || sampled.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    ApplyMode(sampled, sampled, s, true);
}
