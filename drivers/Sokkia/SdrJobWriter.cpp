/*
 * Turns a host job into fixed-column text rows and writes them through a text stream linked to the
 * caller's stream. WriteSdrJob sets the order: header, job record, stations with their
 * observations, then known points. Rows are built by joining padded fields, so a missing number
 * becomes blanks and the fields after it keep their place. The model number picks the header, the
 * job record layout and the name width of known points; station and observation rows do not depend
 * on it.
 */
#include "drivers/Sokkia/SdrJobWriter.h"

#include "drivers/Sokkia/SokkiaRows.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "platform/numbers/RealValue.h"
#include "platform/storage/TextStream.h"
#include "platform/strings/Printf.h"

#include <QDateTime>

#include <string>

namespace {

constexpr size_t kField = 16;
// Two less than kField because station names follow a six-character prefix such as "02TP  ": 6 +
// 14 ends at the same column as a four-character prefix with a 16-character name.
constexpr size_t kStationField = 14;
// The first target height always differs from this one.
constexpr double kNoTargetHeight = -999.0;

std::u16string Text(IDRJobObject* o, HRESULT (IDRJobObject::*get)(CLWideStr*))
{
    CLWideStr s;
    (o->*get)(&s);
    return s.Str();
}

// A failed read and an undefined value both come back as UNDEFINED_REAL. ok tells only whether the
// call succeeded, so a caller that needs a real number must still test the value.
double Value(IDRJobObject* o, int32_t attribute, bool* ok = nullptr)
{
    double v = UNDEFINED_REAL;
    const HRESULT hr = o->GetValue(attribute, &v);
    if (ok)
        *ok = SUCCEEDED(hr);
    return SUCCEEDED(hr) ? v : UNDEFINED_REAL;
}

std::u16string Cut(std::u16string_view s, size_t n)
{
    return std::u16string(s.substr(0, n));
}

// Right-aligned in width characters; longer names are cut so the columns after them stay put.
std::u16string RightAligned(std::u16string_view s, size_t width)
{
    std::u16string r = Cut(s, width);
    // Cut has already limited r to width, so this unsigned subtraction cannot wrap.
    r.insert(0, width - r.size(), u' ');
    return r;
}

// Padded with blanks or cut to exactly width characters.
std::u16string Exactly(std::u16string_view s, size_t width)
{
    std::u16string r = Cut(s, width);
    r.append(width - r.size(), u' ');
    return r;
}

// The number at the left of its 16 columns; a longer one stays whole.
std::u16string LeftJustifyField(std::u16string_view number)
{
    std::u16string r = Trimmed(number);
    // Guards the unsigned subtraction below, which would wrap for a number longer than the field.
    if (r.size() < kField)
        r.append(kField - r.size(), u' ');
    return r;
}

std::u16string Blanks()
{
    return std::u16string(kField, u' ');
}

std::u16string DistanceField(double v)
{
    // Blanks of full field width, not an empty string, or the later fields of the row would move
    // left.
    if (numRealIsNAN(v))
        return Blanks();
    CLWideStr s;
    FormatDistanceText(NumberUnitSettings{}, int32_t(kField), 3, s, v);
    return LeftJustifyField(s.Str());
}

std::u16string AngleField(double v)
{
    if (numRealIsNAN(v))
        return Blanks();
    CLWideStr s;
    FormatAngleText(NumberUnitSettings{}, int32_t(kField), 3, s, v);
    return LeftJustifyField(s.Str());
}

std::u16string Fixed3(double v)
{
    return FormatFixedC(v, 3).toStdU16String();
}

// Only model 15 carries the current local date and time; the other models get constant text.
std::u16string HeaderRecord(int32_t model)
{
    switch (model) {
    case 15: {
        const QDateTime now = QDateTime::currentDateTime();
        return FormatPrintf(
                   u"00NMSDR33 V13.12.30    %04d-%02d-%02d %02d:%02d 0100010200",
                   {now.date().year(), now.date().month(), now.date().day(), now.time().hour(), now.time().minute()})
            .toStdU16String();
    }
    case 12:
        return u"00NMSDR33  V04-03.00                    211111";
    case 16:
        return u"00EDSDR33     V04                       211111";
    default:
        return u"00NMSDR33 V04-04.02                     211111";
    }
}

std::u16string JobRecord(int32_t model, std::u16string_view name)
{
    // For model 15 the name ends the record and keeps its full length. The other models need
    // exactly 16 characters, so that the digits after it start at column 21 (4 + 16 + 1).
    if (model == 15)
        return u"10NM" + std::u16string(name);
    return u"10NM" + Exactly(name, kField) + u"121111";
}

// With numbers that fit their fields, the code starts at column 85: 6 for face, 14 for station, 16
// for target and three times 16 for the values.
std::u16string ObservationRecord(std::u16string_view face, const std::u16string& station, const std::u16string& target,
                                 double distance, double vertical, double horizontal, const std::u16string& code)
{
    return std::u16string(face) + station + target + DistanceField(distance) + AngleField(vertical) +
           AngleField(horizontal) + code;
}

// Writes the stations with their records; a station record the stream refuses ends this part.
HRESULT WriteStations(IDRJob* job, ITextStream* out)
{
    // Kept across stations: a station whose first point has the height last written gets no new 03
    // record.
    double lastTargetHeight = kNoTargetHeight;
    int32_t count = 0;
    job->GetStationCount(&count);
    for (int32_t i = 0; i < count; ++i) {
        TSmartRef<IDRStation> st;
        job->GetStation(i, st.Put());
        if (!st)
            continue;
        // A station without measured points is left out entirely, its coordinates included.
        int32_t points = 0;
        st->GetMeasuredPointCount(&points);
        if (points < 1)
            continue;
        const std::u16string stationField =
            RightAligned(Trimmed(Text(st.Get(), &IDRJobObject::GetName)), kStationField);
        bool hasE = false, hasN = false;
        const double e = Value(st.Get(), DRA_EAST, &hasE);
        const double n = Value(st.Get(), DRA_NORTH, &hasN);
        // The 02 record needs both east and north, while a missing height or instrument height
        // only leaves its field blank. Without this record the station's observations are still
        // written, under the same station field.
        if (hasE && hasN && !numRealIsNAN(e) && !numRealIsNAN(n)) {
            double ih = UNDEFINED_REAL;
            if (FAILED(st->GetInstrumentHeight(&ih)))
                ih = UNDEFINED_REAL;
            const std::u16string record = u"02TP  " + stationField + DistanceField(n) + DistanceField(e) +
                                          DistanceField(Value(st.Get(), DRA_HEIGHT)) + DistanceField(ih) +
                                          Cut(Trimmed(Text(st.Get(), &IDRJobObject::GetCode)), kField);
            const HRESULT hr = out->WriteLine(record.c_str());
            if (FAILED(hr))
                return hr;
        }
        for (int32_t k = 0; k < points; ++k) {
            TSmartRef<IDRMeasuredPoint> mp;
            st->GetMeasuredPoint(k, mp.Put());
            if (!mp)
                continue;
            double th = UNDEFINED_REAL;
            if (FAILED(mp->GetTargetHeight(&th)))
                th = UNDEFINED_REAL;
            // compared as numbers: two missing heights are one and the same
            const bool sameHeight = th == lastTargetHeight;
            // The 03 record goes before the observations it applies to and only when the height
            // changes. Heights 1.5, 1.5 and 1.8 give one record before the first point and one
            // before the third.
            if (!sameHeight) {
                // a missing height is the format's blank field, never a number
                const std::u16string record = numRealIsNAN(th) ? u"03NM" + Blanks() : u"03NM" + Fixed3(th);
                out->WriteLine(record.c_str());
                lastTargetHeight = th;
            }
            const std::u16string target = RightAligned(Trimmed(Text(mp.Get(), &IDRJobObject::GetName)), kField);
            const std::u16string code = Cut(Trimmed(Text(mp.Get(), &IDRJobObject::GetCode)), kField);
            const double sd = Value(mp.Get(), DRA_SDIST);
            out->WriteLine(ObservationRecord(u"09F1  ", stationField, target, sd, Value(mp.Get(), DRA_V),
                                             Value(mp.Get(), DRA_HZ), code)
                               .c_str());
            const double v2 = Value(mp.Get(), DRA_V_FACE2);
            const double hz2 = Value(mp.Get(), DRA_HZ_FACE2);
            // One second-face angle is enough for an F2 record; the other is then blank. It
            // repeats the slope distance of the F1 record.
            if (!numRealIsNAN(v2) || !numRealIsNAN(hz2))
                out->WriteLine(ObservationRecord(u"09F2  ", stationField, target, sd, v2, hz2, code).c_str());
        }
    }
    return S_OK;
}

// Holds exactly 16 characters, unlike DistanceField, which lets a longer number through whole.
std::u16string CoordinateField(double v)
{
    return numRealIsNAN(v) ? Blanks() : Exactly(Fixed3(v), kField);
}

void WriteKnownPoints(IDRJob* job, int32_t model, ITextStream* out)
{
    const bool narrowNames = model == 1 || model == 3 || model == 12;
    int32_t count = 0;
    job->GetKnownPointCount(&count);
    for (int32_t i = 0; i < count; ++i) {
        TSmartRef<IDRKnownPoint> kp;
        job->GetKnownPoint(i, kp.Put());
        if (!kp)
            continue;
        const std::u16string name = Trimmed(Text(kp.Get(), &IDRJobObject::GetName));
        // Both forms are 20 characters long, so the coordinates start at column 21 either way.
        // They differ only for names over 14 characters, of which the narrow form keeps the first
        // 14.
        const std::u16string start =
            narrowNames ? u"08KI  " + RightAligned(name, kStationField) : u"08KI" + RightAligned(name, kField);
        const std::u16string record =
            start + CoordinateField(Value(kp.Get(), DRA_NORTH)) + CoordinateField(Value(kp.Get(), DRA_EAST)) +
            CoordinateField(Value(kp.Get(), DRA_HEIGHT)) + Exactly(Text(kp.Get(), &IDRJobObject::GetCode), kField);
        out->WriteLine(record.c_str());
    }
}

} // namespace

HRESULT WriteSdrJob(IDRJob* job, int32_t model, const char16_t* jobName, IStream* stream, uint32_t)
{
    TSmartRef<ITextStream> out;
    const HRESULT linked = StgLinkTextFile(stream, STG_TEXT_WRITE, 0, out.Put());
    if (FAILED(linked))
        return linked;
    out->WriteLine(HeaderRecord(model).c_str());
    out->WriteLine(JobRecord(model, jobName ? std::u16string_view(jobName) : std::u16string_view()).c_str());
    // The result is held back, not returned at once, so the known points are still written after a
    // refused station record.
    const HRESULT stations = WriteStations(job, out.Get());
    WriteKnownPoints(job, model, out.Get());
    return FAILED(stations) ? stations : S_OK;
}
