/*
 * Turns the host job into GSI rows. ExportOrvikB chooses the form by the station count, and
 * WriteGsiJob walks the known points, then each station followed directly by its observations.
 * Each row is built from GsiRowStart, the words whose values exist and GsiRowEnd. The Format
 * functions return whether there is a value and leave its text in a shared string, from which
 * AddWord appends it behind the word's head.
 */
#include "drivers/OrvikB/GsiJobExport.h"

#include "drivers/framework/GsiPointWriter.h"
#include "platform/numbers/RealValue.h"
#include "platform/storage/TextStream.h"

#include <cmath>

namespace {

// Vertical angles this close to horizontal make the horizontal distance a slope distance.
constexpr double kHorizontalSight = 0.01;

// Starts as undefined, so an attribute for which nothing is stored counts as missing.
double ValueOf(IDRJobObject* object, int32_t attribute)
{
    double v = UNDEFINED_REAL;
    object->GetValue(attribute, &v);
    return v;
}

// Infinite and oversized values are as good as none: written, they would overflow the word.
bool IsMissing(double v)
{
    return !IsUsableReal(v, USABLE_LIMIT_DIALOG);
}

// Face 2 readings only (every single reading above 200 gon is stored so): they are written as
// they are, which is how instruments record face 2, instead of being lost.
bool IsFace2Only(IDRMeasuredPoint* p)
{
    // Looks at the raw values, because FormatGsiObservation would replace a missing vertical angle
    // with a horizontal one and hide that face 1 is absent.
    return IsMissing(ValueOf(p, DRA_HZ)) && IsMissing(ValueOf(p, DRA_V)) &&
           (!IsMissing(ValueOf(p, DRA_HZ_FACE2)) || !IsMissing(ValueOf(p, DRA_V_FACE2)));
}

bool NearHorizontal(double v)
{
    // Angles are in radians here, so the tolerance is about 0.64 gon around 100 gon (face 1) and
    // 300 gon (face 2).
    return std::fabs(v - PIGRE / 2) <= kHorizontalSight || std::fabs(v - 3 * PIGRE / 2) <= kHorizontalSight;
}

// value comes by reference and is read only here, after the Format call among the arguments has
// filled it, so the order in which arguments are evaluated does not matter.
void AddWord(std::u16string& row, const char16_t* head, bool written, const std::u16string& value)
{
    if (written)
        row.append(head).append(value);
}

} // namespace

bool FormatGsiObservation(bool gsi16, IDRMeasuredPoint* point, int32_t attribute, std::u16string& text)
{
    double v = point ? ValueOf(point, attribute) : UNDEFINED_REAL;
    if (IsMissing(v) && point) {
        // These defaults are written as real readings: a missing angle becomes 100 gon, or 300 gon
        // on face 2, which gives the digits 10000000 or 30000000.
        if (attribute == DRA_V)
            v = PIGRE / 2;
        else if (attribute == DRA_V_FACE2)
            v = 3 * PIGRE / 2;
        else if (attribute == DRA_SDIST) {
            // the vertical angle of the face that is written
            double vertical = ValueOf(point, DRA_V);
            if (IsMissing(vertical))
                vertical = ValueOf(point, DRA_V_FACE2);
            // With no vertical angle at all the sight counts as horizontal, in line with the
            // default above. On a steep sight the horizontal distance would be too short, so the
            // slope distance stays missing.
            if (IsMissing(vertical) || NearHorizontal(vertical))
                v = ValueOf(point, DRA_HDIST);
        }
    }
    const bool angle = attribute == DRA_HZ || attribute == DRA_V || attribute == DRA_HZ_FACE2 || attribute == DRA_V_FACE2;
    // The digits carry the magnitude, the sign goes in front (a minus inside the digits would
    // make the word unreadable).
    return FormatGsiScaled(gsi16, v, angle ? 200.0 / PIGRE * 100000.0 : 1000.0, text);
}

// A null station or an unset height leaves the value undefined, which gives false and keeps the
// word out of the row.
bool FormatGsiHeight(bool gsi16, IDRStation* station, std::u16string& text)
{
    double h = UNDEFINED_REAL;
    if (station)
        station->GetInstrumentHeight(&h);
    return FormatGsiThousandths(gsi16, h, text);
}

