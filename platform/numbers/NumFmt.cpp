/*
 * Reads texts as integers, reals, distances in metres and angles in radians, and formats reals,
 * distances and angles back into text. A scan trims blanks into a ScanFrame, reads the number,
 * applies suffix, scale and unit where the kind has them, and stores the result after the last
 * check; until then the output holds zero or UNDEFINED_REAL. Keeping the number as digits, not as
 * a double, lets a scale move the point and lets packed degrees be split exactly. Formatting
 * converts to the unit first, then makes the text and hands it over through Deliver, or empties
 * the buffer through Refuse.
 */
#include "platform/numbers/NumFmt.h"

#include "platform/numbers/NumText.h"
#include "platform/numbers/NumUnitTable.h"
#include "platform/numbers/Pow10.h"

#include <array>
#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

using namespace numtext;

namespace {

constexpr double kRadToDeg = 180.0 / PIGRE;

// Declared ahead because ScanDistance uses it to tell an angle unit after a distance from a plain
// syntax error.
bool FindAngleSuffix(std::u16string_view s, int16_t& unit);

// begin and end are positions in the whole text, not in a trimmed copy, so the fault positions
// given to the caller count leading blanks too.
struct ScanFrame {
    std::u16string_view text; // whole text
    size_t begin = 0;         // first character that is not a blank
    size_t end = 0;           // one past the last character that is not a blank
};

// Null text -> E_ARG; only blanks -> E_EMPTY; else 0.
uint32_t OpenScanView(std::u16string_view text, const void* value, ScanFrame& f)
{
    f.text = text;
    f.begin = 0;
    f.end = 0;
    if (!value)
        return NUMSCAN_E_ARG;
    f.end = f.text.size();
    f.end = f.text.size();
    while (f.begin < f.end && IsBlank(f.text[f.begin]))
        ++f.begin;
    while (f.end > f.begin && IsBlank(f.text[f.end - 1]))
        --f.end;
    return f.begin == f.end ? NUMSCAN_E_EMPTY : NUMSCAN_OK;
}

uint32_t OpenScan(const char16_t* text, const void* value, ScanFrame& f)
{
    if (!text) {
        f = ScanFrame();
        return NUMSCAN_E_ARG;
    }
    return OpenScanView(std::u16string_view(text), value, f);
}

// Returns the one-based position of the fault, while Done returns the end of the text read. The
// two can be equal: as a real, "12x" fails with 3 and "123" succeeds with 3. Only the error word
// tells them apart.
int32_t Fail(uint32_t* error, uint32_t code, size_t pos)
{
    if (error)
        *error = code;
    return int32_t(pos + 1);
}

int32_t Done(uint32_t* error, size_t end)
{
    if (error)
        *error = NUMSCAN_OK;
    return int32_t(end);
}

// Scale of the "Ex" scanners: applied to a text without a point or exponent. A power of ten moves
// the point inside the digits so that the value is read as exactly as a text with the point.
// Returns false for an unusable scale; 'divide' is set when the value must still be divided.
bool ApplyScale(LexedNumber& n, double scale, bool& divide)
{
    divide = false;
    // Written as !(scale > 0) so that NaN is turned down together with zero and negative scales.
    if (!(scale > 0) || !std::isfinite(scale))
        return false;
    if (scale == 1 || n.hasPoint || n.hasExp)
        return true;
    int k = 0;
    double p = 1;
    // Looks for the k with 10^k equal to the scale, up to 10^18. For the text "5" and scale 1000,
    // k is 3; the digits are padded to "0005" and split into "0" and "005", which reads as 0.005.
    // Scales such as 2.5 or 0.1 match no power and are left to the caller's division.
    while (p < scale && k < 18) {
        p *= 10;
        ++k;
    }
    if (p != scale) {
        divide = true;
        return true;
    }
    std::string digits = n.intDigits;
    if (digits.size() <= size_t(k))
        digits.insert(0, size_t(k) + 1 - digits.size(), '0');
    n.intDigits = digits.substr(0, digits.size() - k);
    n.fracDigits = digits.substr(digits.size() - k);
    n.hasPoint = true;
    return true;
}

// Reads the number of [pos, end) and returns the position after it; npos when there is none.
size_t LexAt(const ScanFrame& f, size_t pos, LexedNumber& n, bool allowExp)
{
    // Only the tail is cut off, so that the position LexNumber moves stays a position in the whole
    // text.
    const std::u16string_view part = f.text.substr(0, f.end);
    size_t p = pos;
    if (!LexNumber(part, p, n, allowExp))
        return std::u16string_view::npos;
    return p;
}

size_t SkipBlanks(const ScanFrame& f, size_t p)
{
    while (p < f.end && IsBlank(f.text[p]))
        ++p;
    return p;
}

std::u16string_view Rest(const ScanFrame& f, size_t p)
{
    return f.text.substr(p, f.end - p);
}

// The frame as a plain decimal (PlainDecimal of Pow10.h): the double LexAt and LexedToDouble
// give such a text, without their general path.
bool PlainDecimal(const ScanFrame& f, double& value)
{
    // The leading :: is needed, since inside this namespace the bare name finds only the ScanFrame
    // overload.
    return f.end > f.begin && ::PlainDecimal(f.text.substr(f.begin, f.end - f.begin), value);
}

// ---- distances ----

struct DistSuffix {
    const char16_t* text;
    int16_t system;
    int16_t code;
};
// ScanDistance looks the system and code up again and uses the entry directly, so each pair here
// must be one that FindDistUnit knows.
constexpr DistSuffix kDistAliases[] = {
    {u"um", 0, -6}, {u"'", 1, 0}, {u"\"", 1, 1}, {u"usft", 1, -4}, {u"sft", 1, -4},
};

// Compares the whole rest of the text, ignoring case: the unit tables first, metric before
// imperial, then the aliases. On a miss the outputs keep what the caller put in them.
bool FindDistSuffix(std::u16string_view s, int16_t& system, int16_t& code)
{
    for (int sys = NUM_SYSTEM_METRIC; sys <= NUM_SYSTEM_IMPERIAL; ++sys)
        for (const DistUnitEntry& e : DistUnitTable(sys))
            if (EqualsNoCase(s, e.symbol)) {
                system = int16_t(sys);
                code = e.code;
                return true;
            }
    for (const DistSuffix& a : kDistAliases)
        if (EqualsNoCase(s, a.text)) {
            system = a.system;
            code = a.code;
            return true;
        }
    return false;
}

// text null: the argument fault of a null zero-ended text.
int32_t ScanDistance(const char16_t* text, std::u16string_view view, double* metres, int16_t* unitFound,
                     int16_t system, int16_t unit, double scale, uint32_t* error)
{
    ScanFrame f;
    if (metres)
        *metres = UNDEFINED_REAL;
    // text serves only as the null test; the characters come from view, which need not end with a
    // zero.
    if (uint32_t e = text ? OpenScanView(view, metres, f) : NUMSCAN_E_ARG)
        return Fail(error, e, f.begin);
    static const DistUnitEntry* const metre = FindDistUnit(NUM_SYSTEM_METRIC, 0);
    const DistUnitEntry* given = system == NUM_SYSTEM_METRIC && unit == 0 ? metre : FindDistUnit(system, unit);
    if (!given)
        return Fail(error, NUMSCAN_E_UNIT, f.begin);
    int16_t usedSystem = system, usedCode = unit;
    double v;
    // The short path needs scale 1, because a scale has to see whether the text had a point or
    // exponent. It accepts no suffix, so usedSystem and usedCode remain the ones asked for.
    if (scale != 1 || !PlainDecimal(f, v)) {
        LexedNumber n;
        const size_t after = LexAt(f, f.begin, n, true);
        if (after == std::u16string_view::npos)
            return Fail(error, NUMSCAN_E_SYNTAX, f.begin);
        const size_t sfx = SkipBlanks(f, after);
        if (sfx < f.end && !FindDistSuffix(Rest(f, sfx), usedSystem, usedCode)) {
            int16_t angleUnit;
            // A known angle unit is reported as the wrong unit, anything else as a syntax error,
            // both at the suffix and not at the number.
            return Fail(error, FindAngleSuffix(Rest(f, sfx), angleUnit) ? NUMSCAN_E_UNIT : NUMSCAN_E_SYNTAX, sfx);
        }
        bool divide = false;
        if (!ApplyScale(n, scale, divide))
            return Fail(error, NUMSCAN_E_ARG, f.begin);
        if (!LexedToDouble(n, v))
            return Fail(error, NUMSCAN_E_RANGE, f.begin);
        if (divide)
            v /= scale;
    }
    // A suffix in the text wins over the unit asked for; without one the entry already found is
    // used again.
    const DistUnitEntry* u = usedSystem == system && usedCode == unit ? given : FindDistUnit(usedSystem, usedCode);
    // num / den is the length of the unit in metres: with 3048 and 10000, the number 10 becomes
    // 3.048.
    if (u->num != 1 || u->den != 1) // metres as they are: no division a value
        v = v * u->num / u->den;
    if (!std::isfinite(v))
        return Fail(error, NUMSCAN_E_RANGE, f.begin);
    *metres = v;
    // System and code are packed into one number: system 1 with code -4 gives 996, system 0 with
    // code -6 gives -6.
    if (unitFound)
        *unitFound = int16_t(usedCode + 1000 * usedSystem);
    return Done(error, f.end);
}

// ---- angles ----

// Degrees of a packed DDD.MMSSs number as written; false when minutes or seconds reach 60.
bool PackedToDegrees(const LexedNumber& n, double& degrees)
{
    // The places of the digits carry the meaning here, so an exponent, which would shift them, is
    // refused.
    if (n.hasExp)
        return false;
    std::string frac = n.fracDigits;
    // Missing places count as zeros, so 12.5 means 12 degrees 50 minutes. 12.3045 is 12 degrees 30
    // minutes 45 seconds, or 12.5125 degrees, and digits after the fourth are decimals of the
    // seconds.
    if (frac.size() < 4)
        frac.append(4 - frac.size(), '0');
    const int mm = (frac[0] - '0') * 10 + (frac[1] - '0');
    const int ss = (frac[2] - '0') * 10 + (frac[3] - '0');
    if (mm >= 60 || ss >= 60)
        return false;
    LexedNumber whole;
    whole.intDigits = n.intDigits.empty() ? "0" : n.intDigits;
    LexedNumber secs;
    secs.intDigits = frac.substr(2, 2);
    secs.fracDigits = frac.substr(4);
    secs.hasPoint = !secs.fracDigits.empty();
    double d, s;
    if (!LexedToDouble(whole, d) || !LexedToDouble(secs, s))
        return false;
    degrees = d + mm / 60.0 + s / 3600.0;
    // The sign is applied to the finished sum, so that minutes and seconds count in the same
    // direction as the degrees.
    if (n.negative)
        degrees = -degrees;
    return std::isfinite(degrees);
}

bool IsDegreeSign(char16_t c)
{
    return c == u'°' || c == u'º';
}
bool IsMinuteSign(char16_t c)
{
    return c == u'\'' || c == u'′';
}
bool IsSecondSign(char16_t c)
{
    return c == u'"' || c == u'″';
}

// D°M'S" text; 'matched' tells whether the text has that shape at all.
uint32_t ScanDmsText(const ScanFrame& f, double& degrees, bool& matched, size_t& errPos)
{
    matched = false;
    bool hasSign = false;
    for (size_t i = f.begin; i < f.end; ++i) {
        const char16_t c = f.text[i];
        // A degree sign at the very end does not count. "45.5°" is left to the suffix table and so
        // is reported as decimal degrees, not as a text in parts.
        if (IsMinuteSign(c) || IsSecondSign(c) || (IsDegreeSign(c) && i + 1 < f.end))
            hasSign = true;
    }
    if (!hasSign)
        return NUMSCAN_OK;
    matched = true;
    bool negative = false;
    size_t p = f.begin;
    if (f.text[p] == u'-' || f.text[p] == u'+') {
        negative = f.text[p] == u'-';
        p = SkipBlanks(f, p + 1);
    }
    double parts[3] = {0, 0, 0};
    int last = -1;
    bool fractionSeen = false;
    while (p < f.end) {
        LexedNumber n;
        const size_t after = LexAt(f, p, n, false);
        // LexNumber accepts a sign of its own, but only the one before the first part is allowed.
        // A part after one with a decimal point is refused too, so only the last part can have a
        // fraction.
        if (after == std::u16string_view::npos || n.negative || n.explicitSign || fractionSeen) {
            errPos = p;
            return NUMSCAN_E_SYNTAX;
        }
        const size_t q = SkipBlanks(f, after);
        int slot = -1;
        if (q < f.end && IsDegreeSign(f.text[q]))
            slot = 0;
        else if (q < f.end && IsMinuteSign(f.text[q]))
            slot = 1;
        else if (q < f.end && IsSecondSign(f.text[q]))
            slot = 2;
        else if (q == f.end && last < 2)
            slot = last + 1; // the last sign may be left out: 123°45'30
        // Parts must go from degrees to minutes to seconds. This one test refuses a repeated sign,
        // a wrong order and, with slot still -1, a number in the middle that has no sign.
        if (slot <= last) {
            errPos = q;
            return NUMSCAN_E_SYNTAX;
        }
        double v;
        if (!LexedToDouble(n, v)) {
            errPos = p;
            return NUMSCAN_E_RANGE;
        }
        // Holds for a part that stands alone as well: 75' is refused, while degrees have no upper
        // limit here.
        if (slot > 0 && v >= 60) {
            errPos = p;
            return NUMSCAN_E_SYNTAX;
        }
        fractionSeen = n.hasPoint;
        parts[slot] = v;
        last = slot;
        // When the last sign is left out, q is already at the end and must not step beyond it.
        p = SkipBlanks(f, std::min(q + 1, f.end));
    }
    degrees = parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
    if (negative)
        degrees = -degrees;
    return NUMSCAN_OK;
}

struct AngleSuffix {
    const char16_t* text;
    int16_t unit;
};
// Suffixes are compared with the whole rest of the text, so "g" cannot catch "gr" or "grd" and the
// order of the rows is free.
constexpr AngleSuffix kAngleSuffixes[] = {
    {u"rad", NUM_ANGLE_RAD},   {u"r", NUM_ANGLE_RAD}, {u"gon", NUM_ANGLE_GON}, {u"grd", NUM_ANGLE_GON},
    {u"gr", NUM_ANGLE_GON},    {u"g", NUM_ANGLE_GON}, {u"°", NUM_ANGLE_DEG},   {u"º", NUM_ANGLE_DEG},
    {u"deg", NUM_ANGLE_DEG},   {u"d", NUM_ANGLE_DEG}, {u"mil", NUM_ANGLE_MIL}, {u"mils", NUM_ANGLE_MIL},
    {u"%", NUM_ANGLE_PERCENT},
};

bool FindAngleSuffix(std::u16string_view s, int16_t& unit)
{
    for (const AngleSuffix& a : kAngleSuffixes)
        if (EqualsNoCase(s, a.text)) {
            unit = a.unit;
            return true;
        }
    return false;
}

double UnitsToRadians(double v, int unit)
{
    switch (unit) {
    case NUM_ANGLE_RAD:
        return v;
    case NUM_ANGLE_GON:
        return v * PIGRE / 200.0;
    case NUM_ANGLE_MIL:
        return v * PIGRE / 3200.0;
    case NUM_ANGLE_PERCENT:
        // Percent is a slope, not a share of the circle: 100 gives atan(1), an eighth of a turn.
        return std::atan(v / 100.0);
    default: // degrees of every form
        return v / kRadToDeg;
    }
}

// Tries three readings in turn: a plain decimal, a text with degree, minute or second signs, and a
// number with an optional unit suffix. The order matters, because the suffix table knows no minute
// or second signs and would reject such a text.
int32_t ScanAngle(const char16_t* text, std::u16string_view view, double* radians, int16_t* unitFound, int16_t unit,
                  double scale, uint32_t* error)
{
    ScanFrame f;
    if (radians)
        *radians = UNDEFINED_REAL;
    if (uint32_t e = text ? OpenScanView(view, radians, f) : NUMSCAN_E_ARG)
        return Fail(error, e, f.begin);
    if (!IsAngleUnit(unit))
        return Fail(error, NUMSCAN_E_UNIT, f.begin);
    // Checked ahead of all three readings, which is why the result of ApplyScale can be ignored
    // further down.
    if (!(scale > 0) || !std::isfinite(scale))
        return Fail(error, NUMSCAN_E_ARG, f.begin);

    // a plain decimal has no degree, minute or second sign: read in the unit asked for
    double plain;
    // The two sexagesimal units are kept out, since their digits are packed: 12.3045 is not that
    // many decimal degrees.
    if (scale == 1 && unit != NUM_ANGLE_SEX && unit != NUM_ANGLE_DMS && PlainDecimal(f, plain)) {
        plain = UnitsToRadians(plain, unit);
        if (!std::isfinite(plain))
            return Fail(error, NUMSCAN_E_RANGE, f.begin);
        *radians = plain;
        if (unitFound)
            *unitFound = unit;
        return Done(error, f.end);
    }

    bool matched = false;
    double degrees = 0;
    size_t errPos = f.begin;
    if (uint32_t e = ScanDmsText(f, degrees, matched, errPos))
        return Fail(error, e, errPos);
    // The signs fix the unit, so neither the unit asked for nor the scale changes the value.
    if (matched) {
        *radians = degrees / kRadToDeg;
        if (unitFound)
            *unitFound = NUM_ANGLE_DMS;
        return Done(error, f.end);
    }

    LexedNumber n;
    const size_t after = LexAt(f, f.begin, n, true);
    if (after == std::u16string_view::npos)
        return Fail(error, NUMSCAN_E_SYNTAX, f.begin);
    int16_t used = unit;
    const size_t sfx = SkipBlanks(f, after);
    if (sfx < f.end && !FindAngleSuffix(Rest(f, sfx), used)) {
        int16_t s, c;
        return Fail(error, FindDistSuffix(Rest(f, sfx), s, c) ? NUMSCAN_E_UNIT : NUMSCAN_E_SYNTAX, sfx);
    }
    bool divide = false;
    // With scale 10000 and a sexagesimal unit, "123045" becomes 12.3045, that is 12 degrees 30
    // minutes 45 seconds.
    ApplyScale(n, scale, divide);
    if (divide) { // a scale that is no power of ten: divide, then read the quotient as written
        double v;
        if (!LexedToDouble(n, v))
            return Fail(error, NUMSCAN_E_RANGE, f.begin);
        char buf[64];
        // PackedToDegrees needs digits, not a double, so the quotient is written out with ten
        // decimals and lexed again.
        std::snprintf(buf, sizeof buf, "%.10f", v / scale);
        const std::u16string quotient = AsciiToU16(buf);
        size_t p = 0;
        n = LexedNumber();
        LexNumber(quotient, p, n, false);
    }
    double v;
    if (used == NUM_ANGLE_SEX || used == NUM_ANGLE_DMS) {
        if (!PackedToDegrees(n, v))
            return Fail(error, NUMSCAN_E_SYNTAX, f.begin);
    } else if (!LexedToDouble(n, v)) {
        return Fail(error, NUMSCAN_E_RANGE, f.begin);
    }
    v = UnitsToRadians(v, used);
    if (!std::isfinite(v))
        return Fail(error, NUMSCAN_E_RANGE, f.begin);
    *radians = v;
    if (unitFound)
        *unitFound = used;
    return Done(error, f.end);
}

// ---- formatting ----

int32_t Deliver(char16_t* buffer, int32_t capacity, const std::u16string& text)
{
    return CopyToBuffer(text, buffer, capacity) ? 1 : 0;
}

int32_t Refuse(char16_t* buffer, int32_t capacity)
{
    // An emptied buffer keeps the caller from showing text left over from an earlier call.
    if (buffer && capacity > 0)
        buffer[0] = 0;
    return 0;
}

bool FormatPlain(double v, int form, int decimals, std::string& out)
{
    if (form == NUM_FORM_SHORTEST)
        return FormatShortest(v, out);
    if (form == NUM_FORM_FIXED)
        return FormatFixed(v, decimals, out);
    return false;
}

// Sexagesimal texts, rounded as a whole so that 59.99995" with 4 decimals carries into the minute.
bool FormatSexagesimal(double radians, bool wrap, bool asText, int decimals, std::string& out)
{
    if (decimals < 0 || decimals > 12)
        return false;
    // decimals counts the digits after the point in DDD.MMSSs form: the first four are minutes and
    // seconds, the rest are decimals of the second. With 6 decimals tps is 100, and a tick is a
    // hundredth of a second.
    const int secDecimals = decimals > 4 ? decimals - 4 : 0;
    long long tps = 1;
    for (int i = 0; i < secDecimals; ++i)
        tps *= 10;
    // Rounding steps in seconds for 0 to 3 decimals: a degree, ten minutes, a minute, ten seconds.
    // From 4 decimals on the step is one tick.
    static constexpr long long kStep[] = {3600, 600, 60, 10, 1};
    const long long step = decimals >= 4 ? 1 : kStep[decimals];
    const double ticks = std::fabs(radians) * kRadToDeg * 3600.0 * double(tps);
    // Below 9e15 a double still holds every whole tick and llround cannot overflow. The negated
    // form also refuses NaN.
    if (!(ticks < 9e15))
        return false;
    // Rounds once, before the split into parts: 10°59'59.6" at 4 decimals is 39599.6 ticks,
    // becomes 39600 and is shown as 11.0000.
    long long n = std::llround(ticks / double(step)) * step;
    const long long circle = 360LL * 3600 * tps;
    // Rounding can land on the full circle even when the angle was below it: 359°59'59.7" in whole
    // seconds gives 1296000 ticks, which must show as 0.
    if (wrap && n >= circle)
        n -= circle;
    // Decided after the rounding, so that a tiny negative angle shows as 0 and not as -0.
    const bool negative = radians < 0 && n != 0;
    const long long d = n / (3600 * tps);
    long long r = n % (3600 * tps);
    const long long m = r / (60 * tps);
    r %= 60 * tps;
    const long long s = r / tps;
    const long long frac = r % tps;
    char buf[64];
    if (asText) {
        // D°MM'SS.ss" with as many parts as the decimals ask
        std::string t = negative ? "-" : "";
        // The degree sign is put in as its two UTF-8 bytes, so the result has to go through
        // Utf8ToU16 and not AsciiToU16.
        t += std::to_string(d) + "\xC2\xB0";
        if (decimals >= 1) {
            std::snprintf(buf, sizeof buf, "%02lld'", m);
            t += buf;
        }
        if (decimals >= 3) {
            std::snprintf(buf, sizeof buf, "%02lld", s);
            t += buf;
            if (secDecimals > 0) {
                std::snprintf(buf, sizeof buf, ".%0*lld", secDecimals, frac);
                t += buf;
            }
            t += "\"";
        }
        out = t;
        return true;
    }
    // Minutes and seconds take two digits each, so that places can be cut off below. The rounding
    // step has already made the cut digits zero: 12°30'46" at 3 decimals is rounded to 12°30'50"
    // and shown as 12.305.
    std::snprintf(buf, sizeof buf, "%02lld%02lld", m, s);
    std::string digits = buf;
    if (secDecimals > 0) {
        std::snprintf(buf, sizeof buf, "%0*lld", secDecimals, frac);
        digits += buf;
    }
    out = (negative ? "-" : "") + std::to_string(d);
    if (decimals > 0)
        out += "." + digits.substr(0, size_t(decimals));
    return true;
}

// The whole text as one number; 0 or the error word, with the position of the fault.
uint32_t LexWhole(const ScanFrame& f, LexedNumber& n, bool allowExp, size_t& errPos)
{
    const size_t after = LexAt(f, f.begin, n, allowExp);
    errPos = after == std::u16string_view::npos ? f.begin : after;
    return after == std::u16string_view::npos || after != f.end ? NUMSCAN_E_SYNTAX : NUMSCAN_OK;
}

} // namespace

