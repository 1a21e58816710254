#include "drivers/Pardel/GsiObservationImport.h"

#include "drivers/framework/GsiRowSource.h"
#include "platform/numbers/RealValue.h"

namespace {

using GSIFormat::GSIWORD;
using GSIFormat::ORVIKGSIROW;

constexpr const char16_t* kDefaultStationName = u"100";

struct TObservationReadStatus {
    IDRJob* job = nullptr;
    TGsiRowItem item;
    std::u16string code; // current code, zeros not yet stripped
};

std::u16string WordText(const GSIWORD& word)
{
    return std::u16string(word.Text);
}

std::u16string TrimmedWordText(const GSIWORD& word)
{
    return std::u16string(TrimBlanksW(word.Text));
}

// A word's text (kind 255 keeps it as the current code, 1 codes the station, 2 remarks the
// current point).
void TakeWordText(TObservationReadStatus& s, int kind, std::u16string_view text)
{
    // zeros in front up to the row's word width, of which the last width characters stay
    const size_t width = s.item.Row.IsGsi16 ? 16 : 8;
    std::u16string t(width, u'0');
    t.append(text);
    t.erase(0, t.size() - width);
    switch (kind) {
    case 255:
        s.code = t;
        break;
    case 1:
        s.job->SetStationCode(StripLeadingZeros(t).c_str());
        break;
    default:
        s.job->SetCurrentPointRemark(StripLeadingZeros(t).c_str());
        break;
    }
}

bool HasWord(const ORVIKGSIROW& row, int32_t index)
{
    return FindGsiWord(index, row) >= 0;
}

void ReadCodeBlock(TObservationReadStatus& s)
{
    const ORVIKGSIROW& row = s.item.Row;
    const bool stationType = row.WordCount == 4 || (row.WordCount > 4 && (HasWord(row, 84) || HasWord(row, 81)));
    const std::u16string first = WordText(row.Words[0]);
    if (!stationType) {
        TakeWordText(s, 255, first);
        return;
    }
    if (first == u"OCUPAR") {
        GSIWORD word;
        const std::u16string name = GetGsiWord(42, row, word) ? TrimmedWordText(word) : kDefaultStationName;
        s.job->AddStation(name.c_str(), nullptr);
        std::u16string code = GetGsiWord(43, row, word) ? WordText(word) : u"0";
        if (code == u"0")
            code += s.code;
        TakeWordText(s, 1, code);
        if (HasWord(row, 44)) {
            // the instrument height is a distance here, not a code text
            ORVIKGSIROW heightRow;
            if (ParseGsiRow(s.item.Source.Str(), TGsiIndexSet{44}, TGsiIndexSet{}, heightRow) && heightRow.IsValid &&
                GetGsiWord(44, heightRow, word))
                s.job->SetInstrumentHeight(word.Value);
        }
    } else if (first == u"RE") {
        s.code.clear();
    }
}

void ReadObservation(TObservationReadStatus& s, const std::u16string& name)
{
    const ORVIKGSIROW& row = s.item.Row;
    GSIWORD vertical;
    const bool face2 =
        GetGsiWord(22, row, vertical) && IsUsableReal(vertical.Value, USABLE_LIMIT_DIALOG) && vertical.Value > PIGRE;
    s.job->AddMeasuredPoint(name.c_str(), nullptr);
    s.job->SetCurrentPointRemark(StripLeadingZeros(s.code).c_str());
    for (int32_t i = 1; i < row.WordCount; ++i) {
        const GSIWORD& w = row.Words[i];
        switch (w.WordIndex) {
        case 21:
            s.job->SetMeasuredPointValue(face2 ? DRA_HZ_FACE2 : DRA_HZ, w.Value);
            break;
        case 22:
            s.job->SetMeasuredPointValue(face2 ? DRA_V_FACE2 : DRA_V, w.Value);
            break;
        case 31:
            if (w.Value != 0)
                s.job->SetMeasuredPointValue(DRA_SDIST, w.Value);
            break;
        case 32:
            if (w.Value != 0)
                s.job->SetMeasuredPointValue(DRA_HDIST, w.Value);
            break;
        case 33:
            if (w.Value != 0)
                s.job->SetMeasuredPointValue(DRA_DHEIGHT, w.Value);
            break;
        case 71:
            TakeWordText(s, 2, WordText(w));
            break;
        case 87:
            s.job->SetTargetHeight(w.Value);
            break;
        default:
            break;
        }
    }
}

void ReadCoordinatePoint(TObservationReadStatus& s, const std::u16string& name)
{
    const ORVIKGSIROW& row = s.item.Row;
    s.job->AddKnownPoint(name.c_str(), nullptr);
    for (int32_t i = 1; i < row.WordCount; ++i) {
        const GSIWORD& w = row.Words[i];
        if (w.WordIndex >= 81 && w.WordIndex <= 83)
            s.job->SetCurrentPointValue(DRA_EAST + (w.WordIndex - 81), w.Value);
    }
}

// False when the row holds neither a horizontal angle nor an easting: nothing of it is placed.
bool ReadPointRow(TObservationReadStatus& s)
{
    const ORVIKGSIROW& row = s.item.Row;
    const std::u16string name = TrimmedWordText(row.Words[0]);
    if (HasWord(row, 21))
        ReadObservation(s, name);
    else if (HasWord(row, 81))
        ReadCoordinatePoint(s, name);
    else
        return false;
    return true;
}

} // namespace

std::u16string StripLeadingZeros(std::u16string_view text)
{
    size_t zeros = 0;
    while (zeros + 1 < text.size() && text[zeros] == u'0')
        ++zeros;
    return std::u16string(text.substr(zeros));
}

HRESULT ImportGsiObservationRows(IDRJob* job, IStream* stream, int64_t* unreadRows)
{
    if (!job)
        return E_POINTER;
    TObservationReadStatus s;
    s.job = job;
    // point rows of which nothing could be placed (most often the last row of a broken
    // transfer, cut before its angle); rows that did not parse at all are counted by the source
    int64_t unplaced = 0;
    TGsiRowSource rows(stream);
    while (rows.Take(s.item)) {
        const ORVIKGSIROW& row = s.item.Row;
        if (row.IsMessage || row.WordCount == 0)
            continue;
        switch (row.Words[0].WordIndex) {
        case 41:
            ReadCodeBlock(s);
            break;
        case 11:
            if (!ReadPointRow(s))
                ++unplaced;
            break;
        default:
            break;
        }
    }
    if (unreadRows)
        *unreadRows = rows.InvalidRows() + unplaced;
    return S_OK;
}
