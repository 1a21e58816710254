#pragma once
// The number fields of one row as a reader scans them: each field read whole (NumberTextHelpers'
// field scans), and whether any of them was damaged (a letter, a NUL, a byte left over), so that
// the reader tells the row once as unreadable while it keeps the row's other values; a damaged
// field is left without a value, never read as its part before the fault.

#include "drivers/framework/NumberTextHelpers.h"

#include <string_view>

// A name, code or label of a row: the field itself, or nothing when it holds a damaged byte (a
// NUL or another control byte, HasDamagedByteW), which then sets damaged: cut or trimmed at the
// byte it would be another name ("A1" of "A1<NUL>2", "A" of "A<0x11>").
inline std::u16string_view TextField(std::u16string_view field, bool& damaged)
{
    if (!HasDamagedByteW(field))
        return field;
    damaged = true;
    return {};
}

// Whether a record's type or tag holding a damaged byte may have been word: its other characters
// (ASCII letters in either case; digits passed over when skipDigits, as a row number's) stand in
// word in their order. A damaged row that may have opened a station or a point must still open
// one, so that what follows it does not reach the one before.
inline bool MayHaveBeenWord(std::u16string_view text, std::u16string_view word, bool skipDigits = false)
{
    size_t k = 0;
    for (char16_t c : text) {
        if (c < u' ' || (skipDigits && c >= u'0' && c <= u'9'))
            continue;
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
        while (k < word.size() && word[k] != c)
            ++k;
        if (k == word.size())
            return false;
        ++k;
    }
    return true;
}

class TRowNumbers {
public:
    // True when the field read; false when blank or damaged (value then undefined).
    bool Real(std::u16string_view field, double& value) { return Noted(ScanRealField(field, value)); }
    bool Distance(std::u16string_view field, double& value, const NumberUnitSettings& units)
    {
        return Noted(ScanDistanceField(field, value, units));
    }
    bool DistanceEx(std::u16string_view field, double& value, const NumberUnitSettings& units, double scale)
    {
        return Noted(ScanDistanceFieldEx(field, value, units, scale));
    }
    bool Angle(std::u16string_view field, double& value, const NumberUnitSettings& units)
    {
        return Noted(ScanAngleField(field, value, units));
    }
    bool AngleEx(std::u16string_view field, double& value, const NumberUnitSettings& units, double scale)
    {
        return Noted(ScanAngleFieldEx(field, value, units, scale));
    }
    // A name, code or label of the row: true when it holds no damaged byte (a NUL or another
    // control byte); else the row is marked damaged and the caller leaves the text out, since the
    // text cut at the byte would be another name or code (a point named A1 for A1<NUL>2).
    bool Text(std::u16string_view field)
    {
        if (!HasDamagedByteW(field))
            return true;
        m_damaged = true;
        return false;
    }
    // Marks the row damaged for a field the reader checks on its own.
    void MarkDamaged() { m_damaged = true; }
    bool Damaged() const { return m_damaged; }
    // The next row starts undamaged; true when the row just read was damaged.
    bool Next()
    {
        const bool was = m_damaged;
        m_damaged = false;
        return was;
    }

private:
    bool Noted(TFieldScan r)
    {
        m_damaged = m_damaged || r == TFieldScan::Damaged;
        return r == TFieldScan::Read;
    }
    bool m_damaged = false;
};
