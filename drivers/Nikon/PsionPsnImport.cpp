#include "drivers/Nikon/PsionPsnImport.h"

#include "drivers/Nikon/ParsedFileCache.h"
#include "drivers/Nikon/PsionPsiOptionsForm.h"
#include "drivers/framework/HostInterface.h"
#include "platform/com/SmartRef.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "platform/numbers/RealValue.h"
#include "platform/storage/TokenizedReader.h"
#include "platform/strings/Split.h"

#include <QString>

#include <limits>

namespace {

enum TPsnError { PSN_OK = 0, PSN_READ_FAILED = 1, PSN_JOB_FAILED = 3 };

struct TJobReadStatus {
    IDRJob* job = nullptr;
    TRowsBeforeFill* rows = nullptr;
    uint32_t options = 0;
    int32_t error = PSN_OK;
    std::u16string rest;    // what is left of the current row
    std::u16string section; // the five characters of the current section's header
    bool ended = false;
    // Records of which nothing reached the job: cut short before their station, naming a station
    // that is not there or that the chosen renumbering cannot take, a link without its two
    // stations, a base station without any coordinate. A failing job ends the reading instead.
    int64_t unread = 0;
    // a number of the record did not read whole (a letter, a NUL): its value is missing, the
    // record keeps the others and is told
    bool damaged = false;
};

bool IsSectionHeader(std::u16string_view head)
{
    return head == u"STAZI" || head == u"PUNTI" || head == u"COLLE" || head == u"COMME" || head == u"STAZ.";
}

bool MayBeDamagedSectionHeader(std::u16string_view text)
{
    for (const std::u16string_view header : {u"STAZI", u"PUNTI", u"COLLE", u"COMME", u"STAZ."})
        if (DamagedFieldMayStartWith(text, header))
            return true;
    return false;
}

std::u16string Decimal(int64_t v)
{
    return QString::number(v).toStdU16String();
}

bool ReadNextPsnToken(TJobReadStatus& s, std::u16string& token)
{
    while (s.rest.empty()) {
        if (s.ended)
            return false;
        std::u16string_view row;
        bool withoutLineEnd = false;
        const HRESULT hr = s.rows->Next(row, withoutLineEnd);
        if (hr == STG_S_NOMOREROWS || FAILED(hr)) {
            s.ended = true;
            if (FAILED(hr))
                s.error = PSN_READ_FAILED;
            return false;
        }
        const std::u16string_view text = TrimBlanksW(row);
        if (text.size() >= 5 && IsSectionHeader(text.substr(0, 5))) {
            s.section.assign(text.substr(0, 5));
            continue;
        }
        // a damaged header starts a section that cannot be told: its records are left out (told
        // once), never read as the records of the section before
        if (MayBeDamagedSectionHeader(text)) {
            s.section.clear();
            ++s.unread;
            continue;
        }
        s.rest.assign(text);
    }
    const size_t blank = s.rest.find(u' ');
    if (blank == std::u16string::npos) {
        token = std::move(s.rest);
        s.rest.clear();
    } else {
        token = s.rest.substr(0, blank);
        s.rest = std::u16string(TrimBlanksW(std::u16string_view(s.rest).substr(blank + 1)));
    }
    return true;
}

double NextDistance(TJobReadStatus& s, bool* read = nullptr)
{
    std::u16string token;
    double v = UNDEFINED_REAL;
    bool scanned = false;
    if (ReadNextPsnToken(s, token)) {
        const TFieldScan r = ScanDistanceField(token, v, NumberUnitSettings{});
        scanned = r == TFieldScan::Read;
        s.damaged = s.damaged || r == TFieldScan::Damaged;
    }
    if (read)
        *read = scanned;
    return v;
}

double NextAngle(TJobReadStatus& s)
{
    std::u16string token;
    double v = UNDEFINED_REAL;
    if (ReadNextPsnToken(s, token) && ScanAngleField(token, v, NumberUnitSettings{}) == TFieldScan::Damaged)
        s.damaged = true;
    return v;
}

// The station's index: true when found; a failing search sets the job error.
bool FindPsnStation(TJobReadStatus& s, const std::u16string& name, int32_t& index)
{
    index = -1;
    const HRESULT hr = s.job->FindStation(name.c_str(), &index, 0);
    if (FAILED(hr)) {
        s.error = PSN_JOB_FAILED;
        return false;
    }
    return hr == S_OK && index >= 0;
}

bool Select(TJobReadStatus& s, int32_t index)
{
    if (FAILED(s.job->SelectStation(index, nullptr))) {
        s.error = PSN_JOB_FAILED;
        return false;
    }
    return true;
}

// Slope distance, vertical angle, horizontal angle and target height of the point added last.
void ReadObservation(TJobReadStatus& s)
{
    s.job->SetMeasuredPointValue(DRA_SDIST, NextDistance(s));
    s.job->SetMeasuredPointValue(DRA_V, NextAngle(s));
    s.job->SetMeasuredPointValue(DRA_HZ, NextAngle(s));
    s.job->SetTargetHeight(NextDistance(s));
}

void ReadStationRecord(TJobReadStatus& s, std::u16string station)
{
    // a damaged name names no station: the station keeps its place (the base station is the
    // first one), damaged, and no point or link finds it by name
    if (HasDamagedByteW(station)) {
        ++s.unread;
        s.job->AddDamagedStation(nullptr);
        if (!s.rest.empty()) // its height, when its row gives one
            s.job->SetInstrumentHeight(NextDistance(s));
        return;
    }
    if (!RenumberPsnStation(s.options, station)) {
        ++s.unread;
        return;
    }
    s.job->AddStation(station.c_str(), nullptr);
    s.job->SetInstrumentHeight(NextDistance(s));
}

void ReadPointRecord(TJobReadStatus& s, std::u16string point)
{
    std::u16string station;
    if (!ReadNextPsnToken(s, station) || HasDamagedByteW(station) || HasDamagedByteW(point) ||
        !RenumberPsnStation(s.options, station) || !RenumberPsnPoint(s.options, station, point)) {
        if (s.error == PSN_OK)
            ++s.unread;
        return;
    }
    int32_t index = -1;
    if (!FindPsnStation(s, station, index) || !Select(s, index)) {
        if (s.error == PSN_OK)
            ++s.unread;
        return;
    }
    int32_t same = -1;
    if (FindPsnStation(s, point, same))
        point = u"P_" + point;
    if (s.error)
        return;
    s.job->AddMeasuredPoint(point.c_str(), nullptr);
    ReadObservation(s);
    std::u16string code;
    if (!s.rest.empty() && ReadNextPsnToken(s, code)) {
        if (HasDamagedByteW(code))
            s.damaged = true; // a damaged code is left out
        else
            s.job->SetMeasuredPointCode(code.c_str());
    }
}

void ReadLinkRecord(TJobReadStatus& s, const std::u16string& token)
{
    const size_t slash = token.find(u'/');
    if (slash == std::u16string::npos || HasDamagedByteW(token)) {
        ++s.unread;
        return;
    }
    std::u16string from = token.substr(0, slash), to = token.substr(slash + 1);
    if (!RenumberPsnStation(s.options, from) || !RenumberPsnStation(s.options, to)) {
        ++s.unread;
        return;
    }
    int32_t fromIndex = -1, toIndex = -1;
    if (!FindPsnStation(s, from, fromIndex) || !FindPsnStation(s, to, toIndex) || !Select(s, fromIndex)) {
        if (s.error == PSN_OK)
            ++s.unread;
        return;
    }
    s.job->AddMeasuredPoint(to.c_str(), nullptr);
    ReadObservation(s);
}

void ReadBaseStationRecord(TJobReadStatus& s)
{
    int32_t count = 0;
    if (FAILED(s.job->GetStationCount(&count)) || count < 1) {
        s.error = PSN_JOB_FAILED;
        return;
    }
    if (!Select(s, 0))
        return;
    bool anyRead = false;
    for (int32_t a : {DRA_EAST, DRA_NORTH, DRA_HEIGHT}) {
        bool read = false;
        s.job->SetStationValue(a, NextDistance(s, &read));
        anyRead = anyRead || read;
    }
    // the record is its coordinates: without any, nothing of it reached the station
    if (!anyRead && s.error == PSN_OK)
        ++s.unread;
}

} // namespace

