#include "drivers/Topcon/Gts7RawImport.h"

#include "drivers/Topcon/TopconRows.h"
#include "drivers/framework/HostInterface.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/RowNumbers.h"
#include "platform/numbers/RealValue.h"
#include "platform/strings/Split.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

enum : int32_t {
    KIND_UNITS = 4,
    KIND_RES_OBS = 8,
    KIND_STN = 9,
    KIND_BKB = 10,
    KIND_BS = 11,
    KIND_FS = 12,
    KIND_SS = 13,
    KIND_SD = 14,
    KIND_HD = 15,
    KIND_HV = 16,
    KIND_XYZ = 17,
};

struct TKeyword {
    std::u16string_view keyword;
    int32_t kind;
};

// Sorted once, searched by halves.
const std::vector<TKeyword>& Keywords()
{
    static const std::vector<TKeyword> table = [] {
        std::vector<TKeyword> t = {
            {u"TTools", 0},  {u"JOB", 1},     {u"NAME", 2}, {u"INST", 3},     {u"UNITS", 4},
            {u"UNIT", 4},    {u"SCALE", 5},   {u"DATE", 6}, {u"ATMOS", 7},    {u"TEMP", 7},
            {u"RES_OBS", 8}, {u"STN", 9},     {u"BKB", 10}, {u"BS", 11},      {u"FS", 12},
            {u"SS", 13},     {u"SD", 14},     {u"HD", 15},  {u"HV", 16},      {u"XYZ", 17},
            {u"NOTE", 18},   {u"OFFSET", 19}, {u"MLM", 20}, {u"PTL_OFF", 21}, {u"CTL", 22},
        };
        std::sort(t.begin(), t.end(), [](const TKeyword& a, const TKeyword& b) { return a.keyword < b.keyword; });
        return t;
    }();
    return table;
}

std::u16string UpperTrimmed(std::u16string_view text)
{
    std::u16string s(TrimBlanksW(text));
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
    return s;
}

// A number of the record, read whole: a damaged one (a letter, a NUL) is left without a value and
// the record is told.
double Angle(TRowNumbers& n, const std::u16string& text, const NumberUnitSettings& units)
{
    double v = UNDEFINED_REAL;
    n.Angle(text, v, units);
    return v;
}

double Distance(TRowNumbers& n, const std::u16string& text, const NumberUnitSettings& units)
{
    double v = UNDEFINED_REAL;
    n.Distance(text, v, units);
    return v;
}

class TGts7Reader {
public:
    TGts7Reader(IDRJob* job, int32_t model) : m_job(job), m_model(model) {}
    void Apply(int32_t kind, std::u16string_view text);
    int64_t Unread() const { return m_unread; }
    // The kind of the record read last when it may take an XYZ record (KIND_STN: a station).
    int32_t Previous() const { return m_previous; }

private:
    // A keyword the layout does not know may be one of its own with a damaged byte (or one
    // letter flipped): one that opened a station (or a resection's rows, which the next station
    // ends) or a point opens a damaged one, so that the records after it stay off the station
    // and point before.
    void OpenForLostKeyword(std::u16string_view row)
    {
        const std::u16string_view t = TrimBlanksW(row);
        const std::u16string keyword = UpperTrimmed(t.substr(0, std::min(t.find(u' '), t.size())));
        bool station = false, point = false;
        for (const TKeyword& k : Keywords()) {
            if (k.keyword.size() != keyword.size())
                continue;
            int differing = 0;
            bool damaged = false;
            for (size_t i = 0; i < keyword.size(); ++i) {
                bool here = false;
                TextField(std::u16string_view(keyword).substr(i, 1), here);
                damaged = damaged || here;
                differing += !here && keyword[i] != k.keyword[i];
            }
            if (differing > (damaged ? 0 : 1))
                continue;
            station = station || k.kind == KIND_STN || k.kind == KIND_RES_OBS;
            point = point || (k.kind >= KIND_BKB && k.kind <= KIND_SS);
        }
        if (station) {
            m_job->AddDamagedStation(nullptr);
            m_previous = KIND_STN;
        } else if (point) {
            m_job->AddDamagedMeasuredPoint(nullptr);
            m_previous = KIND_FS;
        }
    }

    // A name with a damaged byte names no one: cut at it, it would be another's. The record is
    // told as one without a name.
    bool Named(const std::u16string& name)
    {
        bool damaged = false;
        TextField(name, damaged);
        return !name.empty() && !damaged;
    }
    // A code with a damaged byte is left out and the record told.
    std::u16string Code(const std::u16string& code) { return m_numbers.Text(code) ? code : std::u16string(); }

