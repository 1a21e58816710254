#include "drivers/Sokkia/SdrJobReaders.h"

#include "drivers/Sokkia/SokkiaRows.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/RowNumbers.h"
#include "platform/numbers/RealValue.h"
#include "platform/strings/Split.h"

namespace {

// Columns of the two layouts: names of 16 and numbers of 16, or names of 4 and numbers of 10.
struct TSdrLayout {
    int name[2];
    int coord[3][2];
    int stationCode; // from here to the end
    int instrumentHeight[2];
    int prismConstant[2];
    int backsight[2][2];
    int knownCode; // from here to the end
    int target[2];
    int distance[2];
    int vertical[2];
    int horizontal[2];
    int observationCode; // from here to the end
};
constexpr TSdrLayout kWide = {{5, 20},  {{21, 36}, {37, 52}, {53, 68}},
                              85,       {69, 84},
                              {84, 99}, {{37, 52}, {53, 68}},
                              69,       {21, 36},
                              {37, 52}, {53, 68},
                              {69, 84}, 85};
constexpr TSdrLayout kNarrow = {{5, 8},   {{9, 18}, {19, 28}, {29, 38}},
                                49,       {39, 48},
                                {72, 81}, {{13, 22}, {23, 32}},
                                39,       {9, 12},
                                {13, 22}, {23, 32},
                                {33, 42}, 43};

// The third and fourth characters: the derivation code.
bool Derivation(std::u16string_view line, std::u16string_view code)
{
    return Columns(line, 3, 4) == code;
}

std::u16string_view Field(std::u16string_view line, const int (&c)[2])
{
    return Columns(line, c[0], c[1]);
}

// The numbers of a record's columns, read whole: a damaged one (a letter, a NUL) is left without a
// value and marks the record for TDamagedRows to tell.
double Real(TRowNumbers& n, std::u16string_view line, const int (&c)[2])
{
    double v = UNDEFINED_REAL;
    n.Real(Field(line, c), v);
    return v;
}

double Distance(TRowNumbers& n, std::u16string_view line, const int (&c)[2], const NumberUnitSettings& units)
{
    double v = UNDEFINED_REAL;
    n.Distance(Field(line, c), v, units);
    return v;
}

double Angle(TRowNumbers& n, std::u16string_view line, const int (&c)[2], const NumberUnitSettings& units)
{
    double v = UNDEFINED_REAL;
    n.Angle(Field(line, c), v, units);
    return v;
}

// A name or code of the record as TextField takes it: the field, or nothing when it holds a
// damaged byte, which marks the record for TDamagedRows to tell (cut at the byte, "CP1<NUL>2"
// would be the name of another point, "BA<NUL>E" another code).
std::u16string_view Text(TRowNumbers& n, std::u16string_view field, bool& damaged)
{
    const std::u16string_view t = TextField(field, damaged);
    if (damaged)
        n.MarkDamaged();
    return t;
}

// A code as the instrument wrote it, without the blanks that pad it to its field: the drawing
// must see the "11" typed by the user, not "11" and fourteen blanks. Leading characters stay. A
// damaged code is left out, and so is the code of a record with a damaged field before it: a
// byte the damage put in or took out there moves the code's columns (" WALL" for "WALL"), so it
// is read after every other field of the record.
std::u16string CodeText(TRowNumbers& n, std::u16string_view field)
{
    if (n.Damaged())
        return {};
    bool damaged = false;
    return std::u16string(TrimTrailingBlanksW(Text(n, field, damaged)));
}

// A name as a point or station number: without its leading zeros and blanks ("0012" is 12),
// and "0" for one of zeros alone. Empty and damaged set for a name that holds a damaged byte.
std::u16string NumberName(TRowNumbers& n, std::u16string_view field, bool& damaged)
{
    const std::u16string_view t = Text(n, field, damaged);
    if (damaged)
        return {};
    std::u16string name = StripLeadingZerosAndBlanks(t);
    return name.empty() ? u"0" : name;
}

// A name as written, trimmed; empty and damaged set for one that holds a damaged byte.
std::u16string TrimmedName(TRowNumbers& n, std::u16string_view field, bool& damaged)
{
    return Trimmed(Text(n, field, damaged));
}

// A record: the line without its leading blanks, its type (-1 when not a number) and body.
struct TSdrRecord {
    std::u16string_view line;
    int32_t type;
};
TSdrRecord Record(std::u16string_view row)
{
    size_t b = 0;
    while (b < row.size() && row[b] == u' ')
        ++b;
    TSdrRecord r;
    r.line = row.substr(b);
    r.type = LStrToIntDefW(Columns(r.line, 1, 2), -1);
    return r;
}

// Whether the row holds more than blanks and control characters: the STX and ETX around a
// transfer are no record.
bool HasText(std::u16string_view row)
{
    for (const char16_t c : row)
        if (c > u' ')
            return true;
    return false;
}

// A row with text that is no record: every record begins with its two-digit type, so the row is
// of another layout or was cut inside its type.
bool TypeUnreadable(const TSdrRecord& r)
{
    return (r.type < 0 || r.line.size() < 2) && HasText(r.line);
}

// A record that ends before its derivation code, which says how to take it.
bool CutBeforeDerivation(std::u16string_view line)
{
    return line.size() < 4;
}

// A last record without its line end that stops before the last column of the last number it
// places was cut by a broken transfer: the instrument pads every number to its field, so a whole
// record reaches at least that far (only the code after the numbers may be left off). The cut
// number would be read short ("10.000" as "1"), so nothing of the record is placed.
bool EndsInsideItsNumbers(std::u16string_view line, bool withoutLineEnd, int lastNumberColumn)
{
    return withoutLineEnd && line.size() < size_t(lastNumberColumn);
}

std::u16string_view Body(std::u16string_view line)
{
    return ColumnsToEnd(line, 5);
}

// The job name of a type 10 record: its first 16 characters; a damaged one is left out.
void JobName(IDRJob* job, TRowNumbers& n, std::u16string_view body)
{
    bool damaged = false;
    const std::u16string name = TrimmedName(n, body.substr(0, 16), damaged);
    if (!damaged)
        job->SetJobName(name.c_str());
}

bool WideBody(std::u16string_view body, bool withSrx)
{
    const std::u16string_view head = body.substr(0, 4);
    return head == u"SDR3" || (withSrx && head == u"SRX3");
}

// Whether a header's layout name or unit digits hold a damaged byte: the columns and the units
// of every record after it are then not known, and nothing of them is placed.
bool HeaderDamaged(std::u16string_view body)
{
    bool head = false, digits = false;
    TextField(body.substr(0, 4), head);
    const std::u16string_view t = TrimTrailingBlanksW(body);
    TextField(t.substr(t.size() > 7 ? t.size() - 7 : 0), digits);
    return head || digits;
}

// Digit i (from 0) of the unit digits, 0 when it is not there.
char16_t Digit(std::u16string_view digits, size_t i)
{
    return i < digits.size() ? digits[i] : char16_t(0);
}

// The last six characters of the body, blanks and control characters after them left aside: an
// editor or a transfer that pads the header line must not shift its unit digits (a blank after
// "211111" would read the angles as degrees).
std::u16string_view LastSix(std::u16string_view body)
{
    body = TrimTrailingBlanksW(body);
    return body.size() > 6 ? body.substr(body.size() - 6) : body;
}

// What the unit digits of a header mean to one reader: the angle code of a first digit 1 to 4
// and of any other, and the second digit that means feet (or, with feetUnlessOne, every second
// digit but 1).
struct TUnitDigitCodes {
    int16_t angle[4];
    int16_t otherAngle;
    bool feetUnlessOne;
};
constexpr TUnitDigitCodes kSdrJobDigits = {{2, 1, 0, 4}, 1, false};
constexpr TUnitDigitCodes kSdr3Digits = {{2, 1, 4, 0}, 0, true};
constexpr TUnitDigitCodes kCoordinateListDigits = {{2, 1, 0, 4}, 4, true};

// Sets the units and the coordinate order from the unit digits; true when the fifth digit asks
// for the swapped order. forcedAngle (when not negative) replaces the header's angle unit.
bool ApplyUnitDigits(IDRJob* job, std::u16string_view digits, const TUnitDigitCodes& codes, NumberUnitSettings& units,
                     int16_t forcedAngle = -1)
{
    const char16_t second = Digit(digits, 1);
    if (codes.feetUnlessOne ? second != u'1' : second == u'2') {
        units.DistanceUnit = 1;
        units.DistanceVariant = 0;
    }
    const char16_t first = Digit(digits, 0);
    units.AngleUnit = first >= u'1' && first <= u'4' ? codes.angle[first - u'1'] : codes.otherAngle;
    if (forcedAngle >= 0)
        units.AngleUnit = forcedAngle;
    job->SetAngleUnit(units.AngleUnit);
    const bool swap = Digit(digits, 4) == u'2';
    job->SetCoordinateOrder(swap ? 1 : 2);
    return swap;
}

void SetCoordinates(TRowNumbers& n, IDRJob* job, HRESULT (IDRJob::*set)(int32_t, double), std::u16string_view line,
                    const TSdrLayout& l, bool firstIsEast)
{
    const double first = Real(n, line, l.coord[0]);
    const double second = Real(n, line, l.coord[1]);
    (job->*set)(DRA_EAST, firstIsEast ? first : second);
    (job->*set)(DRA_NORTH, firstIsEast ? second : first);
    (job->*set)(DRA_HEIGHT, Real(n, line, l.coord[2]));
}

class TSdrJobReader {
public:
    TSdrJobReader(IDRJob* job, int32_t model) : m_job(job), m_model(model) {}