int32_t numIntScanW(const char16_t* text, int32_t* value, uint32_t* error)
{
    ScanFrame f;
    if (value)
        *value = 0;
    if (uint32_t e = OpenScan(text, value, f))
        return Fail(error, e, f.begin);
    LexedNumber n;
    size_t errPos;
    // LexWhole runs first and so sets errPos even when it is the point that is refused.
    if (LexWhole(f, n, false, errPos) || n.hasPoint)
        return Fail(error, NUMSCAN_E_SYNTAX, errPos);
    long long v = 0;
    for (char c : n.intDigits) {
        v = v * 10 + (c - '0');
        // Tested at every digit, so that a text of any length cannot overflow v. 2147483648 itself
        // passes, because with a minus sign it is the smallest int32_t; without one the check
        // after the loop refuses it.
        if (v > 2147483648LL)
            return Fail(error, NUMSCAN_E_RANGE, f.begin);
    }
    if (n.negative)
        v = -v;
    if (v > INT32_MAX || v < INT32_MIN)
        return Fail(error, NUMSCAN_E_RANGE, f.begin);
    *value = int32_t(v);
    return Done(error, f.end);
}

int32_t numRealScanW(const char16_t* text, double* value, uint32_t* error)
{
    ScanFrame f;
    if (value)
        *value = UNDEFINED_REAL;
    if (uint32_t e = OpenScan(text, value, f))
        return Fail(error, e, f.begin);
    LexedNumber n;
    size_t errPos;
    if (uint32_t e = LexWhole(f, n, true, errPos))
        return Fail(error, e, errPos);
    double v;
    if (!LexedToDouble(n, v))
        return Fail(error, NUMSCAN_E_RANGE, f.begin);
    *value = v;
    return Done(error, f.end);
}

