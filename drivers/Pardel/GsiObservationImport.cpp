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
    bool codeLost = false; // the last code row's code did not read: the current code is missing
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
        s.codeLost = false;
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
    if (IsDamagedGsiWord(row, 0)) {
        // the code did not read: the points after it take none, never the one before; and a
        // station row (OCUPAR) cannot be told from another, so that a station of the row's shape
        // opens without a name and keeps the readings after it off the station before
        s.code.clear();
        s.codeLost = true;
        if (stationType && (HasWord(row, 42) || MayHaveLostGsiWord(row, 42)))
            s.job->AddDamagedStation(nullptr);
        return;
    }
    const std::u16string first = WordText(row.Words[0]);
    if (!stationType) {
        TakeWordText(s, 255, first);
        return;
    }
    if (first == u"OCUPAR") {
        const GSIWORD* w42 = FindReadGsiWord(42, row);
        if (MayHaveLostGsiWord(row, 42)) {
            s.job->AddDamagedStation(nullptr); // its name did not read
        } else {
            const std::u16string name = w42 ? TrimmedWordText(*w42) : kDefaultStationName;
            s.job->AddStation(name.c_str(), nullptr);
        }
        // a station code that did not read is missing, not the current code of the points
        const GSIWORD* w43 = FindReadGsiWord(43, row);
        std::u16string code = w43 ? WordText(*w43) : u"0";
        // the current code stands in for none: one that did not read leaves the station none
        if (!MayHaveLostGsiWord(row, 43) && !(code == u"0" && s.codeLost)) {
            if (code == u"0")
                code += s.code;
            TakeWordText(s, 1, code);
        }
        if (HasWord(row, 44)) {
            // the instrument height is a distance here, not a code text
            ORVIKGSIROW heightRow;
            const bool read = row.IsValid ? ParseGsiRow(s.item.Source.Str(), TGsiIndexSet{44}, TGsiIndexSet{}, heightRow) &&
                                                heightRow.IsValid
                                          : ReadDamagedGsiRow(s.item.Source.Str(), TGsiIndexSet{44}, TGsiIndexSet{}, heightRow);
            if (const GSIWORD* h = read ? FindReadGsiWord(44, heightRow) : nullptr)
                s.job->SetInstrumentHeight(h->Value);
        }
    } else if (first == u"RE") {
        s.code.clear();
        s.codeLost = false;
    }
}

void ReadObservation(TObservationReadStatus& s, const std::u16string& name)
{
    const ORVIKGSIROW& row = s.item.Row;
    GSIWORD vertical;
    const bool face2 =
        GetGsiWord(22, row, vertical) && IsUsableReal(vertical.Value, USABLE_LIMIT_DIALOG) && vertical.Value > PIGRE;
    // a reading whose name did not read, or of which no reading did, is left out with all it holds
    if (IsDamagedGsiWord(row, 0) || (!row.IsValid && !HasReadGsiMeasurement(row)))
        s.job->AddDamagedMeasuredPoint(nullptr);
    else
        s.job->AddMeasuredPoint(name.c_str(), nullptr);
    s.job->SetCurrentPointRemark(StripLeadingZeros(s.code).c_str());
    // without its vertical angle the face of the horizontal one is not known: both are missing
    const bool faceLost = MayHaveLostGsiWord(row, 22);
    for (int32_t i = 1; i < row.WordCount; ++i) {
        const GSIWORD& w = row.Words[i];
        if (IsDamagedGsiWord(row, i))
            continue;
        switch (w.WordIndex) {
        case 21:
            if (!faceLost)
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
    // a remark that did not read is missing, not the current code
    if (MayHaveLostGsiWord(row, 71))
        s.job->SetCurrentPointRemark(u"");
}

void ReadCoordinatePoint(TObservationReadStatus& s, const std::u16string& name)
{
    const ORVIKGSIROW& row = s.item.Row;
    // a point whose name did not read is left out with its coordinates
    if (IsDamagedGsiWord(row, 0))
        s.job->AddDamagedKnownPoint(nullptr);
    else
        s.job->AddKnownPoint(name.c_str(), nullptr);
    for (int32_t i = 1; i < row.WordCount; ++i) {
        const GSIWORD& w = row.Words[i];
        if (IsDamagedGsiWord(row, i))
            continue;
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
    rows.SetKeepDamaged(true); // a damaged row still opens what it stood for; told as invalid
    while (rows.Take(s.item)) {
        const ORVIKGSIROW& row = s.item.Row;
        if (row.IsMessage || row.WordCount == 0)
            continue;
        switch (row.Words[0].WordIndex) {
        case 41:
            ReadCodeBlock(s);
            break;
        case 11:
            if (!ReadPointRow(s) && row.IsValid)
                ++unplaced;
            break;
        default:
            // a damaged row of no kind that can be told may have been a code row: its code is
            // missing for the points after it
            if (!row.IsValid) {
                s.code.clear();
                s.codeLost = true;
            }
            break;
        }
    }
    if (unreadRows)
        *unreadRows = rows.InvalidRows() + unplaced;
    return S_OK;
}
