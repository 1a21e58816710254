#include "drivers/Trimble/TrimbleM5.h"

#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/TextRows.h"
#include "platform/com/SmartRef.h"
#include "platform/numbers/RealValue.h"
#include "platform/storage/TextStream.h"
#include "platform/strings/Split.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

// Type codes in id order; a two-character type ends with a blank.
constexpr std::array<std::u16string_view, 83> kM5Types = {
    u"   ", u"PI1", u"PI2", u"PI3", u"PI4", u"PI5", u"PI6", u"PI7", u"PI8", u"PI9", u"PI0", u"TI ", u"TG ", u"Hz ",
    u"V1 ", u"V2 ", u"V3 ", u"V4 ", u"HD ", u"SD ", u"D  ", u"h  ", u"X  ", u"Y  ", u"Z  ", u"x  ", u"y  ", u"e  ",
    u"n  ", u"i  ", u"c  ", u"SK ", u"SZ ", u"th ", u"hp ", u"ih ", u"hs ", u"T_ ", u"P  ", u"PC ", u"m  ", u"\u03C9  ",
    u"O  ", u"Fl ", u"vx ", u"vy ", u"vz ", u"Om ", u"s0 ", u"T  ", u"dx ", u"dy ", u"dz ", u"dl ", u"dc ", u"dr ",
    u"A  ", u"a  ", u"B  ", u"c_ ", u"dq ", u"HV ", u"NZ ", u"pa ", u"Tv ", u"Tn ", u"Tl ", u"Tr ", u"Ts ", u"TR ",
    u"KR ", u"Db ", u"Df ", u"Dm ", u"dR ", u"KN ", u"Of ", u"R  ", u"Rb ", u"Rf ", u"Ri ", u"Rz ", u"TN "};

enum TM5Type : int32_t {
    T_NONE = 0,
    T_PI1 = 1,
    T_TI = 11,
    T_TG = 12,
    T_HZ = 13,
    T_V1 = 14,
    T_V2 = 15,
    T_V3 = 16,
    T_V4 = 17,
    T_HD = 18,
    T_SD = 19,
    T_D = 20,
    T_h = 21,
    T_X = 22,
    T_Y = 23,
    T_Z = 24,
    T_x = 25,
    T_y = 26,
    T_e = 27,
    T_n = 28,
    T_th = 33,
    T_hp = 34,
    T_ih = 35,
    T_hs = 36,
};

struct TM5TypeIndex {
    std::array<int32_t, kM5Types.size()> byCode{};
    TM5TypeIndex()
    {
        for (size_t i = 0; i < byCode.size(); ++i)
            byCode[i] = int32_t(i);
        std::sort(byCode.begin(), byCode.end(), [](int32_t a, int32_t b) { return kM5Types[a] < kM5Types[b]; });
    }
};

// Fields of a row (1-based columns and widths): "For M5", "Adr", the address, then block 1 (type
// and text) and blocks 2 to 4 (type, value, unit), and the status character.
constexpr TFixedColumn kColumns[15] = {{1, 6},  {8, 3},   {12, 5}, {18, 3}, {22, 27}, {50, 2},  {53, 14}, {68, 4},
                                       {73, 2}, {76, 14}, {91, 4}, {96, 2}, {99, 14}, {114, 4}, {119, 1}};

// The 1-based columns of the bars around the fields: after "For M5", after the address, and
// after blocks 1 to 4.
constexpr size_t kBars[] = {7, 17, 49, 72, 95, 118};

bool IsUsable(double v)
{
    return IsUsableReal(v, USABLE_LIMIT_DIALOG);
}

std::u16string RightAligned(std::u16string_view text, size_t width)
{
    std::u16string out;
    if (text.size() < width)
        out.assign(width - text.size(), u' ');
    out.append(text);
    return out;
}

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    return QString::fromUtf16(a.data(), a.size())
               .compare(QString::fromUtf16(b.data(), b.size()), Qt::CaseInsensitive) == 0;
}

// The name a point is written with: its own when it fits 12 places, else the next FIX name that
// no known point has. Empty when none is found within (known points + 1) tries.
std::u16string M5PointName(IDRJob* job, const std::u16string& name, int32_t knownPoints, int32_t& fixCounter)
{
    if (name.size() <= 12)
        return name;
    for (int32_t tries = 0; tries <= knownPoints; ++tries) {
        const QString candidate = QStringLiteral("FIX%1").arg(fixCounter++, 9, 10, QLatin1Char('0'));
        const std::u16string c = candidate.toStdU16String();
        int32_t index = -1;
        if (job->FindKnownPoint(c.c_str(), &index, 0) != S_OK)
            return c;
    }
    return {};
}

