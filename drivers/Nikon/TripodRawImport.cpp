#include "drivers/Nikon/TripodRawImport.h"

#include "drivers/framework/HostInterface.h"
#include "platform/com/SmartRef.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/ResectionRecord.h"
#include "drivers/framework/RowNumbers.h"
#include "platform/numbers/RealValue.h"
#include "platform/strings/Split.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

const std::vector<std::u16string>& CodeNames()
{
    static const std::vector<std::u16string> names = {
        u"--", u"JB", u"MO", u"AP", u"AT", u"BK", u"BD", u"BR", u"CF", u"DE", u"DL", u"DP", u"FC", u"FD", u"FR", u"LS",
        u"MD", u"OC", u"OE", u"OF", u"RB", u"RD", u"RE", u"RF", u"RS", u"SD", u"SK", u"SL", u"SP", u"SR", u"SU", u"TR",
        u"SS", u"OB", u"PL", u"PR", u"AH", u"BL", u"BP", u"CG", u"CS", u"CT", u"CV", u"DG", u"DT", u"EE", u"EP", u"EQ",
        u"ES", u"GK", u"GO", u"GP", u"GR", u"GS", u"HA", u"PE", u"PJ", u"RP", u"RX", u"ST", u"VA", u"LL", u"LB", u"LF",
        u"LP", u"LC", u"AA", u"BB", u"BG", u"BS", u"BT", u"HC", u"LE", u"LG", u"LM", u"LH", u"LV", u"VC"};
    return names;
}

int32_t Code(const char16_t* name)
{
    return LookupTripodRawCode(name);
}

constexpr int32_t kModelWithoutBacksight = 24;

// Readings of one set of rounds, in this order.
enum TRoundReading { RR_BD, RR_FD, RR_ZD, RR_FV, RR_ZV, RR_BV, RR_SD, RR_SV, RR_COUNT };
constexpr int32_t kMaxSets = 16;

struct TRoundsBuffer {
    std::array<std::array<double, RR_COUNT>, kMaxSets> sets;
    int32_t count = 0;
    TRoundsBuffer() { Clear(); }
    void Clear()
    {
        for (auto& set : sets)
            set.fill(UNDEFINED_REAL);
        count = 0;
    }
};

bool Valid(double v)
{
    return IsUsableReal(v, USABLE_LIMIT_DIALOG);
}

// Whether a field whose tag is damaged may have had the tag: "O<NUL>1" or "<NUL>P1" for "OP1",
// "Z<NUL>E95.0" for "ZE95.0" (a byte damaged, or one damaged byte more inside the tag).
bool DamagedTagMayBe(std::u16string_view field, std::u16string_view tag)
{
    return HasDamagedByteW(field) && DamagedFieldMayStartWith(field, tag);
}

// A name field of a record: its tag missing, or found with its text, or damaged (a NUL in it, or
// a damaged field that may have had the tag): the record names a station or a point that cannot
// be told, which is never the one a missing tag stands for.
enum class TNameField { Missing, Found, Damaged };

struct TJobReadStatus {
    IDRJob* job = nullptr;
    int32_t model = 0;
    NumberUnitSettings units;
    const TParsedFileCache* cache = nullptr;
    int32_t index = -1;
    const TCacheEntry* entry = nullptr;
    double hi = 0.0;
    double hr = 0.0;
    double orientationCorrection = 0.0;
    TRoundsBuffer rounds;
    ResectionBlock resection;
    int64_t unread = 0; // point, station and set-up records of which nothing could be placed
    // the numbers of the record being read: a damaged one (a letter, a NUL) is left without a
    // value, and the record is told
    mutable TRowNumbers numbers;

