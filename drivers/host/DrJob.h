#pragma once
// The in-memory job of the command-line host: stations with their measured points, known points
// and free stations (resection records), with the current-object rules of IDRJob:
// - AddStation, ReopenStation and SelectStation make a station current; a new current station
//   forgets the current measured point (it belonged to the old station);
// - AddMeasuredPoint joins the current station and becomes the current measured point; without a
//   current station it first opens an unnamed, implicit one (no instrument height, no
//   orientation), since instruments record observations before, or without, any station;
//   AddKnownPoint becomes the current known point;
// - the "current point" is the measured or known point added last;
// - deleting a current object forgets it;
// - setters of a current object answer E_FAIL when there is none.
// Values are kept by attribute id; a value never set reads as the undefined real. Whatever a
// driver hands over that the job cannot place is counted by kind (Drops()), so that the host can
// say so instead of losing it silently.

#include "drivers/framework/HostInterface.h"
#include "drivers/framework/ResectionRecord.h"
#include "drivers/host/DrHandleTable.h"
#include "drivers/host/DrNameIndex.h"
#include "drivers/host/DrSeldomText.h"
#include "drivers/host/DrText.h"
#include "platform/com/SmartRef.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// What a driver handed over and the job could not place.
enum class TDRDropKind {
    StationData,       // a station setter without a current station
    MeasuredPointData, // a measured-point setter without a current measured point
    KnownPointData,    // a known-point setter without a current known point
    CurrentPointData,  // a current-point setter without a current point
    UnknownAttribute,  // a value by an attribute id the job does not have
    ExtraTextKey,      // an extra text without its key
    Count
};

class TDRDropLog {
public:
    void Add(TDRDropKind kind) { ++m_counts[size_t(kind)]; }
    int64_t Count(TDRDropKind kind) const { return m_counts[size_t(kind)]; }
    int64_t Total() const;
    // "station values, codes or heights without a station" and the like.
    static const char* KindText(TDRDropKind kind);

private:
    std::array<int64_t, size_t(TDRDropKind::Count)> m_counts{};
};

bool DRIsAttribute(int32_t attribute);

// Values by attribute id, walked in ascending id order. Only the values set take room: up to
// three (a reading's angles and distance, a point's coordinates) in place, more on the heap, so
// that a point's values cost no allocation of their own as a rule.
class TDRValues {
public:
    static constexpr int kSlots = 10;
    TDRValues() = default;
    TDRValues(const TDRValues& other);
    TDRValues& operator=(const TDRValues& other);
    ~TDRValues() { FreeHeap(); }

    // Sets the value of an attribute id; false for an id the job does not have.
    bool Set(int32_t attribute, double value);
    // The value set for that id, or nullptr.
    const double* Find(int32_t attribute) const;
    // The value set for that id, or the undefined real.
    double Get(int32_t attribute) const;
    bool Has(int32_t attribute) const { return Find(attribute) != nullptr; }
    bool Empty() const { return m_set == 0; }

    // The attribute id of each slot, ascending.
    static constexpr int32_t kSlotIds[kSlots] = {DRA_EAST,  DRA_NORTH, DRA_HEIGHT,  DRA_HZ,       DRA_V,
                                                 DRA_HDIST, DRA_SDIST, DRA_DHEIGHT, DRA_HZ_FACE2, DRA_V_FACE2};

    // Each set (id, value) in ascending id order. Inline: the writer of a job's text walks the
    // values of every point.
    class Iterator {
    public:
        std::pair<int32_t, double> operator*() const { return {kSlotIds[m_slot], m_values->Data()[m_rank]}; }
        Iterator& operator++()
        {
            ++m_slot;
            ++m_rank;
            Skip();
            return *this;
        }
        bool operator!=(const Iterator& o) const { return m_slot != o.m_slot; }