class TM5Read {
public:
    TM5Read(IDRJob* job, int32_t model) : m_job(job), m_model(model) {}
    int64_t Unread() const { return m_unread; }

    HRESULT Row(std::u16string_view line)
    {
        const std::u16string_view trimmed = TrimBlanksW(line);
        if (SameIgnoringCase(trimmed, u"END"))
            return S_FALSE; // the end of the rows
        // an empty line an editor left between the rows carries nothing
        if (trimmed.empty())
            return S_OK;
        std::u16string row(line);
        if (row.size() < size_t(M5_ROW_LENGTH)) {
            if (row.size() != size_t(M5_ROW_LENGTH - 1) || row.back() != u'|')
                return NoM5Row(); // a tab for blanks, or a row cut short
            row.push_back(u' ');
        }
        if (row[M5_ROW_LENGTH - 1] == u'e')
            return S_OK;
        m_fields = SplitByFixedLayoutExW(row, kColumns);
        if (m_fields[0] != u"For M5" || m_fields[1] != u"Adr" || LStrToIntDefW(m_fields[2], -1) < 0)
            return NoM5Row();
        m_m5 = true;
        if (row.size() > size_t(M5_ROW_LENGTH) && Shifted(row)) {
            // a text wider than its columns (a code one letter longer) moved the blocks after it:
            // cut at the fixed columns they would give other types and values, and which of the
            // texts grew cannot be told, so the row is not guessed at
            if (!MarkedE(row))
                ++m_unread;
            return S_OK;
        }
        Apply();
        return S_OK;
    }

private:
    // Until a first M5 row was read the file may be of another kind altogether, and is refused;
    // after one, a row that is no M5 row is told and the rows after it read.
    HRESULT NoM5Row()
    {
        if (!m_m5)
            return CO_E_SCM_ERROR;
        ++m_unread;
        return S_OK;
    }

    // A row longer than its columns whose writer set the bars between the blocks (the first one
    // after "For M5" says so) but not all in their columns.
    static bool Shifted(std::u16string_view row)
    {
        if (row[kBars[0] - 1] != u'|')
            return false;
        for (size_t column : kBars)
            if (row[column - 1] != u'|')
                return true;
        return false;
    }

    // The status after the last bar of a shifted row: 'e' leaves it aside as in its column.
    static bool MarkedE(std::u16string_view row) { return TrimBlanksW(row.substr(row.find_last_of(u'|') + 1)) == u"e"; }

    int32_t BlockType(int block) const { return LookupM5Type(m_fields[size_t(2 + 3 * block)]); }
    // Value of block 2, 3 or 4 (block 1..3 here): read whole, blank, or damaged (a letter, a NUL,
    // a unit the layout does not know for a value the reader places); a damaged one is left
    // without a value.
    TFieldScan BlockScan(int block, double& v)
    {
        return ScanValue(BlockType(block), m_fields[size_t(3 + 3 * block)], m_fields[size_t(4 + 3 * block)], v);
    }
    bool BlockValue(int block, double& v) { return BlockScan(block, v) == TFieldScan::Read; }

    // The types whose values reach the job: lengths, angles and heights, each in a unit of its own.
    static bool PlacedType(int32_t type) { return type >= T_HZ && type <= T_hs && (type <= T_n || type >= T_th); }

    TFieldScan ScanValue(int32_t type, std::u16string_view value, std::u16string_view u, double& v)
    {
        v = UNDEFINED_REAL;
        int16_t angle = -1;
        if (u == u"    ") {
            return ScanRealField(value, v);
        } else if (u == u"m   " || u == u"ft  " || u == u"f   ") {
            const bool feet = u != u"m   ";
            m_units.DistanceUnit = feet ? 1 : 0;
            m_units.DistanceVariant = feet ? -4 : 0;
            return ScanDistanceFieldEx(value, v, m_units, 1);
        } else if (u == u"grd " || u == u"gon ") {
            angle = 1;
        } else if (u == u"deg ") {
            angle = 3;
        } else if (u == u"DMS ") {
            angle = 10;
        } else if (u == u"mil ") {
            angle = 4;
        } else if (u == u"%   ") {
            angle = 9;
        } else if (PlacedType(type)) {
            // a length or an angle with a unit of neither (a damaged byte in "gon "): its number
            // in an unknown unit is no value
            return IsBlankField(value) ? TFieldScan::Blank : TFieldScan::Damaged;
        } else {
            return ScanRealField(value, v); // temperatures, pressures and the rest, never placed
        }
        m_units.AngleUnit = angle;
        return ScanAngleFieldEx(value, v, m_units, 1);
    }

