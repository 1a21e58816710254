#include "drivers/Sokkia/SetCommaJobReader.h"

#include "drivers/Sokkia/SokkiaRows.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/RowNumbers.h"
#include "platform/numbers/RealValue.h"
#include "platform/strings/Split.h"

#include <vector>

namespace {

enum TTarget { TARGET_STATION = 0, TARGET_MEASURED = 1, TARGET_KNOWN = 2 };

constexpr int kStationFields = 20;

// The reader context: the job, the units and the angle modes of the current record.
struct TSetContext {
    IDRJob* job;
    NumberUnitSettings units;
    int verticalMode = 0;
    int horizontalMode = 0;
    // the record's numbers: a damaged one (a letter, a NUL) is left without a value, and the
    // record is told
    mutable TRowNumbers numbers;
};

// The fields of the rest of a line, one after the other.
class TFieldCursor {
public:
    explicit TFieldCursor(std::u16string_view rest) : m_rest(rest) {}
    bool Next(std::u16string& out)
    {
        std::u16string_view f;
        if (!NextCommaField(m_rest, f))
            return false;
        out.assign(f);
        return true;
    }
    std::u16string_view Rest() const { return m_rest; }

private:
    std::u16string_view m_rest;
};

double Real(const TSetContext& c, const std::u16string& t)
{
    double v = UNDEFINED_REAL;
    c.numbers.Real(t, v);
    return v;
}

double Distance(const TSetContext& c, const std::u16string& t)
{
    double v = UNDEFINED_REAL;
    c.numbers.Distance(t, v, c.units);
    return v;
}

double Angle(const TSetContext& c, const std::u16string& t)
{
    double v = UNDEFINED_REAL;
    c.numbers.Angle(t, v, c.units);
    return v;
}

double ReadHorizontalAngle(const TSetContext& c, const std::u16string& t)
{
    const double a = Angle(c, t);
    if (c.horizontalMode != 1 || numRealIsNAN(a))
        return a;
    return 2 * PIGRE - angRound0_2PIGRE(a);
}

double ReadVerticalAngle(const TSetContext& c, const std::u16string& t)
{
    const double a = Angle(c, t);
    if (c.verticalMode == 0 || numRealIsNAN(a))
        return a;
    return angRound0_2PIGRE(c.verticalMode == 1 ? PIGRE / 2 + a : PIGRE / 2 - a);
}

void ApplyCoordinateOrder(IDRJob* job, TTarget target)
{
    int32_t order = 0;
    job->GetCoordinateOrder(&order);
    if (order != 1)
        return;
    auto get = target == TARGET_STATION    ? &IDRJob::GetStationValue
               : target == TARGET_MEASURED ? &IDRJob::GetMeasuredPointValue
                                           : &IDRJob::GetKnownPointValue;
    auto set = target == TARGET_STATION    ? &IDRJob::SetStationValue
               : target == TARGET_MEASURED ? &IDRJob::SetMeasuredPointValue
                                           : &IDRJob::SetKnownPointValue;
    double north = UNDEFINED_REAL, east = UNDEFINED_REAL;
    (job->*get)(DRA_NORTH, &north);
    (job->*get)(DRA_EAST, &east);
    (job->*set)(DRA_NORTH, east);
    (job->*set)(DRA_EAST, north);
}

bool ReadThreeCoordinates(TSetContext& c, TTarget target, TFieldCursor& f)
{
    auto set = target == TARGET_STATION    ? &IDRJob::SetStationValue
               : target == TARGET_MEASURED ? &IDRJob::SetMeasuredPointValue
                                           : &IDRJob::SetKnownPointValue;
    std::u16string t;
    for (int32_t id : {DRA_NORTH, DRA_EAST, DRA_HEIGHT}) {
        if (!f.Next(t))
            return false;
        (c.job->*set)(id, Real(c, t));
    }
    return true;
}

bool ReadDistanceAndAngles(TSetContext& c, TFieldCursor& f, bool withDistance)
{
    std::u16string t;
    if (withDistance) {
        if (!f.Next(t))
            return false;
        c.job->SetMeasuredPointValue(DRA_SDIST, Distance(c, t));
    }
    if (!f.Next(t))
        return false;
    c.job->SetMeasuredPointValue(DRA_V, ReadVerticalAngle(c, t));
    if (!f.Next(t))
        return false;
    c.job->SetMeasuredPointValue(DRA_HZ, ReadHorizontalAngle(c, t));
    return true;
}

// What became of a record: read, left aside on purpose, nothing of it placed, or placed in part
// before its fields ran out.
enum class TRecordResult { Read, Skipped, Unplaced, Incomplete };

// Read, Unplaced when the line ends before the station name, else Incomplete when it ends early.
TRecordResult ParseSetStationRecord(TSetContext& c, std::u16string_view rest, bool keyRead)
{
    TFieldCursor f(rest);
    std::u16string t;
    if (!f.Next(t)) // date, not used
        return TRecordResult::Unplaced;
    if (!f.Next(t))
        return TRecordResult::Unplaced;
    // a damaged name or code (a NUL in it) is left out and the record told; the station still
    // opens, damaged, so that its points are not placed under the one before it
    if (!keyRead)
        c.numbers.MarkDamaged();
    if (keyRead && c.numbers.Text(t))
        c.job->AddStation(Trimmed(t).c_str(), nullptr);
    else
        c.job->AddDamagedStation(nullptr);
    if (!f.Next(t))
        return TRecordResult::Incomplete;
    if (const std::u16string code = Trimmed(t); code != u"?" && c.numbers.Text(code))
        c.job->SetStationCode(code.c_str());
    std::u16string heightText;
    if (!f.Next(heightText))
        return TRecordResult::Incomplete;
    const double height = Distance(c, heightText);
    if (!f.Next(t))
        return TRecordResult::Incomplete;
    c.job->SetStationExtraValue1(Real(c, t));
    if (!f.Next(t))
        return TRecordResult::Incomplete;
    c.job->SetStationExtraValue2(Real(c, t));
    if (!ReadThreeCoordinates(c, TARGET_STATION, f))
        return TRecordResult::Incomplete;
    if (!f.Next(t))
        return TRecordResult::Incomplete;
    if (c.numbers.Text(t) && LStrToIntDefW(t, -1) != 0) {
        c.units.DistanceUnit = 1;
        c.units.DistanceVariant = 0;
    }
    c.job->SetInstrumentHeight(height);
    for (int field = 11; field < kStationFields; ++field)
        if (!f.Next(t))
            return TRecordResult::Incomplete;
    if (!f.Next(t))
        return TRecordResult::Incomplete;
    if (c.numbers.Text(t) && LStrToIntDefW(t, -1) == 1) {
        c.job->SetCoordinateOrder(1);
        ApplyCoordinateOrder(c.job, TARGET_STATION);
    } else
        c.job->SetCoordinateOrder(2);
    return TRecordResult::Read;
}

// Skipped for the subtypes that hold nothing for the job; Unplaced for a line that is only a name,
// or whose flags do not say how to read its values.
TRecordResult ReadPointRecord(TSetContext& c, const std::u16string& name, std::u16string_view rest)
{
    TFieldCursor f(rest);
    std::u16string subtype, flags;
    // a damaged name, subtype or flags (a NUL in them) place nothing: the record is told
    if (!f.Next(subtype) || Trimmed(subtype).empty() || DamagedText(name) || DamagedText(subtype))
        return TRecordResult::Unplaced;
    static const std::u16string_view kSubtypes[] = {u"Ea", u"Ei", u"Ee", u"Ed", u"Eh", u"Fd"};
    bool known = false;
    for (auto s : kSubtypes)
        known = known || subtype == s;
    if (!known)
        return TRecordResult::Skipped;
    if (!f.Next(flags) || flags.size() < 4 || DamagedText(flags))
        return TRecordResult::Unplaced;
    const char16_t vertical = flags[2], horizontal = flags[3];
    if (vertical < u'0' || vertical > u'2' || horizontal < u'0' || horizontal > u'1')
        return TRecordResult::Unplaced;
    c.units.DistanceUnit = flags[0] == u'0' ? 0 : 1;
    c.units.DistanceVariant = 0;
    c.units.AngleUnit = flags[1] == u'0' ? 2 : 1;
    c.verticalMode = vertical - u'0';
    c.horizontalMode = horizontal - u'0';

    const bool isKnown = subtype == u"Ed";
    if (isKnown)
        c.job->AddKnownPoint(name.c_str(), nullptr);
    else
        c.job->AddMeasuredPoint(name.c_str(), nullptr);
    std::u16string t;
    if (!f.Next(t))
        return TRecordResult::Incomplete;
    if (const std::u16string code = Trimmed(t); code.find(u'?') == std::u16string::npos && c.numbers.Text(code)) {
        if (isKnown)
            c.job->SetKnownPointCode(code.c_str());
        else
            c.job->SetMeasuredPointCode(code.c_str());
    }
    if (subtype == u"Fd") {
        std::vector<std::u16string> rest4;
        while (f.Next(t))
            rest4.push_back(t);
        if (rest4.size() < 3)
            return TRecordResult::Incomplete;
        if (rest4.size() > 4)
            rest4.erase(rest4.begin(), rest4.end() - 4);
        c.job->SetMeasuredPointValue(DRA_NORTH, Real(c, rest4[0]));
        c.job->SetMeasuredPointValue(DRA_EAST, Real(c, rest4[1]));
        c.job->SetMeasuredPointValue(DRA_HEIGHT, Real(c, rest4[2]));
        ApplyCoordinateOrder(c.job, TARGET_MEASURED);
        return TRecordResult::Read;
    }
    if (!f.Next(t))
        return TRecordResult::Incomplete;
    if (!isKnown)
        c.job->SetTargetHeight(Distance(c, t));
    if (!f.Next(t)) // not used
        return TRecordResult::Incomplete;
    bool complete = true;
    if (subtype == u"Ea")
        complete = ReadDistanceAndAngles(c, f, true);
    else if (subtype == u"Ei")
        complete = f.Next(t) && f.Next(t) && ReadDistanceAndAngles(c, f, true);
    else if (subtype == u"Ee")
        complete = ReadDistanceAndAngles(c, f, false);
    else if (subtype == u"Ed") {
        complete = ReadThreeCoordinates(c, TARGET_KNOWN, f);
        if (complete)
            ApplyCoordinateOrder(c.job, TARGET_KNOWN);
    } else { // Eh
        complete = ReadThreeCoordinates(c, TARGET_MEASURED, f);
        if (complete) {
            ApplyCoordinateOrder(c.job, TARGET_MEASURED);
            complete = ReadDistanceAndAngles(c, f, true);
        }
    }
    return complete ? TRecordResult::Read : TRecordResult::Incomplete;
}

// The fields after the key that a whole record holds: a station all twenty, a point its subtype,
// flags, code, target height, the unused field and its subtype's data (an "Fd" at least its three
// coordinates). 0 for a line left aside anyway (an unknown subtype).
int FieldsOfRecord(const std::u16string& key, std::u16string_view rest)
{
    if (key == u"M")
        return kStationFields;
    std::u16string_view subtype;
    if (!NextCommaField(rest, subtype))
        return 0;
    static const struct {
        std::u16string_view subtype;
        int fields;
    } kPoints[] = {{u"Ea", 8}, {u"Ei", 10}, {u"Ee", 7}, {u"Ed", 8}, {u"Eh", 11}, {u"Fd", 6}};
    for (const auto& p : kPoints)
        if (subtype == p.subtype)
            return p.fields;
    return 0;
}

// A last line without its line end that stops before the fields of its record was cut by a broken
// transfer: the number it stops in would be read short ("20.000" as "2"), so nothing of it is
// placed. A short line with its line end is the file's own and is read as ever.
bool EndsBeforeItsFields(const std::u16string& key, std::u16string_view rest)
{
    int fields = 0;
    std::u16string_view left = rest, f;
    while (NextCommaField(left, f))
        ++fields;
    return fields < FieldsOfRecord(key, rest);
}

// Whether the fields after a record's key open with a point's subtype.
bool IsPointRecord(std::u16string_view rest)
{
    std::u16string_view subtype;
    if (!NextCommaField(rest, subtype))
        return false;
    for (auto s : {u"Ea", u"Ei", u"Ee", u"Ed", u"Eh", u"Fd"})
        if (subtype == s)
            return true;
    return false;
}

bool IsSetInstrument(std::u16string_view name)
{
    return name == u"SET2C" || name == u"SET3C" || name == u"SET4C";
}

} // namespace