    private:
        friend class TDRValues;
        Iterator(const TDRValues* values, int slot) : m_values(values), m_slot(slot) { Skip(); }
        // to the next set slot from m_slot on, or the end
        void Skip()
        {
            const unsigned rest = m_slot < kSlots ? unsigned(m_values->m_set) >> m_slot : 0u;
            m_slot = rest ? m_slot + std::countr_zero(rest) : kSlots;
        }
        const TDRValues* m_values;
        int m_slot;
        int m_rank = 0; // the place of m_slot's value among those set
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, kSlots); }

private:
    static constexpr int kInPlace = 3;
    int Count() const { return std::popcount(unsigned(m_set)); }
    // the place of a set slot's value among those set
    int RankOf(int slot) const { return std::popcount(unsigned(m_set) & ((1u << slot) - 1u)); }
    const double* Data() const { return m_capacity ? m_heap : m_inPlace; }
    double* Data() { return m_capacity ? m_heap : m_inPlace; }
    void FreeHeap()
    {
        if (m_capacity)
            delete[] m_heap;
    }

    // the values set, in ascending slot order
    union {
        double m_inPlace[kInPlace] = {};
        double* m_heap;
    };
    uint16_t m_set = 0;     // bit per slot
    uint8_t m_capacity = 0; // the heap's room; 0 while the values are in place
};

// Name, code, texts and values shared by the three kinds of objects (their flag lies beside, in
// the room the object's header leaves).
struct TDRObjectData {
    TDRSeldomText altText;
    TDRSeldomText remark;
    TDRText name;
    TDRText code;
    // what follows may take the room the values leave at their end
    [[no_unique_address]] TDRValues values;

    HRESULT SetValue(int32_t attribute, double value);
    HRESULT GetValue(int32_t attribute, double* value) const;
};

// The slots every job object shares, over its TDRObjectData.
template <class I> class TDRJobObjectImp : public TComObject<I> {
public:
    HRESULT GetName(CLWideStr* name) override { return Out(d.name.Str(), name); }
    HRESULT SetCode(const char16_t* code) override { return In(d.code, code); }
    HRESULT GetCode(CLWideStr* code) override { return Out(d.code.Str(), code); }
    HRESULT SetAltText(const char16_t* text) override { return In(d.altText, text); }
    HRESULT GetAltText(CLWideStr* text) override { return Out(d.altText.Str(), text); }
    HRESULT SetValue(int32_t attribute, double value) override
    {
        const HRESULT hr = d.SetValue(attribute, value);
        if (hr == E_INVALIDARG)
            Dropped(TDRDropKind::UnknownAttribute);
        return hr;
    }
    HRESULT GetValue(int32_t attribute, double* value) override { return d.GetValue(attribute, value); }

    void Dropped(TDRDropKind kind)
    {
        if (drops)
            TDRHandleTable<TDRDropLog>::Instance().At(drops).Add(kind);
    }

    // In the room the reference count leaves in the object's first 16 bytes.
    int32_t flag = 0;
    // So that what follows may take the room it leaves at its end.
    [[no_unique_address]] TDRObjectData d;
    // The handle of the job's drop log, when the job made the object, for as long as the job lives
    // (the job clears it in whatever outlives it); a handle, not a count taken for every point of
    // a job of a hundred thousand, nor a pointer's eight bytes.
    uint32_t drops = 0;

protected:
    explicit TDRJobObjectImp(const char16_t* name)
    {
        d.name.Assign(name ? std::u16string_view(name) : std::u16string_view());
    }
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override
    {
        if (riid != IDRJobObject::iid)
            return E_NOINTERFACE;
        *ppv = static_cast<IDRJobObject*>(this);
        this->AddRef();
        return S_OK;
    }

private:
    static HRESULT Out(std::u16string_view from, CLWideStr* to)
    {
        if (!to)
            return E_POINTER;
        to->Assign(from);
        return S_OK;
    }
    static HRESULT In(TDRText& to, const char16_t* from)
    {
        // into the text's own buffer, without a string made in between
        to.Assign(from ? std::u16string_view(from) : std::u16string_view());
        return S_OK;
    }
    static HRESULT In(TDRSeldomText& to, const char16_t* from)
    {
        to.Assign(from ? std::u16string_view(from) : std::u16string_view());
        return S_OK;
    }
};