    void Take(std::u16string_view row, bool firstLine, bool withoutLineEnd)
    {
        const TSdrRecord r = Record(row);
        if (CutInItsNumbers(r, withoutLineEnd)) {
            ++m_unread;
            return;
        }
        if (m_headerLost) {
            m_unread += HasText(r.line) ? 1 : 0;
            return;
        }
        if (Unplaced(r, firstLine))
            ++m_unread;
        switch (r.type) {
        case 0:
            if (firstLine)
                Header(Body(r.line));
            break;
        case 1:
            Instrument(r.line);
            break;
        case 2:
            Station(r.line);
            break;
        case 3:
            m_targetHeight = DistanceOf(Body(r.line));
            break;
        case 7:
            Backsight(r.line);
            break;
        case 8:
            KnownPoint(r.line);
            break;
        case 9:
            Observation(r.line);
            break;
        case 10:
            JobName(m_job, m_numbers, Body(r.line));
            break;
        case 13:
            if (Derivation(r.line, u"SC"))
                m_resection = m_valid = m_backsight = false;
            break;
        default:
            break;
        }
    }

    int64_t Unread() const { return m_unread; }
    TRowNumbers& Numbers() const { return m_numbers; }

private:
    // A last station, point or observation cut inside its numbers. The records that only serve
    // those after them (units, instrument, target height, backsight) leave nothing to place.
    bool CutInItsNumbers(const TSdrRecord& r, bool withoutLineEnd) const
    {
        switch (r.type) {
        case 2:
            return EndsInsideItsNumbers(r.line, withoutLineEnd, m_layout->instrumentHeight[1]);
        case 8:
            return EndsInsideItsNumbers(r.line, withoutLineEnd, m_layout->coord[2][1]);
        case 9:
            // one cut before its face is unread already; one left aside on purpose is no loss
            return !CutBeforeDerivation(r.line) && (Derivation(r.line, u"F1") || Derivation(r.line, u"F2")) &&
                   ObservationsTaken() && EndsInsideItsNumbers(r.line, withoutLineEnd, m_layout->horizontal[1]);
        default:
            return false;
        }
    }