namespace {
// A view must not be built from a null pointer. The empty view stands in for it, and the null is
// still reported because text is passed along separately.
std::u16string_view ViewOf(const char16_t* text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}
} // namespace

int32_t distRealScanW(const char16_t* text, double* metres, int16_t* unitFound, int16_t system, int16_t unit,
                      uint32_t* error)
{
    return ScanDistance(text, ViewOf(text), metres, unitFound, system, unit, 1.0, error);
}

// The scale divides only numbers written without point or exponent: with scale 1000, "1500" and
// "1.5" both read as 1.5 units.
int32_t distRealScanWEx(const char16_t* text, double* metres, int16_t* unitFound, int16_t system, int16_t unit,
                        double scale, uint32_t* error)
{
    return ScanDistance(text, ViewOf(text), metres, unitFound, system, unit, scale, error);
}

int32_t angRealScanW(const char16_t* text, double* radians, int16_t* unitFound, int16_t unit, uint32_t* error)
{
    return ScanAngle(text, ViewOf(text), radians, unitFound, unit, 1.0, error);
}

int32_t angRealScanWEx(const char16_t* text, double* radians, int16_t* unitFound, int16_t unit, double scale,
                       uint32_t* error)
{
    return ScanAngle(text, ViewOf(text), radians, unitFound, unit, scale, error);
}