// The extra texts of a measured point by key, in key order, read as a map. Most points have none:
// they carry no handle, not an empty list (a job holds its points by the hundred thousand, and the
// memory of each is cleared before use); the few a point has are a list sorted by key, which takes
// a third of the room of a map's nodes.
class TDRExtraTexts {
public:
    using key_type = std::u16string;
    using mapped_type = std::u16string;
    using value_type = std::pair<std::u16string, std::u16string>;
    using TList = std::vector<value_type>;
    using const_iterator = TList::const_iterator;

    TDRExtraTexts() = default;
    TDRExtraTexts(const TDRExtraTexts&) = delete;
    TDRExtraTexts& operator=(const TDRExtraTexts&) = delete;
    ~TDRExtraTexts() { clear(); }

    const_iterator begin() const { return List().cbegin(); }
    const_iterator end() const { return List().cend(); }
    bool empty() const { return List().empty(); }
    size_t size() const { return List().size(); }
    const_iterator find(std::u16string_view key) const
    {
        const auto it = LowerBound(key);
        return it != end() && it->first == key ? it : end();
    }
    size_t count(std::u16string_view key) const { return find(key) != end() ? 1 : 0; }
    // Throws std::out_of_range for a key without a text, as the map does.
    const std::u16string& at(std::u16string_view key) const
    {
        const auto it = find(key);
        if (it == end())
            throw std::out_of_range("no extra text of that key");
        return it->second;
    }
    std::u16string& operator[](std::u16string_view key)
    {
        if (!m_handle)
            m_handle = Table().Take();
        TList& list = Table().At(m_handle);
        const auto it = std::lower_bound(list.begin(), list.end(), key,
                                         [](const value_type& e, std::u16string_view k) { return e.first < k; });
        if (it != list.end() && it->first == key)
            return it->second;
        // one more, no room beyond: a point rarely gets another
        const auto at = it - list.begin();
        list.reserve(list.size() + 1);
        return list.insert(list.begin() + at, value_type(std::u16string(key), std::u16string()))->second;
    }
    void clear()
    {
        Table().Give(m_handle);
        m_handle = 0;
    }

private:
    static TDRHandleTable<TList>& Table() { return TDRHandleTable<TList>::Instance(); }
    const TList& List() const { return m_handle ? Table().At(m_handle) : None(); }
    const_iterator LowerBound(std::u16string_view key) const
    {
        return std::lower_bound(begin(), end(), key,
                                [](const value_type& e, std::u16string_view k) { return e.first < k; });
    }
    static const TList& None()
    {
        static const TList none;
        return none;
    }
    uint32_t m_handle = 0;
};

class TDRMeasuredPointImp final : public TDRJobObjectImp<IDRMeasuredPoint> {
public:
    explicit TDRMeasuredPointImp(const char16_t* name) : TDRJobObjectImp(name) {}
    // A job holds its points by the hundred thousand: they come from a pool of their own.
    static void* operator new(size_t n);
    static void operator delete(void* p, size_t n) noexcept;
    HRESULT SetTargetHeight(double height) override;
    HRESULT GetTargetHeight(double* height) override;
    HRESULT SetLinkFlag(int32_t flag) override;
    HRESULT SetExtraText(const char16_t* key, const char16_t* text) override;
    HRESULT SetFlag(int32_t flag) override;
    HRESULT GetFlag(int32_t* flag) override;

    int32_t linkFlag = 0;
    TDRExtraTexts extraTexts;
    double targetHeight;
};