    // Whether nothing of the record will reach the job although it was meant to.
    bool Unplaced(const TSdrRecord& r, bool firstLine) const
    {
        if (TypeUnreadable(r))
            // a cut "2" or "8" still gives its station or point, a first "0" the job's units
            return r.type != 2 && r.type != 8 && !(r.type == 0 && firstLine);
        // an observation cut before its face, unless its station's observations are left aside
        return r.type == 9 && CutBeforeDerivation(r.line) && ObservationsTaken();
    }

    // After a resection station, observations wait for its coordinates and backsight.
    bool ObservationsTaken() const { return !m_resection || (m_valid && m_backsight); }

    double DistanceOf(std::u16string_view text) const
    {
        double v = UNDEFINED_REAL;
        m_numbers.Distance(text, v, m_units);
        return v;
    }

    void Header(std::u16string_view body)
    {
        if (HeaderDamaged(body)) {
            m_headerLost = true;
            m_numbers.MarkDamaged();
            return;
        }
        m_layout = WideBody(body, true) ? &kWide : &kNarrow;
        size_t e = body.size();
        while (e > 0 && body[e - 1] == u' ')
            --e;
        const std::u16string_view t = body.substr(0, e);
        size_t b = t.size();
        while (b > 1 && t[b - 1] >= u'0' && t[b - 1] <= u'9')
            --b;
        // model 13 always reads packed degrees
        m_swap = ApplyUnitDigits(m_job, t.substr(b), kSdrJobDigits, m_units, m_model == 13 ? 2 : -1);
    }

    void Instrument(std::u16string_view line)
    {
        double v = UNDEFINED_REAL;
        const std::u16string t = Trimmed(Field(line, m_layout->prismConstant));
        m_prismConstant =
            !t.empty() && m_numbers.Real(Field(line, m_layout->prismConstant), v) && !numRealIsNAN(v) ? v * 0.001 : 0.0;
    }

