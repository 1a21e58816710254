#include "drivers/Others/ObservationFiles.h"

#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/RowNumbers.h"
#include "drivers/framework/TextRows.h"
#include "platform/com/SmartRef.h"
#include "platform/numbers/RealValue.h"
#include "platform/strings/Split.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

namespace {

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    return QString::fromUtf16(a.data(), a.size())
               .compare(QString::fromUtf16(b.data(), b.size()), Qt::CaseInsensitive) == 0;
}

// The state every observation reader keeps: the current station and point, and the rows that
// held no observation of the reader's layout.
struct TObservationRead {
    IDRJob* job = nullptr;
    NumberUnitSettings units;
    int64_t unreadable = 0;
    std::u16string stationName;
    TSmartRef<IDRStation> station;
    TSmartRef<IDRMeasuredPoint> point;

    double Distance(std::u16string_view text) const
    {
        double v = UNDEFINED_REAL;
        ScanDistanceView(text, v, units);
        return v;
    }
    double Angle(std::u16string_view text) const
    {
        double v = UNDEFINED_REAL;
        ScanAngleView(text, v, units);
        return v;
    }
    // Whether the row holds a NUL, a damaged byte: in a name or a code it would be read as its
    // part before the NUL, so the row is counted as unreadable and nothing of it is placed.
    bool Damaged(std::u16string_view line)
    {
        if (!HasDamagedByteW(line))
            return false;
        ++unreadable;
        return true;
    }
    // Whether every field is blank or a number of its kind; a row with any other is counted as
    // unreadable and nothing of it is placed.
    bool Numbers(std::initializer_list<std::pair<std::u16string_view, TNumberField>> fields)
    {
        for (const auto& [text, kind] : fields)
            if (!IsBlankOrNumberText(text, kind, units)) {
                ++unreadable;
                return false;
            }
        return true;
    }
    // Gives the count to the caller and the read's result back.
    HRESULT Done(HRESULT hr, int64_t* unreadRows) const
    {
        if (unreadRows)
            *unreadRows = unreadable;
        return hr;
    }
    void AddStation(std::u16string_view name)
    {
        station = {};
        point = {};
        if (FAILED(job->AddStation(std::u16string(name).c_str(), station.Put())))
            station = {};
    }
    // A station row that cannot be read whole still opens its station, marked damaged, so that
    // the observations after it stay with it and off the station before.
    void AddDamagedStation()
    {
        station = {};
        point = {};
        if (FAILED(job->AddDamagedStation(station.Put())))
            station = {};
    }
    bool AddPoint(std::u16string_view name)
    {
        point = {};
        if (FAILED(job->AddMeasuredPoint(std::u16string(name).c_str(), point.Put())))
            point = {};
        return bool(point);
    }
    // Face 1 while the vertical angle is at most pi (also when it is missing).
    void SetAngles(double hz, double v)
    {
        const bool face2 = v > PIGRE;
        point->SetValue(face2 ? DRA_HZ_FACE2 : DRA_HZ, hz);
        point->SetValue(face2 ? DRA_V_FACE2 : DRA_V, v);
    }
};

struct TSeparatedLayout {
    char16_t separator;
    int station, point, hz, v, sd, instrument, target; // fields from 1
};

