/*
 * Converts number text to integers and reals through the number layer, and formats distances and
 * angles back into padded text. The scanners stack up: a field scan sorts out blank fields, the
 * view scan under it refuses damaged bytes and trims, and the number layer reads what is left. A
 * real that cannot be read ends as the undefined real with a false or Damaged result, so the
 * return value has to be checked before the number is used. Nothing is kept between calls; units
 * and scale come in with each one.
 */
#include "drivers/framework/NumberTextHelpers.h"

#include "platform/numbers/NumFmt.h"

#include <algorithm>
#include <string>

namespace {

// The text without blanks at both ends, zero-ended: the text itself when it has none (the usual
// case of a reader's field), else a trimmed copy.
class TTrimmedText {
public:
    // Null text becomes an empty copy, so c_str() gives a zero-ended text in that case too. The
    // object may point into the caller's text or into its own m_copy, so it is used in place,
    // within the call that made it, and not copied.
    explicit TTrimmedText(const char16_t* text)
    {
        const std::u16string_view all = text ? std::u16string_view(text) : std::u16string_view();
        const std::u16string_view t = TrimBlanksW(all);
        // Trimming only takes characters off the ends, so equal sizes mean nothing was cut and the
        // caller's own terminator still fits. Null has size 0 on both sides as well, hence the
        // extra test.
        if (t.size() == all.size() && text) {
            m_text = text;
        } else {
            m_copy.assign(t);
            m_text = m_copy.c_str();
        }
    }
    const char16_t* c_str() const { return m_text; }

private:
    const char16_t* m_text;
    std::u16string m_copy;
};

// The number layer reports a failed scan by a positive count with an error word.
bool ScanFailed(int32_t count, uint32_t error)
{
    return count > 0 && error != NUMSCAN_OK;
}

// The finite test runs after a good scan too, so a scan without an error still gives false when
// its value is not finite.
bool FiniteOrUndefined(int32_t count, uint32_t error, double& value)
{
    if (ScanFailed(count, error))
        value = UNDEFINED_REAL;
    return numRealIsFinite(value);
}

constexpr int32_t kFormatCapacity = 256;

// Right-aligns by blanks in front: "12.345" with width 8 gets two, with width 4 it stays whole. A
// failed format starts from the empty string, so width 8 then gives eight blanks and false.
bool Padded(bool ok, const char16_t* buffer, int32_t width, CLWideStr& text)
{
    std::u16string s = ok ? std::u16string(buffer) : std::u16string();
    // The sign is tested first, since a negative width cast to size_t would become a huge count.
    if (width > 0 && s.size() < size_t(width))
        s.insert(0, size_t(width) - s.size(), u' ');
    text.Assign(s);
    return ok;
}

} // namespace

bool ScanIntegerText(const char16_t* text, int32_t& value, int32_t def)
{
    const TTrimmedText t(text);
    uint32_t error = NUMSCAN_OK;
    const int32_t count = numIntScanW(t.c_str(), &value, &error);
    if (ScanFailed(count, error)) {
        // The scan was handed value itself, so the default is put in after the failure and not
        // before the call.
        value = def;
        return false;
    }
    return true;
}

bool ScanRealText(const char16_t* text, double& value)
{
    const TTrimmedText t(text);
    uint32_t error = NUMSCAN_OK;
    const int32_t count = numRealScanW(t.c_str(), &value, &error);
    return FiniteOrUndefined(count, error, value);
}

bool ScanDistanceText(const char16_t* text, double& value, const NumberUnitSettings& units)
{
    const TTrimmedText t(text);
    uint32_t error = NUMSCAN_OK;
    // The unit code the scan reports in found is not handed on; the caller gets only the value.
    int16_t found = 0;
    const int32_t count = distRealScanW(t.c_str(), &value, &found, units.DistanceUnit, units.DistanceVariant, &error);
    return FiniteOrUndefined(count, error, value);
}

bool ScanAngleText(const char16_t* text, double& value, const NumberUnitSettings& units)
{
    const TTrimmedText t(text);
    uint32_t error = NUMSCAN_OK;
    int16_t found = 0;
    const int32_t count = angRealScanW(t.c_str(), &value, &found, units.AngleUnit, &error);
    return FiniteOrUndefined(count, error, value);
}

namespace {

// A field held as a view is read whole. A zero or another control byte can only come from a
// damaged file and no number holds one: the field does not read, whatever stands around it.
template <class Scan> bool ScanFieldView(std::u16string_view text, double& value, Scan scan)
{
    // The test sees the field before trimming, so a damaged byte at either end counts as well as
    // one in the middle.
    if (HasDamagedByteW(text)) {
        value = UNDEFINED_REAL;
        return false;
    }
    return scan(TrimBlanksW(text), value);
}

// Blank is decided before the scan. From there on a false scan can only mean Damaged, which
// includes a text that scans to a value that is not finite.
template <class Scan> TFieldScan ScanField(std::u16string_view text, double& value, Scan scan)
{
    if (IsBlankField(text)) {
        value = UNDEFINED_REAL;
        return TFieldScan::Blank;
    }
    return ScanFieldView(text, value, scan) ? TFieldScan::Read : TFieldScan::Damaged;
}

} // namespace

bool IsBlankField(std::u16string_view text)
{
    return TrimBlanksW(text).empty();
}

