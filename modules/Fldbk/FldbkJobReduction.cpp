#include "modules/Fldbk/FldbkJobReduction.h"

#include "platform/numbers/RealValue.h"

#include <QHash>

#include <cmath>
#include <optional>

namespace {

// A zenith angle whose sine is smaller than this points straight up or down: no horizontal
// distance and no height difference can be had from it.
constexpr double kDegenerateSine = 1e-9;
// A backsight target closer to the station than this gives no direction.
constexpr double kMinBacksightDistance = 1e-3;

struct TXYZ {
    double e = 0, n = 0, h = UNDEFINED_REAL;
};

std::optional<double> Value(const TDRValues& values, int32_t attribute)
{
    const double* v = values.Find(attribute);
    if (!v || !IsUsableReal(*v))
        return std::nullopt;
    return *v;
}

QString NameOf(const TDRObjectData& d)
{
    return d.name.ToQString().trimmed();
}

enum class TUse { Usable, Undefined, OutOfRange };

TUse Use(const TDRValues& values, int32_t attribute)
{
    const double* v = values.Find(attribute);
    if (!v || *v == UNDEFINED_REAL)
        return TUse::Undefined;
    return IsUsableReal(*v) ? TUse::Usable : TUse::OutOfRange;
}

bool HasOwnCoordinates(const TDRObjectData& d)
{
    return Use(d.values, DRA_EAST) == TUse::Usable && Use(d.values, DRA_NORTH) == TUse::Usable;
}

// An observation with coordinates of its own keeps them; one whose coordinates are out of range
// is the planner's to report, not ours to replace by a reduction.
bool KeepsOwnCoordinates(const TDRObjectData& d)
{
    return HasOwnCoordinates(d) || Use(d.values, DRA_EAST) == TUse::OutOfRange ||
           Use(d.values, DRA_NORTH) == TUse::OutOfRange;
}

TXYZ OwnXYZ(const TDRObjectData& d)
{
    return {d.values.Get(DRA_EAST), d.values.Get(DRA_NORTH), Value(d.values, DRA_HEIGHT).value_or(UNDEFINED_REAL)};
}

// The observation's angles brought to face 1: Hz and Z, each the mean of the faces that have it.
struct TFace1 {
    std::optional<double> hz, z;
};

TFace1 AnglesAtFace1(const TDRValues& v)
{
    double sinSum = 0, cosSum = 0, zSum = 0;
    int hzCount = 0, zCount = 0;
    auto add = [&](std::optional<double> hz, std::optional<double> z, bool slotsOfFace2) {
        // The face is told by the zenith angle when there is one, else by the slots it came in.
        const bool reversed = z ? *z > PIGRE : slotsOfFace2;
        if (hz) {
            const double a = reversed ? *hz - PIGRE : *hz;
            sinSum += std::sin(a);
            cosSum += std::cos(a);
            ++hzCount;
        }
        if (z) {
            zSum += reversed ? PIGRE2 - *z : *z;
            ++zCount;
        }
    };
    add(Value(v, DRA_HZ), Value(v, DRA_V), false);
    add(Value(v, DRA_HZ_FACE2), Value(v, DRA_V_FACE2), true);
    TFace1 out;
    if (hzCount == 1)
        out.hz = std::atan2(sinSum, cosSum);
    else if (hzCount == 2 && std::hypot(sinSum, cosSum) > 1e-12)
        out.hz = std::atan2(sinSum, cosSum);
    if (zCount)
        out.z = zSum / zCount;
    return out;
}

// A reading without a point name and without a distance, a direction only: opening a station's
// readings, it is the backsight the set-up was oriented on, to a point the job does not name.
bool IsUnnamedDirection(const TDRMeasuredPointImp& m)
{
    const TDRValues& v = m.d.values;
    return NameOf(m.d).isEmpty() && !KeepsOwnCoordinates(m.d) && !Value(v, DRA_SDIST) && !Value(v, DRA_HDIST) &&
           AnglesAtFace1(v).hz.has_value();
}

// How many of the station's readings, from its first, are such backsight readings (a face each).
size_t UnnamedBacksightReadings(const TDRStationImp& s)
{
    size_t n = 0;
    while (n < s.points.size() && IsUnnamedDirection(*s.points[n]))
        ++n;
    return n;
}

struct TSetup {
    TXYZ at;
    double hi = 0;
    double orientation = 0;
};

TFldbkReducedPoint Reduce(const TDRMeasuredPointImp& m, const TSetup& s)
{
    TFldbkReducedPoint r;
    const TFace1 a = AnglesAtFace1(m.d.values);
    const std::optional<double> sd = Value(m.d.values, DRA_SDIST);
    const std::optional<double> hd = Value(m.d.values, DRA_HDIST);
    if (!a.hz || (!sd && !hd) || (sd && !hd && !a.z)) {
        r.fate = TFldbkObservationFate::Incomplete;
        return r;
    }
    const bool slope = sd && a.z; // the slope distance with its zenith angle first
    const double d = slope ? *sd : *hd;
    if (d <= 0) {
        r.fate = TFldbkObservationFate::BadDistance;
        return r;
    }
    if (a.z && std::fabs(std::sin(*a.z)) < kDegenerateSine) {
        r.fate = TFldbkObservationFate::BadZenith;
        return r;
    }
    double horizontal = d;
    std::optional<double> rise; // from the instrument's axis to the target
    if (slope) {
        horizontal = d * std::sin(*a.z);
        rise = d * std::cos(*a.z);
    } else if (a.z) {
        rise = d * std::cos(*a.z) / std::sin(*a.z);
    } else {
        rise = Value(m.d.values, DRA_DHEIGHT);
    }
    const double az = *a.hz + s.orientation;
    r.fate = TFldbkObservationFate::Reduced;
    r.e = s.at.e + horizontal * std::sin(az);
    r.n = s.at.n + horizontal * std::cos(az);
    if (IsUsableReal(s.at.h) && rise) {
        const double ht = IsUsableReal(m.targetHeight) ? m.targetHeight : 0;
        r.h = s.at.h + s.hi + *rise - ht;
    }
    return r;
}

class TReducer {
public:
    TReducer(const TDRJobImp& job, TFldbkJobReduction& out) : m_job(job), m_out(out)
    {
        // Points whose coordinates the job gives, the first of a name winning as the planner's.
        for (const auto& k : job.KnownPoints())
            Know(k->d);
        for (const auto& s : job.Stations())
            if (!s->implicit && !s->damaged)
                Know(s->d);
        for (const auto& s : job.Stations())
            for (const auto& m : s->points)
                Know(m->d);
        m_out.stations.resize(job.Stations().size());
        m_unnamedBacksights.resize(job.Stations().size());
        for (size_t i = 0; i < job.Stations().size(); ++i) {
            m_out.stations[i].points.resize(job.Stations()[i]->points.size());
            m_unnamedBacksights[i] = UnnamedBacksightReadings(*job.Stations()[i]);
        }
    }

