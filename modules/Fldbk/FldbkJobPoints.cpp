/*
 * Decides which objects of a job become points, then places that plan in the drawing as all or
 * none. Planning offers known points first, stations next and observations last; the first to
 * claim a name gets it, so this order is a ranking. An object turned down for its values or name
 * adds to a counter in the plan and does not stop the rest. Placing goes through the CAD manager
 * under an update lock, removes its points again at the first failure and reads back the codes
 * that were changed.
 */
#include "modules/Fldbk/FldbkJobPoints.h"

#include "modules/Fldbk/FldbkMessages.h"
#include "platform/cadengine/ICadManager.h"

#include <cmath>
#include <QSet>

namespace {

constexpr double kUndefined = -1e100;
constexpr double kMaxCoordinate = 1e45;

enum class TUse { Usable, Undefined, OutOfRange };

// The marker is tested before the range because -1e100 lies beyond 1e45 and would otherwise count
// as out of range. NaN and infinity are out of range; an absent attribute is undefined.
TUse Use(const TDRValues& values, int32_t attribute)
{
    const double* v = values.Find(attribute);
    if (!v || *v == kUndefined)
        return TUse::Undefined;
    return std::isfinite(*v) && std::fabs(*v) <= kMaxCoordinate ? TUse::Usable : TUse::OutOfRange;
}

class TPlanner {
public:
    explicit TPlanner(TFldbkPointPlan& plan) : m_plan(plan) {}

    // withoutCoordinates: the counter of this kind of object.
    void Offer(const TDRObjectData& d, int64_t& withoutCoordinates)
    {
        // Attributes 41 and 42 must both be usable, and out of range outweighs undefined: 41
        // absent with 42 at 1e50 adds to outOfRange, not to the counter passed in. Attribute 43 is
        // optional and becomes z.
        const TUse ux = Use(d.values, 41);
        const TUse uy = Use(d.values, 42);
        if (ux == TUse::OutOfRange || uy == TUse::OutOfRange) {
            ++m_plan.outOfRange;
            return;
        }
        if (ux != TUse::Usable || uy != TUse::Usable) {
            ++withoutCoordinates;
            return;
        }
        Place(d, d.values.Get(41), d.values.Get(42), Use(d.values, 43) == TUse::Usable ? d.values.Get(43) : kUndefined);
    }

    // An observation reduced to coordinates from its station.
    void OfferReduced(const TDRObjectData& d, const TFldbkReducedPoint& r)
    {
        if (!std::isfinite(r.e) || !std::isfinite(r.n) || std::fabs(r.e) > kMaxCoordinate ||
            std::fabs(r.n) > kMaxCoordinate) {
            ++m_plan.outOfRange;
            return;
        }
        // A bad height costs only the height: the point is still planned, with the undefined
        // marker as z.
        const bool usableH = std::isfinite(r.h) && r.h != kUndefined && std::fabs(r.h) <= kMaxCoordinate;
        Place(d, r.e, r.n, usableH ? r.h : kUndefined);
    }

private:
    void Place(const TDRObjectData& d, double x, double y, double z)
    {
        const QString name = d.name.ToQString().trimmed();
        if (name.isEmpty()) {
            ++m_plan.unnamed;
            return;
        }
        // An insert that leaves the size unchanged met a name already taken. Names are compared
        // trimmed but with case, so "P1 " repeats "P1" and "p1" does not.
        const qsizetype known = m_names.size();
        m_names.insert(name);
        if (m_names.size() == known) {
            ++m_plan.repeatedNames;
            return;
        }
        TFldbkJobPoint p;
        p.code = name;
        // The remark becomes the point's name; altText steps in only when the remark is blank.
        p.name = d.remark.ToQString().trimmed();
        if (p.name.isEmpty())
            p.name = d.altText.ToQString().trimmed();
        p.codeValue = d.code.ToQString().trimmed();
        p.x = x;
        p.y = y;
        p.z = z;
        m_plan.points.push_back(std::move(p));
    }

    TFldbkPointPlan& m_plan;
    QSet<QString> m_names;
};

} // namespace