    // The text after the tag; false when no field has the tag. A field holding a NUL is damaged:
    // it is never read as the part around the fault (a name cut at it would be another name), so
    // it is taken as missing and the record told.
    bool FindTaggedField(std::u16string_view tag, std::u16string_view& text) const
    {
        for (size_t i = 0; i < entry->fieldCount; ++i) {
            const std::u16string_view f = cache->FieldView(*entry, i);
            if (StartsWithNoCase(f, tag)) {
                if (!numbers.Text(f))
                    return false;
                text = f.substr(tag.size());
                return true;
            }
        }
        return false;
    }
    TNameField NameField(std::u16string_view tag, std::u16string_view& text) const
    {
        if (FindTaggedField(tag, text))
            return TNameField::Found;
        for (size_t i = 0; i < entry->fieldCount; ++i) {
            const std::u16string_view f = cache->FieldView(*entry, i);
            if (StartsWithNoCase(f, tag) || DamagedTagMayBe(f, tag))
                return TNameField::Damaged; // (told by FindTaggedField or the tag check)
        }
        return TNameField::Missing;
    }
    // Whether the record holds the angle of that tag damaged: a field with the tag that does not
    // read, or a damaged field that may have had the tag.
    bool AngleDamaged(std::u16string_view tag) const
    {
        for (size_t i = 0; i < entry->fieldCount; ++i) {
            const std::u16string_view f = cache->FieldView(*entry, i);
            double v = 0.0;
            if (StartsWithNoCase(f, tag) ? ScanAngleField(f.substr(tag.size()), v, units) == TFieldScan::Damaged
                                         : DamagedTagMayBe(f, tag))
                return true;
        }
        return false;
    }
    std::u16string Tag(std::u16string_view tag) const
    {
        std::u16string_view text;
        return FindTaggedField(tag, text) ? std::u16string(text) : std::u16string();
    }
    double Distance(std::u16string_view tag) const
    {
        std::u16string_view text;
        double v = UNDEFINED_REAL;
        if (FindTaggedField(tag, text) && !numbers.Distance(text, v, units))
            v = UNDEFINED_REAL;
        return v;
    }
    double Angle(std::u16string_view tag) const
    {
        std::u16string_view text;
        double v = UNDEFINED_REAL;
        if (FindTaggedField(tag, text) && !numbers.Angle(text, v, units))
            v = UNDEFINED_REAL;
        return v;
    }
    int32_t Integer(std::u16string_view tag) const
    {
        std::u16string_view text;
        int32_t v = -9999;
        if (!FindTaggedField(tag, text))
            return -9999;
        if (!ScanIntegerText(std::u16string(text).c_str(), v, -9999)) {
            if (!IsBlankField(text))
                numbers.MarkDamaged(); // a unit code that does not read leaves the file's units unknown
            v = -9999;
        }
        return v;
    }
    // The description: tag "--", else DS; false when neither is there.
    bool Description(std::u16string& text) const
    {
        std::u16string_view t;
        if (!FindTaggedField(u"--", t) && !FindTaggedField(u"DS", t))
            return false;
        text.assign(t);
        return true;
    }
};

TSmartRef<IDRStation> CurrentStation(IDRJob* job)
{
    int32_t index = -1;
    TSmartRef<IDRStation> station;
    if (SUCCEEDED(job->GetCurrentStationIndex(&index)) && index >= 0)
        job->GetStation(index, station.Put());
    return station;
}

int32_t FlagOf(IDRStation* station)
{
    int32_t flag = 0;
    if (station)
        station->GetFlag(&flag);
    return flag;
}

bool CheckStationChange(TJobReadStatus& s, int32_t newStationFlag, bool mark)
{
    std::u16string_view op;
    const TNameField opField = s.NameField(u"OP", op);
    if (opField == TNameField::Damaged) {
        // a set-up of a station that cannot be told: its own values go to a damaged station in
        // its place, never to the current one (the readings after it name their station again)
        if (newStationFlag == 0) {
            if (const double hi = s.Distance(u"HI"); Valid(hi))
                s.hi = hi;
        }
        TSmartRef<IDRStation> station;
        s.job->AddDamagedStation(station.Put());
        if (station) {
            station->SetInstrumentHeight(s.hi);
            if (mark)
                station->SetFlag(1);
        }
        return true;
    }
    const bool hasOp = opField == TNameField::Found;
    TSmartRef<IDRStation> current = CurrentStation(s.job);
    std::u16string name;
    bool needed = false;
    if (hasOp) {
        name.assign(op);
        CLWideStr currentName;
        if (current)
            current->GetName(&currentName);
        needed = !current || !SameTextNoCase(currentName.Str(), op);
    } else if (current) {
        CLWideStr currentName;
        current->GetName(&currentName);
        name = currentName.Str();
    }
    if (newStationFlag == 0) {
        const double hi = s.Distance(u"HI");
        if (Valid(hi)) {
            if (current) {
                int32_t points = 0;
                current->GetMeasuredPointCount(&points);
                needed = !name.empty() && Valid(s.hi) && std::fabs(hi - s.hi) > 0.0001 && points > 0;
            }
            s.hi = hi;
        }
    }
    if (!needed)
        return false;
    TSmartRef<IDRStation> station;
    s.job->AddStation(name.c_str(), station.Put());
    if (station) {
        station->SetInstrumentHeight(s.hi);
        if (mark)
            station->SetFlag(1);
    }
    return true;
}

double Mean(const TRoundsBuffer& b, std::initializer_list<TRoundReading> kinds)
{
    double sum = 0.0;
    int n = 0;
    for (int32_t i = 0; i < b.count && i < kMaxSets; ++i)
        for (TRoundReading k : kinds)
            if (Valid(b.sets[size_t(i)][k])) {
                sum += b.sets[size_t(i)][k];
                ++n;
            }
    return n > 0 ? sum / n : UNDEFINED_REAL;
}

