#include "drivers/Trimble/TrimbleTaggedRecords.h"

#include "drivers/Trimble/TrimblePointLists.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/RowNumbers.h"
#include "drivers/framework/TextRows.h"
#include "platform/com/SmartRef.h"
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

// The rows of the file, each whole: a NUL a cable or a card left in one stays in it, so that
// the field holding it does not read (a row kept as a zero-ended text would end at it).
using TRows = std::vector<std::u16string>;

bool Contains(std::u16string_view row, std::u16string_view sub)
{
    return row.find(sub) != std::u16string_view::npos;
}

TFileKind DetectTaggedFile(const TRows& rows)
{
    if (rows.empty())
        return FILE_NONE;
    const std::u16string_view first = rows[0];
    if (!Contains(first, u"ENQ:") && !Contains(first, u"00011:"))
        return FILE_POINT_LIST;
    if (rows.size() < 2)
        return FILE_NONE;
    const std::u16string_view second = rows[1];
    return Contains(second, u"STL:") || Contains(second, u"STA:") || Contains(second, u"STS:") ? FILE_TAGGED
                                                                                               : FILE_NUMBERED;
}

// The row without its last character (a terminator or check character), cut at ':'.
std::vector<std::u16string> RowFields(std::u16string_view text)
{
    if (!text.empty())
        text.remove_suffix(1);
    return SplitBySepW(text, u':', 7);
}

HRESULT ReadNumberedCoordinates(IDRJob* job, const TRows& rows, int64_t& unread)
{
    const NumberUnitSettings units;
    TRowNumbers numbers;
    for (const std::u16string& row : rows) {
        std::u16string_view text = row;
        if (!text.empty())
            text.remove_suffix(1);
        std::vector<std::u16string> f = SplitBySepW(text, u':', 7);
        if (f.empty())
            f = SplitBySepW(text, u'*', 7);
        // a row number or a name with a damaged byte: the row is told, the rows after it read
        if (f.size() >= 2 && (!numbers.Text(f[0]) || !numbers.Text(f[1]))) {
            numbers.Next();
            ++unread;
            continue;
        }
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
            if (numbers.Distance(f[k], v, units))
                job->SetKnownPointValue(DRA_EAST + int32_t(k - 2), v);
        }
        if (numbers.Next())
            ++unread;
    }
    return S_OK;
}

// Face 2 once both angles are there (or the horizontal one was damaged) and the vertical one is
// beyond pi.
void MoveToFaceTwo(IDRMeasuredPoint* point, bool hzDamaged)
{
    double v = UNDEFINED_REAL, hz = UNDEFINED_REAL;
    point->GetValue(DRA_V, &v);
    point->GetValue(DRA_HZ, &hz);
    if (!IsUsableReal(v, USABLE_LIMIT_DIALOG) || (!IsUsableReal(hz, USABLE_LIMIT_DIALOG) && !hzDamaged) || v <= PIGRE)
        return;
    point->SetValue(DRA_V, UNDEFINED_REAL);
    point->SetValue(DRA_HZ, UNDEFINED_REAL);
    point->SetValue(DRA_V_FACE2, v);
    point->SetValue(DRA_HZ_FACE2, hz);
}

class TTaggedRead {
public:
    explicit TTaggedRead(IDRJob* job) : m_job(job) {}
    HRESULT Run(const TRows& rows, int64_t& unread);

private:
    void OpenStation(bool damaged, const std::u16string& name);
    void OpenPoint(bool damaged, const std::u16string& name);

    IDRJob* m_job;
    TSmartRef<IDRStation> m_station;
    TSmartRef<IDRMeasuredPoint> m_point;
    // the point's vertical angle was damaged: which face its horizontal reading is on is not known
    bool m_faceUnknown = false;
    bool m_hzDamaged = false; // its horizontal angle was damaged: the vertical one alone tells the face
    double m_pendingInstrument = UNDEFINED_REAL;
    std::u16string m_pendingStationCode, m_pendingPointCode;
};

