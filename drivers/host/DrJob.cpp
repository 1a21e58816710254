/*
 * Holds a surveying job in memory while a driver fills it and a host reads it back. Stations own
 * their measured points, and known points lie beside them in the job. Setters without an object
 * argument go to the current station, measured point or known point, which the Add and Select
 * calls move; data that finds no current object is counted in the job's drop log. Name indexes
 * give the first object of a name and must follow each insertion, renaming and deletion. Free
 * stations are filled in a roomy record, applied as ordinary stations and then packed into a small
 * form.
 */
#include "drivers/host/DrJob.h"

#include "platform/core/CadBlockPool.h"
#include "platform/numbers/RealValue.h"

#include <algorithm>

namespace {

// A null string from a driver reads as an empty one, so callers can assign or compare without a
// test of their own.
std::u16string_view Text(const char16_t* s)
{
    return s ? std::u16string_view(s) : std::u16string_view();
}

HRESULT GetText(const CLWideStr& from, CLWideStr* to)
{
    if (!to)
        return E_POINTER;
    *to = from;
    return S_OK;
}

HRESULT GetReal(double from, double* to)
{
    if (!to)
        return E_POINTER;
    *to = from;
    return S_OK;
}

// The caller gets a reference of its own and must release it. A null out pointer is accepted with
// S_OK, which makes the out argument optional for the Add calls; a null object is handed out as
// null.
template <class I, class T> HRESULT HandOut(T* object, I** out)
{
    if (out) {
        *out = object;
        if (*out)
            (*out)->AddRef();
    }
    return S_OK;
}
template <class I, class T> HRESULT HandOut(const TSmartRef<T>& object, I** out)
{
    return HandOut(object.Get(), out);
}

// The sign is tested before the cast: -1 as size_t would be a huge number, and the order makes the
// intent plain for empty lists too, where index 0 already fails.
template <class T> bool InRange(const std::vector<T>& v, int32_t index)
{
    return index >= 0 && size_t(index) < v.size();
}

TDRText::TView NameOf(const TDRObjectData& d)
{
    return d.name.Str();
}

} // namespace

int64_t TDRDropLog::Total() const
{
    int64_t n = 0;
    for (int64_t c : m_counts)
        n += c;
    return n;
}

const char* TDRDropLog::KindText(TDRDropKind kind)
{
    switch (kind) {
    case TDRDropKind::StationData:
        return "station values, codes or heights without a current station";
    case TDRDropKind::MeasuredPointData:
        return "measured point values, codes or heights without a current measured point";
    case TDRDropKind::KnownPointData:
        return "known point values, codes or texts without a current known point";
    case TDRDropKind::CurrentPointData:
        return "point values or remarks without a current point";
    case TDRDropKind::UnknownAttribute:
        return "values of an attribute id the job does not have";
    case TDRDropKind::ExtraTextKey:
        return "extra texts without a key";
    case TDRDropKind::Count:
        break;
    }
    return "";
}

namespace {

// The slot of an attribute id, in ascending id order, or -1.
int SlotOf(int32_t a)
{
    // The slot is both the attribute's bit in m_set and its place in the packing order of the
    // values, so TDRValues depends on these numbers staying distinct.
    switch (a) {
    case DRA_EAST:
        return 0;
    case DRA_NORTH:
        return 1;
    case DRA_HEIGHT:
        return 2;
    case DRA_HZ:
        return 3;
    case DRA_V:
        return 4;
    case DRA_HDIST:
        return 5;
    case DRA_SDIST:
        return 6;
    case DRA_DHEIGHT:
        return 7;
    case DRA_HZ_FACE2:
        return 8;
    case DRA_V_FACE2:
        return 9;
    default:
        return -1;
    }
}

} // namespace

bool DRIsAttribute(int32_t a)
{
    return SlotOf(a) >= 0;
}

TDRValues::TDRValues(const TDRValues& other)
{
    *this = other;
}

TDRValues& TDRValues::operator=(const TDRValues& other)
{
    if (this == &other)
        return *this;
    // The count is taken from the source, and the old block is released before the new size is
    // known to fit in place. A capacity of 0 stands for the values lying inside the object.
    const int n = other.Count();
    FreeHeap();
    m_capacity = 0;
    if (n > kInPlace) {
        m_heap = new double[size_t(n)];
        m_capacity = uint8_t(n);
    }
    // Values are packed without gaps in slot order, so copying n numbers together with the bit
    // mask gives the same attribute to value mapping.
    std::copy_n(other.Data(), n, Data());
    m_set = other.m_set;
    return *this;
}