void SetIfValid(IDRJob* job, int32_t attribute, double v)
{
    if (Valid(v))
        job->SetMeasuredPointValue(attribute, v);
}

// The angles, distances and description of a backsight or observation record; a reading in the
// reverse face goes to the face 2 values whatever its zenith angle.
void WriteReadings(TJobReadStatus& s, bool withRoundsDistance, bool reverse = false)
{
    double z1 = UNDEFINED_REAL, z2 = UNDEFINED_REAL, ce = UNDEFINED_REAL;
    const double zd = s.rounds.count > 0 ? Mean(s.rounds, {RR_ZD}) : UNDEFINED_REAL;
    const double zv = s.rounds.count > 0 ? Mean(s.rounds, {RR_ZV}) : UNDEFINED_REAL;
    if (Valid(zd) && Valid(zv)) {
        z1 = zd;
        z2 = zv;
    } else if (const double ze = s.Angle(u"ZE"); Valid(ze)) {
        z1 = ze;
    } else if (const double va = s.Angle(u"VA"); Valid(va)) {
        z1 = PIGRE / 2 - va;
    } else {
        // a height difference, read as a distance like every value that goes to attribute 55
        ce = s.Distance(u"CE");
    }

    double h1 = UNDEFINED_REAL, h2 = UNDEFINED_REAL;
    const double fd = Mean(s.rounds, {RR_FD});
    const double fv = Mean(s.rounds, {RR_FV});
    if (Valid(fd) && Valid(fv)) {
        h1 = fd;
        h2 = fv;
    } else if (const double ar = s.Angle(u"AR"); Valid(ar)) {
        h1 = ar;
    } else {
        double al = s.Angle(u"AL");
        if (!Valid(al))
            al = s.Angle(u"DL");
        if (Valid(al)) {
            h1 = angRound0_2PIGRE(-al);
        } else {
            h1 = s.Angle(u"AZ");
            if (!Valid(h1))
                h1 = s.Angle(u"DR");
        }
    }

    double slope = withRoundsDistance ? Mean(s.rounds, {RR_SD, RR_SV}) : UNDEFINED_REAL;
    double horizontal = UNDEFINED_REAL;
    if (!Valid(slope))
        slope = s.Distance(u"SD");
    if (!Valid(slope))
        horizontal = s.Distance(u"HD");

    if (Valid(h1))
        h1 = NormalizeAngle(h1 + s.orientationCorrection);
    if (Valid(h2))
        h2 = NormalizeAngle(h2 + s.orientationCorrection);

    if (Valid(z1) && Valid(z2)) {
        SetIfValid(s.job, DRA_HZ, h1);
        SetIfValid(s.job, DRA_V, z1);
        SetIfValid(s.job, DRA_HZ_FACE2, h2);
        SetIfValid(s.job, DRA_V_FACE2, z2);
    } else if (!reverse && (!Valid(z1) || z1 < PIGRE)) {
        // without its vertical angle a reading is taken in face 1; with that angle damaged the
        // face cannot be told, and a face 2 reading filed as face 1 would turn half a turn: the
        // horizontal reading is left out with it
        if (Valid(z1) || !(s.AngleDamaged(u"ZE") || s.AngleDamaged(u"VA")))
            SetIfValid(s.job, DRA_HZ, h1);
        SetIfValid(s.job, DRA_V, z1);
    } else {
        SetIfValid(s.job, DRA_HZ_FACE2, h1);
        SetIfValid(s.job, DRA_V_FACE2, z1);
    }
    if (Valid(slope)) {
        s.job->SetMeasuredPointValue(DRA_SDIST, slope);
    } else {
        SetIfValid(s.job, DRA_HDIST, horizontal);
        SetIfValid(s.job, DRA_DHEIGHT, ce);
    }
    std::u16string description;
    if (s.Description(description))
        s.job->SetMeasuredPointCode(description.c_str());
}

void SetStationPlace(TJobReadStatus& s)
{
    s.job->SetStationValue(DRA_EAST, s.Distance(u"E "));
    s.job->SetStationValue(DRA_NORTH, s.Distance(u"N "));
    s.job->SetStationValue(DRA_HEIGHT, s.Distance(u"EL"));
    std::u16string description;
    if (s.Description(description))
        s.job->SetStationCode(description.c_str());
}