// A station row whose name is damaged still opens its station, marked damaged, so that the
// heights, codes and points after it stay off the station before.
void TTaggedRead::OpenStation(bool damaged, const std::u16string& name)
{
    m_station = {};
    m_point = {};
    if (FAILED(damaged ? m_job->AddDamagedStation(m_station.Put()) : m_job->AddStation(name.c_str(), m_station.Put())))
        m_station = {};
    if (!m_station)
        return;
    m_station->SetInstrumentHeight(m_pendingInstrument);
    m_pendingInstrument = UNDEFINED_REAL;
    if (!m_pendingStationCode.empty()) {
        m_station->SetCode(m_pendingStationCode.c_str());
        m_pendingStationCode.clear();
    }
}

// A point row whose name is damaged still opens a point, left out of the job with the code held
// for it and the heights and readings after it.
void TTaggedRead::OpenPoint(bool damaged, const std::u16string& name)
{
    m_point = {};
    m_faceUnknown = false;
    m_hzDamaged = false;
    if (FAILED(damaged ? m_job->AddDamagedMeasuredPoint(m_point.Put())
                       : m_job->AddMeasuredPoint(name.c_str(), m_point.Put())))
        m_point = {};
    if (m_point && !m_pendingPointCode.empty()) {
        m_point->SetCode(m_pendingPointCode.c_str());
        m_pendingPointCode.clear();
    }
}

HRESULT TTaggedRead::Run(const TRows& rows, int64_t& unread)
{
    const NumberUnitSettings units;
    double pendingTarget = UNDEFINED_REAL;
    TRowNumbers numbers; // the row's value: a damaged one is left out and the row told
    bool stop = false;
    for (size_t i = 0; i < rows.size() && !stop; ++i) {
        const std::vector<std::u16string> f = RowFields(rows[i]);
        const std::u16string value = f.size() > 1 ? f[1] : std::u16string();
        // a row code with a damaged byte names no kind for sure: where it may have opened a
        // station or a point, a damaged one opens, so that what follows it stays off the one before
        if (!f.empty() && !numbers.Text(f[0])) {
            if (MayHaveBeenWord(f[0], kRowKinds[KIND_STS - 1], true))
                OpenStation(true, {});
            if (MayHaveBeenWord(f[0], kRowKinds[KIND_PPD - 1], true))
                OpenPoint(true, {});
            numbers.Next();
            ++unread;
            continue;
        }
        // a value with a damaged byte is no name, code or number: the row is told
        const bool damaged = !numbers.Text(value);
        if (f.empty() || f[0].size() < 7 || LStrToIntDefW(std::u16string_view(f[0]).substr(0, 4), -1) < 0)
            return CO_E_SCM_ERROR;
        const int32_t kind = RowKind(std::u16string_view(f[0]).substr(4, 3));
        if (kind == KIND_NONE)
            return CO_E_SCM_ERROR;
        double v = UNDEFINED_REAL;
        switch (kind) {
        case KIND_STS:
            OpenStation(damaged, value);
            break;
        case KIND_STC:
            // a damaged code is left out: the code before it does not stand for it
            m_pendingStationCode = damaged ? std::u16string() : value;
            if (m_station && (damaged || !value.empty())) {
                m_station->SetCode(m_pendingStationCode.c_str());
                m_pendingStationCode.clear();
            }
            break;
        case KIND_INH:
            numbers.Distance(value, m_pendingInstrument, units);
            if (m_station) {
                m_station->SetInstrumentHeight(m_pendingInstrument);
                m_pendingInstrument = UNDEFINED_REAL;
            }
            break;
        case KIND_PPD:
            OpenPoint(damaged, value);
            break;
        case KIND_PPC:
            m_pendingPointCode = damaged ? std::u16string() : value;
            if (m_point && (damaged || !value.empty())) {
                m_point->SetCode(m_pendingPointCode.c_str());
                m_pendingPointCode.clear();
            }
            break;
        case KIND_PPH:
            if (m_point) {
                numbers.Distance(value, pendingTarget, units);
                m_point->SetTargetHeight(pendingTarget);
                pendingTarget = UNDEFINED_REAL;
            } else if (!TrimBlanksW(value).empty() && !damaged) {
                // a point opened later does not take it: the height is lost with its row
                ++unread;
            }
            break;
        case KIND_RTH:
        case KIND_RTV:
            if (m_point) {
                const bool read = numbers.Angle(value, v, units);
                if (!read && numbers.Damaged()) {
                    // the face comes of the vertical angle: without it the horizontal one goes too
                    if (kind == KIND_RTV) {
                        m_faceUnknown = true;
                        m_point->SetValue(DRA_HZ, UNDEFINED_REAL);
                    } else {
                        m_hzDamaged = true;
                    }
                }
                if (kind == KIND_RTV || !m_faceUnknown)
                    m_point->SetValue(kind == KIND_RTH ? DRA_HZ : DRA_V, v);
                MoveToFaceTwo(m_point.Get(), m_hzDamaged);
            } else if (!TrimBlanksW(value).empty() && !damaged) {
                ++unread; // a reading before any point has no one to belong to
            }
            break;
        case KIND_RTD:
            if (m_point) {
                numbers.Distance(value, v, units);
                m_point->SetValue(DRA_SDIST, v);
            } else if (!TrimBlanksW(value).empty() && !damaged) {
                ++unread;
            }
            break;
        case KIND_EOF:
            stop = true;
            break;
        }
        if (numbers.Next())
            ++unread;
    }
    // heights and codes held for a station or point that never came
    if (IsUsableReal(m_pendingInstrument, USABLE_LIMIT_DIALOG))
        ++unread;
    if (!m_pendingStationCode.empty())
        ++unread;
    if (!m_pendingPointCode.empty())
        ++unread;
    return S_OK;
}