class TDRKnownPointImp final : public TDRJobObjectImp<IDRKnownPoint> {
public:
    explicit TDRKnownPointImp(const char16_t* name) : TDRJobObjectImp(name) {}
    static void* operator new(size_t n);
    static void operator delete(void* p, size_t n) noexcept;
};

class TDRStationImp final : public TDRJobObjectImp<IDRStation> {
public:
    explicit TDRStationImp(const char16_t* name);
    // A station every few observations makes them thousands too: pooled as the points are.
    static void* operator new(size_t n);
    static void operator delete(void* p, size_t n) noexcept;
    HRESULT AddMeasuredPoint(const char16_t* name, int32_t* index, IDRMeasuredPoint** point) override;
    HRESULT GetMeasuredPointCount(int32_t* count) override;
    HRESULT GetMeasuredPoint(int32_t index, IDRMeasuredPoint** point) override;
    HRESULT SetInstrumentHeight(double height) override;
    HRESULT GetInstrumentHeight(double* height) override;
    HRESULT GetOrientation(double* angle) override;
    HRESULT SetFlag(int32_t flag) override;
    HRESULT GetFlag(int32_t* flag) override;
    HRESULT SetOrientation(double angle) override;

    // The new last point, held by points (the pointer is good as long as the station holds it).
    TDRMeasuredPointImp* Append(const char16_t* name);

    double instrumentHeight;
    double orientation = 0;
    bool orientationGiven = false; // the driver gave it (a solved free station, a back bearing), not the default 0
    bool implicit = false; // opened by the job for observations without a station
    bool damaged = false;  // opened by a row the driver could not read whole: nothing is placed from it
    int32_t jobIndex = -1; // the place in its job's list; -1 once deleted from it
    double extraValue1;
    double extraValue2;
    std::vector<TSmartRef<TDRMeasuredPointImp>> points;
};

// One observation of a free station, as the driver left it.
struct TDRResectionTarget {
    TDRText name;
    double targetE;
    double targetN;
    double targetH;
    double targetHeight;
    double hz;
    double slopeDistance;
    double v;
    int32_t measuredPointIndex;
};

// A free station the job was asked for. While the driver may still write into it, the whole record
// with the texts it points to (room for sixteen observations); once the room goes to the next free
// station, only what the driver filled in. Reads the same either way.
class TDRResection {
public:
    // A job of free stations holds them by the ten thousand: pooled as the points are.
    static void* operator new(size_t n);
    static void operator delete(void* p, size_t n) noexcept;

    TDRText::TView StationName() const;
    TDRText::TView OrientationName() const;
    double InstrumentHeight() const { return Number(&ResectionRecord::InstrumentHeight, 0); }
    double StationE() const { return Number(&ResectionRecord::StationE, 1); }
    double StationN() const { return Number(&ResectionRecord::StationN, 2); }
    double StationH() const { return Number(&ResectionRecord::StationH, 3); }
    double OrientationE() const { return Number(&ResectionRecord::OrientationE, 4); }
    double OrientationN() const { return Number(&ResectionRecord::OrientationN, 5); }
    double OrientationH() const { return Number(&ResectionRecord::OrientationH, 6); }
    double OrientationAngle() const { return Number(&ResectionRecord::OrientationAngle, 7); }
    // The observations filled in, 0 to 16.
    int32_t ObservationCount() const;
    TDRResectionTarget Target(int32_t k) const;

    bool solved = false;
    bool applied = false;

private:
    friend class TDRJobImp;
    // The record the driver fills and the texts it points to.
    struct TRoom {
        ResectionRecord record{};
        CLWideStr stationName;
        CLWideStr orientationName;
        CLWideStr targetNames[RESECTION_MAX_OBSERVATIONS];
        // Cleared for a new free station, the texts' handles pointed at.
        void Init();
    };

    double Number(double ResectionRecord::*field, int settled) const
    {
        return m_room ? m_room->record.*field : m_numbers[settled];
    }
    // Keeps what the driver filled in and hands the room on.
    std::unique_ptr<TRoom> Settle();