HRESULT ReadSeparatedObservations(IDRJob* job, IStream* source, const TSeparatedLayout& layout, int64_t* unreadRows)
{
    if (!job || !source)
        return E_POINTER;
    TObservationRead s;
    s.job = job;
    std::vector<std::u16string> f;
    using K = TNumberField;
    bool heightLost = false; // the current station's instrument height did not read
    bool lostName = false;   // the current station's name did not read
    const HRESULT hr = ForEachTextRow(source, [&](std::u16string_view line) -> HRESULT {
        if (TrimBlanksW(line).empty())
            return S_OK;
        SplitBySepExW(line, layout.separator, SPLIT_TRIM, f);
        if (f.size() <= 6) {
            ++s.unreadable; // too few fields for an observation
            return S_OK;
        }
        auto at = [&](int k) -> const std::u16string& { return f[size_t(k - 1)]; };
        // A row that does not read whole still opens the station the clean row would have (its
        // name or its instrument height differs from the current one's), so that the rows after
        // it stay off the station before and the stations keep their places; its observation is
        // left out. A station whose name is damaged is opened damaged, when its height read and
        // tells a new set-up.
        const bool nameLost = HasDamagedByteW(at(layout.station));
        const std::u16string& instrumentText = at(layout.instrument);
        const bool instrumentRead =
            !HasDamagedByteW(instrumentText) && IsBlankOrNumberText(instrumentText, K::Distance, s.units);
        const double instrument = instrumentRead ? s.Distance(instrumentText) : UNDEFINED_REAL;
        int lost = instrumentRead ? 0 : 1;
        for (const auto& [k, kind] : {std::pair{layout.hz, K::Angle}, std::pair{layout.v, K::Angle},
                                      std::pair{layout.sd, K::Distance}, std::pair{layout.target, K::Distance}})
            lost += HasDamagedByteW(at(k)) || !IsBlankOrNumberText(at(k), kind, s.units) ? 1 : 0;
        if (lost > 1) {
            ++s.unreadable; // more than one damaged number: a row of another layout, no station's
            return S_OK;
        }
        const bool whole = lost == 0 && !HasDamagedByteW(line);
        double current = UNDEFINED_REAL;
        if (s.station)
            s.station->GetInstrumentHeight(&current);
        const bool newSetUp = s.station && IsUsableReal(instrument, USABLE_LIMIT_DIALOG) && current != instrument;
        bool opened = false;
        if (nameLost) {
            if (!s.station || newSetUp) {
                s.AddDamagedStation();
                opened = true;
            }
        } else if (lostName && s.station && !newSetUp) {
            // the row after a station whose name was damaged, at its height: the same set-up
            s.stationName = at(layout.station);
        } else if (!SameIgnoringCase(at(layout.station), s.stationName)) {
            s.stationName = at(layout.station);
            s.AddStation(s.stationName);
            opened = true;
        } else if (newSetUp && !heightLost) {
            s.AddStation(s.stationName); // a new set-up over the same point
            opened = true;
        }
        if (opened)
            heightLost = !instrumentRead;
        if (opened || !nameLost)
            lostName = nameLost;
        if (!whole) {
            ++s.unreadable;
            // the height of the station it opened, or of its station whose own height was lost
            if (s.station && instrumentRead && (opened || (heightLost && !nameLost))) {
                s.station->SetInstrumentHeight(instrument);
                heightLost = false;
            }
            return S_OK;
        }
        if (!s.station) {
            ++s.unreadable; // no station to place it in
            return S_OK;
        }
        s.station->SetInstrumentHeight(instrument);
        heightLost = false;
        if (!s.AddPoint(at(layout.point)))
            return S_OK;
        s.SetAngles(s.Angle(at(layout.hz)), s.Angle(at(layout.v)));
        s.point->SetValue(DRA_SDIST, s.Distance(at(layout.sd)));
        s.point->SetTargetHeight(s.Distance(at(layout.target)));
        if (f.size() > 7 && !f[7].empty())
            s.point->SetCode(f[7].c_str());
        return S_OK;
    });
    return s.Done(hr, unreadRows);
}

} // namespace

HRESULT Import_CSVFromCorvanto(IDRJob* job, int32_t, int32_t, IStream* source, int64_t* unreadRows)
{
    return ReadSeparatedObservations(job, source, {u';', 1, 3, 5, 6, 7, 2, 4}, unreadRows);
}

HRESULT Import_SalmoiraghiOVD(IDRJob* job, int32_t, int32_t, IStream* source, int64_t* unreadRows)
{
    return ReadSeparatedObservations(job, source, {u',', 1, 2, 3, 4, 5, 6, 7}, unreadRows);
}

HRESULT Import_HiTargetZTS120(IDRJob* job, int32_t, int32_t, IStream* source, int64_t* unreadRows)
{
    if (!job || !source)
        return E_POINTER;
    TObservationRead s;
    s.job = job;
    std::vector<std::u16string> f;
    using K = TNumberField;
    const HRESULT hr = ForEachTextRow(source, [&](std::u16string_view line) -> HRESULT {
        const std::u16string_view tagText = TrimBlanksW(ColumnsW(line, 1, 8));
        const QString tag = QString::fromStdU16String(std::u16string(tagText)).toUpper();
        if (s.Damaged(line)) {
            // a station row holding a damaged byte (or a row whose tag may have been one)
            if (tag == QLatin1String("STA") || (HasDamagedByteW(tagText) && MayHaveBeenWord(tagText, u"STA")))
                s.AddDamagedStation();
            return S_OK;
        }
        SplitBySepExW(line.size() > 8 ? line.substr(8) : std::u16string_view(), u',', SPLIT_TRIM, f);
        if (tag == QLatin1String("STA")) {
            if (f.size() <= 7) {
                ++s.unreadable; // too short: its observations stay with it, placed from nowhere
                s.AddDamagedStation();
                return S_OK;
            }
            if (!s.Numbers({{f[4], K::Distance}, {f[5], K::Distance}, {f[6], K::Distance}, {f[7], K::Distance}})) {
                s.AddDamagedStation();
                return S_OK;
            }
            s.AddStation(f[0]);
            if (!s.station)
                return S_OK;
            s.station->SetValue(DRA_EAST, s.Distance(f[5]));
            s.station->SetValue(DRA_NORTH, s.Distance(f[4]));
            s.station->SetValue(DRA_HEIGHT, s.Distance(f[6]));
            s.station->SetInstrumentHeight(s.Distance(f[7]));
        } else if (tag == QLatin1String("SD")) {
            if (f.size() <= 7 || !s.station) {
                ++s.unreadable; // too short, or no station to place it in
                return S_OK;
            }
            if (!s.Numbers({{f[1], K::Angle}, {f[2], K::Angle}, {f[3], K::Distance}, {f[7], K::Distance}}))
                return S_OK;
            if (!s.AddPoint(f[0]))
                return S_OK;
            s.SetAngles(s.Angle(f[1]), s.Angle(f[2]));
            s.point->SetValue(DRA_SDIST, s.Distance(f[3]));
            s.point->SetTargetHeight(s.Distance(f[7]));
        }
        return S_OK; // the file's other records carry nothing the job takes
    });
    return s.Done(hr, unreadRows);
}