HRESULT ReadTaggedObservations(IDRJob* job, const TRows& rows, int64_t& unread)
{
    return TTaggedRead(job).Run(rows, unread);
}

} // namespace

HRESULT Import_TrimbleTaggedRecords(IDRJob* job, int32_t model, int32_t reserved, IStream* source, int64_t* unread)
{
    if (unread)
        *unread = 0;
    if (!job || !source)
        return E_POINTER;
    TRows rows;
    bool blankRows = false;
    HRESULT hr = ForEachTextRow(source, [&](std::u16string_view line) {
        // a blank row (an editor's empty line, the end-of-file character of a transfer) is no
        // record: it would end the read, or hide the header row that tells the file's kind
        if (TrimBlanksW(line).empty()) {
            blankRows = true;
            return S_OK;
        }
        rows.emplace_back(line);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    // blank rows alone are a point list without points, as they always were read
    if (blankRows && rows.empty())
        return S_OK;
    switch (DetectTaggedFile(rows)) {
    case FILE_POINT_LIST:
        // the list reader reads the stream again, from its first row
        hr = source->Seek(0, STREAM_SEEK_SET, nullptr);
        if (FAILED(hr))
            return hr;
        return Import_TrimblePointList(job, model, 0, source, uint32_t(reserved), 0, unread);
    case FILE_NUMBERED: {
        int64_t rowsUnread = 0;
        hr = ReadNumberedCoordinates(job, rows, rowsUnread);
        if (unread)
            *unread = rowsUnread;
        return hr;
    }
    case FILE_TAGGED: {
        int64_t rowsUnread = 0;
        hr = ReadTaggedObservations(job, rows, rowsUnread);
        if (unread)
            *unread = rowsUnread;
        return hr;
    }
    default:
        return CO_E_SCM_ERROR;
    }
}
