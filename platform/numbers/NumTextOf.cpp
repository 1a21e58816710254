#include "platform/numbers/NumTextOf.h"

#include "platform/numbers/CBrvNoManager.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumFmt.h"

#include <QString>

namespace {

constexpr int kCapacity = 512;

bool IsShowable(double v)
{
    return numRealIsFinite(v) && IsUsableReal(v, USABLE_LIMIT_DIALOG);
}

std::u16string Result(int32_t ok, const char16_t* buf)
{
    return ok ? std::u16string(buf) : std::u16string(NUM_UNUSABLE_TEXT);
}

// Blank and "---" read as the undefined real.
bool IsUndefinedText(const char16_t* text)
{
    const QString t = QString::fromUtf16(text).trimmed();
    return t.isEmpty() || t == QStringView(NUM_UNUSABLE_TEXT);
}

} // namespace

std::u16string NumDistText(double metres, int kind, int decimals, bool withUnit)
{
    if (!IsShowable(metres))
        return NUM_UNUSABLE_TEXT;
    const CBrvNoManager& m = CurrentNoManager();
    int system = 0, unit = 0;
    if (!m.KindUnit(kind, system, unit))
        m.KindUnit(NUM_KIND_DISTANCE, system, unit);
    if (decimals < 0)
        decimals = m.GetDistDecimals();
    char16_t buf[kCapacity];
    return Result(distRealFormatW(buf, kCapacity, metres, withUnit ? uint32_t(NUMFMT_UNIT_SYMBOL) : 0u, int16_t(system),
                                  int16_t(unit), int16_t(unit), NUM_FORM_FIXED, int16_t(decimals)),
                  buf);
}

std::u16string NumPlainText(double value, int decimals)
{
    if (!IsShowable(value))
        return NUM_UNUSABLE_TEXT;
    char16_t buf[kCapacity];
    if (decimals == NUM_KIND_PLAIN)
        return Result(numRealFormatW(buf, kCapacity, value, NUM_FORM_SHORTEST, 0), buf);
    if (decimals < 0)
        decimals = CurrentNoManager().GetRealDecimals();
    return Result(numRealFormatW(buf, kCapacity, value, NUM_FORM_FIXED, int16_t(decimals)), buf);
}

std::u16string NumAngleText(double radians, int unit, int decimals, bool withUnit)
{
    if (!IsShowable(radians))
        return NUM_UNUSABLE_TEXT;
    const CBrvNoManager& m = CurrentNoManager();
    if (unit < 0)
        unit = m.GetAngleUnit();
    if (decimals < 0)
        decimals = m.GetAngleDecimals();
    char16_t buf[kCapacity];
    return Result(angRealFormatW(buf, kCapacity, radians, withUnit ? uint32_t(NUMFMT_UNIT_SYMBOL) : 0u, int16_t(unit),
                                 NUM_FORM_FIXED, int16_t(decimals)),
                  buf);
}

double NumDistScan(const char16_t* text, int kind, bool& ok)
{
    ok = text != nullptr;
    if (!text || IsUndefinedText(text))
        return UNDEFINED_REAL;
    const CBrvNoManager& m = CurrentNoManager();
    int system = 0, unit = 0;
    if (!m.KindUnit(kind, system, unit))
        m.KindUnit(NUM_KIND_DISTANCE, system, unit);
    double v = UNDEFINED_REAL;
    uint32_t error = 0;
    distRealScanW(text, &v, nullptr, int16_t(system), int16_t(unit), &error);
    ok = error == 0;
    return v;
}

double NumPlainScan(const char16_t* text, bool& ok)
{
    ok = text != nullptr;
    if (!text || IsUndefinedText(text))
        return UNDEFINED_REAL;
    double v = UNDEFINED_REAL;
    uint32_t error = 0;
    numRealScanW(text, &v, &error);
    ok = error == 0;
    return v;
}

double NumAngleScan(const char16_t* text, int unit, bool& ok)
{
    ok = text != nullptr;
    if (!text || IsUndefinedText(text))
        return UNDEFINED_REAL;
    if (unit < 0)
        unit = CurrentNoManager().GetAngleUnit();
    double v = UNDEFINED_REAL;
    uint32_t error = 0;
    angRealScanW(text, &v, nullptr, int16_t(unit), &error);
    ok = error == 0;
    return v;
}