    // A station or point record without a name (none, or one with a damaged byte) still opens a
    // damaged one, so that the records after it go to it and never to the one before; the record
    // is told.
    void AddStation(const std::u16string& name)
    {
        if (Named(name))
            m_job->AddStation(name.c_str(), nullptr);
        else {
            m_job->AddDamagedStation(nullptr);
            m_numbers.MarkDamaged();
        }
    }
    void AddMeasuredPoint(const std::u16string& name)
    {
        if (Named(name))
            m_job->AddMeasuredPoint(name.c_str(), nullptr);
        else {
            m_job->AddDamagedMeasuredPoint(nullptr);
            m_numbers.MarkDamaged();
        }
    }

    void AddPoint(const std::u16string& name, const std::u16string& height)
    {
        AddMeasuredPoint(name);
        if (!height.empty()) {
            const double h = Distance(m_numbers, height, m_units);
            if (numRealIsFinite(h))
                m_job->SetTargetHeight(h);
        }
    }

    IDRJob* m_job;
    int32_t m_model;
    NumberUnitSettings m_units;
    int32_t m_previous = GTS7_KIND_NONE;
    std::vector<std::u16string> m_fields;
    // station and point records without a name, observation and coordinate records without the
    // fields they need: nothing of them reaches the job
    int64_t m_unread = 0;
    TRowNumbers m_numbers;
    bool m_layoutSeen = false;    // a record of a keyword of the layout was read
    int64_t m_unknownBefore = 0;  // rows of unknown keywords before it
};

void TGts7Reader::Apply(int32_t kind, std::u16string_view text)
{
    if (kind != GTS7_KIND_NONE && kind != 0 && !m_layoutSeen) {
        m_layoutSeen = true;
        m_unread += m_unknownBefore;
    }
    const int32_t previous = m_previous;
    m_previous = GTS7_KIND_NONE;
    SplitBySepExW(text, u',', SPLIT_TRIM, m_fields, 8);
    const size_t count = m_fields.size();
    m_fields.resize(8);
    const std::vector<std::u16string>& f = m_fields;
    switch (kind) {
    case KIND_UNITS: {
        // a unit letter with a damaged byte leaves the units as they were, and the record is told
        m_numbers.Text(f[0]);
        m_numbers.Text(f[1]);
        const std::u16string d = UpperTrimmed(f[0]);
        if (!d.empty() && (d[0] == u'F' || d[0] == u'M')) {
            m_units.DistanceUnit = d[0] == u'F' ? 1 : 0;
            m_units.DistanceVariant = 0;
        }
        const char16_t a = f[1].empty() ? 0 : f[1][0];
        if (a == u'D')
            m_units.AngleUnit = 10;
        else if (a == u'G')
            m_units.AngleUnit = 1;
        else if (a == u'M')
            m_units.AngleUnit = 4;
        break;
    }
    case KIND_STN: {
        AddStation(f[0]);
        const double h = Distance(m_numbers, f[1], m_units);
        if (numRealIsFinite(h))
            m_job->SetInstrumentHeight(h);
        m_job->SetStationCode(Code(f[2]).c_str());
        m_previous = KIND_STN;
        break;
    }
    case KIND_BKB: {
        AddMeasuredPoint(f[0]);
        const double hz = Angle(m_numbers, f[2], m_units);
        if (numRealIsFinite(hz))
            m_job->SetMeasuredPointValue(DRA_HZ, hz);
        m_previous = KIND_BKB;
        break;
    }
    case KIND_BS:
    case KIND_FS:
        AddPoint(f[0], f[1]);
        m_previous = kind;
        break;
    case KIND_SS:
        AddPoint(f[0], f[1]);
        m_job->SetMeasuredPointCode(Code(f[2]).c_str());
        m_previous = KIND_SS;
        break;
    case KIND_SD:
        if (count >= 3) {
            const double a = Angle(m_numbers, f[0], m_units), b = Angle(m_numbers, f[1], m_units),
                         s = Distance(m_numbers, f[2], m_units);
            m_job->SetMeasuredPointValue(DRA_HZ, m_model == 17 ? b : a);
            m_job->SetMeasuredPointValue(DRA_V, m_model == 17 ? a : b);
            m_job->SetMeasuredPointValue(DRA_SDIST, s);
        } else {
            ++m_unread;
        }
        break;
    case KIND_HD:
        if (count >= 3) {
            m_job->SetMeasuredPointValue(DRA_HZ, Angle(m_numbers, f[0], m_units));
            m_job->SetMeasuredPointValue(DRA_HDIST, Distance(m_numbers, f[1], m_units));
            m_job->SetMeasuredPointValue(DRA_V, Angle(m_numbers, f[2], m_units));
        } else {
            ++m_unread;
        }
        break;
    case KIND_HV:
        if (count >= 2) {
            m_job->SetMeasuredPointValue(DRA_HZ, Angle(m_numbers, f[0], m_units));
            m_job->SetMeasuredPointValue(DRA_V, Angle(m_numbers, f[1], m_units));
        } else {
            ++m_unread;
        }
        break;
    case KIND_XYZ:
        if (count >= 2) {
            const double xyz[3] = {Distance(m_numbers, f[0], m_units), Distance(m_numbers, f[1], m_units),
                                   Distance(m_numbers, f[2], m_units)};
            for (int i = 0; i < 3; ++i) {
                if (previous == KIND_STN)
                    m_job->SetStationValue(DRA_EAST + i, xyz[i]);
                else if (previous >= KIND_BKB && previous <= KIND_SS)
                    m_job->SetMeasuredPointValue(DRA_EAST + i, xyz[i]);
            }
        } else if (previous == KIND_STN || (previous >= KIND_BKB && previous <= KIND_SS)) {
            // a whole row after anything else is left aside on purpose: only a short one that had
            // a station or point to go to is lost
            ++m_unread;
        }
        break;
    case GTS7_KIND_NONE:
        // a keyword the layout does not know (a damaged byte in one, "S<NUL>" or "XD" for "SD"):
        // the record cannot be placed, and is told once a record of the layout showed the file to
        // be one (a file of another layout stays one with no rows of it); the keywords the reader
        // does not take are in its table and left aside on purpose, as is a blank row
        if (!TrimBlanksW(text).empty()) {
            if (m_layoutSeen) {
                m_numbers.MarkDamaged();
                OpenForLostKeyword(text);
            } else
                ++m_unknownBefore;
        }
        break;
    default:
        break;
    }
    if (m_numbers.Next())
        ++m_unread;
}

} // namespace

