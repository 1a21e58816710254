#include "drivers/Nikon/NikonRawImport.h"

#include "drivers/framework/HostInterface.h"
#include "platform/com/SmartRef.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/RowNumbers.h"
#include "platform/numbers/NumUnits.h"
#include "platform/numbers/Pow10.h"
#include "platform/numbers/RealValue.h"
#include "platform/strings/Split.h"

#include <QString>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct TJobReadStatus {
    IDRJob* job = nullptr;
    int32_t model = 0;
    NumberUnitSettings units;
    // the record being read: its code, whether its row ran into the end of the stream without a
    // line end, and its fields, views of the row where the reader hands it
    int32_t code = RAW_CODE_UNKNOWN;
    bool withoutLineEnd = false;
    std::vector<std::u16string_view> fields; // the record code first
    // a field handed to the job, which wants its texts zero-ended: only the names and codes of a
    // record are, its numbers are read from their views
    std::vector<char16_t> zeroEnded; // grown to the longest such field only
    bool swapCoordinates = false;
    std::u16string resectionName;
    int32_t resectionIndex = -1; // -1: no resection pending
    TSmartRef<IDRStation> resectionStation;
    bool haZeroToBacksight = false;
    double backsightAngle = 0.0;
    // A station whose record gives its back bearing and no backsight point (the set-up oriented
    // on an azimuth): the circle reading on its backsight, which its backsight readings are
    // written with; the undefined real for any other station.
    double backsightCircle = UNDEFINED_REAL;
    // The station's backsight: the point its record names (may be empty), and whether face
    // readings of it may still come, before any other reading of the station. A face reading
    // without a point name then is that backsight reading: the orientation of the set-up, to the
    // backsight taken as azimuth 0 or to a point the job does not name.
    std::u16string backsightName;
    bool backsightReadingsDue = false;
    int64_t unread = 0; // point records without a name or the fields to place them
    // a number of the record did not read whole (a letter, a NUL): the record keeps its other
    // values, and is told once
    bool damaged = false;
    bool longFaceReadings = false; // a face reading with its target height was read

    bool ResectionPending() const { return resectionIndex >= 0; }
    // fields after the record code
    size_t FieldCount() const { return fields.empty() ? 0 : fields.size() - 1; }
};

std::u16string_view FieldView(const TJobReadStatus& s, size_t i)
{
    return i + 1 < s.fields.size() ? s.fields[i + 1] : std::u16string_view();
}

// Field i as a name or a code: one holding a NUL is damaged, and cut at it would name another
// point ("A1" of "A1<NUL>2"), so the record is told and the text taken as missing.
std::u16string_view TextView(TJobReadStatus& s, size_t i)
{
    return TextField(FieldView(s, i), s.damaged);
}

// Whether field i holds a name or code that is damaged: there, but no text TextView takes.
bool DamagedText(TJobReadStatus& s, size_t i)
{
    return !FieldView(s, i).empty() && TextView(s, i).empty();
}

// Field i (from 0, after the record code) as a name or code (TextView), zero-ended, for the job
// to copy at once: good until the next call; "" past the last.
const char16_t* Field(TJobReadStatus& s, size_t i)
{
    const std::u16string_view f = TextView(s, i);
    if (s.zeroEnded.size() < f.size() + 1)
        s.zeroEnded.resize(f.size() + 1);
    char16_t* const to = s.zeroEnded.data();
    // an empty text (a damaged one among them) may have no characters to point at: nothing to copy
    if (!f.empty())
        std::memcpy(to, f.data(), f.size() * sizeof(char16_t));
    to[f.size()] = 0;
    return to;
}

// A field that is not blank and does not read marks its record damaged.
bool Noted(TJobReadStatus& s, std::u16string_view t, bool read)
{
    if (!read && !IsBlankField(t))
        s.damaged = true;
    return read;
}

bool Distance(TJobReadStatus& s, size_t i, double& v)
{
    const std::u16string_view t = FieldView(s, i);
    // metres are taken as written
    if (s.units.DistanceUnit == NUM_SYSTEM_METRIC && s.units.DistanceVariant == 0 && PlainDecimal(t, v))
        return true;
    return Noted(s, t, ScanDistanceView(t, v, s.units));
}