    void Station(std::u16string_view line)
    {
        m_orientation = 0;
        if (Derivation(line, u"RS")) {
            m_resection = true;
            if (IsUsableValue(Distance(m_numbers, line, m_layout->coord[0], m_units))) {
                m_valid = true;
                m_backsight = false;
            }
            if (!m_valid)
                return;
        } else
            m_resection = m_valid = m_backsight = false;
        // a station whose name is damaged still opens one, which keeps its own data and readings
        bool damaged = false;
        const std::u16string name = NumberName(m_numbers, Field(line, m_layout->name), damaged);
        if (damaged)
            m_job->AddDamagedStation(nullptr);
        else
            m_job->AddStation(name.c_str(), nullptr);
        SetCoordinates(m_numbers, m_job, &IDRJob::SetStationValue, line, *m_layout, m_swap);
        m_job->SetInstrumentHeight(Distance(m_numbers, line, m_layout->instrumentHeight, m_units));
        m_job->SetStationCode(CodeText(m_numbers, ColumnsToEnd(line, m_layout->stationCode)).c_str());
    }

    void Backsight(std::u16string_view line)
    {
        m_orientation = 0;
        m_backsight = false;
        if ((Derivation(line, u"TP") || Derivation(line, u"RS")) && m_valid) {
            m_backsight = true;
            m_orientation = Angle(m_numbers, line, m_layout->backsight[0], m_units) -
                            Angle(m_numbers, line, m_layout->backsight[1], m_units);
        }
    }

    void KnownPoint(std::u16string_view line)
    {
        // a point whose name is damaged takes its coordinates and code out of the job with it
        bool damaged = false;
        const std::u16string name = TrimmedName(m_numbers, Field(line, m_layout->name), damaged);
        if (damaged)
            m_job->AddDamagedKnownPoint(nullptr);
        else
            m_job->AddKnownPoint(name.c_str(), nullptr);
        SetCoordinates(m_numbers, m_job, &IDRJob::SetKnownPointValue, line, *m_layout, m_swap);
        m_job->SetKnownPointCode(CodeText(m_numbers, ColumnsToEnd(line, m_layout->knownCode)).c_str());
    }

    void Observation(std::u16string_view line)
    {
        if (!ObservationsTaken())
            return;
        const bool f1 = Derivation(line, u"F1");
        if (!f1 && !Derivation(line, u"F2"))
            return;
        // a target whose name is damaged takes its readings and code out of the job with it
        bool damaged = false;
        std::u16string name = NumberName(m_numbers, Field(line, m_layout->target), damaged);
        if (name == u"?")
            name = u"!";
        TSmartRef<IDRMeasuredPoint> mp;
        if (damaged)
            m_job->AddDamagedMeasuredPoint(mp.Put());
        else
            m_job->AddMeasuredPoint(name.c_str(), mp.Put());
        if (!mp)
            return;
        double sd = Distance(m_numbers, line, m_layout->distance, m_units);
        if (IsUsableValue(sd))
            sd += m_prismConstant;
        mp->SetValue(DRA_SDIST, sd);
        mp->SetTargetHeight(m_targetHeight);
        const std::u16string_view vertical = Field(line, m_layout->vertical);
        double v = UNDEFINED_REAL;
        const bool verticalRead = m_numbers.Angle(vertical, v, m_units);
        double hz = Angle(m_numbers, line, m_layout->horizontal, m_units);
        if (IsUsableValue(hz))
            hz += m_orientation;
        // a face-1 record may hold a reading taken on face 2, which only its vertical angle tells:
        // with that angle damaged the face is not known, and the horizontal reading filed on the
        // wrong face would be turned by half a circle, so it is left out with it
        if (f1 && !verticalRead && !TrimBlanksW(vertical).empty())
            hz = UNDEFINED_REAL;
        const bool face2 = !f1 || (IsUsableValue(v) && v > PIGRE);
        mp->SetValue(face2 ? DRA_HZ_FACE2 : DRA_HZ, hz);
        mp->SetValue(face2 ? DRA_V_FACE2 : DRA_V, v);
        mp->SetCode(CodeText(m_numbers, ColumnsToEnd(line, m_layout->observationCode)).c_str());
    }