HRESULT ReadSetCommaJob(IDRJob* job, int32_t, uint32_t, IStream* stream, int64_t* unread)
{
    if (unread)
        *unread = 0;
    TSokkiaRows rows;
    HRESULT hr = rows.Open(stream);
    if (FAILED(hr))
        return hr;
    TSetContext c{job, NumberUnitSettings{}};
    job->SetCoordinateOrder(2);
    std::u16string_view line;
    while ((hr = rows.Next(line)) == S_OK) {
        std::u16string_view rest = line, first;
        // an empty line or key carries nothing: the records after it are still read
        if (!NextCommaField(rest, first))
            continue;
        const std::u16string key = Trimmed(first);
        if (key.empty() || key == u"N")
            continue;
        if (key != u"A" && rows.WithoutLineEnd() && EndsBeforeItsFields(key, rest)) {
            if (unread)
                ++*unread;
            continue;
        }
        if (key == u"A") {
            std::u16string_view instrument;
            if (!NextCommaField(rest, instrument) || !IsSetInstrument(TrimBlanksW(instrument)))
                return SOKKIA_E_INCOMPLETE;
        } else {
            // a damaged key that may have been a station's ("M"), on a record that is no point's
            // (whose subtype follows its name), opens a damaged station
            const bool station = key == u"M" || (MayBeWord(key, u"M") && !IsPointRecord(rest));
            const TRecordResult read =
                station ? ParseSetStationRecord(c, rest, key == u"M") : ReadPointRecord(c, key, rest);
            const bool damaged = c.numbers.Next();
            if (station && key != u"M") {
                // told as damaged, whole or not; one cut before its name still opens its station
                if (read == TRecordResult::Unplaced)
                    job->AddDamagedStation(nullptr);
                if (unread)
                    ++*unread;
                continue;
            }
            if ((read == TRecordResult::Unplaced || damaged) && unread)
                ++*unread;
            // a station line cut short ends the read, a point line only once its point is made
            if (read == TRecordResult::Incomplete || (read == TRecordResult::Unplaced && key == u"M"))
                return SOKKIA_E_INCOMPLETE;
        }
    }
    return RowEndResult(hr);
}