bool Angle(TJobReadStatus& s, size_t i, double& v)
{
    const std::u16string_view t = FieldView(s, i);
    // a plain decimal in gons or mils, as the number layer turns it into radians; degrees may be
    // packed DDD.MMSS and are left to it
    if (s.units.AngleUnit == NUM_ANGLE_GON && PlainDecimal(t, v)) {
        v = v * PIGRE / 200.0;
        return true;
    }
    if (s.units.AngleUnit == NUM_ANGLE_MIL && PlainDecimal(t, v)) {
        v = v * PIGRE / 3200.0;
        return true;
    }
    return Noted(s, t, ScanAngleView(t, v, s.units));
}

void InterpretComment(TJobReadStatus& s)
{
    // a damaged comment may be a setting that no longer reads as one: told
    const std::u16string_view text = TextView(s, 0);
    const size_t colon = text.find(u':');
    const std::u16string_view value =
        colon == std::u16string_view::npos ? std::u16string_view() : TrimBlanksW(text.substr(colon + 1));
    if (StartsWithNoCase(text, u"Dist Units:")) {
        if (SameTextNoCase(value, u"Metres") || SameTextNoCase(value, u"Meters"))
            s.units.DistanceUnit = 0, s.units.DistanceVariant = 0;
        else if (SameTextNoCase(value, u"Feet INTL") || SameTextNoCase(value, u"Feet"))
            s.units.DistanceUnit = 1, s.units.DistanceVariant = 0;
        else if (SameTextNoCase(value, u"Feet US"))
            s.units.DistanceUnit = 1, s.units.DistanceVariant = -4;
    } else if (StartsWithNoCase(text, u"Angle Units:")) {
        if (SameTextNoCase(value, u"Gons"))
            s.units.AngleUnit = 1;
        else if (SameTextNoCase(value, u"Mils 6400"))
            s.units.AngleUnit = 4;
        else if (SameTextNoCase(value, u"Degrees") || SameTextNoCase(value, u"DDDMMSS"))
            s.units.AngleUnit = 10;
    } else if (text.starts_with(u"Coord Order:")) {
        s.swapCoordinates = !SameTextNoCase(value, u"ENZ");
    } else if (text.starts_with(u"HA Raw data:")) {
        s.haZeroToBacksight = SameTextNoCase(value, u"HA zero to BS");
    } else if (text.starts_with(u"Start of Resection")) {
        int32_t count = 0;
        s.job->GetStationCount(&count);
        s.resectionName = u"Resection" + std::u16string(QString::number(count + 1).toStdU16String());
        s.resectionStation.Reset();
        s.job->AddStation(s.resectionName.c_str(), s.resectionStation.Put());
        int32_t index = -1;
        s.job->GetCurrentStationIndex(&index);
        s.resectionIndex = index;
        s.backsightReadingsDue = false;
    }
}

void InterpretCoordinates(TJobReadStatus& s, size_t n)
{
    // a point whose name is damaged is left out with its coordinates and code (told)
    const bool damagedName = n >= 4 && DamagedText(s, 0);
    if (n < 4 || (!damagedName && TextView(s, 0).empty())) {
        ++s.unread;
        return;
    }
    if (s.code == NRAW_RE && s.ResectionPending() && !damagedName) {
        s.job->SelectStation(s.resectionIndex, nullptr);
        s.resectionName = FieldView(s, 0);
        s.job->SetCurrentStationName(Field(s, 0));
    }
    if (damagedName)
        s.job->AddDamagedKnownPoint(nullptr);
    else
        s.job->AddKnownPoint(Field(s, 0), nullptr);
    double first = UNDEFINED_REAL, second = UNDEFINED_REAL, third = UNDEFINED_REAL;
    Distance(s, 2, first);
    Distance(s, 3, second);
    if (n >= 5)
        Distance(s, 4, third);
    if (s.swapCoordinates)
        std::swap(first, second);
    s.job->SetKnownPointValue(DRA_EAST, first);
    s.job->SetKnownPointValue(DRA_NORTH, second);
    s.job->SetKnownPointValue(DRA_HEIGHT, third);
    if (n >= 6)
        s.job->SetKnownPointCode(Field(s, 5));
}

// The station of a row that opens one but could not be read whole (its name or its record code
// damaged, its name missing): the readings after it are its own, so they go to a damaged station
// in its place, from which nothing is placed, never to the station before. A resection pending
// keeps the station it opened.
TSmartRef<IDRStation> OpenDamagedStation(TJobReadStatus& s)
{
    s.resectionName.clear();
    s.resectionIndex = -1;
    s.resectionStation.Reset();
    s.backsightAngle = 0.0;
    s.backsightCircle = UNDEFINED_REAL;
    s.backsightName.clear();
    s.backsightReadingsDue = false;
    TSmartRef<IDRStation> station;
    s.job->AddDamagedStation(station.Put());
    return station;
}