    std::unique_ptr<TRoom> m_room;
    TDRText m_stationName;
    TDRText m_orientationName;
    double m_numbers[8] = {};
    std::unique_ptr<TDRResectionTarget[]> m_targets;
    int32_t m_targetCount = 0;
};

class TDRJobImp final : public IDRJob {
public:
    TDRJobImp() = default;
    ~TDRJobImp();
    TDRJobImp(const TDRJobImp&) = delete;
    TDRJobImp& operator=(const TDRJobImp&) = delete;

    HRESULT SetJobName(const char16_t* name) override;
    HRESULT GetJobName(CLWideStr* name) override;
    HRESULT GetCoordinateOrder(int32_t* order) override;
    HRESULT SetCoordinateOrder(int32_t order) override;
    HRESULT SetAngleUnit(int32_t unit) override;
    HRESULT AddStation(const char16_t* name, IDRStation** station) override;
    HRESULT GetStationCount(int32_t* count) override;
    HRESULT GetStation(int32_t index, IDRStation** station) override;
    HRESULT DeleteStation(int32_t index) override;
    HRESULT FindStation(const char16_t* name, int32_t* index, int32_t reserved) override;
    HRESULT GetCurrentStationIndex(int32_t* index) override;
    HRESULT ReopenStation(int32_t index) override;
    HRESULT AddMeasuredPoint(const char16_t* name, IDRMeasuredPoint** point) override;
    HRESULT AddKnownPoint(const char16_t* name, IDRKnownPoint** point) override;
    HRESULT GetKnownPointCount(int32_t* count) override;
    HRESULT GetKnownPoint(int32_t index, IDRKnownPoint** point) override;
    HRESULT DeleteKnownPoint(int32_t index) override;
    HRESULT FindKnownPoint(const char16_t* name, int32_t* index, int32_t reserved) override;
    HRESULT SetCurrentStationName(const char16_t* name) override;
    HRESULT GetCurrentStationName(CLWideStr* name) override;
    HRESULT SetMeasuredPointName(const char16_t* name) override;
    HRESULT SetCurrentPointRemark(const char16_t* text) override;
    HRESULT SetStationCode(const char16_t* code) override;
    HRESULT SetMeasuredPointCode(const char16_t* code) override;
    HRESULT SetKnownPointAltText(const char16_t* text) override;
    HRESULT SetKnownPointCode(const char16_t* code) override;
    HRESULT SetInstrumentHeight(double height) override;
    HRESULT SetTargetHeight(double height) override;
    HRESULT SetStationExtraValue1(double value) override;
    HRESULT SetStationExtraValue2(double value) override;
    HRESULT SetCurrentPointValue(int32_t attribute, double value) override;
    HRESULT SetStationValue(int32_t attribute, double value) override;
    HRESULT GetStationValue(int32_t attribute, double* value) override;
    HRESULT SetMeasuredPointValue(int32_t attribute, double value) override;
    HRESULT GetMeasuredPointValue(int32_t attribute, double* value) override;
    HRESULT SetKnownPointValue(int32_t attribute, double value) override;
    HRESULT GetKnownPointValue(int32_t attribute, double* value) override;
    HRESULT CreateResection(int32_t kind, ResectionBlock* block) override;
    HRESULT ApplyResection(ResectionBlock* block) override;
    HRESULT SolveResection(ResectionBlock* block) override;
    HRESULT SelectStation(int32_t index, IDRStation** station) override;
    HRESULT GetKnownPointByName(const char16_t* name, IDRKnownPoint** point, int32_t reserved) override;
    HRESULT FindStationFrom(const char16_t* name, IDRStation** station, int32_t first) override;
    HRESULT FindStationInRange(const char16_t* name, IDRStation** station, int32_t first, int32_t last) override;
    HRESULT GetStationIndex(IDRStation* station, int32_t* index) override;
    HRESULT AddDamagedStation(IDRStation** station) override;
    HRESULT AddDamagedMeasuredPoint(IDRMeasuredPoint** point) override;
    HRESULT AddDamagedKnownPoint(IDRKnownPoint** point) override;

