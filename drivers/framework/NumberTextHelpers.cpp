#include "drivers/framework/NumberTextHelpers.h"

#include "platform/numbers/NumFmt.h"

#include <string>

namespace {

// The text without blanks at both ends, zero-ended: the text itself when it has none (the usual
// case of a reader's field), else a trimmed copy.
class TTrimmedText {
public:
    explicit TTrimmedText(const char16_t* text)
    {
        const std::u16string_view all = text ? std::u16string_view(text) : std::u16string_view();
        const std::u16string_view t = TrimBlanksW(all);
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

bool FiniteOrUndefined(int32_t count, uint32_t error, double& value)
{
    if (ScanFailed(count, error))
        value = UNDEFINED_REAL;
    return numRealIsFinite(value);
}

constexpr int32_t kFormatCapacity = 256;

bool Padded(bool ok, const char16_t* buffer, int32_t width, CLWideStr& text)
{
    std::u16string s = ok ? std::u16string(buffer) : std::u16string();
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

// A field held as a view reads as its text read zero-ended would. A zero can only come from a
// damaged file, and no number holds one: a scan of a field with a zero fails, and is then made
// again of the part before the zero, so the fields of a sound row are not searched for one.
template <class Scan> bool ScanFieldView(std::u16string_view text, double& value, Scan scan)
{
    size_t b = 0;
    while (b < text.size() && text[b] <= u' ') {
        if (text[b] == 0) // the text ends before its first character
            return scan(std::u16string_view(), value);
        ++b;
    }
    const std::u16string_view t = TrimBlanksW(text.substr(b));
    if (scan(t, value))
        return true;
    const size_t zero = t.find(u'\0');
    return zero != std::u16string_view::npos && scan(TrimBlanksW(t.substr(0, zero)), value);
}

} // namespace

bool ScanDistanceView(std::u16string_view text, double& value, const NumberUnitSettings& units)
{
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
    const bool ok = distRealFormatW(buffer, kFormatCapacity, value, 0, units.DistanceUnit, units.DistanceVariant,
                                    units.DistanceVariant, NUM_FORM_FIXED, decimals) != 0;
    return Padded(ok, buffer, width, text);
}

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
    const std::u16string t(TrimBlanksW(text));
    if (t.empty())
        return true;
    double v = UNDEFINED_REAL;
    bool read = false;
    switch (kind) {
    case TNumberField::Real:
        read = ScanRealText(t.c_str(), v);
        break;
    case TNumberField::Distance:
        read = ScanDistanceText(t.c_str(), v, units);
        break;
    case TNumberField::Angle:
        read = ScanAngleText(t.c_str(), v, units);
        break;
    }
    // a number beyond what a job holds (1e300) would reach the job as no value at all: the row is
    // told as unread instead of losing the field without a word
    return read && IsUsableReal(v, USABLE_LIMIT_DIALOG);
}