bool RenumberPsnStation(uint32_t options, std::u16string& station)
{
    const uint32_t mode = options & PSN_STATIONS_MASK;
    if (mode == 0)
        return true;
    const int32_t number = LStrToIntDefW(station, -1);
    if (number < 0)
        return false;
    const int64_t renumbered = int64_t(number) * (mode == PSN_STATIONS_TIMES_1000 ? 1000 : 100);
    // a number that does not fit skips the record, as a negative one does
    if (renumbered > std::numeric_limits<int32_t>::max())
        return false;
    station = Decimal(renumbered);
    return true;
}

bool RenumberPsnPoint(uint32_t options, const std::u16string& station, std::u16string& point)
{
    if (!(options & PSN_RENUMBER_POINTS))
        return true;
    const int32_t p = LStrToIntDefW(point, -1);
    const int32_t st = LStrToIntDefW(station, -1);
    if (p < 0 || st < 0)
        return false;
    const int64_t sum = int64_t(p) + st;
    if (sum > std::numeric_limits<int32_t>::max())
        return false;
    point = Decimal(sum);
    return true;
}

HRESULT Import_NikonPsionPSN(IDRJob* job, int32_t, uint32_t, IStream* stream, int64_t* unread)
{
    if (unread)
        *unread = 0;
    uint32_t options = PSN_OPTIONS_PRESET;
    if (!ShowPsionPsiOptions(options))
        return PSN_E_CANCELLED;
    TSmartRef<ITokenizedTextStream> reader;
    const HRESULT hr = LinkRowReader(stream, TRowSetup::RowMode, reader.Put());
    if (FAILED(hr))
        return hr;
    TJobReadStatus s;
    s.job = job;
    TRowsBeforeFill rows(reader.Get());
    s.rows = &rows;
    s.options = options;
    std::u16string token;
    while (s.error == PSN_OK && ReadNextPsnToken(s, token)) {
        const std::u16string section = s.section;
        s.damaged = false;
        if (section == u"STAZI")
            ReadStationRecord(s, token);
        else if (section == u"PUNTI")
            ReadPointRecord(s, token);
        else if (section == u"COLLE")
            ReadLinkRecord(s, token);
        else if (section == u"STAZ.")
            ReadBaseStationRecord(s);
        // comments and rows before the first section carry nothing
        s.rest.clear();
        if (s.damaged)
            ++s.unread;
    }
    if (unread)
        *unread = s.unread;
    return s.error == PSN_OK ? S_OK : PSN_E_STOPPED;
}