// Stores a value under its attribute, keeping the array packed in slot order. With east and height
// set (slots 0 and 2) they lie at positions 0 and 1; setting north (slot 1) has rank 1, so height
// moves to position 2 and north takes position 1. False means the id has no slot.
bool TDRValues::Set(int32_t attribute, double value)
{
    const int slot = SlotOf(attribute);
    if (slot < 0)
        return false;
    const int rank = RankOf(slot);
    // A value already set is overwritten where it lies, so the count and the mask stay as they
    // are.
    if (m_set & (1u << slot)) {
        Data()[rank] = value;
        return true;
    }
    const int n = Count();
    const int room = m_capacity ? m_capacity : kInPlace;
    if (n == room) {
        // to the heap, or a larger one: the room of what is set, no more (a point rarely gets
        // another value later)
        auto* heap = new double[size_t(n + 1)];
        // The copy leaves a gap at rank for the new value. Data() still means the old storage
        // here, so the old block may be freed only after both parts have been copied.
        std::copy_n(Data(), rank, heap);
        std::copy_n(Data() + rank, n - rank, heap + rank + 1);
        FreeHeap();
        m_heap = heap;
        m_capacity = uint8_t(n + 1);
    } else {
        // Source and target overlap with the target one place to the right; copying from the back
        // keeps a value from being overwritten before it has moved.
        double* v = Data();
        std::copy_backward(v + rank, v + n, v + n + 1);
    }
    // Data() is asked again because the branch above may have switched the storage to a new block.
    Data()[rank] = value;
    m_set = uint16_t(m_set | (1u << slot));
    return true;
}

// Gives a pointer into the packed array, or null for an unknown or unset attribute. A later Set
// can shift or reallocate the values, so the pointer must not be kept across one.
const double* TDRValues::Find(int32_t attribute) const
{
    const int slot = SlotOf(attribute);
    return slot >= 0 && (m_set & (1u << slot)) ? &Data()[RankOf(slot)] : nullptr;
}

double TDRValues::Get(int32_t attribute) const
{
    const double* v = Find(attribute);
    return v ? *v : UNDEFINED_REAL;
}

// The sizes are pinned because a job may hold very many of these objects; a new or reordered
// member that changes them stops the build here.
static_assert(sizeof(TDRValues) == 32 && sizeof(TDRObjectData) == 72);
static_assert(sizeof(TDRMeasuredPointImp) == 104 && sizeof(TDRKnownPointImp) == 88 && sizeof(TDRStationImp) == 152,
              "the flags and the drop log's handle lie in the room the reference count and the values leave");

HRESULT TDRObjectData::SetValue(int32_t attribute, double value)
{
    return values.Set(attribute, value) ? S_OK : E_INVALIDARG;
}

HRESULT TDRObjectData::GetValue(int32_t attribute, double* value) const
{
    if (!value)
        return E_POINTER;
    // An unknown id is an error, while a known attribute that has no value succeeds with
    // UNDEFINED_REAL. The check is needed because Get answers both cases with the same number.
    if (!DRIsAttribute(attribute))
        return E_INVALIDARG;
    *value = values.Get(attribute);
    return S_OK;
}

// ---- measured point

HRESULT TDRMeasuredPointImp::SetTargetHeight(double height)
{
    targetHeight = height;
    return S_OK;
}
HRESULT TDRMeasuredPointImp::GetTargetHeight(double* height)
{
    return GetReal(targetHeight, height);
}
HRESULT TDRMeasuredPointImp::SetLinkFlag(int32_t flag)
{
    linkFlag = flag;
    return S_OK;
}
HRESULT TDRMeasuredPointImp::SetExtraText(const char16_t* key, const char16_t* text)
{
    // Texts are filed by key, so one without a key cannot be kept and is counted as lost. A
    // repeated key replaces the earlier text, and a null text is stored as an empty one.
    if (Text(key).empty()) {
        Dropped(TDRDropKind::ExtraTextKey);
        return E_INVALIDARG;
    }
    extraTexts[Text(key)] = std::u16string(Text(text));
    return S_OK;
}
HRESULT TDRMeasuredPointImp::SetFlag(int32_t flag)
{
    this->flag = flag;
    return S_OK;
}
HRESULT TDRMeasuredPointImp::GetFlag(int32_t* flag)
{
    if (!flag)
        return E_POINTER;
    *flag = this->flag;
    return S_OK;
}

// ---- points, pooled

void* TDRStationImp::operator new(size_t n)
{
    // Memory comes from the pool of this type, and the matching operator delete must give it back
    // to the same pool; changing one of the pair alone would mix allocators.
    return PooledNew<TDRStationImp>(n);
}

void TDRStationImp::operator delete(void* p, size_t n) noexcept
{
    PooledDelete<TDRStationImp>(p, n);
}

void* TDRMeasuredPointImp::operator new(size_t n)
{
    return PooledNew<TDRMeasuredPointImp>(n);
}

void TDRMeasuredPointImp::operator delete(void* p, size_t n) noexcept
{
    PooledDelete<TDRMeasuredPointImp>(p, n);
}

void* TDRKnownPointImp::operator new(size_t n)
{
    return PooledNew<TDRKnownPointImp>(n);
}

void TDRKnownPointImp::operator delete(void* p, size_t n) noexcept
{
    PooledDelete<TDRKnownPointImp>(p, n);
}

// ---- station

TDRStationImp::TDRStationImp(const char16_t* name)
    : TDRJobObjectImp(name), instrumentHeight(UNDEFINED_REAL), extraValue1(UNDEFINED_REAL), extraValue2(UNDEFINED_REAL)
{
}

// Makes a point at the end of this station's list and returns a plain pointer, the reference
// staying with the list. It does not touch the job's current point; the job does that itself where
// it is wanted. A null name becomes an empty one.
TDRMeasuredPointImp* TDRStationImp::Append(const char16_t* name)
{
    auto p = TSmartRef<TDRMeasuredPointImp>::Adopt(new TDRMeasuredPointImp(name ? name : u""));
    p->targetHeight = UNDEFINED_REAL;
    // The point takes over the station's log handle, so what it has to refuse is counted in the
    // job's log.
    p->drops = drops;
    // the list doubles from 4: a free station or a set-up of a few shots, by the ten thousand in
    // one job, keeps no room for 64
    if (points.size() == points.capacity())
        points.reserve(std::max<size_t>(4, points.capacity() * 2));
    points.push_back(std::move(p));
    return points.back().Get();
}