// The literal is only a non-null pointer that gets past the null test; an empty view is then
// reported as empty, not as an argument fault.
int32_t distRealScanView(std::u16string_view text, double* metres, int16_t* unitFound, int16_t system, int16_t unit,
                         uint32_t* error)
{
    return ScanDistance(u"", text, metres, unitFound, system, unit, 1.0, error);
}

int32_t angRealScanView(std::u16string_view text, double* radians, int16_t* unitFound, int16_t unit, uint32_t* error)
{
    return ScanAngle(u"", text, radians, unitFound, unit, 1.0, error);
}

int32_t distRealFormatW(char16_t* buffer, int32_t capacity, double metres, uint32_t flags, int16_t system, int16_t unit,
                        int16_t unitAgain, int16_t form, int16_t decimals)
{
    const DistUnitEntry* u = FindDistUnit(system, unit);
    // The unit is passed twice and both must agree, otherwise no text is written.
    if (!u || unitAgain != unit || !numRealIsFinite(metres))
        return Refuse(buffer, capacity);
    std::string text;
    // The inverse of the step in ScanDistance: metres times den / num gives the number of units.
    if (!FormatPlain(metres * u->den / u->num, form, decimals, text))
        return Refuse(buffer, capacity);
    std::u16string out = AsciiToU16(text);
    if (flags & NUMFMT_UNIT_SYMBOL)
        out += u" " + std::u16string(u->symbol);
    return Deliver(buffer, capacity, out);
}