void ReadRounds(TJobReadStatus& s, bool distances)
{
    const std::u16string_view field = s.cache->FieldView(*s.entry, 0);
    if (field.size() < 6 || !s.numbers.Text(field))
        return;
    static const struct {
        const char16_t* kind;
        TRoundReading reading;
        bool distance;
    } kKinds[] = {{u"SD", RR_SD, true},  {u"SV", RR_SV, true},  {u"BD", RR_BD, false}, {u"FD", RR_FD, false},
                  {u"ZD", RR_ZD, false}, {u"FV", RR_FV, false}, {u"ZV", RR_ZV, false}, {u"BV", RR_BV, false}};
    const std::u16string_view kind = field.substr(0, 2);
    const auto* k = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& e) {
        return e.distance == distances && SameTextNoCase(kind, e.kind);
    });
    if (k == std::end(kKinds))
        return;
    const std::u16string rest(TrimBlanksW(field.substr(2)));
    const size_t colon = rest.find(u':');
    if (colon == std::u16string::npos)
        return;
    int32_t set = 0;
    if (!ScanIntegerText(rest.substr(0, colon).c_str(), set, 0) || set < 1 || set > kMaxSets) {
        s.numbers.MarkDamaged(); // a reading of no set
        return;
    }
    if (set < s.rounds.count)
        s.rounds.Clear();
    s.rounds.count = std::max(s.rounds.count, set);
    const std::u16string value = rest.substr(colon + 1);
    double v = UNDEFINED_REAL;
    const bool ok = distances ? s.numbers.Distance(value, v, s.units) : s.numbers.Angle(value, v, s.units);
    s.rounds.sets[size_t(set - 1)][k->reading] = ok ? v : UNDEFINED_REAL;
}

void PrepareResection(TJobReadStatus& s)
{
    int32_t count = 0;
    s.job->GetStationCount(&count);
    TSmartRef<IDRStation> station;
    if (count < 1 || FAILED(s.job->GetStation(count - 1, station.Put())) || !station || FlagOf(station.Get()) != 1)
        return;
    int32_t points = 0;
    station->GetMeasuredPointCount(&points);
    std::vector<std::pair<int32_t, TSmartRef<IDRMeasuredPoint>>> flagged;
    for (int32_t i = 0; i < points; ++i) {
        TSmartRef<IDRMeasuredPoint> p;
        int32_t flag = 0;
        if (SUCCEEDED(station->GetMeasuredPoint(i, p.Put())) && p && SUCCEEDED(p->GetFlag(&flag)) && flag == 1)
            flagged.emplace_back(i, std::move(p));
    }
    if (flagged.size() < 2)
        return;
    s.resection = ResectionBlock{};
    if (FAILED(s.job->CreateResection(RESECTION_KIND_FREE_STATION, &s.resection)) || !s.resection.Record)
        return;
    ResectionRecord& r = *s.resection.Record;
    if (r.StationName)
        station->GetName(r.StationName);
    station->GetInstrumentHeight(&r.InstrumentHeight);
    station->GetValue(DRA_EAST, &r.StationE);
    station->GetValue(DRA_NORTH, &r.StationN);
    station->GetValue(DRA_HEIGHT, &r.StationH);
    for (auto& [index, point] : flagged) {
        // the record holds sixteen observations: later flagged points are left out
        if (!ResectionHasRoom(r))
            break;
        ResectionObservation& o = r.Observations[r.ObservationCount];
        CLWideStr name;
        point->GetName(&name);
        if (o.TargetName)
            *o.TargetName = name;
        point->GetTargetHeight(&o.TargetHeight);
        point->GetValue(DRA_HZ, &o.Hz);
        point->GetValue(DRA_V, &o.V);
        point->GetValue(DRA_SDIST, &o.SlopeDistance);
        TSmartRef<IDRKnownPoint> known;
        IDRJobObject* source = point.Get();
        if (s.job->GetKnownPointByName(name.c_str(), known.Put(), 0) == S_OK && known)
            source = known.Get();
        source->GetValue(DRA_EAST, &o.TargetE);
        source->GetValue(DRA_NORTH, &o.TargetN);
        source->GetValue(DRA_HEIGHT, &o.TargetH);
        r.MeasuredPointIndex[r.ObservationCount] = index;
        ++r.ObservationCount;
    }
    s.resection.State = 1;
}

// Whether a record of that code is a reading of a point from the station: a side shot or a
// traverse leg.
bool IsReadingRecord(int32_t code)
{
    static const std::vector<int32_t> readings = {Code(u"SS"), Code(u"SK"), Code(u"TR"), Code(u"OB"),
                                                  Code(u"BD"), Code(u"BR"), Code(u"FD"), Code(u"FR")};
    return std::find(readings.begin(), readings.end(), code) != readings.end();
}

