/*
 * Turns metres, radians and plain reals into text and back, using the units and decimals of the
 * current number manager. Single conversions ask the manager on each call and go through the
 * NumFmt formatters and scanners. For many values, NumRealTextFormOf resolves a kind into a form
 * once, NumRealDigitsTo writes the digits from it, and NumRealTextTo or NumRealTextAppend widens
 * them and adds the unit. A form is a copy of the settings, so it must be built again after they
 * change.
 */
#include "platform/numbers/NumTextOf.h"

#include "platform/numbers/CBrvNoManager.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumFmt.h"
#include "platform/numbers/NumText.h"
#include "platform/numbers/NumUnitTable.h"

#include <QString>

#include <algorithm>
#include <string_view>

namespace {

// With 17 decimals the longest fixed text of a double takes 1 + 309 + 1 + 17 = 328 characters,
// which leaves room for a unit symbol and the ending zero.
constexpr int kCapacity = 512;

// The gate in front of every value written here: one that fails either test becomes "---" and does
// not reach a formatter.
bool IsShowable(double v)
{
    return numRealIsFinite(v) && IsUsableReal(v, USABLE_LIMIT_DIALOG);
}

// A formatter that fails leaves an empty text, so the choice rests on ok; otherwise a failure
// would show as a blank field.
std::u16string Result(int32_t ok, const char16_t* buf)
{
    return ok ? std::u16string(buf) : std::u16string(NUM_UNUSABLE_TEXT);
}

// Blank and "---" read as the undefined real.
bool IsUndefinedText(const char16_t* text)
{
    // Trimming comes first, so "---" with blanks around it counts as undefined too.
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
    // A kind without a distance unit is written in the unit of NUM_KIND_DISTANCE.
    // NumRealTextFormOf differs here: it gives such a kind a plain real's form.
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
    // NUM_KIND_PLAIN is itself negative, so this test must stay ahead of the one below, which
    // would take it for a request for the manager's decimals.
    if (decimals == NUM_KIND_PLAIN)
        return Result(numRealFormatW(buf, kCapacity, value, NUM_FORM_SHORTEST, 0), buf);
    if (decimals < 0)
        decimals = CurrentNoManager().GetRealDecimals();
    return Result(numRealFormatW(buf, kCapacity, value, NUM_FORM_FIXED, int16_t(decimals)), buf);
}

SNumRealTextForm NumRealTextFormOf(int kind, bool withUnit)
{
    SNumRealTextForm f;
    const CBrvNoManager& m = CurrentNoManager();
    int system = 0, unit = 0;
    if (m.KindUnit(kind, system, unit)) {
        // If the unit is not in the table, Mode stays Unusable and each value written with the
        // form comes out as "---".
        if (const DistUnitEntry* u = FindDistUnit(system, unit)) {
            f.Mode = SNumRealTextForm::Distance;
            f.Num = u->num;
            f.Den = u->den;
            f.Decimals = m.GetDistDecimals();
            // Points into the constant unit table, so copies of the form can be kept without
            // owning the symbol.
            f.Symbol = withUnit ? u->symbol : nullptr;
        }
    } else if (kind == NUM_KIND_PLAIN) {
        f.Mode = SNumRealTextForm::Shortest;
    } else {
        f.Mode = SNumRealTextForm::Fixed;
        f.Decimals = m.GetRealDecimals();
    }
    return f;
}

// The digits get no ending zero; the returned end is the only mark of their length.
char* NumRealDigitsTo(const SNumRealTextForm& form, double value, char* out, const char16_t** symbol)
{
    char* end = nullptr;
    const char16_t* unit = nullptr;
    char* const room = out + NUM_REAL_DIGITS_ROOM;
    if (IsShowable(value)) {
        switch (form.Mode) {
        // Multiplying by Den comes before dividing by Num: 1.5 m in mm (1/1000) is 1.5 * 1000 / 1
        // = 1500.
        case SNumRealTextForm::Distance:
            // metres (the usual unit) are the value itself: no product and quotient for each
            end = numtext::FormatFixedTo(form.Num == 1 && form.Den == 1 ? value : value * form.Den / form.Num,
                                         form.Decimals, out, room);
            unit = form.Symbol;
            break;
        case SNumRealTextForm::Shortest:
            end = numtext::FormatShortestTo(value, out, room);
            break;
        case SNumRealTextForm::Fixed:
            end = numtext::FormatFixedTo(value, form.Decimals, out, room);
            break;
        case SNumRealTextForm::Unusable:
            break;
        }
    }
    // Reached for a value that is not showable, an Unusable form, or a formatter's refusal such as
    // decimals above 17. The symbol is dropped so that "---" is not followed by a unit.
    if (!end) {
        unit = nullptr;
        const std::string_view unusable = "---";
        end = std::copy(unusable.begin(), unusable.end(), out);
    }
    if (symbol)
        *symbol = unit;
    return end;
}

void NumRealTextAppend(const SNumRealTextForm& form, double value, std::u16string& out)
{
    char digits[NUM_REAL_DIGITS_ROOM];
    const char16_t* symbol = nullptr;
    const char* end = NumRealDigitsTo(form, value, digits, &symbol);
    // The old length is taken before the resize, because it is where the new digits start.
    const size_t at = out.size(), n = size_t(end - digits);
    out.resize(at + n);
    std::copy(static_cast<const char*>(digits), end, out.begin() + std::ptrdiff_t(at));
    if (symbol) {
        out += u' ';
        out += symbol;
    }
}

int NumRealTextTo(const SNumRealTextForm& form, double value, char16_t* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return -1;
    char digits[NUM_REAL_DIGITS_ROOM];
    const char16_t* symbol = nullptr;
    const char* end = NumRealDigitsTo(form, value, digits, &symbol);
    const std::u16string_view tail = symbol ? std::u16string_view(symbol) : std::u16string_view();
    // "1.500" with the symbol "m" has n = 5 and length = 5 + 1 + 1 = 7, so it needs a capacity of
    // 8 with the ending zero.
    const size_t n = size_t(end - digits), length = n + (symbol ? 1 + tail.size() : 0);
    if (length + 1 > size_t(capacity)) {
        buffer[0] = 0;
        return -1;
    }
    char16_t* at = std::copy(static_cast<const char*>(digits), end, buffer);
    if (symbol) {
        *at++ = u' ';
        at = std::copy(tail.begin(), tail.end(), at);
    }
    *at = 0;
    return int(length);
}

int NumRealTextTo(double value, int kind, bool withUnit, char16_t* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return -1;
    return NumRealTextTo(NumRealTextFormOf(kind, withUnit), value, buffer, capacity);
}

std::u16string NumAngleText(double radians, int unit, int decimals, bool withUnit)
{
    if (!IsShowable(radians))
        return NUM_UNUSABLE_TEXT;
    const CBrvNoManager& m = CurrentNoManager();
    // A unit of zero or more goes to the formatter as given; if it is refused there, Result gives
    // "---".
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
    // Null and blank texts both return the undefined real, and only ok tells them apart: false for
    // null, true for blank or "---".
    ok = text != nullptr;
    if (!text || IsUndefinedText(text))
        return UNDEFINED_REAL;
    const CBrvNoManager& m = CurrentNoManager();
    int system = 0, unit = 0;
    if (!m.KindUnit(kind, system, unit))
        m.KindUnit(NUM_KIND_DISTANCE, system, unit);
    double v = UNDEFINED_REAL;
    uint32_t error = 0;
    // The unit found is not asked for, because the value comes back in metres whichever unit was
    // written.
    distRealScanW(text, &v, nullptr, int16_t(system), int16_t(unit), &error);
    // The returned count is positive on failure too, so success is read from the error word.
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