    void Run()
    {
        const auto& stations = m_job.Stations();
        std::vector<bool> done(stations.size(), false);
        for (;;) {
            // Stations that can be oriented go first, again and again: each may give the next its
            // coordinates or its backsight. Only when none is left is a station without
            // orientation reduced, and the round starts again.
            bool any = false;
            for (size_t i = 0; i < stations.size(); ++i) {
                if (done[i] || !Locate(i))
                    continue;
                const TDRStationImp& s = *stations[i];
                TFldbkStationReduction& r = m_out.stations[i];
                if (s.orientationGiven && IsUsableReal(s.orientation)) {
                    r.rule = TFldbkOrientationRule::Instrument;
                    r.orientation = s.orientation;
                } else if (const std::optional<double> w = Backsight(i)) {
                    r.rule = TFldbkOrientationRule::Backsight;
                    r.orientation = *w;
                } else if (m_unnamedBacksights[i] > 0) {
                    // its backsight reading holds the azimuth the instrument was set to on it
                    r.rule = TFldbkOrientationRule::UnnamedBacksight;
                    r.orientation = 0;
                } else {
                    continue;
                }
                Process(i);
                done[i] = any = true;
            }
            if (any)
                continue;
            for (size_t i = 0; i < stations.size() && !any; ++i)
                if (!done[i] && Locate(i)) {
                    m_out.stations[i].rule = TFldbkOrientationRule::HzAsAzimuth;
                    Process(i);
                    done[i] = any = true;
                }
            if (!any)
                break;
        }
        for (size_t i = 0; i < stations.size(); ++i) {
            TFldbkStationReduction& r = m_out.stations[i];
            if (done[i])
                continue;
            r.hasCoordinates = false;
            for (size_t j = 0; j < stations[i]->points.size(); ++j) {
                const TDRObjectData& d = stations[i]->points[j]->d;
                if (j < m_unnamedBacksights[i]) {
                    r.points[j].fate = TFldbkObservationFate::Orientation; // no point was lost
                } else if (KeepsOwnCoordinates(d)) {
                    r.points[j].fate = TFldbkObservationFate::OwnCoordinates;
                } else {
                    r.points[j].fate = TFldbkObservationFate::NoStation;
                    ++m_out.fromStationWithoutCoordinates;
                }
            }
        }
    }

private:
    void Know(const TDRObjectData& d)
    {
        if (HasOwnCoordinates(d))
            KnowFirst(NameOf(d), OwnXYZ(d));
    }
    void KnowFirst(const QString& name, const TXYZ& at)
    {
        if (!name.isEmpty() && !m_known.contains(name))
            m_known.insert(name, at);
    }