// The tags of the numbers a record of that code places with a field still to come after them:
// its point's or station's place and an observation's readings, all before the record's note;
// the set-up's instrument height before the reflector height, which ends its record. Empty for
// the records that place no number of their own (units, backsight, rounds: these only serve the
// records after them).
const std::vector<std::u16string_view>& PlacedNumberTags(int32_t code)
{
    static const int32_t SP = Code(u"SP"), OC = Code(u"OC"), LS = Code(u"LS");
    static const std::vector<std::u16string_view> place = {u"N ", u"E ", u"EL"}, heights = {u"HI"}, none = {};
    static const std::vector<std::u16string_view> readings = {u"AR", u"AL", u"DL", u"AZ", u"DR",
                                                              u"ZE", u"VA", u"CE", u"SD", u"HD"};
    if (code == SP || code == OC)
        return place;
    if (code == LS)
        return heights;
    return IsReadingRecord(code) ? readings : none;
}

// The tags that name a record's point or station (its own, the station it is read from, a
// reading's target); empty for the records that place nothing of their own.
const std::vector<std::u16string_view>& NameTags(int32_t code)
{
    static const int32_t SP = Code(u"SP"), OC = Code(u"OC"), LS = Code(u"LS");
    static const std::vector<std::u16string_view> point = {u"PN"}, station = {u"OP"},
                                                  reading = {u"OP", u"FP", u"BP"}, none = {};
    if (code == SP)
        return point;
    if (code == OC || code == LS)
        return station;
    return IsReadingRecord(code) ? reading : none;
}

// Whether a record of that code places a point, a station or a set-up of its own.
bool PlacesItsOwn(int32_t code)
{
    return !NameTags(code).empty();
}

// The records whose fields the reader takes by their tags, and every tag it knows in them (the
// ones it reads and the ones the layout writes there that it leaves aside). A field of such a
// record with another tag is a damaged one ("X 1000.000", "E<NUL> 1000.000"): read by its tag it
// would be missing without a word, so the record is told.
bool ReadsTaggedFields(int32_t code)
{
    static const int32_t MO = Code(u"MO"), BK = Code(u"BK"), DP = Code(u"DP");
    return code == MO || code == BK || code == DP || PlacesItsOwn(code);
}

// Whether the field starts with a known tag; with cut, whether it is one cut short (the last
// field of a row a broken transfer ended: "-" of a note, which EndsInsideAPlacedNumber leaves
// placed, as it tells one of a number's tag).
bool IsKnownTag(std::u16string_view field, bool cut)
{
    static const std::u16string_view kTags[] = {u"OP", u"FP", u"BP", u"PN", u"N ", u"E ", u"EL", u"--", u"DS",
                                                u"HI", u"HR", u"BS", u"BC", u"AR", u"AL", u"DL", u"AZ", u"DR",
                                                u"ZE", u"VA", u"CE", u"SD", u"HD", u"VD", u"AD", u"UN", u"SF",
                                                u"EC", u"EO", u"AU"};
    return std::any_of(std::begin(kTags), std::end(kTags), [field, cut](std::u16string_view tag) {
        return StartsWithNoCase(field, tag) || (cut && field.size() < tag.size() && StartsWithNoCase(tag, field));
    });
}

void CheckTags(const TJobReadStatus& s)
{
    if (!ReadsTaggedFields(s.entry->code))
        return;
    const bool cutRow = s.entry->flags & RAW_ENTRY_WITHOUT_LINE_END;
    for (size_t i = 0; i < s.entry->fieldCount; ++i) {
        const std::u16string_view f = s.cache->FieldView(*s.entry, i);
        const bool cut = cutRow && i + 1 == s.entry->fieldCount;
        if (!f.empty() && (!s.numbers.Text(f) || !IsKnownTag(f, cut)))
            s.numbers.MarkDamaged();
    }
}

// The fields of a record come in any order and any may be left off, so the number of fields
// tells nothing; but a last row without its line end whose last field is a number the record
// places (or a tag cut to its first letter) stopped inside it, mostly because the transfer broke:
// "ZE95.0010" cut to "ZE9" would place a zenith angle of 9. Point, station and observation
// records end with their note ("--"), so a row stopping in it or in a name has all its numbers
// whole.
bool EndsInsideAPlacedNumber(const TJobReadStatus& s)
{
    if (!(s.entry->flags & RAW_ENTRY_WITHOUT_LINE_END) || s.entry->fieldCount == 0)
        return false;
    const std::u16string_view last = s.cache->FieldView(*s.entry, s.entry->fieldCount - 1);
    for (const std::u16string_view tag : PlacedNumberTags(s.entry->code)) {
        if (last.size() < tag.size() ? !last.empty() && StartsWithNoCase(tag, last) : StartsWithNoCase(last, tag))
            return true;
    }
    // a name's tag, or the start of it, with no name after it: "OC,OP2" cut to "OC,OP"
    for (const std::u16string_view tag : NameTags(s.entry->code)) {
        if (!last.empty() && last.size() <= tag.size() && StartsWithNoCase(tag, last))
            return true;
    }
    return false;
}