HRESULT TDRStationImp::AddMeasuredPoint(const char16_t* name, int32_t* index, IDRMeasuredPoint** point)
{
    const auto p = Append(name);
    // The point was just appended, so its index is the size less one: the first point of a station
    // gets 0.
    if (index)
        *index = int32_t(points.size() - 1);
    return HandOut(p, point);
}
HRESULT TDRStationImp::GetMeasuredPointCount(int32_t* count)
{
    if (!count)
        return E_POINTER;
    *count = int32_t(points.size());
    return S_OK;
}
HRESULT TDRStationImp::GetMeasuredPoint(int32_t index, IDRMeasuredPoint** point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    // The out pointer is already null at this point, so a caller who ignores the error finds no
    // stale pointer.
    if (!InRange(points, index))
        return E_INVALIDARG;
    return HandOut(points[size_t(index)], point);
}
HRESULT TDRStationImp::SetInstrumentHeight(double height)
{
    instrumentHeight = height;
    return S_OK;
}
HRESULT TDRStationImp::GetInstrumentHeight(double* height)
{
    return GetReal(instrumentHeight, height);
}
HRESULT TDRStationImp::GetOrientation(double* angle)
{
    return GetReal(orientation, angle);
}
HRESULT TDRStationImp::SetFlag(int32_t flag)
{
    this->flag = flag;
    return S_OK;
}
HRESULT TDRStationImp::GetFlag(int32_t* flag)
{
    if (!flag)
        return E_POINTER;
    *flag = this->flag;
    return S_OK;
}
HRESULT TDRStationImp::SetOrientation(double angle)
{
    // An unusable angle is refused before anything changes, so an orientation given earlier and
    // its orientationGiven mark survive.
    if (!IsUsableReal(angle))
        return E_INVALIDARG;
    orientation = angle;
    orientationGiven = true;
    return S_OK;
}

// ---- free station

void* TDRResection::operator new(size_t n)
{
    return PooledNew<TDRResection>(n);
}

void TDRResection::operator delete(void* p, size_t n) noexcept
{
    PooledDelete<TDRResection>(p, n);
}

// Brings a new or reused room to its starting state. The record refers to the room's own strings
// by pointer, so the room has to stay alive as long as a driver uses the record.
void TDRResection::TRoom::Init()
{
    stationName.Clear();
    orientationName.Clear();
    ResectionRecord& rec = record;
    // The whole record is wiped first; the string pointers and the UNDEFINED_REAL marks must be
    // set after this, or they would be lost.
    rec = ResectionRecord{};
    rec.StationName = &stationName;
    rec.InstrumentHeight = UNDEFINED_REAL;
    rec.ObservationCount = 0;
    for (int32_t k = 0; k < RESECTION_MAX_OBSERVATIONS; ++k) {
        targetNames[k].Clear();
        ResectionObservation& o = rec.Observations[k];
        o.TargetName = &targetNames[k];
        o.TargetE = o.TargetN = o.TargetH = UNDEFINED_REAL;
        o.TargetHeight = o.Hz = o.SlopeDistance = o.V = UNDEFINED_REAL;
        // -1 says that no measured point belongs to this observation, since 0 would be a real
        // index.
        rec.MeasuredPointIndex[k] = -1;
    }
    rec.StationE = rec.StationN = rec.StationH = UNDEFINED_REAL;
    rec.OrientationName = &orientationName;
    rec.OrientationE = rec.OrientationN = rec.OrientationH = UNDEFINED_REAL;
    rec.OrientationAngle = UNDEFINED_REAL;
}

// Reads the live record text while the room is held and the packed copy after Settle, so callers
// need not know which state the free station is in.
TDRText::TView TDRResection::StationName() const
{
    return m_room ? TDRText::TView(m_room->stationName.Str()) : m_stationName.Str();
}

TDRText::TView TDRResection::OrientationName() const
{
    return m_room ? TDRText::TView(m_room->orientationName.Str()) : m_orientationName.Str();
}

int32_t TDRResection::ObservationCount() const
{
    // The driver writes this count into the record itself, so it is limited to the array's size
    // before readers loop over it; a negative count becomes 0.
    return m_room ? std::clamp(m_room->record.ObservationCount, 0, RESECTION_MAX_OBSERVATIONS)
                  : m_targetCount;
}

// Expects k from 0 to ObservationCount() - 1 and does not check it. The target is returned by
// value, since with a room it is put together from the record.
TDRResectionTarget TDRResection::Target(int32_t k) const
{
    if (!m_room)
        return m_targets[size_t(k)];
    const ResectionObservation& o = m_room->record.Observations[k];
    return {TDRText(m_room->targetNames[k].Str()),
            o.TargetE,
            o.TargetN,
            o.TargetH,
            o.TargetHeight,
            o.Hz,
            o.SlopeDistance,
            o.V,
            m_room->record.MeasuredPointIndex[k]};
}

