#include "drivers/Nikon/NikonPsiImport.h"

#include "drivers/Nikon/ParsedFileCache.h"
#include "drivers/framework/HostInterface.h"
#include "platform/com/SmartRef.h"
#include "drivers/framework/RowNumbers.h"
#include "platform/numbers/RealValue.h"
#include "platform/strings/Split.h"

#include <string>
#include <vector>

namespace {

struct TJobReadStatus {
    IDRJob* job = nullptr;
    int32_t model = 0;
    NumberUnitSettings units;
    std::vector<std::u16string> fields;
    TSmartRef<IDRStation> station;
    // Station, known point and observation rows of which nothing reached the job: too few fields
    // for their kind, or an observation before any station.
    int64_t unread = 0;
    TRowNumbers numbers; // the row's numbers, damaged ones told with the row
};

// A station row that cannot be told (its name or its kind damaged): a damaged station in its place
// takes its observations, from which nothing is placed.
void OpenDamagedStation(TJobReadStatus& s)
{
    s.station.Reset();
    s.job->AddDamagedStation(s.station.Put());
}

// The code and instrument height of a station row, on the station it opened.
void ReadStationValues(TJobReadStatus& s)
{
    const auto& f = s.fields;
    if (!s.station)
        return;
    if (!f[4].empty() && s.numbers.Text(f[4]))
        s.station->SetCode(f[4].c_str());
    double v = 0.0;
    if (s.numbers.Distance(f[5], v, s.units))
        s.station->SetInstrumentHeight(v);
}

void ReadStation(TJobReadStatus& s)
{
    const auto& f = s.fields;
    if (f.size() < 6) {
        ++s.unread;
        return;
    }
    ApplyPsiUnitCode(s.units, f[2]);
    // a damaged name (a NUL in it) names no station: the station stays in its place, damaged, so
    // that its observations go with it and never under the one before it
    if (!s.numbers.Text(f[3])) {
        OpenDamagedStation(s);
        return ReadStationValues(s);
    }
    const std::u16string& name = f[3];
    bool keep = false;
    if (s.station) {
        CLWideStr current;
        int32_t points = 0;
        s.station->GetName(&current);
        s.station->GetMeasuredPointCount(&points);
        keep = !name.empty() && SameTextNoCase(current.Str(), name) && points < 1;
    }
    if (!keep) {
        s.station.Reset();
        s.job->AddStation(name.c_str(), s.station.Put());
    }
    ReadStationValues(s);
}

void ReadKnownPoint(TJobReadStatus& s)
{
    const auto& f = s.fields;
    if (f.size() < 7) {
        ++s.unread;
        return;
    }
    ApplyPsiUnitCode(s.units, f[2]);
    // a damaged name would name another point: the point is left out with its values (told)
    TSmartRef<IDRKnownPoint> point;
    if (s.numbers.Text(f[3]))
        s.job->AddKnownPoint(f[3].c_str(), point.Put());
    else
        s.job->AddDamagedKnownPoint(point.Put());
    if (!point)
        return;
    if (f.size() >= 8 && !f[7].empty() && s.numbers.Text(f[7]))
        point->SetCode(f[7].c_str());
    double v = 0.0;
    if (s.numbers.Distance(f[4], v, s.units))
        point->SetValue(DRA_NORTH, v);
    if (s.numbers.Distance(f[5], v, s.units))
        point->SetValue(DRA_EAST, v);
    if (s.numbers.Distance(f[6], v, s.units))
        point->SetValue(DRA_HEIGHT, v);
}

void ReadObservation(TJobReadStatus& s)
{
    const auto& f = s.fields;
    if (f.size() < 8 || !s.station) {
        ++s.unread;
        return;
    }
    ApplyPsiUnitCode(s.units, f[2]);
    // a damaged name would name another point: the point is left out with its values (told)
    TSmartRef<IDRMeasuredPoint> point;
    if (s.numbers.Text(f[3]))
        s.station->AddMeasuredPoint(f[3].c_str(), nullptr, point.Put());
    else
        s.job->AddDamagedMeasuredPoint(point.Put());
    if (!point)
        return;
    if (!f[4].empty() && s.numbers.Text(f[4]))
        point->SetCode(f[4].c_str());
    double v = 0.0;
    if (s.numbers.Distance(f[5], v, s.units))
        point->SetValue(DRA_SDIST, v);
    double hz = 0.0, vz = 0.0;
    const bool hzRead = s.numbers.Angle(f[6], hz, s.units);
    if (s.numbers.Angle(f[7], vz, s.units) && hzRead) {
        const bool face2 = IsUsableReal(vz, USABLE_LIMIT_DIALOG) && vz > PIGRE;
        point->SetValue(face2 ? DRA_HZ_FACE2 : DRA_HZ, hz);
        point->SetValue(face2 ? DRA_V_FACE2 : DRA_V, vz);
    }
    if (f.size() >= 9 && s.numbers.Distance(f[8], v, s.units))
        point->SetTargetHeight(v);
}

} // namespace

