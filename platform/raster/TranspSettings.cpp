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

// Whether the luminosity rule drops a colour. The luminosity rounds (r 299 + g 587 + b 114) / 1000
// to the nearest: the range is compared on the weighted sum itself, with no division per pixel.
class LuminosityRule
{
public:
    explicit LuminosityRule(const STranspSettings& s)
        : m_From(1000 * int(s.LumMin) - 500), m_To(1000 * int(s.LumMax) + 500), m_InsideGoes(s.LumLogic != 0)
    {
    }
    bool Drops(QRgb px) const
    {
        const int sum = qRed(px) * 299 + qGreen(px) * 587 + qBlue(px) * 114;
        return ((sum >= m_From) & (sum < m_To)) == m_InsideGoes;
    }

private:
    int m_From, m_To;
    bool m_InsideGoes;
};

// Whether the list of colours drops a colour.
class ColourListRule
{
public:
    explicit ColourListRule(const STranspSettings& s)
        : m_Count(std::min(uint32_t(s.ColorCount), uint32_t(STranspSettings::kMaxColors))), m_ListedGo(s.ColorLogic != 0)
    {
        for (uint32_t i = 0; i < m_Count; ++i)
            m_Listed[i] = imgColorRefToRgb(s.Colors[i]) & 0x00FFFFFFu;
    }
    bool Drops(QRgb px) const
    {
        const QRgb rgb = px & 0x00FFFFFFu;
        return (std::find(m_Listed, m_Listed + m_Count, rgb) != m_Listed + m_Count) == m_ListedGo;
    }

private:
    QRgb m_Listed[STranspSettings::kMaxColors] = {};
    uint32_t m_Count;
    bool m_ListedGo;
};

void ApplyMode(const QImage& in, QImage& out, const STranspSettings& s, bool keepClear)
{
    switch (s.Mode) {
    case STranspSettings::ModeGlobal: {
        const int level = s.GlobalLevel;
        ApplyRule(in, out, s, [level](QRgb px) { return qAlpha(px) * level / 255; }, keepClear);
        break;
    }
    case STranspSettings::ModeByColors: {
        const ColourListRule rule(s);
        ApplyRule(in, out, s, [&rule](QRgb px) { return rule.Drops(px) ? 0 : qAlpha(px); }, keepClear);
        break;
    }
    case STranspSettings::ModeByLuminosity: {
        const LuminosityRule rule(s);
        ApplyRule(in, out, s, [&rule](QRgb px) { return rule.Drops(px) ? 0 : qAlpha(px); }, keepClear);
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

// In place on pixels sampled from an opaque picture, for a rule that keeps or drops each pixel
// whole: a clear pixel stays clear, an opaque one is kept (or forced) opaque or cleared, with
// none of the general rule's premultiplying.
template <class Rule>
void KeepOrDrop(QImage& sampled, const STranspSettings& s, const Rule& rule)
{
    const QRgb forced = imgColorRefToRgb(s.ForcedColor) | 0xFF000000u;
    const bool force = s.ForceColor != 0;
    const int w = sampled.width();
    for (int y = 0; y < sampled.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(sampled.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb px = row[x];
            const QRgb shown = force ? forced : px | 0xFF000000u;
            row[x] = qAlpha(px) == 0 ? px : rule.Drops(px) ? 0u : shown;
        }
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
    if (s.Mode == STranspSettings::ModeByLuminosity)
        return KeepOrDrop(sampled, s, LuminosityRule(s));
    if (s.Mode == STranspSettings::ModeByColors)
        return KeepOrDrop(sampled, s, ColourListRule(s));
    ApplyMode(sampled, sampled, s, true);
}