// Whether the backsight the station row names is a point of the job.
bool IsKnownPoint(TJobReadStatus& s, const std::u16string& name)
{
    int32_t index = -1;
    return !name.empty() && s.job->FindKnownPoint(name.c_str(), &index, 0) == S_OK && index >= 0;
}

void InterpretStation(TJobReadStatus& s, size_t n)
{
    TSmartRef<IDRStation> station;
    if (n < 1 || TextView(s, 0).empty()) {
        // a damaged name is told with the row's other faults; a missing one here
        if (!DamagedText(s, 0))
            ++s.unread;
        station = OpenDamagedStation(s);
    } else {
        const std::u16string name(FieldView(s, 0));
        const bool wasPending = s.ResectionPending();
        if (wasPending) {
            s.job->SelectStation(s.resectionIndex, station.Put());
            s.job->SetCurrentStationName(name.c_str());
        }
        if (!(wasPending && SameTextNoCase(s.resectionName, name))) {
            station.Reset();
            s.job->AddStation(name.c_str(), station.Put());
        }
        s.resectionName.clear();
        s.resectionIndex = -1;
        s.resectionStation.Reset();
    }

    double height = UNDEFINED_REAL;
    bool scanned = false;
    if (n >= 5 && !FieldView(s, 4).empty() && FieldView(s, 4).find(u'.') != std::u16string_view::npos)
        scanned = Distance(s, 4, height);
    else if (n >= 2)
        scanned = Distance(s, 1, height);
    // a long row's height whose point was damaged into a letter is no short row's height
    double unused = 0.0;
    if (n >= 5 && !FieldView(s, 4).empty() && FieldView(s, 4).find(u'.') == std::u16string_view::npos)
        Distance(s, 4, unused);
    if (scanned)
        s.job->SetInstrumentHeight(height);
    s.backsightAngle = 0.0;
    double angle = 0.0;
    const bool backBearing = n >= 6 && Angle(s, 5, angle);
    if (backBearing)
        s.backsightAngle = angle;
    s.backsightName = n >= 3 ? TrimBlanksW(TextView(s, 2)) : std::u16string_view();
    // a damaged backsight name may be a point of the job, whose coordinates orient the station
    const bool backsightDamaged = n >= 3 && DamagedText(s, 2);
    s.backsightReadingsDue = true;
    s.backsightCircle = UNDEFINED_REAL;
    // A back bearing without a backsight point of the job is all that orients the set-up: the
    // circle read the row's circle reading on the direction of that bearing, so a reading r of
    // the station lies at bearing + r - circle reading. A row without its circle reading leaves it
    // to the header: 0 on a circle zeroed on the backsight, else the bearing (a circle set to
    // azimuths). A backsight the row names that the job knows is left to its point's coordinates;
    // one it does not know orients nothing, so the bearing does, as for a nameless backsight.
    if (backBearing && !backsightDamaged && !IsKnownPoint(s, s.backsightName)) {
        double circle = s.haZeroToBacksight ? 0.0 : s.backsightAngle;
        if (n >= 7 && Angle(s, 6, angle))
            circle = angle;
        s.backsightCircle = angRound0_2PIGRE(circle);
        if (station)
            station->SetOrientation(angRound0_2PIGRE(s.backsightAngle - circle));
    }
}

void InterpretObservation(TJobReadStatus& s, size_t n)
{
    s.backsightReadingsDue = false;
    // a point whose name is damaged is left out with its readings and code (told)
    const bool damagedName = n >= 1 && DamagedText(s, 0);
    if (n < 1 || (!damagedName && TextView(s, 0).empty())) {
        ++s.unread;
        return;
    }
    // field of: target height, slope distance, horizontal angle, vertical angle, code (-1 none)
    static const int kLayouts[3][5] = {{2, 3, 4, 5, 6}, {1, 2, 3, 4, 6}, {2, 3, 4, 5, -1}};
    const int* f = kLayouts[s.code - NRAW_CP];
    if (damagedName)
        s.job->AddDamagedMeasuredPoint(nullptr);
    else
        s.job->AddMeasuredPoint(Field(s, 0), nullptr);
    const auto has = [n](int i) { return i >= 0 && size_t(i) < n; };
    double v = 0.0;
    if (has(f[0]) && Distance(s, size_t(f[0]), v))
        s.job->SetTargetHeight(v);
    if (has(f[1]) && Distance(s, size_t(f[1]), v))
        s.job->SetMeasuredPointValue(DRA_SDIST, v);
    if (has(f[2]) && Angle(s, size_t(f[2]), v))
        s.job->SetMeasuredPointValue(DRA_HZ, v);
    if (has(f[3]) && Angle(s, size_t(f[3]), v))
        s.job->SetMeasuredPointValue(DRA_V, v);
    if (has(f[4]))
        s.job->SetMeasuredPointCode(Field(s, size_t(f[4])));
}