// Whether no field after the record code holds anything: "SS," or "OC,," is a record cut short
// as much as "SS" is.
bool HasNoField(const TJobReadStatus& s)
{
    for (size_t i = 0; i < s.entry->fieldCount; ++i)
        if (!s.cache->FieldView(*s.entry, i).empty())
            return false;
    return true;
}

// A last row without its line end that stops inside its record code, one letter of it, where that
// letter begins the code of a record that places or deletes something: "S" of "SS,OP1,FP2...",
// "D" of "DP,PN12". A lone byte of another kind (the end-of-file mark 0x1A some transfers add) is
// no record.
bool EndsInsideARecordCode(const TJobReadStatus& s)
{
    if (!(s.entry->flags & RAW_ENTRY_WITHOUT_LINE_END) || s.entry->fieldCount != 0)
        return false;
    const std::u16string_view text = s.cache->CodeText(*s.entry);
    if (text.size() != 1)
        return false;
    for (const std::u16string& name : CodeNames())
        if ((PlacesItsOwn(Code(name.c_str())) || name == u"DP") && StartsWithNoCase(name, text))
            return true;
    return false;
}

// A deletion names its known point by PN. On a last row without its line end with nothing after
// the name, the name may have lost its end ("DP,PN12" cut to "DP,PN1" names another point) or not
// have come at all; a cut name cannot be told from a whole one, and a point deleted in error is
// lost for good: the point is kept and the row told as unread.
void ReadDeletion(TJobReadStatus& s)
{
    size_t nameField = s.entry->fieldCount;
    for (size_t i = 0; i < s.entry->fieldCount && nameField == s.entry->fieldCount; ++i)
        if (StartsWithNoCase(s.cache->FieldView(*s.entry, i), u"PN"))
            nameField = i;
    if ((s.entry->flags & RAW_ENTRY_WITHOUT_LINE_END) && nameField + 1 >= s.entry->fieldCount) {
        ++s.unread;
        return;
    }
    const std::u16string pn = s.Tag(u"PN");
    int32_t index = -1;
    s.job->FindKnownPoint(pn.c_str(), &index, 0);
    if (index >= 0)
        s.job->DeleteKnownPoint(index);
}

// Whether a reading names its station by a damaged OP: the station it was read from cannot be
// told, so the reading is left out; the records after it name their station again.
bool ReadFromDamagedStation(const TJobReadStatus& s)
{
    std::u16string_view op;
    return s.NameField(u"OP", op) == TNameField::Damaged;
}

// A reading whose target or station cannot be told: left out with its readings and note, which
// reach no other point (told).
void ReadDamagedTarget(TJobReadStatus& s, bool withRoundsDistance, bool reverse = false)
{
    s.job->AddDamagedMeasuredPoint(nullptr);
    s.job->SetTargetHeight(s.hr);
    WriteReadings(s, withRoundsDistance, reverse);
}

