/*
 * Writes a job's known points to a stream as delimited text rows. The writer links a text stream
 * first, then turns the layout number into field lengths and walks the points by index, skipping
 * those it cannot fetch or place. Each row is collected as a list of fields and joined in one
 * step, so swapping, the optional code and the separator stay independent of each other.
 */
#include "drivers/framework/CoordinateTextWriter.h"

#include "drivers/framework/HostInterface.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "platform/numbers/RealValue.h"
#include "platform/storage/TextStream.h"

namespace {

struct TLayout {
    size_t nameKeepsLast;
    size_t codeKeepsFirst;
    bool withCode;
};

TLayout LayoutOf(int32_t code)
{
    switch (code) {
    case 7:
    case 8:
        return {15, 15, true};
    case 11:
    case 12:
    case 13:
        return {16, 16, true};
    case 14:
    case 15:
        return {20, 0, false};
    default:
        return {20, 16, true};
    }
}

std::u16string CoordinateText(IDRJobObject* point, int32_t attribute)
{
    double v = UNDEFINED_REAL;
    point->GetValue(attribute, &v);
    // Callers have already checked east and north, so this mainly serves the height: a point
    // without one keeps its row and its column count.
    if (numRealIsNAN(v))
        return u"0.000";
    CLWideStr text;
    FormatDistanceText(NumberUnitSettings{}, 0, 3, text, v);
    return text.Str();
}

} // namespace

std::u16string JoinWithSeparator(char16_t separator, const std::vector<std::u16string>& texts)
{
    std::u16string row;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            row += separator;
        row += texts[i];
    }
    return row;
}

HRESULT WriteCoordinateTextFile(IDRJob* job, int32_t layout, int32_t separatorMode, IStream* stream, uint32_t,
                                int32_t swap)
{
    TSmartRef<ITextStream> out;
    HRESULT hr = StgLinkTextFile(stream, STG_TEXT_WRITE, 0, out.Put());
    if (FAILED(hr))
        return hr;
    // Checked after the link, so a link failure is still reported when there is no job.
    if (!job)
        return S_OK;
    const TLayout lay = LayoutOf(layout);
    const char16_t sep = separatorMode == 1 ? u' ' : u',';
    int32_t count = 0;
    job->GetKnownPointCount(&count);
    for (int32_t i = 0; i < count; ++i) {
        TSmartRef<IDRKnownPoint> point;
        if (FAILED(job->GetKnownPoint(i, point.Put())) || !point)
            continue;
        CLWideStr nameText;
        point->GetName(&nameText);
        std::u16string_view name = TrimBlanksW(nameText.Str());
        // Long names lose their beginning: with 15 kept, an 18-character name drops its first 3.
        // The size test also keeps the unsigned subtraction from wrapping on short names.
        if (name.size() > lay.nameKeepsLast)
            name = name.substr(name.size() - lay.nameKeepsLast);
        double east = UNDEFINED_REAL, north = UNDEFINED_REAL;
        point->GetValue(DRA_EAST, &east);
        point->GetValue(DRA_NORTH, &north);
        if (!IsUsableReal(east, USABLE_LIMIT_DIALOG) || !IsUsableReal(north, USABLE_LIMIT_DIALOG))
            continue;
        std::u16string first = CoordinateText(point.Get(), DRA_EAST);
        std::u16string second = CoordinateText(point.Get(), DRA_NORTH);
        if (swap)
            std::swap(first, second);
        std::vector<std::u16string> fields{std::u16string(name), first, second,
                                           CoordinateText(point.Get(), DRA_HEIGHT)};
        if (lay.withCode) {
            CLWideStr codeText;
            point->GetCode(&codeText);
            // Codes are cut at the end, unlike names; a shorter code passes whole.
            fields.emplace_back(TrimBlanksW(codeText.Str()).substr(0, lay.codeKeepsFirst));
        }
        std::u16string row = JoinWithSeparator(sep, fields);
        // Mode 2 closes the row with a comma, since only mode 1 selects the blank.
        if (separatorMode == 2)
            row += sep;
        // A failed write ends the export at once; rows written before it are not undone here.
        hr = out->WriteLine(row.c_str());
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}