// A face reading without a point name while its station's backsight readings are due.
bool IsUnnamedBacksightReading(const TJobReadStatus& s, size_t n)
{
    return (s.code == NRAW_F1 || s.code == NRAW_F2) && n >= 1 && FieldView(s, 0).empty() && s.backsightReadingsDue;
}

void InterpretFaceReading(TJobReadStatus& s, size_t n)
{
    const bool unnamedBacksight = IsUnnamedBacksightReading(s, n);
    // a point whose name is damaged is left out with its readings (told)
    const bool damagedName = !unnamedBacksight && n >= 1 && DamagedText(s, 0);
    if (!unnamedBacksight && !damagedName && (n < 1 || TextView(s, 0).empty())) {
        s.backsightReadingsDue = false;
        ++s.unread;
        return;
    }
    // readings of the backsight (by the name the station gave it) may follow in either face;
    // a reading of any other point ends them
    const bool namedBacksight = !unnamedBacksight && !damagedName && s.backsightReadingsDue &&
                                !s.backsightName.empty() && SameTextNoCase(FieldView(s, 0), s.backsightName);
    if (!unnamedBacksight && !namedBacksight)
        s.backsightReadingsDue = false;
    const bool face2 = s.code == NRAW_F2;
    // the station's backsight reading goes under the name of its point when the station gives one
    if (damagedName)
        s.job->AddDamagedMeasuredPoint(nullptr);
    else
        s.job->AddMeasuredPoint(unnamedBacksight ? s.backsightName.c_str() : Field(s, 0), nullptr);
    // A row of five fields in a file whose readings are long ones is a long reading without its
    // time: the short layout would take its target height for the distance.
    const bool withHeight = n >= 6 || (n == 5 && s.longFaceReadings);
    const size_t first = withHeight ? 2 : 1; // the slope distance; the angles follow it
    double v = 0.0;
    if (withHeight && Distance(s, 1, v))
        s.job->SetTargetHeight(v);
    if (n >= 3 && Distance(s, first, v))
        s.job->SetMeasuredPointValue(DRA_SDIST, v);
    if (n >= 4 && Angle(s, first + 1, v)) {
        double hz = v;
        if (!s.ResectionPending()) {
            if (IsUsableReal(s.backsightCircle)) {
                // a station oriented by its back bearing: its backsight readings read the circle
                // on the backsight (half a turn on in face 2); any other reading keeps its own
                if (unnamedBacksight || namedBacksight)
                    hz = angRound0_2PIGRE(s.backsightCircle + (face2 ? PIGRE : 0.0));
            } else if (s.haZeroToBacksight) {
                hz = face2 ? PIGRE : 0.0;
            } else {
                hz = s.backsightAngle;
            }
        }
        s.job->SetMeasuredPointValue(face2 ? DRA_HZ_FACE2 : DRA_HZ, hz);
    }
    s.backsightAngle = 0.0; // a backsight angle serves the first reading after its station only
    if (n >= 5 && Angle(s, first + 2, v))
        s.job->SetMeasuredPointValue(face2 ? DRA_V_FACE2 : DRA_V, v);
}