// Packs the free station into its small form and gives up the room, which the caller may reuse or
// let go. A free station without a room has nothing to pack and returns null.
std::unique_ptr<TDRResection::TRoom> TDRResection::Settle()
{
    if (!m_room)
        return nullptr;
    const ResectionRecord& rec = m_room->record;
    m_stationName.Assign(m_room->stationName.Str());
    m_orientationName.Assign(m_room->orientationName.Str());
    // These eight values go to m_numbers by position: instrument height, station E, N, H,
    // orientation E, N, H, then the angle. Whoever reads m_numbers relies on this order.
    const double numbers[8] = {rec.InstrumentHeight, rec.StationE,     rec.StationN,     rec.StationH,
                               rec.OrientationE,     rec.OrientationN, rec.OrientationH, rec.OrientationAngle};
    std::copy(std::begin(numbers), std::end(numbers), m_numbers);
    const int32_t n = ObservationCount();
    if (n > 0) {
        m_targets = std::make_unique<TDRResectionTarget[]>(size_t(n));
        // Target still reads from the room here, which is why the array is filled before the room
        // is moved out.
        for (int32_t k = 0; k < n; ++k)
            m_targets[size_t(k)] = Target(k);
    }
    m_targetCount = n;
    // Moving the room out comes last: from then on the name, count and target getters switch to
    // the packed members, which must be complete.
    return std::move(m_room);
}

// ---- job

TDRJobImp::~TDRJobImp()
{
    // objects still held elsewhere outlive the job: none may count into its log then
    const auto detach = [](const std::vector<TSmartRef<TDRStationImp>>& stations) {
        // A station's points carry a copy of the handle of their own, so clearing the station's
        // alone would not be enough.
        for (const auto& s : stations) {
            s->drops = 0;
            for (const auto& p : s->points)
                p->drops = 0;
        }
    };
    detach(m_stations);
    detach(m_deletedStations);
    for (const auto& k : m_knownPoints)
        k->drops = 0;
    for (const auto& k : m_deletedKnownPoints)
        k->drops = 0;
    for (const auto& p : m_damagedMeasured)
        p->drops = 0;
    for (const auto& k : m_damagedKnown)
        k->drops = 0;
    // The handle goes back after the objects have dropped it. The table may hand the same number
    // to another job, whose log would otherwise receive their counts.
    TDRHandleTable<TDRDropLog>::Instance().Give(m_drops);
}

HRESULT TDRJobImp::SetJobName(const char16_t* name)
{
    m_name.Assign(Text(name));
    return S_OK;
}
HRESULT TDRJobImp::GetJobName(CLWideStr* name)
{
    return GetText(m_name, name);
}
HRESULT TDRJobImp::GetCoordinateOrder(int32_t* order)
{
    if (!order)
        return E_POINTER;
    *order = m_coordinateOrder;
    return S_OK;
}
HRESULT TDRJobImp::SetCoordinateOrder(int32_t order)
{
    m_coordinateOrder = order;
    return S_OK;
}
HRESULT TDRJobImp::SetAngleUnit(int32_t unit)
{
    m_angleUnit = unit;
    return S_OK;
}

// Changes the current station and forgets the current measured point, which belonged to the work
// before. If that point was also the last one added, m_last is reset with it, because the
// current-point setters use m_measured without a null test when m_last says Measured. A current
// known point stays.
void TDRJobImp::MakeCurrent(const TSmartRef<TDRStationImp>& station)
{
    m_station = station;
    m_measured = nullptr;
    if (m_last == TLastPoint::Measured)
        m_last = TLastPoint::None;
}

TSmartRef<TDRStationImp> TDRJobImp::NewStation(const char16_t* name)
{
    auto s = TSmartRef<TDRStationImp>::Adopt(new TDRStationImp(name));
    s->drops = m_drops;
    // The index is the list size before the insertion: with two stations there, the new one gets
    // 2.
    s->jobIndex = int32_t(m_stations.size());
    m_stations.push_back(s);
    // Indexing follows the insertion because the index asks StationNameAt for the name, which
    // reads m_stations at that position.
    IndexStationName(s->jobIndex);
    MakeCurrent(s);
    return s;
}

TDRText::TView TDRJobImp::StationNameAt(int32_t index) const
{
    return NameOf(m_stations[size_t(index)]->d);
}

TDRText::TView TDRJobImp::KnownNameAt(int32_t index) const
{
    return NameOf(m_knownPoints[size_t(index)]->d);
}

void TDRJobImp::IndexStationName(int32_t index)
{
    m_stationNames.Add(index, [this](int32_t i) { return StationNameAt(i); });
}

// Before the station at index changes its name: the next station of its old name, if any,
// becomes the first of that name.
void TDRJobImp::UnindexStationName(int32_t index)
{
    const TDRText::TView name = StationNameAt(index);
    // Runs while the station still has its old name, under which it is looked up. A false result
    // means this station was not the entry for that name, so no successor is needed.
    if (!m_stationNames.Remove(index, [this](int32_t i) { return StationNameAt(i); }))
        return;
    // With stations A, B, A, renaming station 0 takes it out of the index; the walk starts at 1,
    // passes B and enters station 2 as the first A.
    for (size_t j = size_t(index) + 1; j < m_stations.size(); ++j)
        if (NameOf(m_stations[j]->d) == name) {
            IndexStationName(int32_t(j));
            return;
        }
}