    // The station's coordinates: its own, else those of the point of its name known so far.
    bool Locate(size_t i)
    {
        const TDRStationImp& s = *m_job.Stations()[i];
        TFldbkStationReduction& r = m_out.stations[i];
        // a station opened by a damaged row places nothing: its coordinates may be another's
        if (s.implicit || s.damaged)
            return false;
        if (HasOwnCoordinates(s.d)) {
            const TXYZ at = OwnXYZ(s.d);
            r.hasCoordinates = r.ownCoordinates = true;
            r.e = at.e;
            r.n = at.n;
            r.h = at.h;
            return true;
        }
        const auto it = m_known.constFind(NameOf(s.d));
        if (it == m_known.constEnd())
            return false;
        r.hasCoordinates = true;
        r.ownCoordinates = false;
        r.e = it->e;
        r.n = it->n;
        r.h = it->h;
        return true;
    }

    // The mean orientation over the station's observations of other points known so far.
    std::optional<double> Backsight(size_t i)
    {
        const TDRStationImp& s = *m_job.Stations()[i];
        const TFldbkStationReduction& r = m_out.stations[i];
        const QString self = NameOf(s.d);
        double sinSum = 0, cosSum = 0;
        int count = 0;
        for (const auto& m : s.points) {
            const QString name = NameOf(m->d);
            if (name.isEmpty() || name == self)
                continue;
            const auto it = m_known.constFind(name);
            if (it == m_known.constEnd())
                continue;
            const double de = it->e - r.e, dn = it->n - r.n;
            if (std::hypot(de, dn) < kMinBacksightDistance)
                continue;
            const TFace1 a = AnglesAtFace1(m->d.values);
            if (!a.hz)
                continue;
            const double w = std::atan2(de, dn) - *a.hz;
            sinSum += std::sin(w);
            cosSum += std::cos(w);
            ++count;
        }
        if (!count || std::hypot(sinSum, cosSum) < 1e-12)
            return std::nullopt;
        return std::atan2(sinSum, cosSum);
    }

    void Process(size_t i)
    {
        const TDRStationImp& s = *m_job.Stations()[i];
        TFldbkStationReduction& r = m_out.stations[i];
        TSetup setup;
        setup.at = {r.e, r.n, r.h};
        setup.hi = IsUsableReal(s.instrumentHeight) ? s.instrumentHeight : 0;
        setup.orientation = r.orientation;
        bool reducedAny = false;
        for (size_t j = 0; j < s.points.size(); ++j) {
            const TDRMeasuredPointImp& m = *s.points[j];
            TFldbkReducedPoint& p = r.points[j];
            if (j < m_unnamedBacksights[i]) {
                p.fate = TFldbkObservationFate::Orientation;
                continue;
            }
            if (KeepsOwnCoordinates(m.d)) {
                p.fate = TFldbkObservationFate::OwnCoordinates;
                continue;
            }
            if (m_known.contains(NameOf(m.d))) {
                p.fate = TFldbkObservationFate::KnownTarget;
                ++m_out.knownTargets;
                continue;
            }
            p = Reduce(m, setup);
            switch (p.fate) {
            case TFldbkObservationFate::Reduced:
                ++m_out.reduced;
                reducedAny = true;
                KnowFirst(NameOf(m.d), {p.e, p.n, p.h});
                break;
            case TFldbkObservationFate::Incomplete:
                ++m_out.incomplete;
                break;
            case TFldbkObservationFate::BadDistance:
                ++m_out.badDistance;
                break;
            case TFldbkObservationFate::BadZenith:
                ++m_out.badZenith;
                break;
            default:
                break;
            }
        }
        if (reducedAny)
            ++m_out.stationsByRule[int(r.rule)];
    }

    const TDRJobImp& m_job;
    TFldbkJobReduction& m_out;
    QHash<QString, TXYZ> m_known;
    std::vector<size_t> m_unnamedBacksights; // per station: its leading unnamed backsight readings
};

} // namespace

TFldbkJobReduction ReduceJobObservations(const TDRJobImp& job)
{
    TFldbkJobReduction out;
    TReducer(job, out).Run();
    return out;
}