    IDRJob* m_job;
    int32_t m_model;
    bool m_headerLost = false; // the header's layout or units were damaged: nothing after it is placed
    const TSdrLayout* m_layout = &kWide;
    NumberUnitSettings m_units;
    bool m_swap = false;
    double m_prismConstant = 0;
    // none before the first target-height record: a guessed 0 would shift every elevation
    double m_targetHeight = UNDEFINED_REAL;
    double m_orientation = 0;
    bool m_resection = false;
    bool m_valid = false;
    bool m_backsight = false;
    int64_t m_unread = 0;
    mutable TRowNumbers m_numbers;
};

template <class F> HRESULT ForEachRow(IStream* stream, F&& take)
{
    TSokkiaRows rows;
    HRESULT hr = rows.Open(stream);
    if (FAILED(hr))
        return hr;
    std::u16string_view line;
    while ((hr = rows.Next(line)) == S_OK)
        take(line, rows.LineNumber() == 1, rows.WithoutLineEnd());
    return RowEndResult(hr);
}

// Kind 6: stations come as a 15RK record of station data confirmed by a 19RK record.
class TSdr3Reader {
public:
    explicit TSdr3Reader(IDRJob* job) : m_job(job) {}

    void Take(std::u16string_view row, bool withoutLineEnd)
    {
        const TSdrRecord r = Record(row);
        if (CutInItsNumbers(r, withoutLineEnd)) {
            ++m_unread;
            return;
        }
        if (Unplaced(r))
            ++m_unread;
        switch (r.type) {
        case 0:
            Header(Body(r.line));
            break;
        case 8:
        case 18:
            KnownPoint(r.line);
            break;
        case 10:
            JobName(m_job, m_numbers, Body(r.line));
            break;
        case 15:
            m_pending = Derivation(r.line, u"RK");
            if (m_pending)
                StationData(r.line);
            break;
        case 16:
            Observation(r.line);
            break;
        case 19:
            Station(r.line);
            break;
        default:
            break;
        }
    }

    int64_t Unread() const { return m_unread; }
    TRowNumbers& Numbers() const { return m_numbers; }

private:
    const TSdrLayout& L() const { return m_wide ? kWide : kNarrow; }
    // Target height of an observation: the last number it places.
    int ObservationHeightEnd() const { return m_wide ? 100 : 52; }

    // A last point or observation of this station cut inside its numbers. Station data (15)
    // places nothing until its confirmation (19), which holds no number, comes after it.
    bool CutInItsNumbers(const TSdrRecord& r, bool withoutLineEnd) const
    {
        if (!withoutLineEnd || CutBeforeDerivation(r.line))
            return false;
        switch (r.type) {
        case 8:
        case 18:
            return Derivation(r.line, u"TP") && EndsInsideItsNumbers(r.line, true, L().coord[2][1]);
        case 16:
            // only an observation of the station being read places anything
            return (Derivation(r.line, u"RK") || Derivation(r.line, u"TP")) && m_active && OfThisStation(r.line) &&
                   EndsInsideItsNumbers(r.line, true, ObservationHeightEnd());
        default:
            return false;
        }
    }

    // Whether nothing of the record will reach the job although it was meant to.
    bool Unplaced(const TSdrRecord& r) const
    {
        if (TypeUnreadable(r))
            return r.type != 0; // a cut "0" still sets the job's units
        switch (r.type) {
        case 8:
        case 15:
        case 18:
            return CutBeforeDerivation(r.line);
        case 16: {
            if (CutBeforeDerivation(r.line))
                return true;
            if (!Derivation(r.line, u"RK") && !Derivation(r.line, u"TP"))
                return false;
            if (!m_active)
                return m_orphans;
            // the observations of another station are left aside: only one that ends inside a
            // station name that may yet have been this station's was cut short
            if (r.line.size() >= size_t(L().target[0]))
                return false;
            const std::u16string name = StripLeadingZerosAndBlanks(Field(r.line, L().name));
            return name != m_station && m_station.starts_with(name);
        }
        case 19:
            return CutBeforeDerivation(r.line) || (Derivation(r.line, u"RK") && !m_pending);
        default:
            return false;
        }
    }

    void Header(std::u16string_view body)
    {
        m_wide = WideBody(body, false);
        m_order = ApplyUnitDigits(m_job, LastSix(body), kSdr3Digits, m_units);
    }