// A last row without its line end that stops in a number the record places, with more fields of
// its kind to follow, is taken for a transfer broken inside that number: "95.0010" cut to "9"
// would place a zenith angle of 9. Fields are counted after the record code, the point name
// first. A row that stops after its numbers (in the time, the code) places them whole.
bool EndsInsideAPlacedNumber(const TJobReadStatus& s, size_t n)
{
    const size_t last = n - 1;
    switch (s.code) {
    case NRAW_UP:
    case NRAW_MP:
    case NRAW_CC:
    case NRAW_RE:
        // name, blank, the three coordinates, code; one stopping in its first coordinate is
        // unread already for its missing ones, and a row may end whole after its third (no code)
        return last == 3;
    case NRAW_ST:
        // name, blank, backsight, blank, height, backsight angle: a long row stopping in its
        // height (the short row "ST,name,height" ends there whole)
        return n == 5;
    case NRAW_CP:
        // name, blank, target height, distance, the two angles, code: a row may end whole after
        // its zenith angle (no code)
        return last >= 2 && last <= 4;
    case NRAW_SS:
        // name, target height, distance, the two angles, time, code
        return last >= 1 && last <= 4;
    case NRAW_SO:
        // name, blank, target height, distance, the two angles: the zenith angle is the last
        // field read of these rows, so a row stopping in it may be whole
        return last >= 2 && last <= 4;
    case NRAW_F1:
    case NRAW_F2:
        // name, target height, distance, the two angles, time; or the short row of name,
        // distance and the two angles. Four fields are a whole short row, unless the file's
        // readings are long ones: then they are a long row stopping in its horizontal angle,
        // which the short layout would read as wrong values. Five fields are no whole row.
        return n == 2 || n == 3 || n == 5 || (n == 4 && s.longFaceReadings);
    default:
        return false;
    }
}

void InterpretNikonRawRecord(TJobReadStatus& s)
{
    const size_t n = s.FieldCount();
    if (s.withoutLineEnd && n >= 1 && (!FieldView(s, 0).empty() || IsUnnamedBacksightReading(s, n)) &&
        EndsInsideAPlacedNumber(s, n)) {
        ++s.unread;
        return;
    }
    if ((s.code == NRAW_F1 || s.code == NRAW_F2) && n >= 6)
        s.longFaceReadings = true;
    s.damaged = false;
    const int64_t unreadBefore = s.unread;
    switch (s.code) {
    case NRAW_CO:
        if (n >= 1)
            InterpretComment(s);
        break;
    case NRAW_UP:
    case NRAW_MP:
    case NRAW_CC:
    case NRAW_RE:
        InterpretCoordinates(s, n);
        break;
    case NRAW_ST:
        InterpretStation(s, n);
        break;
    case NRAW_CP:
    case NRAW_SS:
    case NRAW_SO:
        InterpretObservation(s, n);
        break;
    case NRAW_F1:
    case NRAW_F2:
        InterpretFaceReading(s, n);
        break;
    default:
        break;
    }
    // once a record: a damaged name is also a record without one
    if (s.damaged && s.unread == unreadBefore)
        ++s.unread;
}

} // namespace

int32_t LookupNikonRawCode(std::u16string_view code)
{
    static const auto table =
        SortedCodeTable({u"CO", u"UP", u"MP", u"CC", u"RE", u"ST", u"CP", u"SS", u"SO", u"F1", u"F2"});
    return LookupTwoLetterCode(code, table);
}

namespace {

// One row of the file: leading blanks trimmed, a starred row (a leading '*') left out, the rest
// split at every comma into trimmed fields where the reader hands the row, then read as its
// record.
void ReadNikonRawRow(TJobReadStatus& s, std::u16string_view row, bool withoutLineEnd)
{
    const std::u16string_view rest = TrimLeadingBlanksW(row);
    if (!rest.empty() && rest.front() == u'*')
        return;
    SplitTrimmedViewsW(rest, u',', s.fields);
    s.code = s.fields.empty() ? RAW_CODE_UNKNOWN : LookupNikonRawCode(s.fields.front());
    // a record code with a damaged byte is some record lost, not one of a kind left unread; one
    // that may be a station's opens a damaged station, so that the readings after it, which may
    // be its own, reach no other
    if (s.code == RAW_CODE_UNKNOWN && !s.fields.empty() && HasDamagedByteW(s.fields.front())) {
        ++s.unread;
        if (DamagedFieldMayStartWith(s.fields.front(), u"ST"))
            OpenDamagedStation(s);
        return;
    }
    s.withoutLineEnd = withoutLineEnd;
    InterpretNikonRawRecord(s);
}

} // namespace

HRESULT Import_NikonRAW(IDRJob* job, int32_t model, uint32_t, IStream* stream, int64_t* unread)
{
    // every record is read on its own, so the rows are taken as they come
    TJobReadStatus status;
    status.job = job;
    status.model = model;
    const HRESULT hr = ForEachRowReadFirst(stream, [&status](std::u16string_view row, bool withoutLineEnd) {
        ReadNikonRawRow(status, row, withoutLineEnd);
    });
    if (unread)
        *unread = status.unread;
    return hr;
}
