#pragma once
// The drawing's colour palette: indexed colours with names, screen and print colours.

#include "platform/cadengine/CadTypes.h"

#include <QRgb>
#include <vector>

class CPenSymbol;
class CBrushSymbolBrevant;

struct SGCadPaletteData {
    QString Name;
    int32_t Untouched = 0;
    int32_t ThicknessMode = 0; // 0-2
    int32_t ColorMode = 0;     // 0-1
    QRgb ScreenRGB = 0;
    double Thickness = 0;
    QRgb PrintRGB = 0;
    CPenSymbol* PenSymbol = nullptr;
    CBrushSymbolBrevant* BrushSymbol = nullptr;
};

class CGCadPalette {
public:
    // Without a manager: the default colours.
    CGCadPalette();
    int GetPalCount() const { return int(m_Entries.size()); }
    // Entries in use (the highest used index + 1; may be 0).
    int GetUsedCount() const { return m_Used; }
    // The usage figure of one index, signed: above 245 (or negative) when the index is in use and
    // colour lists show it. The sixteen classic colours and the indices marked by UseColor are in
    // use.
    int GetUsedCount(int index) const;
    void UseColor(int index);
    // As read from a drawing stream (clamped to the entries).
    void SetUsedCount(int used) { m_Used = used < 0 ? 0 : (used > GetPalCount() ? GetPalCount() : used); }
    // Drops the entries' references to a symbol that goes away.
    void ForgetSymbol(const void* symbol);
    QString GetColorName(int index) const;
    // The name when set, else "Colore n".
    QString GetVisualColorName(int index) const;
    QRgb GetScreenColor(int index) const;
    QRgb GetColor(int index, QRgb fallback) const;
    int GetColorIndexNearest(QRgb rgb) const;
    bool GetData(int index, SGCadPaletteData& out) const;
    bool SetData(int index, const SGCadPaletteData& in);
    // Conversion flags: all black, grey, convert on screen, convert colour/thickness/pen/brush.
    uint8_t Flags[7] = {};
    // Screen colour of a colour value (palette kinds looked up, RGB kinds direct).
    QRgb ToRgb(const tagCOLORSTRUCT& c, QRgb byLayer = 0xFF000000) const;

private:
    std::vector<SGCadPaletteData> m_Entries;
    int m_Used = 0;
    std::vector<bool> m_Marked = std::vector<bool>(256, false);
};