    // A type that is no blank and not in the table (a damaged byte in it) names nothing the
    // reader could place.
    bool UnknownType(std::u16string_view type) const
    {
        return !IsBlankField(type) && LookupM5Type(type) == M5_TYPE_UNKNOWN;
    }

    void Apply()
    {
        if (UnknownType(m_fields[3])) {
            ++m_unread;
            return;
        }
        const int32_t type = LookupM5Type(m_fields[3]);
        if (type == T_TI || type == T_TG)
            HeightRow();
        else if (type == T_PI1)
            PointRow();
    }

    void HeightRow()
    {
        double target = UNDEFINED_REAL, instrument = UNDEFINED_REAL;
        bool damaged = false, instrumentDamaged = false, targetDamaged = false;
        for (int b = 1; b <= 3; ++b) {
            double v;
            const int32_t t = BlockType(b);
            const TFieldScan scan = BlockScan(b, v);
            const bool isTarget = t == T_th || t == T_hp, isInstrument = t == T_ih || t == T_hs;
            if (UnknownType(m_fields[size_t(2 + 3 * b)]) || scan == TFieldScan::Damaged) {
                // a height that does not read is not there: the one before it does not carry on
                damaged = true;
                targetDamaged = targetDamaged || isTarget || t == M5_TYPE_UNKNOWN;
                instrumentDamaged = instrumentDamaged || isInstrument || t == M5_TYPE_UNKNOWN;
                continue;
            }
            if (scan != TFieldScan::Read)
                continue;
            if (isTarget)
                target = v;
            else if (isInstrument)
                instrument = v;
        }
        if (damaged)
            ++m_unread;
        if (instrumentDamaged && !IsUsable(instrument)) {
            // a set-up whose height is not known: the next observation opens a station of its own
            m_stationOpen = false;
            m_stationName.clear();
            m_instrumentHeight = UNDEFINED_REAL;
        }
        if (targetDamaged && !IsUsable(target))
            m_targetHeight = UNDEFINED_REAL;
        // a new instrument height is a new set-up: the next observation opens a station
        if (m_stationOpen && IsUsable(instrument) &&
            (!IsUsable(m_instrumentHeight) || instrument != m_instrumentHeight)) {
            m_stationOpen = false;
            m_stationName.clear();
        }
        if (IsUsable(instrument))
            m_instrumentHeight = instrument;
        if (IsUsable(target))
            m_targetHeight = target;
    }

    int32_t Classify() const
    {
        const int32_t b2 = BlockType(1), b3 = BlockType(2), b4 = BlockType(3);
        const bool vertical = b4 >= T_V1 && b4 <= T_V4;
        const bool height = b4 == T_NONE || b4 == T_h || b4 == T_Z;
        if (b2 == T_NONE && b3 == T_HZ && vertical)
            return 2;
        if (b2 == T_HD && b3 == T_HZ && (b4 == T_h || b4 == T_Z))
            return 3;
        if ((b2 == T_SD || b2 == T_D) && b3 == T_HZ && vertical)
            return 4;
        if (!height)
            return 0;
        const std::pair<int32_t, int32_t> pairs[6] = {{T_y, T_x}, {T_x, T_y}, {T_n, T_e},
                                                      {T_e, T_n}, {T_Y, T_X}, {T_X, T_Y}};
        for (int i = 0; i < 6; ++i)
            if (b2 == pairs[i].first && b3 == pairs[i].second)
                return 7 + i;
        return 0;
    }