// Rebuilds the positions and the name index from the list, needed after a deletion because later
// stations have moved down by one. The ascending walk meets the first station of a name before its
// duplicates.
void TDRJobImp::ReindexStations()
{
    m_stationNames.Clear();
    for (size_t i = 0; i < m_stations.size(); ++i) {
        m_stations[i]->jobIndex = int32_t(i);
        IndexStationName(int32_t(i));
    }
}

void TDRJobImp::ReindexKnownPoints()
{
    m_knownNames.Clear();
    for (size_t i = 0; i < m_knownPoints.size(); ++i)
        m_knownNames.Add(int32_t(i), [this](int32_t k) { return KnownNameAt(k); });
}

// Counts the lost item and returns E_FAIL, so a setter can refuse its data in a single return
// statement.
HRESULT TDRJobImp::Dropped(TDRDropKind kind)
{
    TDRHandleTable<TDRDropLog>::Instance().At(m_drops).Add(kind);
    return E_FAIL;
}

HRESULT TDRJobImp::AddStation(const char16_t* name, IDRStation** station)
{
    return HandOut(NewStation(name), station);
}
HRESULT TDRJobImp::GetStationCount(int32_t* count)
{
    if (!count)
        return E_POINTER;
    *count = int32_t(m_stations.size());
    return S_OK;
}
HRESULT TDRJobImp::GetStation(int32_t index, IDRStation** station)
{
    if (!station)
        return E_POINTER;
    *station = nullptr;
    if (!InRange(m_stations, index))
        return E_INVALIDARG;
    return HandOut(m_stations[size_t(index)], station);
}
HRESULT TDRJobImp::DeleteStation(int32_t index)
{
    if (!InRange(m_stations, index))
        return E_INVALIDARG;
    // The comparison must come before the move below, which leaves a null in the list. Without the
    // reset, further station data would go to a deleted station.
    if (m_stations[size_t(index)].Get() == m_station.Get())
        MakeCurrent(nullptr);
    // -1 marks the station as outside the list, so no code takes its old position for a valid
    // index.
    m_stations[size_t(index)]->jobIndex = -1;
    // The object is kept in a second list instead of being released, so that the destructor can
    // still reach it and clear its log handle.
    m_deletedStations.push_back(std::move(m_stations[size_t(index)]));
    m_stations.erase(m_stations.begin() + index);
    ReindexStations();
    return S_OK;
}
HRESULT TDRJobImp::FindStation(const char16_t* name, int32_t* index, int32_t)
{
    if (!index)
        return E_POINTER;
    *index = m_stationNames.Find(Text(name), [this](int32_t i) { return StationNameAt(i); });
    return *index >= 0 ? S_OK : S_FALSE;
}
HRESULT TDRJobImp::GetCurrentStationIndex(int32_t* index)
{
    if (!index)
        return E_POINTER;
    // The result code is ignored on purpose of the contract here: without a current station the
    // call succeeds and the index is -1.
    GetStationIndex(m_station.Get(), index);
    return S_OK;
}
HRESULT TDRJobImp::ReopenStation(int32_t index)
{
    if (!InRange(m_stations, index))
        return E_INVALIDARG;
    MakeCurrent(m_stations[size_t(index)]);
    return S_OK;
}
HRESULT TDRJobImp::AddMeasuredPoint(const char16_t* name, IDRMeasuredPoint** point)
{
    if (point)
        *point = nullptr;
    // A point that comes before any station gets a nameless station made for it. It is marked
    // implicit and its orientation is undefined, so it can be told from a station the driver gave.
    if (!m_station) {
        const auto s = NewStation(u"");
        s->implicit = true;
        s->orientation = UNDEFINED_REAL;
    }
    m_measured = m_station->Append(name);
    m_last = TLastPoint::Measured;
    return HandOut(m_measured, point);
}
HRESULT TDRJobImp::AddKnownPoint(const char16_t* name, IDRKnownPoint** point)
{
    auto k = TSmartRef<TDRKnownPointImp>::Adopt(new TDRKnownPointImp(name ? name : u""));
    k->drops = m_drops;
    m_knownPoints.push_back(std::move(k));
    // The plain pointer stays valid when the list grows, since the list moves its references and
    // not the points.
    m_known = m_knownPoints.back().Get();
    m_knownNames.Add(int32_t(m_knownPoints.size() - 1), [this](int32_t i) { return KnownNameAt(i); });
    // The known point becomes the target of the current-point setters, while m_measured is kept:
    // SetMeasuredPointValue still reaches the last measured point.
    m_last = TLastPoint::Known;
    return HandOut(m_known, point);
}
HRESULT TDRJobImp::AddDamagedStation(IDRStation** station)
{
    // A damaged station joins the ordinary list with an empty name and becomes current, so it
    // counts and takes an index like the others.
    const auto s = NewStation(u"");
    s->damaged = true;
    return HandOut(s, station);
}
HRESULT TDRJobImp::AddDamagedMeasuredPoint(IDRMeasuredPoint** point)
{
    if (point)
        *point = nullptr;
    auto p = TSmartRef<TDRMeasuredPointImp>::Adopt(new TDRMeasuredPointImp(u""));
    p->targetHeight = UNDEFINED_REAL;
    p->drops = m_drops;
    // Damaged points go to a list of their own and into no station, so station point counts and
    // indexes do not change. The point still becomes current and takes the values that follow.
    m_damagedMeasured.push_back(std::move(p));
    m_measured = m_damagedMeasured.back().Get();
    m_last = TLastPoint::Measured;
    return HandOut(m_measured, point);
}
HRESULT TDRJobImp::AddDamagedKnownPoint(IDRKnownPoint** point)
{
    if (point)
        *point = nullptr;
    auto k = TSmartRef<TDRKnownPointImp>::Adopt(new TDRKnownPointImp(u""));
    k->drops = m_drops;
    // Kept out of m_knownPoints and of the name index, so lookups by name or index do not find it.
    m_damagedKnown.push_back(std::move(k));
    m_known = m_damagedKnown.back().Get();
    m_last = TLastPoint::Known;
    return HandOut(m_known, point);
}
HRESULT TDRJobImp::GetKnownPointCount(int32_t* count)
{
    if (!count)
        return E_POINTER;
    *count = int32_t(m_knownPoints.size());
    return S_OK;
}
HRESULT TDRJobImp::GetKnownPoint(int32_t index, IDRKnownPoint** point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    if (!InRange(m_knownPoints, index))
        return E_INVALIDARG;
    return HandOut(m_knownPoints[size_t(index)], point);
}
HRESULT TDRJobImp::DeleteKnownPoint(int32_t index)
{
    if (!InRange(m_knownPoints, index))
        return E_INVALIDARG;
    // m_known is a plain pointer, so it has to be cleared together with m_last, or later setters
    // would write to the deleted point.
    if (m_knownPoints[size_t(index)].Get() == m_known) {
        m_known = nullptr;
        if (m_last == TLastPoint::Known)
            m_last = TLastPoint::None;
    }
    m_deletedKnownPoints.push_back(std::move(m_knownPoints[size_t(index)]));
    m_knownPoints.erase(m_knownPoints.begin() + index);
    ReindexKnownPoints();
    return S_OK;
}
HRESULT TDRJobImp::FindKnownPoint(const char16_t* name, int32_t* index, int32_t)
{
    if (!index)
        return E_POINTER;
    *index = m_knownNames.Find(Text(name), [this](int32_t i) { return KnownNameAt(i); });
    return *index >= 0 ? S_OK : S_FALSE;
}
HRESULT TDRJobImp::SetCurrentStationName(const char16_t* name)
{
    if (!m_station)
        return Dropped(TDRDropKind::StationData);
    const int32_t index = m_station->jobIndex;
    // The old name leaves the index before the text changes and the new one enters it afterwards,
    // since the index reads names from the stations themselves.
    if (index >= 0)
        UnindexStationName(index);
    m_station->d.name.Assign(Text(name));
    if (index >= 0)
        IndexStationName(index);
    return S_OK;
}
HRESULT TDRJobImp::GetCurrentStationName(CLWideStr* name)
{
    if (!name)
        return E_POINTER;
    // Reading without a current station fails but is not counted as dropped, because no data is
    // lost; the value getters below do the same.
    if (!m_station)
        return E_FAIL;
    name->Assign(m_station->d.name.Str());
    return S_OK;
}
HRESULT TDRJobImp::SetMeasuredPointName(const char16_t* name)
{
    if (!m_measured)
        return Dropped(TDRDropKind::MeasuredPointData);
    m_measured->d.name.Assign(Text(name));
    return S_OK;
}
HRESULT TDRJobImp::SetCurrentPointRemark(const char16_t* text)
{
    // m_last decides which pointer is used. It is set together with its pointer and reset whenever
    // that pointer is cleared, so no null test is needed here.
    if (m_last == TLastPoint::Measured)
        m_measured->d.remark.Assign(Text(text));
    else if (m_last == TLastPoint::Known)
        m_known->d.remark.Assign(Text(text));
    else
        return Dropped(TDRDropKind::CurrentPointData);
    return S_OK;
}
HRESULT TDRJobImp::SetStationCode(const char16_t* code)
{
    return m_station ? m_station->SetCode(code) : Dropped(TDRDropKind::StationData);
}
HRESULT TDRJobImp::SetMeasuredPointCode(const char16_t* code)
{
    return m_measured ? m_measured->SetCode(code) : Dropped(TDRDropKind::MeasuredPointData);
}
HRESULT TDRJobImp::SetKnownPointAltText(const char16_t* text)
{
    return m_known ? m_known->SetAltText(text) : Dropped(TDRDropKind::KnownPointData);
}
HRESULT TDRJobImp::SetKnownPointCode(const char16_t* code)
{
    return m_known ? m_known->SetCode(code) : Dropped(TDRDropKind::KnownPointData);
}
HRESULT TDRJobImp::SetInstrumentHeight(double height)
{
    return m_station ? m_station->SetInstrumentHeight(height) : Dropped(TDRDropKind::StationData);
}
HRESULT TDRJobImp::SetTargetHeight(double height)
{
    return m_measured ? m_measured->SetTargetHeight(height) : Dropped(TDRDropKind::MeasuredPointData);
}
HRESULT TDRJobImp::SetStationExtraValue1(double value)
{
    if (!m_station)
        return Dropped(TDRDropKind::StationData);
    m_station->extraValue1 = value;
    return S_OK;
}
HRESULT TDRJobImp::SetStationExtraValue2(double value)
{
    if (!m_station)
        return Dropped(TDRDropKind::StationData);
    m_station->extraValue2 = value;
    return S_OK;
}
HRESULT TDRJobImp::SetCurrentPointValue(int32_t attribute, double value)
{
    if (m_last == TLastPoint::Measured)
        return m_measured->SetValue(attribute, value);
    if (m_last == TLastPoint::Known)
        return m_known->SetValue(attribute, value);
    return Dropped(TDRDropKind::CurrentPointData);
}
HRESULT TDRJobImp::SetStationValue(int32_t attribute, double value)
{
    return m_station ? m_station->SetValue(attribute, value) : Dropped(TDRDropKind::StationData);
}
HRESULT TDRJobImp::GetStationValue(int32_t attribute, double* value)
{
    return m_station ? m_station->GetValue(attribute, value) : E_FAIL;
}
HRESULT TDRJobImp::SetMeasuredPointValue(int32_t attribute, double value)
{
    return m_measured ? m_measured->SetValue(attribute, value) : Dropped(TDRDropKind::MeasuredPointData);
}
HRESULT TDRJobImp::GetMeasuredPointValue(int32_t attribute, double* value)
{
    return m_measured ? m_measured->GetValue(attribute, value) : E_FAIL;
}
HRESULT TDRJobImp::SetKnownPointValue(int32_t attribute, double value)
{
    return m_known ? m_known->SetValue(attribute, value) : Dropped(TDRDropKind::KnownPointData);
}
HRESULT TDRJobImp::GetKnownPointValue(int32_t attribute, double* value)
{
    return m_known ? m_known->GetValue(attribute, value) : E_FAIL;
}

