/*
 * Keeps 256 colour entries and looks them up by index, by nearest colour or by a drawing's colour
 * value. Methods that take an index check its range, so a bad one ends in a fallback, an empty
 * name or false. Use is tracked twice: as a mark per index and as the highest used index plus one.
 */
#include "platform/cadengine/GCadPalette.h"

CGCadPalette::CGCadPalette()
{
    // The first sixteen are the classic CAD colours; the rest a grey ramp.
    static const QRgb base[16] = {0xFF000000, 0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF, 0xFF0000FF,
                                  0xFFFF00FF, 0xFFFFFFFF, 0xFF808080, 0xFFC0C0C0, 0xFF800000, 0xFF808000,
                                  0xFF008000, 0xFF008080, 0xFF000080, 0xFF800080};
    m_Entries.resize(256);
    for (int i = 0; i < 256; ++i) {
        // The ramp takes its grey from the index itself: 16 gives 16,16,16 and 255 gives white.
        QRgb c = i < 16 ? base[i] : qRgb(i, i, i);
        m_Entries[i].ScreenRGB = c;
        m_Entries[i].PrintRGB = c;
    }
}

int CGCadPalette::GetUsedCount(int index) const
{
    if (index < 0 || index >= GetPalCount())
        return 0;
    const bool used = index < 16 || (size_t(index) < m_Marked.size() && m_Marked[size_t(index)]);
    return used ? 255 : 0;
}

void CGCadPalette::UseColor(int index)
{
    if (index >= 0 && size_t(index) < m_Marked.size())
        m_Marked[size_t(index)] = true;
    // Using a colour can only raise the count: from 0, using 40 and then 7 leaves it at 41.
    if (index >= 0 && index < GetPalCount() && index + 1 > m_Used)
        m_Used = index + 1;
}

QString CGCadPalette::GetColorName(int index) const
{
    return index >= 0 && index < GetPalCount() ? m_Entries[index].Name : QString();
}

QString CGCadPalette::GetVisualColorName(int index) const
{
    QString n = GetColorName(index);
    return n.isEmpty() ? QStringLiteral("Colore %1").arg(index) : n;
}

QRgb CGCadPalette::GetScreenColor(int index) const
{
    return GetColor(index, 0xFF000000);
}

QRgb CGCadPalette::GetColor(int index, QRgb fallback) const
{
    return index >= 0 && index < GetPalCount() ? m_Entries[index].ScreenRGB : fallback;
}

// Compares squared red, green and blue distances to the screen colours and ignores alpha. On a tie
// the lowest index wins: with the default entries 128,128,128 gives 8, not 128.
int CGCadPalette::GetColorIndexNearest(QRgb rgb) const
{
    int best = 0;
    long bestD = -1;
    for (int i = 0; i < GetPalCount(); ++i) {
        QRgb c = m_Entries[i].ScreenRGB;
        long dr = qRed(c) - qRed(rgb), dg = qGreen(c) - qGreen(rgb), db = qBlue(c) - qBlue(rgb);
        long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

bool CGCadPalette::GetData(int index, SGCadPaletteData& out) const
{
    if (index < 0 || index >= GetPalCount())
        return false;
    out = m_Entries[index];
    return true;
}

bool CGCadPalette::SetData(int index, const SGCadPaletteData& in)
{
    if (index < 0 || index >= GetPalCount())
        return false;
    m_Entries[index] = in;
    return true;
}

// Palette kinds take value[0] as the index, and one out of range gives black, not byLayer.
QRgb CGCadPalette::ToRgb(const tagCOLORSTRUCT& c, QRgb byLayer) const
{
    switch (c.kind) {
    case gcCOLOR_RGB:
    case gcCOLOR_RGBLIKE:
        return qRgb(c.value[0], c.value[1], c.value[2]);
    case gcCOLOR_PALETTE:
    case gcCOLOR_PALETTELIKE:
        return GetScreenColor(c.value[0]);
    default:
        return byLayer;
    }
}

void CGCadPalette::ForgetSymbol(const void* symbol)
{
    // One symbol may serve several entries, as pen and as brush, so the walk does not stop at the
    // first match.
    for (SGCadPaletteData& d : m_Entries) {
        if (d.PenSymbol == symbol)
            d.PenSymbol = nullptr;
        if (d.BrushSymbol == symbol)
            d.BrushSymbol = nullptr;
    }
}