    // The station data of a 15RK record, read as it comes so that a damaged field of it is told
    // with its own row; the station is made when its 19RK record confirms it.
    void StationData(std::u16string_view line)
    {
        const int code[2] = {m_wide ? 133 : 79, m_wide ? 148 : 94};
        const int height[2] = {m_wide ? 117 : 69, m_wide ? 132 : 78};
        TPendingStation& p = m_pendingStation;
        p.damaged = false;
        p.name = StripLeadingZerosAndBlanks(Text(m_numbers, Field(line, L().name), p.damaged));
        const double first = Real(m_numbers, line, L().coord[0]);
        const double second = Real(m_numbers, line, L().coord[1]);
        p.east = m_order ? first : second;
        p.north = m_order ? second : first;
        p.height = Real(m_numbers, line, L().coord[2]);
        p.instrumentHeight = Distance(m_numbers, line, height, m_units);
        p.code = CodeText(m_numbers, Field(line, code));
    }

    void Station(std::u16string_view line)
    {
        m_active = false;
        if (!Derivation(line, u"RK") || !m_pending) {
            // a station of another kind makes none on purpose; one without its data leaves the
            // observations that follow without a station to go to
            m_orphans = CutBeforeDerivation(line) || Derivation(line, u"RK");
            return;
        }
        const TPendingStation& p = m_pendingStation;
        // a station whose name is damaged still opens one, so that it keeps its own data; its
        // observations, which name their station, are not known as its own and are left aside
        m_stationDamaged = p.damaged;
        m_station = p.name;
        if (m_first) {
            if (p.damaged)
                m_job->AddDamagedKnownPoint(nullptr);
            else
                m_job->AddKnownPoint(m_station.c_str(), nullptr);
            m_first = false;
        }
        if (p.damaged)
            m_job->AddDamagedStation(nullptr);
        else
            m_job->AddStation(m_station.c_str(), nullptr);
        m_job->SetStationValue(DRA_EAST, p.east);
        m_job->SetStationValue(DRA_NORTH, p.north);
        m_job->SetStationValue(DRA_HEIGHT, p.height);
        m_job->SetStationCode(p.code.c_str());
        m_job->SetInstrumentHeight(p.instrumentHeight);
        m_active = true;
    }

    // Whether an observation record names the station being read.
    bool OfThisStation(std::u16string_view line) const
    {
        return !m_stationDamaged && StripLeadingZerosAndBlanks(Field(line, L().name)) == m_station;
    }

    void Observation(std::u16string_view line)
    {
        if (!m_active || !(Derivation(line, u"RK") || Derivation(line, u"TP")))
            return;
        if (!OfThisStation(line))
            return;
        const int height[2] = {m_wide ? 85 : 43, ObservationHeightEnd()};
        const int code[2] = {m_wide ? 101 : 53, m_wide ? 116 : 68};
        // a target whose name is damaged takes its readings and code out of the job with it
        bool damaged = false;
        const std::u16string name = StripLeadingZerosAndBlanks(Text(m_numbers, Field(line, L().target), damaged));
        if (damaged)
            m_job->AddDamagedMeasuredPoint(nullptr);
        else
            m_job->AddMeasuredPoint(name.c_str(), nullptr);
        m_job->SetMeasuredPointValue(DRA_SDIST, Distance(m_numbers, line, L().distance, m_units));
        m_job->SetMeasuredPointValue(DRA_V, Angle(m_numbers, line, L().vertical, m_units));
        m_job->SetMeasuredPointValue(DRA_HZ, Angle(m_numbers, line, L().horizontal, m_units));
        m_job->SetTargetHeight(Distance(m_numbers, line, height, m_units));
        m_job->SetMeasuredPointCode(CodeText(m_numbers, Field(line, code)).c_str());
    }

    void KnownPoint(std::u16string_view line)
    {
        if (!Derivation(line, u"TP"))
            return;
        const int code[2] = {m_wide ? 69 : 39, m_wide ? 84 : 46};
        // a point whose name is damaged takes its coordinates and code out of the job with it
        bool damaged = false;
        const std::u16string name = StripLeadingZerosAndBlanks(Text(m_numbers, Field(line, L().name), damaged));
        if (damaged)
            m_job->AddDamagedKnownPoint(nullptr);
        else
            m_job->AddKnownPoint(name.c_str(), nullptr);
        SetCoordinates(m_numbers, m_job, &IDRJob::SetKnownPointValue, line, L(), m_order);
        m_job->SetKnownPointCode(CodeText(m_numbers, Field(line, code)).c_str());
    }