int32_t LookupGts7Keyword(std::u16string& row, bool firstRow)
{
    std::u16string keyword = UpperTrimmed(std::u16string_view(row).substr(0, 8));
    const size_t blank = keyword.find(u' ');
    if (blank != std::u16string::npos)
        keyword = UpperTrimmed(std::u16string_view(row).substr(0, blank));
    const auto& table = Keywords();
    const auto it = std::lower_bound(table.begin(), table.end(), keyword,
                                     [](const TKeyword& k, const std::u16string& key) { return k.keyword < key; });
    if (it == table.end() || it->keyword != keyword)
        return firstRow ? 0 : GTS7_KIND_NONE;
    const int32_t kind = it->kind;
    if (kind != 0) {
        row.erase(0, std::min(row.size(), keyword.size()));
        row.erase(0, std::min(row.size(), row.find_first_not_of(u' ')));
    }
    return kind;
}

HRESULT Import_TopconGTS7Raw(IDRJob* job, int32_t model, uint32_t, IStream* source, int64_t* unread)
{
    if (unread)
        *unread = 0;
    TGts7Reader reader(job, model);
    uint32_t rowCount = 0;
    bool skipping = false;
    std::u16string text;
    const HRESULT hr = ForEachTopconRow(source, TTopconRowLayout{}, [&](std::u16string_view row) {
        // the transfer ends at its EOT
        const bool last = CutAtEndOfTransfer(row);
        if (last && TrimBlanksW(row).empty())
            return false;
        ++rowCount;
        text.assign(row);
        const int32_t kind = LookupGts7Keyword(text, rowCount == 1);
        // the rows of a resection's observations are the instrument's own: skipped up to the next station
        if (skipping && kind != KIND_STN) {
            // a keyword it does not know may be the damaged one of the station that ends them: the
            // rows after it go to the damaged station it opens
            if (kind == GTS7_KIND_NONE) {
                reader.Apply(kind, text);
                skipping = reader.Previous() != KIND_STN;
            }
            return !last;
        }
        skipping = kind == KIND_RES_OBS;
        reader.Apply(kind, text);
        return !last;
    });
    if (unread)
        *unread = reader.Unread();
    return hr;
}