void InterpretTripodRawRecord(TJobReadStatus& s)
{
    const int32_t code = s.entry->code;
    static const int32_t MO = Code(u"MO"), BK = Code(u"BK"), DP = Code(u"DP"), LS = Code(u"LS"), OC = Code(u"OC"),
                         SP = Code(u"SP"), MD = Code(u"MD"), RD = Code(u"RD"), BR = Code(u"BR"), BD = Code(u"BD"),
                         FD = Code(u"FD"), FR = Code(u"FR"), SS = Code(u"SS"), SK = Code(u"SK"), TR = Code(u"TR"),
                         OB = Code(u"OB"), RS = Code(u"RS");
    if (code == RS) {
        PrepareResection(s);
        s.rounds.Clear();
        return;
    }
    if (code == DP) {
        ReadDeletion(s);
        s.rounds.Clear();
        return;
    }
    if (s.entry->fieldCount == 0 || (PlacesItsOwn(code) && HasNoField(s)) || code == RAW_CODE_UNKNOWN) {
        // A point, station or set-up record with nothing after its code was cut short, mostly the
        // last row of a file that broke off: what it was to place is lost. Units, backsight,
        // rounds and deletion records leave no point or station of their own behind.
        // (a record code with a damaged byte is some record lost)
        if ((code != RAW_CODE_UNKNOWN && PlacesItsOwn(code)) || EndsInsideARecordCode(s) ||
            HasDamagedByteW(s.cache->CodeText(*s.entry)))
            ++s.unread;
        // one that may be a set-up's opens a damaged station in its place, so that the set-up
        // heights and readings after it that name no station go to no other
        if (code == RAW_CODE_UNKNOWN && HasDamagedByteW(s.cache->CodeText(*s.entry)) &&
            DamagedFieldMayStartWith(s.cache->CodeText(*s.entry), u"OC")) {
            TSmartRef<IDRStation> station;
            s.job->AddDamagedStation(station.Put());
            if (station)
                station->SetInstrumentHeight(s.hi);
        }
        s.rounds.Clear();
        return;
    }
    if (code == MD || code == RD) {
        ReadRounds(s, code == MD);
        return;
    }
    if (EndsInsideAPlacedNumber(s)) {
        ++s.unread;
        s.rounds.Clear();
        return;
    }
    if (code == MO) {
        if (const int32_t un = s.Integer(u"UN"); un != -9999) {
            s.units.DistanceUnit = un == 0 ? 1 : 0;
            s.units.DistanceVariant = 0;
        }
        if (const int32_t au = s.Integer(u"AU"); au != -9999)
            s.units.AngleUnit = au == 0 ? 10 : 1;
    } else if (code == BK) {
        if (s.model != kModelWithoutBacksight) {
            const double bs = s.Angle(u"BS"), bc = s.Angle(u"BC");
            s.orientationCorrection = Valid(bs) && Valid(bc) ? bs - bc : 0.0;
        }
    } else if (code == LS) {
        if (FindRecordForward(*s.cache, OC, s.index + 1, 1) < 0) {
            CheckStationChange(s, 0, false);
            s.hi = s.Distance(u"HI");
            s.hr = s.Distance(u"HR");
            if (TSmartRef<IDRStation> station = CurrentStation(s.job))
                station->SetInstrumentHeight(s.hi);
        } else {
            s.hi = s.Distance(u"HI");
            s.hr = s.Distance(u"HR");
        }
    } else if (code == OC) {
        if (CheckStationChange(s, 1, false)) {
            SetStationPlace(s);
        } else if (TSmartRef<IDRStation> station = CurrentStation(s.job); !station) {
            // without OP the record stands for the current station; with none there is no name
            ++s.unread;
        } else if (FlagOf(station.Get()) == 1) {
            if (s.resection.State == 1) {
                int32_t index = -1;
                s.job->GetCurrentStationIndex(&index);
                s.job->DeleteStation(index);
                s.job->SolveResection(&s.resection);
                s.job->ApplyResection(&s.resection);
                s.resection.State = 0;
            } else {
                SetStationPlace(s);
            }
        }
    } else if (code == SP) {
        std::u16string_view pn;
        // a point whose name is damaged is left out with its place and note (told)
        if (const TNameField name = s.NameField(u"PN", pn); name != TNameField::Missing) {
            int32_t kept = -1;
            s.job->GetCurrentStationIndex(&kept);
            TSmartRef<IDRKnownPoint> point;
            if (name == TNameField::Damaged)
                s.job->AddDamagedKnownPoint(point.Put());
            else
                s.job->AddKnownPoint(std::u16string(pn).c_str(), point.Put());
            if (point) {
                point->SetValue(DRA_EAST, s.Distance(u"E "));
                point->SetValue(DRA_NORTH, s.Distance(u"N "));
                point->SetValue(DRA_HEIGHT, s.Distance(u"EL"));
                std::u16string description;
                if (s.Description(description))
                    point->SetCode(description.c_str());
            }
            if (kept >= 0)
                s.job->SelectStation(kept, nullptr);
        } else {
            ++s.unread;
        }
    } else if (code == BR && FindRecordBackward(*s.cache, BK, s.index - 1, 1) >= 0) {
        // the backsight reading of the set-up just made
        std::u16string_view bp;
        const TNameField target = s.NameField(u"BP", bp);
        if (target == TNameField::Damaged || ReadFromDamagedStation(s)) {
            ReadDamagedTarget(s, false, false);
        } else if (bp != u"0") {
            CheckStationChange(s, 1, false);
            TSmartRef<IDRMeasuredPoint> point;
            s.job->AddMeasuredPoint(std::u16string(bp).c_str(), point.Put());
            s.job->SetTargetHeight(s.hr);
            WriteReadings(s, false);
        }
    } else if (code == BD || code == BR || code == FD || code == FR) {
        // a traverse leg: backsight or foresight, direct or reverse, read like a side shot
        std::u16string_view named;
        const TNameField foresight = s.NameField(u"FP", named);
        std::u16string target = s.Tag(u"FP");
        if (target.empty() && foresight != TNameField::Damaged)
            target = s.Tag(u"BP");
        if (foresight == TNameField::Damaged ||
            (target.empty() && s.NameField(u"BP", named) == TNameField::Damaged) ||
            (!target.empty() && ReadFromDamagedStation(s))) {
            ReadDamagedTarget(s, true, code == BR || code == FR);
        } else if (!target.empty()) {
            CheckStationChange(s, 1, false);
            TSmartRef<IDRMeasuredPoint> point;
            s.job->AddMeasuredPoint(target.c_str(), point.Put());
            s.job->SetTargetHeight(s.hr);
            WriteReadings(s, true, code == BR || code == FR);
        } else {
            ++s.unread;
        }
    } else if (code == SS || code == SK || code == TR || code == OB) {
        std::u16string_view named;
        const std::u16string fp = s.Tag(u"FP");
        if (s.NameField(u"FP", named) == TNameField::Damaged || (!fp.empty() && ReadFromDamagedStation(s))) {
            ReadDamagedTarget(s, true);
        } else if (!fp.empty()) {
            CheckStationChange(s, 1, code == SS);
            TSmartRef<IDRMeasuredPoint> point;
            s.job->AddMeasuredPoint(fp.c_str(), point.Put());
            if (code == SS && point && FlagOf(CurrentStation(s.job).Get()) == 1)
                point->SetFlag(1);
            s.job->SetTargetHeight(s.hr);
            WriteReadings(s, true);
        } else {
            ++s.unread;
        }
    }
    s.rounds.Clear();
}

} // namespace

