#include "drivers/Trimble/TrimbleTaggedRecords.h"

#include "drivers/Trimble/TrimblePointLists.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/TextRows.h"
#include "platform/com/SmartRef.h"
#include "platform/core/StringList.h"
#include "platform/numbers/RealValue.h"
#include "platform/strings/Split.h"

#include <QString>

#include <array>

namespace {

// Row kinds by their place in the table, from 1.
constexpr std::array<std::u16string_view, 23> kRowKinds = {
    u"1",   u"2",   u"ENQ", u"STL", u"STA", u"STS", u"STC", u"INH", u"TMP", u"PRS", u"PPM", u"PSM",
    u"PPT", u"PPD", u"PPC", u"PPH", u"PFH", u"RTH", u"RTV", u"RTD", u"DAT", u"TIM", u"EOF"};

enum TRowKind : int32_t {
    KIND_NONE = 0,
    KIND_HEADER = 1,
    KIND_COORDINATES = 2,
    KIND_STS = 6,
    KIND_STC = 7,
    KIND_INH = 8,
    KIND_PPD = 14,
    KIND_PPC = 15,
    KIND_PPH = 16,
    KIND_RTH = 18,
    KIND_RTV = 19,
    KIND_RTD = 20,
    KIND_EOF = 23,
};

enum TFileKind { FILE_NONE = 0, FILE_POINT_LIST = 1, FILE_NUMBERED = 2, FILE_TAGGED = 3 };

int32_t RowKind(std::u16string_view code)
{
    const std::u16string upper = QString::fromUtf16(code.data(), code.size()).toUpper().toStdU16String();
    for (size_t i = 0; i < kRowKinds.size(); ++i)
        if (kRowKinds[i] == upper)
            return int32_t(i + 1);
    return KIND_NONE;
}

bool Contains(const char16_t* row, const char16_t* sub)
{
    return LStrPosPtrW(row, sub) != nullptr;
}

TFileKind DetectTaggedFile(IStringList* rows)
{
    rows->PrepareRows(1, 0);
    if (rows->GetCount() == 0)
        return FILE_NONE;
    const char16_t* first = rows->GetString(0);
    if (!Contains(first, u"ENQ:") && !Contains(first, u"00011:"))
        return FILE_POINT_LIST;
    if (rows->GetCount() < 2)
        return FILE_NONE;
    const char16_t* second = rows->GetString(1);
    return Contains(second, u"STL:") || Contains(second, u"STA:") || Contains(second, u"STS:") ? FILE_TAGGED
                                                                                               : FILE_NUMBERED;
}

// The row without its last character (a terminator or check character), cut at ':'.
std::vector<std::u16string> RowFields(const char16_t* row)
{
    std::u16string_view text = row ? row : u"";
    if (!text.empty())
        text.remove_suffix(1);
    return SplitBySepW(text, u':', 7);
}

HRESULT ReadNumberedCoordinates(IDRJob* job, IStringList* rows)
{
    const NumberUnitSettings units;
    for (int32_t i = 0; i < rows->GetCount(); ++i) {
        std::u16string_view text = rows->GetString(i);
        if (!text.empty())
            text.remove_suffix(1);
        std::vector<std::u16string> f = SplitBySepW(text, u':', 7);
        if (f.empty())
            f = SplitBySepW(text, u'*', 7);
        if (f.size() < 2 || f[0].empty() || f[1].empty() || LStrToIntDefW(f[0], 0) < 1)
            return CO_E_SCM_ERROR;
        const int32_t kind = f[0].size() >= 5 ? RowKind(std::u16string_view(f[0]).substr(4, 1)) : KIND_NONE;
        if (kind == KIND_HEADER)
            continue;
        if (kind != KIND_COORDINATES)
            return CO_E_SCM_ERROR;
        job->AddKnownPoint(f[1].c_str(), nullptr);
        for (size_t k = 2; k <= 4 && k < f.size(); ++k) {
            double v = UNDEFINED_REAL;
            if (!f[k].empty() && ScanDistanceText(f[k].c_str(), v, units))
                job->SetKnownPointValue(DRA_EAST + int32_t(k - 2), v);
        }
    }
    return S_OK;
}

// Face 2 once both angles are there and the vertical one is beyond pi.
void MoveToFaceTwo(IDRMeasuredPoint* point)
{
    double v = UNDEFINED_REAL, hz = UNDEFINED_REAL;
    point->GetValue(DRA_V, &v);
    point->GetValue(DRA_HZ, &hz);
    if (!IsUsableReal(v, USABLE_LIMIT_DIALOG) || !IsUsableReal(hz, USABLE_LIMIT_DIALOG) || v <= PIGRE)
        return;
    point->SetValue(DRA_V, UNDEFINED_REAL);
    point->SetValue(DRA_HZ, UNDEFINED_REAL);
    point->SetValue(DRA_V_FACE2, v);
    point->SetValue(DRA_HZ_FACE2, hz);
}

HRESULT ReadTaggedObservations(IDRJob* job, IStringList* rows, int64_t& unread)
{
    const NumberUnitSettings units;
    TSmartRef<IDRStation> station;
    TSmartRef<IDRMeasuredPoint> point;
    double pendingInstrument = UNDEFINED_REAL, pendingTarget = UNDEFINED_REAL;
    std::u16string pendingStationCode, pendingPointCode;
    bool stop = false;
    for (int32_t i = 0; i < rows->GetCount() && !stop; ++i) {
        const std::vector<std::u16string> f = RowFields(rows->GetString(i));
        if (f.empty() || f[0].size() < 7 || LStrToIntDefW(std::u16string_view(f[0]).substr(0, 4), -1) < 0)
            return CO_E_SCM_ERROR;
        const int32_t kind = RowKind(std::u16string_view(f[0]).substr(4, 3));
        if (kind == KIND_NONE)
            return CO_E_SCM_ERROR;
        const std::u16string value = f.size() > 1 ? f[1] : std::u16string();
        double v = UNDEFINED_REAL;
        switch (kind) {
        case KIND_STS:
            station = {};
            if (FAILED(job->AddStation(value.c_str(), station.Put())))
                station = {};
            if (station) {
                station->SetInstrumentHeight(pendingInstrument);
                pendingInstrument = UNDEFINED_REAL;
                if (!pendingStationCode.empty()) {
                    station->SetCode(pendingStationCode.c_str());
                    pendingStationCode.clear();
                }
            }
            break;
        case KIND_STC:
            pendingStationCode = value;
            if (station && !value.empty()) {
                station->SetCode(value.c_str());
                pendingStationCode.clear();
            }
            break;
        case KIND_INH:
            ScanDistanceText(value.c_str(), pendingInstrument, units);
            if (station) {
                station->SetInstrumentHeight(pendingInstrument);
                pendingInstrument = UNDEFINED_REAL;
            }
            break;
        case KIND_PPD:
            point = {};
            if (FAILED(job->AddMeasuredPoint(value.c_str(), point.Put())))
                point = {};
            if (point && !pendingPointCode.empty()) {
                point->SetCode(pendingPointCode.c_str());
                pendingPointCode.clear();
            }
            break;
        case KIND_PPC:
            pendingPointCode = value;
            if (point && !value.empty()) {
                point->SetCode(value.c_str());
                pendingPointCode.clear();
            }
            break;
        case KIND_PPH:
            ScanDistanceText(value.c_str(), pendingTarget, units);
            if (point) {
                point->SetTargetHeight(pendingTarget);
                pendingTarget = UNDEFINED_REAL;
            } else if (!TrimBlanksW(value).empty()) {
                // a point opened later does not take it: the height is lost with its row
                ++unread;
            }
            break;
        case KIND_RTH:
        case KIND_RTV:
            if (point) {
                ScanAngleText(value.c_str(), v, units);
                point->SetValue(kind == KIND_RTH ? DRA_HZ : DRA_V, v);
                MoveToFaceTwo(point.Get());
            } else if (!TrimBlanksW(value).empty()) {
                ++unread; // a reading before any point has no one to belong to
            }
            break;
        case KIND_RTD:
            if (point) {
                ScanDistanceText(value.c_str(), v, units);
                point->SetValue(DRA_SDIST, v);
            } else if (!TrimBlanksW(value).empty()) {
                ++unread;
            }
            break;
        case KIND_EOF:
            stop = true;
            break;
        }
    }
    // heights and codes held for a station or point that never came
    if (IsUsableReal(pendingInstrument, USABLE_LIMIT_DIALOG))
        ++unread;
    if (!pendingStationCode.empty())
        ++unread;
    if (!pendingPointCode.empty())
        ++unread;
    return S_OK;
}

} // namespace

