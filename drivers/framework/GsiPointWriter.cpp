/*
 * Turns a job's known points into GSI16 text, one row a point. ExportGsiPoints joins three parts
 * in order: GsiRowStart with the name, the coordinate words that format, and GsiRowEnd with the
 * text or code. Numbers and texts alike are filled to the word width by PadGsiValue, since readers
 * find the fields by position.
 */
#include "drivers/framework/GsiPointWriter.h"

#include "platform/numbers/RealValue.h"
#include "platform/storage/TextStream.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int32_t kBlockModulo = 10000;

std::u16string Ascii(const char* text)
{
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

} // namespace

// "12" at width 4 gives "0012"; an empty text gives all zeros. Callers cut long texts themselves.
std::u16string PadGsiValue(int32_t width, std::u16string_view text)
{
    const std::u16string_view t = TrimBlanksW(text);
    std::u16string out;
    if (width > 0 && t.size() < size_t(width))
        out.assign(size_t(width) - t.size(), u'0');
    out += t;
    return out;
}

std::u16string PadGsiWord(bool gsi16, std::u16string_view text)
{
    return PadGsiValue(gsi16 ? 16 : 8, text);
}

bool FormatGsiScaled(bool gsi16, double value, double scale, std::u16string& text)
{
    const int width = gsi16 ? 16 : 8;
    // Rounded up, as every GSI writer of the drivers has always written them.
    const double magnitude = std::ceil(std::fabs(value) * scale);
    // Tested before printing: it bounds the digits to the word width, and the negated comparison
    // also refuses a NaN magnitude.
    if (!IsUsableReal(value, USABLE_LIMIT_DIALOG) || !(magnitude < std::pow(10.0, width))) {
        text = u"+" + std::u16string(size_t(width), u' ');
        return false;
    }
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0.0lf", magnitude);
    // At scale 1000, -1.2345 becomes 1235 after rounding up, so GSI8 gives "-00001235".
    text = (value < 0 ? u"-" : u"+") + PadGsiWord(gsi16, Ascii(digits));
    return true;
}

bool FormatGsiThousandths(bool gsi16, double value, std::u16string& text)
{
    return FormatGsiScaled(gsi16, value, 1000.0, text);
}

bool FormatGsiCoordinate(bool gsi16, IDRJobObject* point, int32_t attribute, std::u16string& text)
{
    // Stays undefined for a null point, so FormatGsiScaled returns false.
    double v = UNDEFINED_REAL;
    if (point)
        point->GetValue(attribute, &v);
    return FormatGsiThousandths(gsi16, v, text);
}

std::u16string GsiRowStart(int32_t counter, const CLWideStr& name)
{
    return u"*11" + PadGsiValue(4, Ascii(std::to_string(counter % kBlockModulo).c_str())) + u"+" +
           PadGsiWord(true, TrimBlanksW(name.Str()).substr(0, 16));
}

std::u16string GsiRowEnd(IDRJobObject* object)
{
    CLWideStr text;
    object->GetAltText(&text);
    if (text.IsEmpty())
        object->GetCode(&text);
    return u" 71....+" + PadGsiWord(true, std::u16string_view(text.Str()).substr(0, 16)) + u" ";
}

HRESULT ExportGsiPoints(IDRJob* job, IStream* stream)
{
    TSmartRef<ITextStream> out;
    HRESULT hr = StgLinkTextFile(stream, STG_TEXT_WRITE, 0, out.Put());
    if (FAILED(hr))
        return hr;
    if (!job)
        return S_OK;
    int32_t count = 0;
    job->GetKnownPointCount(&count);
    // The last information character, '0', is the unit GsiDistanceToMetres divides by 1000, so it
    // must match FormatGsiThousandths.
    static const char16_t* const kWords[3] = {u" 81..00", u" 82..00", u" 83..00"};
    for (int32_t i = 0; i < count; ++i) {
        TSmartRef<IDRKnownPoint> point;
        // A skipped point still uses up its block number.
        if (FAILED(job->GetKnownPoint(i, point.Put())) || !point)
            continue;
        CLWideStr name;
        point->GetName(&name);
        std::u16string row = GsiRowStart(i, name);
        std::u16string value;
        // Relies on consecutive attribute ids from DRA_EAST, in the order of kWords; a value that
        // fails leaves out only its own word.
        for (int32_t k = 0; k < 3; ++k)
            if (FormatGsiCoordinate(true, point.Get(), DRA_EAST + k, value))
                row += kWords[k] + value;
        row += GsiRowEnd(point.Get());
        out->WriteLine(row.c_str());
    }
    return S_OK;
}