    void PointRow()
    {
        const std::u16string_view text = m_fields[4];
        std::u16string_view stationText, pointText, code;
        if (m_model == 3) {
            stationText = ColumnsW(text, 1, 5), pointText = ColumnsW(text, 6, 11), code = ColumnsW(text, 12, 27);
        } else if (m_model == 22) {
            stationText = ColumnsW(text, 1, 4), pointText = ColumnsW(text, 5, 11), code = ColumnsW(text, 14, 27);
        } else {
            stationText = ColumnsW(text, 16, 21), pointText = ColumnsW(text, 22, 27), code = ColumnsW(text, 1, 15);
        }
        const std::u16string station(TrimBlanksW(stationText)), point(TrimBlanksW(pointText));
        std::u16string pointCode(TrimBlanksW(code));
        // a name cut at a damaged byte would be another point's or station's
        if (HasDamagedByteW(station) || HasDamagedByteW(point)) {
            ++m_unread;
            return;
        }
        if (station.empty() && point.empty())
            return;
        // a value that is not a number in its block's unit, or a block type with a damaged byte:
        // the row is no measurement
        for (int b = 1; b <= 3; ++b) {
            double v;
            if (UnknownType(m_fields[size_t(2 + 3 * b)]) ||
                (BlockType(b) != T_NONE && BlockScan(b, v) == TFieldScan::Damaged)) {
                ++m_unread;
                return;
            }
        }
        // a code with a damaged byte is left out rather than cut at it
        if (HasDamagedByteW(pointCode)) {
            ++m_unread;
            pointCode.clear();
        }
        const int32_t cls = Classify();
        if (cls >= 2 && cls <= 4)
            Observation(cls, station, point, pointCode);
        else if (cls >= 7)
            Coordinates(station, point, pointCode);
    }

    void Observation(int32_t cls, const std::u16string& station, const std::u16string& point,
                     const std::u16string& code)
    {
        if (!m_stationOpen || !SameIgnoringCase(station, m_stationName)) {
            if (!station.empty()) {
                m_job->AddStation(station.c_str(), nullptr);
                m_stationName = station;
            } else {
                m_job->AddStation(nullptr, nullptr);
                CLWideStr name;
                m_job->GetCurrentStationName(&name);
                m_stationName = name.Str();
            }
            m_stationOpen = true;
            m_job->SetInstrumentHeight(m_instrumentHeight);
            m_job->SetStationCode(u"");
        }
        m_job->AddMeasuredPoint(point.c_str(), nullptr);
        m_job->SetMeasuredPointCode(code.c_str());
        m_job->SetTargetHeight(m_targetHeight);
        const bool heights = IsUsable(m_instrumentHeight) && IsUsable(m_targetHeight);
        for (int b = 1; b <= 3; ++b) {
            double v;
            if (!BlockValue(b, v))
                continue;
            constexpr double halfPi = PIGRE / 2;
            switch (BlockType(b)) {
            case T_HZ:
                m_job->SetMeasuredPointValue(DRA_HZ, v);
                break;
            case T_V1:
                m_job->SetMeasuredPointValue(DRA_V, v);
                break;
            case T_V2:
                m_job->SetMeasuredPointValue(DRA_V, std::fabs(halfPi - v));
                break;
            case T_V3:
                m_job->SetMeasuredPointValue(DRA_V, halfPi - v);
                break;
            case T_V4:
                m_job->SetMeasuredPointValue(DRA_V, halfPi - std::atan(v));
                break;
            case T_HD:
                m_job->SetMeasuredPointValue(DRA_HDIST, v);
                break;
            case T_SD:
            case T_D:
                m_job->SetMeasuredPointValue(DRA_SDIST, v);
                break;
            case T_h:
                m_job->SetMeasuredPointValue(DRA_DHEIGHT, heights ? v - m_instrumentHeight + m_targetHeight : v);
                break;
            case T_Z: {
                double elevation = UNDEFINED_REAL;
                if (cls != 3 || m_job->GetStationValue(DRA_HEIGHT, &elevation) != S_OK || !IsUsable(elevation))
                    break;
                double dh = v - elevation;
                if (heights)
                    dh = dh - m_instrumentHeight + m_targetHeight;
                m_job->SetMeasuredPointValue(DRA_DHEIGHT, dh);
                break;
            }
            }
        }
    }

    void Coordinates(const std::u16string& station, const std::u16string& point, const std::u16string& code)
    {
        const std::u16string& name = point.empty() ? station : point;
        m_job->AddKnownPoint(name.c_str(), nullptr);
        m_job->SetKnownPointCode(code.c_str());
        for (int b = 1; b <= 3; ++b) {
            double v;
            if (!BlockValue(b, v))
                continue;
            switch (BlockType(b)) {
            case T_X:
            case T_x:
            case T_e:
                m_job->SetKnownPointValue(DRA_EAST, v);
                break;
            case T_Y:
            case T_y:
            case T_n:
                m_job->SetKnownPointValue(DRA_NORTH, v);
                break;
            case T_Z:
            case T_h:
                m_job->SetKnownPointValue(DRA_HEIGHT, v);
                break;
            }
        }
    }