bool FormatGsiHeight(bool gsi16, IDRMeasuredPoint* point, std::u16string& text)
{
    double h = UNDEFINED_REAL;
    if (point)
        point->GetTargetHeight(&h);
    return FormatGsiThousandths(gsi16, h, text);
}

HRESULT WriteGsiJob(IDRJob* job, int32_t, uint32_t, IStream* target)
{
    TSmartRef<ITextStream> out;
    // Comes before the job test, so an unusable target is reported even for a null job; a null job
    // otherwise gives success and no rows.
    const HRESULT hr = StgLinkTextFile(target, STG_TEXT_WRITE, 0, out.Put());
    if (FAILED(hr))
        return hr;
    if (!job)
        return S_OK;
    // One count runs through known points, stations and observations. It rises only after a row is
    // written, so skipped objects leave no gap.
    int32_t counter = 0;
    std::u16string value;
    CLWideStr name;

    int32_t known = 0;
    job->GetKnownPointCount(&known);
    for (int32_t i = 0; i < known; ++i) {
        TSmartRef<IDRKnownPoint> p;
        if (FAILED(job->GetKnownPoint(i, p.Put())) || !p)
            continue;
        p->GetName(&name);
        std::u16string row = GsiRowStart(counter, name);
        AddWord(row, u" 81..00", FormatGsiCoordinate(true, p.Get(), DRA_EAST, value), value);
        AddWord(row, u" 82..00", FormatGsiCoordinate(true, p.Get(), DRA_NORTH, value), value);
        AddWord(row, u" 83..00", FormatGsiCoordinate(true, p.Get(), DRA_HEIGHT, value), value);
        row += GsiRowEnd(p.Get());
        out->WriteLine(row.c_str());
        ++counter;
    }

    int32_t stations = 0;
    job->GetStationCount(&stations);
    for (int32_t s = 0; s < stations; ++s) {
        TSmartRef<IDRStation> st;
        if (FAILED(job->GetStation(s, st.Put())) || !st)
            continue;
        st->GetName(&name);
        std::u16string row = GsiRowStart(counter, name);
        AddWord(row, u" 84..00", FormatGsiCoordinate(true, st.Get(), DRA_EAST, value), value);
        AddWord(row, u" 85..00", FormatGsiCoordinate(true, st.Get(), DRA_NORTH, value), value);
        AddWord(row, u" 86..00", FormatGsiCoordinate(true, st.Get(), DRA_HEIGHT, value), value);
        AddWord(row, u" 88..00", FormatGsiHeight(true, st.Get(), value), value);
        row += GsiRowEnd(st.Get());
        out->WriteLine(row.c_str());
        ++counter;

        // Observations must follow their station's row directly, as nothing in their own rows
        // names the station.
        int32_t points = 0;
        st->GetMeasuredPointCount(&points);
        for (int32_t m = 0; m < points; ++m) {
            TSmartRef<IDRMeasuredPoint> p;
            if (FAILED(st->GetMeasuredPoint(m, p.Put())) || !p)
                continue;
            p->GetName(&name);
            row = GsiRowStart(counter, name);
            // Chosen once per point, so that both angles come from the same face; the word heads
            // stay the same for either.
            const bool face2 = IsFace2Only(p.Get());
            AddWord(row, u" 21..02", FormatGsiObservation(true, p.Get(), face2 ? DRA_HZ_FACE2 : DRA_HZ, value), value);
            AddWord(row, u" 22..02", FormatGsiObservation(true, p.Get(), face2 ? DRA_V_FACE2 : DRA_V, value), value);
            AddWord(row, u" 31..00", FormatGsiObservation(true, p.Get(), DRA_SDIST, value), value);
            AddWord(row, u" 87..00", FormatGsiHeight(true, p.Get(), value), value);
            row += GsiRowEnd(p.Get());
            out->WriteLine(row.c_str());
            ++counter;
        }
    }
    return S_OK;
}

HRESULT ExportOrvikB(IDRJob* job, int32_t model, IStream* target)
{
    // Stays 0 for a null job, which therefore goes to ExportGsiPoints.
    int32_t stations = 0;
    if (job)
        job->GetStationCount(&stations);
    return stations != 0 ? WriteGsiJob(job, model, 0, target) : ExportGsiPoints(job, target);
}