void ApplyPsiUnitCode(NumberUnitSettings& units, std::u16string_view code)
{
    if (code.size() < 2)
        return;
    switch (code[0]) {
    case u'F':
    case u'f':
        units.DistanceUnit = 1, units.DistanceVariant = -4;
        break;
    case u'N':
    case u'n':
        units.DistanceUnit = 1, units.DistanceVariant = 0;
        break;
    default:
        units.DistanceUnit = 0, units.DistanceVariant = 0;
    }
    switch (code[1]) {
    case u'D':
    case u'd':
        units.AngleUnit = 3;
        break;
    case u'M':
    case u'm':
        units.AngleUnit = 4;
        break;
    default:
        units.AngleUnit = 1;
    }
}

HRESULT Import_NikonPSI(IDRJob* job, int32_t model, uint32_t, IStream* stream, int64_t* unread)
{
    if (unread)
        *unread = 0;
    TJobReadStatus s;
    s.job = job;
    s.model = model;
    const HRESULT hr = ForEachRow(stream, TRowSetup::RowMode, [&s](std::u16string_view row) {
        SplitBySepExW(TrimBlanksW(row), u',', SPLIT_TRIM, s.fields);
        const auto& f = s.fields;
        // a family or kind with a damaged byte is some record lost; one that may be a station's
        // (of six fields, as no point row is) opens a damaged station, so that the observations
        // after it, which may be its own, go to no other
        if (f.size() >= 2 && (HasDamagedByteW(f[0]) || HasDamagedByteW(f[1]))) {
            ++s.unread;
            if (f.size() <= 6 && (f[0] == u"1" || DamagedCodeMayBe(f[0], u"1")) &&
                (f[1] == u"0" || DamagedCodeMayBe(f[1], u"0")))
                OpenDamagedStation(s);
            return true;
        }
        // a row of one field holding a damaged byte (a row of NULs among the rows) is some
        // record lost
        if (f.size() == 1 && HasDamagedByteW(f[0])) {
            ++s.unread;
            return true;
        }
        // rows of other families and kinds are no records of this reader
        if (f.size() < 2 || f[0].empty() || f[1].empty() || f[0][0] != u'1' || f[1][0] < u'0' || f[1][0] > u'4')
            return true;
        if (f.size() < 4) {
            // a station, known point or observation cut short before its name
            if (f[1][0] <= u'2')
                ++s.unread;
            return true;
        }
        // a damaged unit code may read as other units: the row is told
        s.numbers.Text(f[2]);
        switch (f[1][0]) {
        case u'0':
            ReadStation(s);
            break;
        case u'1':
            ReadKnownPoint(s);
            break;
        case u'2':
            ReadObservation(s);
            break;
        default:
            break; // kinds 3 and 4 carry nothing the job keeps
        }
        if (s.numbers.Next())
            ++s.unread;
        return true;
    });
    if (unread)
        *unread = s.unread;
    return hr;
}