    IDRJob* m_job;
    int32_t m_model;
    NumberUnitSettings m_units;
    std::vector<std::u16string> m_fields;
    double m_instrumentHeight = UNDEFINED_REAL;
    double m_targetHeight = UNDEFINED_REAL;
    bool m_stationOpen = false;
    std::u16string m_stationName;
    int64_t m_unread = 0;
    bool m_m5 = false; // an M5 row was read
};

} // namespace

int32_t LookupM5Type(std::u16string_view text)
{
    if (text.size() < 2 || text.size() > 3)
        return M5_TYPE_UNKNOWN;
    std::u16string code(text);
    if (code.size() == 2)
        code.push_back(u' ');
    static const TM5TypeIndex index;
    const auto it = std::lower_bound(index.byCode.begin(), index.byCode.end(), code,
                                     [](int32_t id, const std::u16string& c) { return kM5Types[id] < c; });
    return it != index.byCode.end() && kM5Types[*it] == code ? *it : M5_TYPE_UNKNOWN;
}

HRESULT Export_TrimbleM5(IDRJob* job, int32_t, int32_t, IStream* target)
{
    if (!job || !target)
        return E_POINTER;
    TSmartRef<ITextStream> text;
    HRESULT hr = StgLinkTextFile(target, STG_TEXT_WRITE, 0, text.Put());
    if (FAILED(hr))
        return hr;
    int32_t count = 0;
    job->GetKnownPointCount(&count);
    int32_t fixCounter = 1, address = 1;
    const NumberUnitSettings units;
    for (int32_t i = 0; i < count; ++i) {
        TSmartRef<IDRKnownPoint> kp;
        if (FAILED(job->GetKnownPoint(i, kp.Put())) || !kp)
            continue;
        CLWideStr name, code;
        kp->GetName(&name);
        kp->GetCode(&code);
        double e = UNDEFINED_REAL, n = UNDEFINED_REAL, h = UNDEFINED_REAL;
        kp->GetValue(DRA_EAST, &e);
        kp->GetValue(DRA_NORTH, &n);
        kp->GetValue(DRA_HEIGHT, &h);
        if (numRealIsNAN(e) || numRealIsNAN(n))
            continue;
        const std::u16string pointCode(TrimBlanksW(std::u16string_view(code.Str()).substr(0, 5)));
        const std::u16string pointName = M5PointName(job, std::u16string(TrimBlanksW(name.Str())), count, fixCounter);
        if (pointName.empty())
            continue;
        CLWideStr te, tn, th;
        FormatDistanceText(units, 0, 3, te, e);
        FormatDistanceText(units, 0, 3, tn, n);
        const bool hasHeight = IsUsable(h) && FormatDistanceText(units, 0, 3, th, h);
        // a coordinate wider than its columns would shift the rest of the row
        if (te.Length() > 12 || tn.Length() >= 15 || (hasHeight && th.Length() >= 15))
            continue;
        std::u16string row = u"For M5|Adr " +
                             QStringLiteral("%1").arg(address, 5, 10, QLatin1Char('0')).toStdU16String() +
                             u"|PI1           " + RightAligned(pointCode, 5) + RightAligned(pointName, 12) + u"|X    " +
                             RightAligned(te.Str(), 12) + u" m   |Y  " + RightAligned(tn.Str(), 14) + u" m   |";
        if (hasHeight)
            row += u"Z  " + RightAligned(th.Str(), 14) + u" m   | ";
        else
            row += u"                      | ";
        hr = text->WriteLine(row.c_str());
        if (FAILED(hr))
            return hr;
        ++address;
    }
    return S_OK;
}

HRESULT Import_Trimble_FmtM5(IDRJob* job, int32_t model, int32_t, IStream* source, int64_t* unreadRows)
{
    if (!job || !source)
        return E_POINTER;
    TM5Read read(job, model);
    const HRESULT hr = ForEachTextRow(source, [&](std::u16string_view line) { return read.Row(line); });
    if (unreadRows)
        *unreadRows = read.Unread();
    return hr;
}
