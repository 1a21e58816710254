#include "drivers/Pardel/AutoStationImport.h"

#include "drivers/Pardel/JobFileReaders.h"
#include "platform/numbers/RealValue.h"

namespace {

constexpr const char16_t* kAutoStationName = u"AutoSt";
constexpr const char16_t* kAutoStationCode = u"AutoStation";
constexpr double kAutoStationHeight = 1.5;

void MakeAutoStation(TPardelReadStatus& s)
{
    AddJobKnownPoint(s, kAutoStationName, u"0", u"0", u"0");
    SetCodeIfAny(s.knownPoint.Get(), kAutoStationCode);
    s.station.Reset();
    s.job->AddStation(kAutoStationName, s.station.Put());
    if (!s.station)
        return;
    s.station->SetCode(kAutoStationCode);
    s.station->SetInstrumentHeight(kAutoStationHeight);
}

// C, F and G records: the target as a known point, then the observation to it.
void ReadObservationRecord(TPardelReadStatus& s, bool alwaysCode)
{
    const std::vector<std::u16string>& f = s.fields;
    AddJobKnownPoint(s, f[1], f[8], f[9], f[10]);
    AddJobObservation(s, f[1]);
    if (!s.observation)
        return;
    s.observation->SetValue(DRA_HZ, ScanJobAngle(s, f[2]));
    s.observation->SetValue(DRA_V, ScanJobAngle(s, f[3]));
    s.observation->SetValue(DRA_SDIST, ScanJobDistance(s, f[5]));
    s.observation->SetTargetHeight(ScanJobDistance(s, f[7]));
    if (alwaysCode)
        s.observation->SetCode(HasDamagedByteW(f[19]) ? u"" : f[19].c_str()); // a damaged code is missing
    else
        SetCodeIfAny(s.observation.Get(), f[19]);
}

void ReadAutoStationRows(TPardelReadStatus& s)
{
    for (int32_t i = 0; i < s.rowCount; ++i) {
        if (!TakeRow(s, i))
            continue;
        const bool split = SplitCommaRecord(s, false);
        if (RecordLetterLost(s)) {
            // a record of a station's shape (13 to 19 fields; observations have 20) opens a
            // station without a name: the observations after it never join the station before
            if (s.fields.size() >= 13 && s.fields.size() < 20)
                AddDamagedJobStation(s);
            continue;
        }
        if (!split || s.fields[0].empty())
            continue;
        const std::vector<std::u16string>& f = s.fields;
        const size_t n = f.size();
        // a record of a letter that places something, without the fields it needs, places nothing
        bool complete = true;
        switch (f[0][0]) {
        case u'A':
            complete = n >= 13;
            if (complete) {
                AddJobKnownPoint(s, f[1], f[2], f[3], f[4]);
                AddJobStation(s, f[1]);
                if (s.station)
                    s.station->SetInstrumentHeight(ScanJobDistance(s, f[5]));
                if (n > 13 && !f[13].empty()) {
                    SetCodeIfAny(s.knownPoint.Get(), f[13]);
                    SetCodeIfAny(s.station.Get(), f[13]);
                }
            }
            break;
        case u'B':
            complete = n >= 8;
            if (complete) {
                AddJobKnownPoint(s, f[1], f[3], f[4], f[5]);
                SetCodeIfAny(s.knownPoint.Get(), f[2]);
            }
            break;
        case u'C':
            complete = n >= 20;
            if (complete)
                ReadObservationRecord(s, false);
            break;
        case u'F':
        case u'G':
            complete = n >= 20;
            if (complete) {
                if (!s.station)
                    MakeAutoStation(s);
                ReadObservationRecord(s, true);
            }
            break;
        default: // the header, D, E, U and other records carry nothing the job keeps
            break;
        }
        // a damaged number (a letter, a NUL) is missing from what the record placed: told, once
        if ((s.numbers.Next() || !complete) && !s.rowDamaged)
            ++s.unread;
    }
}

} // namespace

HRESULT ImportAutoStationFile(IDRJob* job, IStream* stream, int64_t* unreadRows)
{
    return ImportAllRows(job, stream, ReadAutoStationRows, unreadRows);
}