// Finds the free station by the address of its record. A block of another size, without a record
// or with an unknown one gives null; entries are removed before their room is packed away, so a
// result found here still has its room.
TDRResection* TDRJobImp::FindResection(const ResectionBlock* block) const
{
    if (!block || block->Size != sizeof(ResectionBlock) || !block->Record)
        return nullptr;
    const auto it = m_resectionOf.find(block->Record);
    return it == m_resectionOf.end() ? nullptr : it->second;
}

HRESULT TDRJobImp::CreateResection(int32_t kind, ResectionBlock* block)
{
    if (!block)
        return E_POINTER;
    // The caller must fill in Size before the call; it is compared with the size this host was
    // built with before the block is written to.
    if (kind != RESECTION_KIND_FREE_STATION || block->Size != sizeof(ResectionBlock))
        return E_INVALIDARG;
    auto r = std::make_unique<TDRResection>();
    if (m_appliedInRoom) {
        // the driver is done with the free station applied before: its room serves this one
        m_resectionOf.erase(&m_appliedInRoom->m_room->record);
        // The old entry had to be erased first: the reused room has the same record address, and
        // emplace below would leave an existing entry unchanged.
        r->m_room = m_appliedInRoom->Settle();
        m_appliedInRoom = nullptr;
    } else {
        r->m_room = std::make_unique<TDRResection::TRoom>();
    }
    r->m_room->Init();
    block->Record = &r->m_room->record;
    // The map keeps a plain pointer, which remains right after the move into m_resections, as only
    // the owner changes and the object stays in place.
    m_resectionOf.emplace(block->Record, r.get());
    m_resections.push_back(std::move(r));
    return S_OK;
}

