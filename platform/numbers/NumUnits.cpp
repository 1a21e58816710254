/*
 * Answers what a distance or angle unit code stands for: its ratio to metres or its share of a
 * circle, and its symbol. Distance lookups go through FindDistUnit and need system and code
 * together, since code 1 is dam in one system and in in the other. Angle codes are answered by
 * switches. The tables are constant, so returned pointers stay valid and are not the caller's to
 * free.
 */
#include "platform/numbers/NumUnits.h"

#include "platform/numbers/NumUnitTable.h"

#include "platform/numbers/RealValue.h"

namespace {

// Ratios are kept as num / den so that feet convert without a rounded factor in between.
constexpr DistUnitEntry kMetric[] = {
    {-6, 1, 1000000, u"µm"}, {-3, 1, 1000, u"mm"}, {-2, 1, 100, u"cm"}, {-1, 1, 10, u"dm"},
    {0, 1, 1, u"m"},         {1, 10, 1, u"dam"},   {2, 100, 1, u"hm"},  {3, 1000, 1, u"km"},
};

constexpr double kFt = 0.3048;
// Metres are value * num / den: 3937 ftUS give 3937 * 1200 / 3937 = 1200 m. chUS and miUS are 66
// and 5280 of the same foot, kept over the same 3937.
constexpr DistUnitEntry kImperial[] = {
    {-3, kFt, 1000, u"ft/1000"},
    {-2, kFt, 100, u"ft/100"},
    {-1, kFt, 10, u"ft/10"},
    {0, kFt, 1, u"ft"},
    {-4, 1200, 3937, u"ftUS"},
    {1, 0.0254, 1, u"in"},
    {2, 0.9144, 1, u"yd"},
    {3, 1.8288, 1, u"ftm"},
    {4, 0.201168, 1, u"lk"},
    {5, 5.0292, 1, u"rd"},
    {6, 20.1168, 1, u"ch"},
    {7, 201.168, 1, u"fur"},
    {8, 1609.344, 1, u"mi"},
    {9, 1852, 1, u"nmi"},
    {10, 66 * 1200.0, 3937, u"chUS"},
    {11, 5280 * 1200.0, 3937, u"miUS"},
};

// These lists repeat the codes of the tables above in the same order. A unit added to only one of
// the two would be listed but not found, or found but not listed.
constexpr int16_t kMetricCodes[] = {-6, -3, -2, -1, 0, 1, 2, 3};
constexpr int16_t kImperialCodes[] = {-3, -2, -1, 0, -4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

} // namespace

std::span<const DistUnitEntry> DistUnitTable(int system)
{
    if (system == NUM_SYSTEM_METRIC)
        return kMetric;
    if (system == NUM_SYSTEM_IMPERIAL)
        return kImperial;
    // An empty span makes the loop in FindDistUnit run zero times, so an unknown system ends as an
    // unknown unit.
    return {};
}

const DistUnitEntry* FindDistUnit(int system, int code)
{
    for (const DistUnitEntry& e : DistUnitTable(system))
        if (e.code == code)
            return &e;
    return nullptr;
}

// On false, num and den keep what the caller had in them.
bool DistUnitRatio(int system, int code, double& num, double& den)
{
    const DistUnitEntry* e = FindDistUnit(system, code);
    if (!e)
        return false;
    num = e->num;
    den = e->den;
    return true;
}

bool IsDistUnit(int system, int code)
{
    return FindDistUnit(system, code) != nullptr;
}

const char16_t* DistUnitSymbol(int system, int code)
{
    const DistUnitEntry* e = FindDistUnit(system, code);
    return e ? e->symbol : nullptr;
}

// The pointer codes is written in every case, so it must not be null.
int DistUnitCodes(int system, const int16_t** codes)
{
    if (system == NUM_SYSTEM_METRIC) {
        *codes = kMetricCodes;
        return int(std::size(kMetricCodes));
    }
    if (system == NUM_SYSTEM_IMPERIAL) {
        *codes = kImperialCodes;
        return int(std::size(kImperialCodes));
    }
    *codes = nullptr;
    return 0;
}

bool IsAngleUnit(int code)
{
    switch (code) {
    case NUM_ANGLE_RAD:
    case NUM_ANGLE_GON:
    case NUM_ANGLE_SEX:
    case NUM_ANGLE_DEG:
    case NUM_ANGLE_MIL:
    case NUM_ANGLE_PERCENT:
    case NUM_ANGLE_DMS:
        return true;
    default:
        return false;
    }
}

double AngleUnitsPerCircle(int code)
{
    switch (code) {
    case NUM_ANGLE_RAD:
        return PIGRE2;
    case NUM_ANGLE_GON:
        return 400;
    case NUM_ANGLE_SEX:
    case NUM_ANGLE_DEG:
    case NUM_ANGLE_DMS:
        return 360;
    case NUM_ANGLE_MIL:
        return 6400;
    // NUM_ANGLE_PERCENT lands here although IsAngleUnit accepts it, so a caller must check for 0
    // before dividing by the result.
    default:
        return 0;
    }
}

// The space in front belongs to the symbol, unlike the distance symbols. NUM_ANGLE_SEX and
// NUM_ANGLE_DMS give an empty text just as an unknown code does, so only IsAngleUnit tells them
// apart.
const char16_t* AngleUnitSymbol(int code)
{
    switch (code) {
    case NUM_ANGLE_RAD:
        return u" rad";
    case NUM_ANGLE_GON:
        return u" gon";
    case NUM_ANGLE_DEG:
        return u"°";
    case NUM_ANGLE_MIL:
        return u" mil";
    case NUM_ANGLE_PERCENT:
        return u"%";
    default:
        return u"";
    }
}