HRESULT Import_ZeissEltaRX5(IDRJob* job, int32_t, int32_t, IStream* source, int64_t* unreadRows)
{
    if (!job || !source)
        return E_POINTER;
    TObservationRead s;
    s.job = job;
    std::u16string label;
    double currentHeight = -1.0;
    // rows before the first INPUT row have no heights
    double pendingInstrument = UNDEFINED_REAL, pendingTarget = UNDEFINED_REAL;
    bool unknownSetup = false;             // the last INPUT row's instrument height was damaged
    constexpr size_t kVerticalColumn = 70; // a measurement row reaches its vertical angle
    using K = TNumberField;
    const HRESULT hr = ForEachTextRow(source, [&](std::u16string_view line) -> HRESULT {
        if (TrimBlanksW(line).empty())
            return S_OK; // a blank line is no observation
        auto columns = [&](int from, int to) { return TrimBlanksW(ColumnsW(line, from, to)); };
        const std::u16string_view rowLabel = columns(8, 21);
        const bool damaged = s.Damaged(line);
        if (SameIgnoringCase(rowLabel, u"INPUT") || (damaged && HasDamagedByteW(rowLabel) && MayHaveBeenWord(rowLabel, u"INPUT"))) {
            // A height that does not read is not there: the one before it does not carry on, and
            // a set-up whose instrument height is not known opens a damaged station of its own.
            const bool whole = !HasDamagedByteW(rowLabel);
            double target = UNDEFINED_REAL, instrument = UNDEFINED_REAL;
            const TFieldScan t = whole ? ScanDistanceField(columns(39, 50), target, s.units) : TFieldScan::Damaged;
            const TFieldScan i = whole ? ScanDistanceField(columns(54, 66), instrument, s.units) : TFieldScan::Damaged;
            if (!damaged && (t == TFieldScan::Damaged || i == TFieldScan::Damaged))
                ++s.unreadable;
            currentHeight = pendingInstrument;
            pendingInstrument = i == TFieldScan::Read ? instrument : UNDEFINED_REAL;
            pendingTarget = t == TFieldScan::Read ? target : UNDEFINED_REAL;
            unknownSetup = i == TFieldScan::Damaged;
            return S_OK;
        }
        if (damaged)
            return S_OK;
        if (SameIgnoringCase(columns(1, 3), u"END"))
            return S_OK;
        if (line.size() < kVerticalColumn || HasColumnSeparator(rowLabel) || HasColumnSeparator(columns(22, 27))) {
            ++s.unreadable;
            return S_OK;
        }
        if (!s.Numbers({{columns(39, 50), K::Distance}, {columns(54, 66), K::Angle}, {columns(70, 78), K::Angle}}))
            return S_OK;
        if (!SameIgnoringCase(rowLabel, label) || currentHeight != pendingInstrument || unknownSetup) {
            if (unknownSetup)
                s.AddDamagedStation();
            else
                s.AddStation(rowLabel);
            if (s.station)
                s.station->SetInstrumentHeight(pendingInstrument);
            currentHeight = pendingInstrument;
            label = rowLabel;
            unknownSetup = false;
        }
        if (!s.AddPoint(columns(22, 27)))
            return S_OK;
        s.SetAngles(s.Angle(columns(54, 66)), s.Angle(columns(70, 78)));
        s.point->SetValue(DRA_SDIST, s.Distance(columns(39, 50)));
        s.point->SetTargetHeight(pendingTarget);
        s.point->SetCode(std::u16string(columns(28, 36)).c_str());
        return S_OK;
    });
    return s.Done(hr, unreadRows);
}