int32_t LookupTripodRawCode(std::u16string_view code)
{
    static const auto table = SortedCodeTable(CodeNames());
    return LookupTwoLetterCode(code, table);
}

void ParseTripodRawRow(std::u16string_view row, TParsedRow& parsed)
{
    std::u16string_view rest = TrimLeadingBlanksW(row);
    parsed.flags = 0;
    if (rest.starts_with(u"--JB,") || rest.starts_with(u"--MO,")) {
        rest.remove_prefix(2);
    } else if (rest.starts_with(u"--")) {
        // a comment: one field, commas and all
        parsed.fields.assign({u"--", rest.substr(2)});
        parsed.code = 0;
        return;
    }
    // A note runs from its tag "--" to the end of the row, commas and all ("--TPT.,5/8"IRW/ALUM.CAP"):
    // the fields before it are split at their commas, the note is one field.
    size_t note = std::u16string_view::npos;
    for (size_t comma = rest.find(u','); comma != std::u16string_view::npos; comma = rest.find(u',', comma + 1)) {
        if (TrimLeadingBlanksW(rest.substr(comma + 1)).starts_with(u"--")) {
            note = comma;
            break;
        }
    }
    SplitTrimmedViewsW(rest.substr(0, note), u',', parsed.fields);
    if (note != std::u16string_view::npos)
        parsed.fields.push_back(TrimBlanksW(rest.substr(note + 1)));
    parsed.code = parsed.fields.empty() ? RAW_CODE_UNKNOWN : LookupTripodRawCode(parsed.fields.front());
}

int32_t FindRecordForward(const TParsedFileCache& cache, int32_t code, int32_t start, int32_t count)
{
    for (int32_t i = start, seen = 0; i >= 0 && size_t(i) < cache.size() && seen < count; ++i, ++seen)
        if (cache[size_t(i)].code == code)
            return i;
    return -1;
}

int32_t FindRecordBackward(const TParsedFileCache& cache, int32_t code, int32_t start, int32_t count)
{
    for (int32_t i = start, seen = 0; i >= 0 && size_t(i) < cache.size() && seen < count; --i, ++seen)
        if (cache[size_t(i)].code == code)
            return i;
    return -1;
}

double NormalizeAngle(double angle)
{
    if (!Valid(angle))
        return angle;
    if (angle < 0)
        return angle + PIGRE2;
    if (angle > PIGRE2)
        return angle - PIGRE2;
    return angle;
}

HRESULT Import_TripodRAW(IDRJob* job, int32_t model, uint32_t, IStream* stream, int64_t* unread)
{
    if (unread)
        *unread = 0;
    TParsedFileCache cache;
    const HRESULT hr = BuildParsedFileCache(stream, cache, ParseTripodRawRow);
    if (FAILED(hr))
        return hr;
    TJobReadStatus status;
    status.job = job;
    status.model = model;
    status.cache = &cache;
    for (size_t i = 0; i < cache.size(); ++i) {
        status.index = int32_t(i);
        status.entry = &cache[i];
        CheckTags(status);
        const int64_t unreadBefore = status.unread;
        InterpretTripodRawRecord(status);
        // once a record: a damaged name is also a record without one
        if (status.numbers.Next() && status.unread == unreadBefore)
            ++status.unread;
    }
    if (unread)
        *unread = status.unread;
    return S_OK;
}