// The free-station solution itself is the program's; this host keeps the record as the driver
// filled it, completes the targets' coordinates from the known points of the same name, and
// checks that the driver stayed within the record.
HRESULT TDRJobImp::SolveResection(ResectionBlock* block)
{
    TDRResection* r = FindResection(block);
    if (!r)
        return E_INVALIDARG;
    ResectionRecord& rec = r->m_room->record;
    // The driver may have written the count directly into the record; beyond the limit the loop
    // would leave the fixed array.
    if (rec.ObservationCount < 0 || rec.ObservationCount > RESECTION_MAX_OBSERVATIONS)
        return E_INVALIDARG;
    for (int32_t k = 0; k < rec.ObservationCount; ++k) {
        ResectionObservation& o = rec.Observations[k];
        // A target with both E and N is left alone. If one is missing, a known point of that name
        // replaces E, N and H together, so E = 100 with an undefined N does not end up mixed with
        // another point's N.
        if (IsUsableReal(o.TargetE) && IsUsableReal(o.TargetN))
            continue;
        const int32_t known =
            o.TargetName ? m_knownNames.Find(o.TargetName->Str(), [this](int32_t i) { return KnownNameAt(i); }) : -1;
        if (known >= 0) {
            const TDRObjectData& kp = m_knownPoints[size_t(known)]->d;
            // GetValue writes UNDEFINED_REAL for a coordinate the known point lacks, so the
            // target's height may become undefined here.
            kp.GetValue(DRA_EAST, &o.TargetE);
            kp.GetValue(DRA_NORTH, &o.TargetN);
            kp.GetValue(DRA_HEIGHT, &o.TargetH);
        }
    }
    r->solved = true;
    return S_OK;
}