TFldbkPointPlan PlanJobPoints(const TDRJobImp& job)
{
    TFldbkPointPlan plan;
    // The reduction's stations and their points are read below by the job's own indexes, so both
    // must keep the same order and length.
    plan.reduction = ReduceJobObservations(job);
    TPlanner planner(plan);
    for (const auto& k : job.KnownPoints())
        planner.Offer(k->d, plan.knownWithoutCoordinates);
    const auto& stations = job.Stations();
    for (size_t i = 0; i < stations.size(); ++i) {
        const TFldbkStationReduction& r = plan.reduction.stations[i];
        // The job's stand-in for observations made without a station is no point; a station that
        // took its coordinates from another point of its name is placed as that point.
        if (!stations[i]->implicit && !stations[i]->damaged && !(r.hasCoordinates && !r.ownCoordinates))
            planner.Offer(stations[i]->d, plan.stationsWithoutCoordinates);
    }
    // A second pass over the stations, so that each of them has had its chance at a name before an
    // observation can take it.
    for (size_t i = 0; i < stations.size(); ++i)
        for (size_t j = 0; j < stations[i]->points.size(); ++j) {
            const TFldbkReducedPoint& r = plan.reduction.stations[i].points[j];
            if (r.fate == TFldbkObservationFate::OwnCoordinates)
                planner.Offer(stations[i]->points[j]->d, plan.observationsWithoutCoordinates);
            else if (r.fate == TFldbkObservationFate::Reduced)
                planner.OfferReduced(stations[i]->points[j]->d, r);
            else if (r.fate == TFldbkObservationFate::KnownTarget)
                ++plan.observationsOfPlacedPoints; // its point is placed from elsewhere
            else if (r.fate == TFldbkObservationFate::Orientation)
                continue; // the station's orientation, never a point
            else
                ++plan.observationsWithoutCoordinates;
        }
    return plan;
}

namespace {

const char16_t* W(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.utf16());
}

// Keeps the CAD manager's update lock and duplicate list open for the placing only.
class TPlacing {
public:
    explicit TPlacing(ICadManager* cad) : m_cad(cad)
    {
        m_cad->ILockUpdate();
        m_cad->IBeginDuplicateList();
    }
    // Undoes the two calls in reverse order, on the successful and the failed return alike.
    ~TPlacing()
    {
        m_cad->IEndDuplicateList();
        m_cad->IUnlockUpdate();
    }
    // A copy would end the list and release the lock a second time.
    TPlacing(const TPlacing&) = delete;
    TPlacing& operator=(const TPlacing&) = delete;

private:
    ICadManager* m_cad;
};

} // namespace

bool PlacePlannedPoints(ICadManager* cad, const TFldbkPointPlan& plan, std::vector<TFldbkCodePair>* pairs,
                        QString* error)
{
    if (!cad) {
        if (error)
            *error = FldbkMsg(141).arg(QStringLiteral("no CAD manager"));
        return false;
    }
    TPlacing placing(cad);
    std::vector<uint32_t> placed;
    placed.reserve(plan.points.size());
    for (const TFldbkJobPoint& p : plan.points) {
        uint32_t euid = 0;
        const HRESULT hr = cad->IAddPointWithValue(p.x, p.y, p.z, W(p.code), p.name.isEmpty() ? nullptr : W(p.name),
                                                   p.codeValue.isEmpty() ? nullptr : W(p.codeValue), &euid);
        if (FAILED(hr) || !euid) {
            // An id handed out along with a failure code is removed like the others.
            if (euid)
                placed.push_back(euid);
            // Latest first, and still under the update lock, which is held until the return.
            for (auto it = placed.rbegin(); it != placed.rend(); ++it)
                cad->IRemoveEntity(*it);
            if (error)
                *error = FldbkMsg(141).arg(
                    QStringLiteral("%1: 0x%2").arg(p.code).arg(uint32_t(hr), 8, 16, QLatin1Char('0')));
            return false;
        }
        placed.push_back(euid);
    }
    // Read before the return, while the duplicate list is still open: the destructor of placing
    // ends it. A pair that cannot be read is left out, so there may be fewer than the count.
    if (pairs) {
        pairs->clear();
        const int32_t n = cad->IGetDuplicateCount();
        for (int32_t i = 0; i < n; ++i) {
            CLWideStr met, taken;
            if (SUCCEEDED(cad->IGetDuplicate(i, &met, &taken)))
                pairs->push_back({met.ToQString(), taken.ToQString()});
        }
    }
    return true;
}