HRESULT Import_TrimbleTaggedRecords(IDRJob* job, int32_t model, int32_t reserved, IStream* source, int64_t* unread)
{
    if (unread)
        *unread = 0;
    if (!job || !source)
        return E_POINTER;
    TSmartRef<IStringList> rows;
    HRESULT hr = brvCoreKAllocIntf(IStringList::iid, rows.PutVoid());
    if (FAILED(hr))
        return hr;
    std::u16string copy;
    bool blankRows = false;
    hr = ForEachTextRow(source, [&](std::u16string_view line) {
        // a blank row (an editor's empty line, the end-of-file character of a transfer) is no
        // record: it would end the read, or hide the header row that tells the file's kind
        if (TrimBlanksW(line).empty()) {
            blankRows = true;
            return S_OK;
        }
        copy.assign(line);
        return rows->AppendString(copy.c_str());
    });
    if (FAILED(hr))
        return hr;
    // blank rows alone are a point list without points, as they always were read
    if (blankRows && rows->GetCount() == 0)
        return S_OK;
    switch (DetectTaggedFile(rows.Get())) {
    case FILE_POINT_LIST:
        // the list reader reads the stream again, from its first row
        hr = source->Seek(0, STREAM_SEEK_SET, nullptr);
        if (FAILED(hr))
            return hr;
        return Import_TrimblePointList(job, model, 0, source, uint32_t(reserved), 0, unread);
    case FILE_NUMBERED:
        return ReadNumberedCoordinates(job, rows.Get());
    case FILE_TAGGED: {
        int64_t rowsUnread = 0;
        hr = ReadTaggedObservations(job, rows.Get(), rowsUnread);
        if (unread)
            *unread = rowsUnread;
        return hr;
    }
    default:
        return CO_E_SCM_ERROR;
    }
}