// Puts the free station into the job as a station with its observations.
HRESULT TDRJobImp::ApplyResection(ResectionBlock* block)
{
    TDRResection* r = FindResection(block);
    if (!r)
        return E_INVALIDARG;
    const ResectionRecord& rec = r->m_room->record;
    if (rec.ObservationCount < 0 || rec.ObservationCount > RESECTION_MAX_OBSERVATIONS)
        return E_INVALIDARG;
    // A second call for the same free station adds nothing, which keeps its station from appearing
    // twice.
    if (r->applied)
        return S_FALSE;
    TSmartRef<IDRStation> unused;
    // The call is made for its side effect: it leaves the new station in m_station, which the next
    // line uses. The reference handed out is released by the smart pointer.
    AddStation(r->m_room->stationName.c_str(), unused.Put());
    TDRStationImp& st = *m_station;
    st.instrumentHeight = rec.InstrumentHeight;
    const double coords[3] = {rec.StationE, rec.StationN, rec.StationH};
    // Adding i to DRA_EAST relies on the ids of east, north and height being consecutive. Unusable
    // coordinates stay unset instead of being stored as values.
    for (int i = 0; i < 3; ++i)
        if (IsUsableReal(coords[i]))
            st.d.values.Set(DRA_EAST + i, coords[i]);
    // Without a usable angle the station keeps its initial orientation and is not marked as having
    // been given one.
    if (IsUsableReal(rec.OrientationAngle)) {
        st.orientation = rec.OrientationAngle;
        st.orientationGiven = true;
    }
    for (int32_t k = 0; k < rec.ObservationCount; ++k) {
        const ResectionObservation& o = rec.Observations[k];
        // Points are appended to the station directly, so afterwards the station is current but no
        // measured point is.
        const auto p = st.Append(o.TargetName->c_str());
        p->targetHeight = o.TargetHeight;
        const std::pair<int32_t, double> readings[] = {{DRA_HZ, o.Hz}, {DRA_V, o.V}, {DRA_SDIST, o.SlopeDistance}};
        for (const auto& [id, v] : readings)
            if (IsUsableReal(v))
                p->d.values.Set(id, v);
    }
    r->applied = true;
    // its room is kept while the driver may still look at the record: until the next free station
    if (m_appliedInRoom) {
        // This happens when two free stations were created before the first was applied: applying
        // the second packs the first. The map entry goes first because its key is an address
        // inside the room, which is freed when Settle's result is dropped.
        m_resectionOf.erase(&m_appliedInRoom->m_room->record);
        m_appliedInRoom->Settle();
    }
    m_appliedInRoom = r;
    return S_OK;
}

HRESULT TDRJobImp::SelectStation(int32_t index, IDRStation** station)
{
    if (station)
        *station = nullptr;
    if (!InRange(m_stations, index))
        return E_INVALIDARG;
    MakeCurrent(m_stations[size_t(index)]);
    return HandOut(m_station, station);
}
HRESULT TDRJobImp::GetKnownPointByName(const char16_t* name, IDRKnownPoint** point, int32_t reserved)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    int32_t index = -1;
    // FindKnownPoint gives S_OK only with an index of 0 or more, so the list access below needs no
    // further check.
    if (FindKnownPoint(name, &index, reserved) != S_OK)
        return S_FALSE;
    return HandOut(m_knownPoints[size_t(index)], point);
}
HRESULT TDRJobImp::FindStationFrom(const char16_t* name, IDRStation** station, int32_t first)
{
    // In an empty job the last index is -1, which makes the range empty and the result S_FALSE.
    return FindStationInRange(name, station, first, int32_t(m_stations.size()) - 1);
}
HRESULT TDRJobImp::FindStationInRange(const char16_t* name, IDRStation** station, int32_t first, int32_t last)
{
    if (!station)
        return E_POINTER;
    *station = nullptr;
    // The range is cut to the list, so callers may pass loose bounds: with 6 stations, -2 to 9
    // becomes 0 to 5.
    first = std::max(first, 0);
    last = std::min(last, int32_t(m_stations.size()) - 1);
    // the first of that name, when it lies in the range, without a walk
    const int32_t firstOfName = m_stationNames.Find(Text(name), [this](int32_t i) { return StationNameAt(i); });
    // The index gives the lowest station of that name; if it lies past the range, no other one can
    // lie inside it.
    if (firstOfName < 0 || firstOfName > last)
        return S_FALSE;
    if (firstOfName >= first)
        return HandOut(m_stations[size_t(firstOfName)], station);
    // The first of that name lies before the range, but a duplicate may be inside. With the name
    // at stations 1 and 4 and a range from 3 to 5, the walk finds 4.
    for (int32_t i = first; i <= last; ++i)
        if (m_stations[size_t(i)]->d.name.Str() == Text(name))
            return HandOut(m_stations[size_t(i)], station);
    return S_FALSE;
}
HRESULT TDRJobImp::GetStationIndex(IDRStation* station, int32_t* index)
{
    if (!index)
        return E_POINTER;
    *index = -1;
    if (!station)
        return S_FALSE;
    // The current station knows its position, which saves the walk in the usual case of asking for
    // the station being filled.
    if (m_station && station == static_cast<IDRStation*>(m_station.Get()) && m_station->jobIndex >= 0) {
        *index = m_station->jobIndex;
        return S_OK;
    }
    // a station handed out lately is most likely among the last ones
    for (size_t i = m_stations.size(); i > 0; --i)
        if (static_cast<IDRStation*>(m_stations[i - 1].Get()) == station) {
            *index = int32_t(i - 1);
            return S_OK;
        }
    // A deleted station, or one from another job, is not in the list and ends here with index -1.
    return S_FALSE;
}