    IDRJob* m_job;
    bool m_wide = true;
    NumberUnitSettings m_units;
    bool m_order = true; // without a header the first coordinate is the east
    bool m_pending = false;
    struct TPendingStation {
        std::u16string name;
        bool damaged = false;
        double east = UNDEFINED_REAL, north = UNDEFINED_REAL, height = UNDEFINED_REAL;
        std::u16string code;
        double instrumentHeight = UNDEFINED_REAL;
    } m_pendingStation;
    bool m_active = false;
    bool m_stationDamaged = false;
    // observations now would belong to a station whose data never came: none before the first
    bool m_orphans = true;
    bool m_first = true;
    std::u16string m_station;
    int64_t m_unread = 0;
    mutable TRowNumbers m_numbers;
};

// Kind 9: known points; those coded "ST" become stations linked to the one before.
class TSdrCoordinateListReader {
public:
    explicit TSdrCoordinateListReader(IDRJob* job) : m_job(job) {}

    void Take(std::u16string_view row, bool firstLine, bool withoutLineEnd)
    {
        const TSdrRecord r = Record(row);
        // a last point cut inside its coordinates would place them short: "10.000" as "1"
        if (r.type == 8 && EndsInsideItsNumbers(r.line, withoutLineEnd, (m_wide ? kWide : kNarrow).coord[2][1])) {
            ++m_unread;
            return;
        }
        // only coordinates are read; a cut "0" or "8" is still taken as a header or a point
        if (TypeUnreadable(r) && r.type != 0 && r.type != 8)
            ++m_unread;
        if (r.type == 0)
            Header(Body(r.line), firstLine);
        else if (r.type == 8)
            Point(r.line);
    }

    int64_t Unread() const { return m_unread; }
    TRowNumbers& Numbers() const { return m_numbers; }

private:
    void Header(std::u16string_view body, bool firstLine)
    {
        m_seen = false;
        if (firstLine)
            m_wide = WideBody(body, true);
        m_swap = ApplyUnitDigits(m_job, LastSix(body), kCoordinateListDigits, m_units);
    }

    static void SetTexts(IDRJobObject* o, const std::u16string& code)
    {
        if (IsNonNegativeInteger(code))
            o->SetAltText(code.c_str());
        else
            o->SetCode(code.c_str());
    }

    // A linked measured point of the station made last.
    void Link(const std::u16string& name, const std::u16string& altText, const std::u16string& code)
    {
        int32_t index = -1;
        m_last->AddMeasuredPoint(name.c_str(), &index, nullptr);
        TSmartRef<IDRMeasuredPoint> mp;
        m_last->GetMeasuredPoint(index, mp.Put());
        if (!mp)
            return;
        mp->SetTargetHeight(0);
        if (!altText.empty())
            mp->SetAltText(altText.c_str());
        if (!code.empty())
            mp->SetCode(code.c_str());
        mp->SetLinkFlag(1);
    }
    void Link(const std::u16string& name, const std::u16string& code)
    {
        const bool numeric = IsNonNegativeInteger(code);
        Link(name, numeric ? code : std::u16string(), numeric ? std::u16string() : code);
    }

    void Point(std::u16string_view line)
    {
        const TSdrLayout& l = m_wide ? kWide : kNarrow;
        const int codeColumns[2] = {m_wide ? 69 : 39, m_wide ? 84 : 54};
        // a point whose name is damaged takes its coordinates and code out of the job with it
        bool damagedName = false;
        const std::u16string name = TrimmedName(m_numbers, Field(line, l.name), damagedName);
        if (damagedName)
            m_job->AddDamagedKnownPoint(nullptr);
        else
            m_job->AddKnownPoint(name.c_str(), nullptr);
        SetCoordinates(m_numbers, m_job, &IDRJob::SetKnownPointValue, line, l, m_swap);
        const std::u16string_view codeField = Field(line, codeColumns);
        bool damagedCode = false;
        std::u16string code = TrimmedName(m_numbers, codeField, damagedCode);
        const std::u16string head = UpperAscii(std::u16string_view(code).substr(0, 3));
        bool station = false;
        if (head == u"ST") {
            station = true;
            code.clear();
        } else if (head == u"ST ") {
            station = true;
            code = Trimmed(std::u16string_view(code).substr(3));
        }
        if (IsNonNegativeInteger(code))
            m_job->SetKnownPointAltText(code.c_str());
        else
            m_job->SetKnownPointCode(code.c_str());
        // A damaged code may have said "ST": the points after it would then be linked to this
        // station, not to the one before, so it opens a damaged station that takes those links.
        // A station whose name is damaged does the same.
        if ((station && damagedName) || (damagedCode && MayBeStationCode(codeField))) {
            m_job->AddDamagedStation(nullptr);
            int32_t count = 0;
            m_job->GetStationCount(&count);
            m_last.Reset();
            m_job->GetStation(count - 1, m_last.Put());
            m_seen = true;
            return;
        }
        if (station) {
            CLWideStr previousName, previousCode, previousAlt;
            if (m_last) {
                Link(name, code);
                m_last->GetName(&previousName);
                m_last->GetCode(&previousCode);
                m_last->GetAltText(&previousAlt);
            }
            m_job->AddStation(name.c_str(), nullptr);
            m_job->SetInstrumentHeight(0);
            int32_t count = 0;
            m_job->GetStationCount(&count);
            const bool first = !m_last;
            m_last.Reset();
            m_job->GetStation(count - 1, m_last.Put());
            if (!m_last)
                return;
            SetTexts(m_last.Get(), code);
            if (!first && !previousName.IsEmpty())
                Link(previousName.Str(), previousAlt.Str(), previousCode.Str());
            m_seen = true;
        } else if (m_seen && m_last && !damagedName)
            Link(name, code);
    }