int32_t angRealFormatW(char16_t* buffer, int32_t capacity, double radians, uint32_t flags, int16_t unit, int16_t form,
                       int16_t decimals)
{
    if (!IsAngleUnit(unit) || !numRealIsFinite(radians))
        return Refuse(buffer, capacity);
    // Percent measures a slope and has no full circle, so the wrap flag is ignored for it.
    const bool wrap = (flags & NUMFMT_ANGLE_WRAP) && unit != NUM_ANGLE_PERCENT;
    const bool symbol = flags & NUMFMT_UNIT_SYMBOL;
    if (wrap)
        radians = angRound0_2PIGRE(radians);
    std::string text;
    if (unit == NUM_ANGLE_SEX || unit == NUM_ANGLE_DMS) {
        // The shortest form has no meaning in base 60, so it gets 8 places, that is seconds with 4
        // decimals. An unknown form becomes -1, which FormatSexagesimal refuses.
        const int d = form == NUM_FORM_SHORTEST ? 8 : form == NUM_FORM_FIXED ? decimals : -1;
        if (!FormatSexagesimal(radians, wrap, unit == NUM_ANGLE_DMS || symbol, d, text))
            return Refuse(buffer, capacity);
        return Deliver(buffer, capacity, Utf8ToU16(text));
    }
    double v;
    switch (unit) {
    case NUM_ANGLE_RAD:
        v = radians;
        break;
    case NUM_ANGLE_GON:
        v = radians * 200.0 / PIGRE;
        break;
    case NUM_ANGLE_DEG:
        v = radians * kRadToDeg;
        break;
    case NUM_ANGLE_MIL:
        v = radians * 3200.0 / PIGRE;
        break;
    default: // percent
        // Close to a right angle the tangent grows without bound, so there is no usable
        // percentage.
        if (std::fabs(std::cos(radians)) < 1e-12)
            return Refuse(buffer, capacity);
        v = 100.0 * std::tan(radians);
        break;
    }
    if (!FormatPlain(v, form, decimals, text))
        return Refuse(buffer, capacity);
    if (wrap) { // a value just below the full circle may round up to it
        const double circle = AngleUnitsPerCircle(unit);
        double shown = 0;
        // The finished text is read back, because only it shows the rounding: 399.999 gon at 2
        // decimals becomes 400.00, reaches the circle and is written again as zero.
        std::from_chars(text.data(), text.data() + text.size(), shown);
        if (shown >= circle && !FormatPlain(0.0, form, decimals, text))
            return Refuse(buffer, capacity);
    }
    std::u16string out = AsciiToU16(text);
    // Follows the number without a blank, unlike the symbol of a distance.
    if (symbol)
        out += AngleUnitSymbol(unit);
    return Deliver(buffer, capacity, out);
}

int32_t numRealFormatW(char16_t* buffer, int32_t capacity, double value, int16_t form, int16_t decimals)
{
    std::string text;
    if (!numRealIsFinite(value) || !FormatPlain(value, form, decimals, text))
        return Refuse(buffer, capacity);
    return Deliver(buffer, capacity, AsciiToU16(text));
}