// The copy supplies the terminating zero. It is made after the damage test, otherwise a NUL inside
// the field would end the text early and "12<NUL>34" would read as 12.
bool ScanRealView(std::u16string_view text, double& value)
{
    // the number layer reads a real from a zero-ended text only; a real field is rare
    return ScanFieldView(text, value,
                         [](std::u16string_view t, double& v) { return ScanRealText(std::u16string(t).c_str(), v); });
}

bool ScanDistanceView(std::u16string_view text, double& value, const NumberUnitSettings& units)
{
    // The view scanner takes the length from the view, so no zero-ended copy is made here.
    return ScanFieldView(text, value, [&units](std::u16string_view t, double& v) {
        uint32_t error = NUMSCAN_OK;
        int16_t found = 0;
        const int32_t count = distRealScanView(t, &v, &found, units.DistanceUnit, units.DistanceVariant, &error);
        return FiniteOrUndefined(count, error, v);
    });
}

bool ScanAngleView(std::u16string_view text, double& value, const NumberUnitSettings& units)
{
    return ScanFieldView(text, value, [&units](std::u16string_view t, double& v) {
        uint32_t error = NUMSCAN_OK;
        int16_t found = 0;
        const int32_t count = angRealScanView(t, &v, &found, units.AngleUnit, &error);
        return FiniteOrUndefined(count, error, v);
    });
}

// The text passes the damage test and the trimming twice, in ScanField and again in ScanRealView;
// the second pass finds nothing left to do.
TFieldScan ScanRealField(std::u16string_view text, double& value)
{
    return ScanField(text, value, [](std::u16string_view t, double& v) { return ScanRealView(t, v); });
}

TFieldScan ScanDistanceField(std::u16string_view text, double& value, const NumberUnitSettings& units)
{
    return ScanField(text, value, [&units](std::u16string_view t, double& v) { return ScanDistanceView(t, v, units); });
}

TFieldScan ScanAngleField(std::u16string_view text, double& value, const NumberUnitSettings& units)
{
    return ScanField(text, value, [&units](std::u16string_view t, double& v) { return ScanAngleView(t, v, units); });
}

TFieldScan ScanDistanceFieldEx(std::u16string_view text, double& value, const NumberUnitSettings& units, double scale)
{
    // the field view has no damaged byte in it by then (ScanFieldView refuses one)
    return ScanField(text, value, [&units, scale](std::u16string_view t, double& v) {
        // The scaled scan needs a zero-ended text. The temporary string lives until the call
        // returns, which is long enough because only the number is kept.
        return ScanDistanceTextEx(std::u16string(t).c_str(), v, units, scale);
    });
}

TFieldScan ScanAngleFieldEx(std::u16string_view text, double& value, const NumberUnitSettings& units, double scale)
{
    return ScanField(text, value, [&units, scale](std::u16string_view t, double& v) {
        return ScanAngleTextEx(std::u16string(t).c_str(), v, units, scale);
    });
}

bool ScanDistanceTextEx(const char16_t* text, double& value, const NumberUnitSettings& units, double scale)
{
    const TTrimmedText t(text);
    uint32_t error = NUMSCAN_OK;
    int16_t found = 0;
    const int32_t count =
        distRealScanWEx(t.c_str(), &value, &found, units.DistanceUnit, units.DistanceVariant, scale, &error);
    return FiniteOrUndefined(count, error, value);
}

bool ScanAngleTextEx(const char16_t* text, double& value, const NumberUnitSettings& units, double scale)
{
    const TTrimmedText t(text);
    uint32_t error = NUMSCAN_OK;
    int16_t found = 0;
    const int32_t count = angRealScanWEx(t.c_str(), &value, &found, units.AngleUnit, scale, &error);
    return FiniteOrUndefined(count, error, value);
}

bool FormatDistanceText(const NumberUnitSettings& units, int32_t width, int16_t decimals, CLWideStr& text,
                        double value)
{
    char16_t buffer[kFormatCapacity] = {};
    // Zero from the formatter means failure; Padded then ignores the buffer and builds the text
    // from blanks alone.
    const bool ok = distRealFormatW(buffer, kFormatCapacity, value, 0, units.DistanceUnit, units.DistanceVariant,
                                    units.DistanceVariant, NUM_FORM_FIXED, decimals) != 0;
    return Padded(ok, buffer, width, text);
}

// Works as FormatDistanceText does, but passes the wrap flag for the angle and has no unit variant
// to pass.
bool FormatAngleText(const NumberUnitSettings& units, int32_t width, int16_t decimals, CLWideStr& text,
                     double value)
{
    char16_t buffer[kFormatCapacity] = {};
    const bool ok =
        angRealFormatW(buffer, kFormatCapacity, value, NUMFMT_ANGLE_WRAP, units.AngleUnit, NUM_FORM_FIXED, decimals) != 0;
    return Padded(ok, buffer, width, text);
}

bool IsBlankOrNumberText(std::u16string_view text, TNumberField kind, const NumberUnitSettings& units)
{
    double v = UNDEFINED_REAL;
    // Starting from Damaged makes a kind outside the switch answer false.
    TFieldScan read = TFieldScan::Damaged;
    switch (kind) {
    case TNumberField::Real:
        read = ScanRealField(text, v);
        break;
    case TNumberField::Distance:
        read = ScanDistanceField(text, v, units);
        break;
    case TNumberField::Angle:
        read = ScanAngleField(text, v, units);
        break;
    }
    // a number beyond what a job holds (1e300) would reach the job as no value at all: the row is
    // told as unread instead of losing the field without a word
    return read == TFieldScan::Blank || (read == TFieldScan::Read && IsUsableReal(v, USABLE_LIMIT_DIALOG));
}