    // Whether a code with a damaged byte might have been "ST" or "ST ...": each damaged byte may
    // have been any character.
    static bool MayBeStationCode(std::u16string_view field)
    {
        const std::u16string_view t = TrimBlanksW(field);
        const auto is = [&](size_t i, char16_t c) {
            bool damaged = false;
            TextField(t.substr(i, 1), damaged);
            return damaged || t[i] == c || (c >= u'A' && c <= u'Z' && t[i] == char16_t(c + (u'a' - u'A')));
        };
        if (t.size() < 2 || !is(0, u'S') || !is(1, u'T'))
            return false;
        return t.size() == 2 || is(2, u' ');
    }

    IDRJob* m_job;
    bool m_wide = true;
    NumberUnitSettings m_units;
    bool m_swap = false;
    bool m_seen = true;
    TSmartRef<IDRStation> m_last;
    int64_t m_unread = 0;
    mutable TRowNumbers m_numbers;
};

// Rows with a NUL byte: such a row did not arrive whole (a transfer dropped or garbled part of
// it), and what is left of it may read as a record kind or face the reader leaves aside on
// purpose. Each is told as unreadable once, unless the reader told it already.
class TDamagedRows {
public:
    template <class Reader, class Read> void Take(std::u16string_view line, Reader& reader, Read read)
    {
        const int64_t before = reader.Unread();
        read();
        // a number that did not read whole (a letter in it) is such a row too
        const bool damagedNumber = reader.Numbers().Next();
        if (reader.Unread() == before && (damagedNumber || line.find(u'\0') != std::u16string_view::npos))
            ++m_count;
    }
    int64_t Count() const { return m_count; }

private:
    int64_t m_count = 0;
};

} // namespace

std::u16string StripLeadingZerosAndBlanks(std::u16string_view text)
{
    std::u16string_view t = TrimBlanksW(text);
    while (!t.empty() && (t.front() == u'0' || t.front() == u' '))
        t.remove_prefix(1);
    return std::u16string(t);
}

bool IsNonNegativeInteger(std::u16string_view text)
{
    return LStrToIntDefW(text, -1) >= 0;
}

HRESULT ReadSdrJob(IDRJob* job, int32_t model, uint32_t, IStream* stream, int64_t* unread)
{
    TSdrJobReader reader(job, model);
    TDamagedRows damaged;
    const HRESULT hr = ForEachRow(stream, [&](std::u16string_view line, bool first, bool withoutLineEnd) {
        damaged.Take(line, reader, [&] { reader.Take(line, first, withoutLineEnd); });
    });
    if (unread)
        *unread = reader.Unread() + damaged.Count();
    return hr;
}

HRESULT ReadSdr3Job(IDRJob* job, int32_t, uint32_t, IStream* stream, int64_t* unread)
{
    TSdr3Reader reader(job);
    TDamagedRows damaged;
    const HRESULT hr = ForEachRow(stream, [&](std::u16string_view line, bool, bool withoutLineEnd) {
        damaged.Take(line, reader, [&] { reader.Take(line, withoutLineEnd); });
    });
    if (unread)
        *unread = reader.Unread() + damaged.Count();
    return hr;
}

HRESULT ReadSdrCoordinateList(IDRJob* job, int32_t, uint32_t, IStream* stream, int64_t* unread)
{
    TSdrCoordinateListReader reader(job);
    TDamagedRows damaged;
    const HRESULT hr = ForEachRow(stream, [&](std::u16string_view line, bool first, bool withoutLineEnd) {
        damaged.Take(line, reader, [&] { reader.Take(line, first, withoutLineEnd); });
    });
    if (unread)
        *unread = reader.Unread() + damaged.Count();
    return hr;
}