    // What the job holds, for output and tests.
    const CLWideStr& JobName() const { return m_name; }
    int32_t CoordinateOrder() const { return m_coordinateOrder; }
    int32_t AngleUnit() const { return m_angleUnit; }
    const std::vector<TSmartRef<TDRStationImp>>& Stations() const { return m_stations; }
    const std::vector<TSmartRef<TDRKnownPointImp>>& KnownPoints() const { return m_knownPoints; }
    const std::vector<std::unique_ptr<TDRResection>>& Resections() const { return m_resections; }
    const TDRDropLog& Drops() const { return TDRHandleTable<TDRDropLog>::Instance().At(m_drops); }
    // Points opened by rows the driver could not read whole, left out of the job.
    int64_t DamagedMeasuredPointCount() const { return int64_t(m_damagedMeasured.size()); }
    int64_t DamagedKnownPointCount() const { return int64_t(m_damagedKnown.size()); }

private:
    enum class TLastPoint { None, Measured, Known };
    void MakeCurrent(const TSmartRef<TDRStationImp>& station);
    TDRResection* FindResection(const ResectionBlock* block) const;
    TSmartRef<TDRStationImp> NewStation(const char16_t* name);
    // The name indexes: the first index of each name, kept as objects come, are renamed and go.
    void IndexStationName(int32_t index);
    void UnindexStationName(int32_t index);
    void ReindexStations();
    void ReindexKnownPoints();
    TDRText::TView StationNameAt(int32_t index) const;
    TDRText::TView KnownNameAt(int32_t index) const;
    HRESULT Dropped(TDRDropKind kind);

    CLWideStr m_name;
    int32_t m_coordinateOrder = 0;
    int32_t m_angleUnit = 0;
    std::vector<TSmartRef<TDRStationImp>> m_stations;
    std::vector<TSmartRef<TDRKnownPointImp>> m_knownPoints;
    std::vector<std::unique_ptr<TDRResection>> m_resections;
    // The searches by name and by record come once a row or a free station: in a job of
    // thousands, a walk over the list each time would make the read quadratic. An index holds the
    // first index of each name and reads the names from the objects (objects do not move; a
    // renamed one is taken out first).
    TDRNameIndex m_stationNames;
    TDRNameIndex m_knownNames;
    std::unordered_map<const ResectionRecord*, TDRResection*> m_resectionOf;
    // The free station applied last, while its record still holds the room the next one takes.
    TDRResection* m_appliedInRoom = nullptr;
    TSmartRef<TDRStationImp> m_station;
    // One of m_station's points, which holds it: no count of its own taken for every point added
    // (a new current station forgets it; points never leave a station).
    TDRMeasuredPointImp* m_measured = nullptr;
    // One of m_knownPoints, or of m_deletedKnownPoints once deleted, which hold it for the job's
    // life: no count taken and dropped for every known point added.
    TDRKnownPointImp* m_known = nullptr;
    TLastPoint m_last = TLastPoint::None;
    // Deleted stations and known points, kept until the job ends: whoever still holds one has it
    // with the job's drop log, which the job takes from it as it ends.
    std::vector<TSmartRef<TDRStationImp>> m_deletedStations;
    std::vector<TSmartRef<TDRKnownPointImp>> m_deletedKnownPoints;
    // Points opened by damaged rows: they take what the driver hands them and stay out of the job.
    std::vector<TSmartRef<TDRMeasuredPointImp>> m_damagedMeasured;
    std::vector<TSmartRef<TDRKnownPointImp>> m_damagedKnown;
    uint32_t m_drops = TDRHandleTable<TDRDropLog>::Instance().Take();
};
