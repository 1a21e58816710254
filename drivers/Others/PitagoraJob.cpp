#include "drivers/Others/PitagoraJob.h"

#include <algorithm>

#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/RowNumbers.h"
#include "drivers/framework/TextRows.h"
#include "platform/com/SmartRef.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/RealValue.h"
#include "platform/storage/TextStream.h"
#include "platform/strings/Split.h"

#include <QString>

#include <string>
#include <vector>

namespace {

bool IsUsable(double v)
{
    return IsUsableReal(v, USABLE_LIMIT_DIALOG);
}

std::u16string Code(int32_t station, int32_t point = -1)
{
    return QString::number(1000 * (station + 1) + point + 1).toStdU16String();
}

std::u16string Distance(double v)
{
    CLWideStr t;
    FormatDistanceText(NumberUnitSettings{}, 0, 3, t, v);
    return t.Str();
}

std::u16string Angle(double v)
{
    CLWideStr t;
    FormatAngleText(NumberUnitSettings{}, 0, 4, t, v);
    return t.Str();
}

// An azimuth or orientation in 0..2pi; empty when it is not usable.
std::u16string FullCircle(double v)
{
    return IsUsable(v) ? Angle(angRound0_2PIGRE(v)) : std::u16string();
}

double ValueOf(IDRJobObject* o, int32_t attribute)
{
    double v = UNDEFINED_REAL;
    if (o)
        o->GetValue(attribute, &v);
    return v;
}

std::u16string TextOrZero(IDRJobObject* o)
{
    CLWideStr t;
    if (o)
        o->GetAltText(&t);
    return t.IsEmpty() ? std::u16string(u"0") : t.Str();
}

std::u16string NameOf(IDRJobObject* o)
{
    CLWideStr t;
    if (o)
        o->GetName(&t);
    return t.Str();
}

double InstrumentHeight(IDRStation* st)
{
    double h = UNDEFINED_REAL;
    st->GetInstrumentHeight(&h);
    return IsUsable(h) ? h : 0.0;
}

// Index of the station of that name, or -1: from index first on (last < 0) or within first..last.
int32_t StationIndex(IDRJob* job, const std::u16string& name, int32_t first, int32_t last = -1)
{
    TSmartRef<IDRStation> st;
    const HRESULT hr = last < 0 ? job->FindStationFrom(name.c_str(), st.Put(), first)
                                : job->FindStationInRange(name.c_str(), st.Put(), first, last);
    int32_t index = -1;
    if (hr == S_OK && st && job->GetStationIndex(st.Get(), &index) == S_OK)
        return index;
    return -1;
}

std::u16string Join(const std::vector<std::u16string>& fields, bool trailing)
{
    std::u16string row;
    for (size_t i = 0; i < fields.size(); ++i) {
        row += fields[i];
        if (trailing || i + 1 < fields.size())
            row += u'|';
    }
    return row;
}

// The measurement fields that point and link rows share: SD, V, Hz, TH.
void Measurements(IDRMeasuredPoint* mp, std::vector<std::u16string>& f)
{
    double th = UNDEFINED_REAL;
    mp->GetTargetHeight(&th);
    f.push_back(Distance(ValueOf(mp, DRA_SDIST)));
    f.push_back(Angle(ValueOf(mp, DRA_V)));
    f.push_back(Angle(ValueOf(mp, DRA_HZ)));
    f.push_back(Distance(th));
}

// HD, AZ, X, Y, Z of a point seen from its station.
void Position(IDRStation* st, IDRMeasuredPoint* mp, std::vector<std::u16string>& f)
{
    const double sx = ValueOf(st, DRA_EAST), sy = ValueOf(st, DRA_NORTH);
    const double px = ValueOf(mp, DRA_EAST), py = ValueOf(mp, DRA_NORTH);
    f.push_back(Distance(ValueOf(mp, DRA_HDIST)));
    const bool located = IsUsable(sx) && IsUsable(sy) && IsUsable(px) && IsUsable(py);
    f.push_back(located ? FullCircle(lcAzimut(sx, sy, px, py)) : std::u16string());
    f.push_back(Distance(px));
    f.push_back(Distance(py));
    f.push_back(Distance(ValueOf(mp, DRA_HEIGHT)));
}

struct TStationItem {
    TSmartRef<IDRStation> station;
    std::vector<TSmartRef<IDRMeasuredPoint>> points;
};

} // namespace

HRESULT WritePitagoraJob(IDRJob* job, int32_t, const char16_t* jobName, IStream* target, uint32_t)
{
    if (!job || !target)
        return E_POINTER;
    int32_t n = 0;
    job->GetStationCount(&n);
    std::vector<TStationItem> stations(size_t(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
        TStationItem& item = stations[size_t(i)];
        if (FAILED(job->GetStation(i, item.station.Put())))
            item.station = {};
        if (!item.station)
            continue;
        int32_t count = 0;
        item.station->GetMeasuredPointCount(&count);
        // codes of a station's points must stay below the next station's code
        if (count > PITAGORA_MAX_POINTS)
            return CO_E_SCM_ERROR;
        for (int32_t k = 0; k < count; ++k) {
            TSmartRef<IDRMeasuredPoint> mp;
            if (FAILED(item.station->GetMeasuredPoint(k, mp.Put())))
                mp = {};
            item.points.push_back(mp);
        }
    }
    TSmartRef<ITextStream> text;
    const HRESULT hr = StgLinkTextFile(target, STG_TEXT_WRITE, 0, text.Put());
    if (FAILED(hr))
        return hr;
    auto line = [&](const std::u16string& row) { text->WriteLine(row.c_str()); };
    line(std::u16string(TrimBlanksW(jobName ? jobName : u"")));

    line(u"STAZIONI");
    for (int32_t i = 0; i < n; ++i)
        if (IDRStation* st = stations[size_t(i)].station.Get())
            line(Join({Code(i), Distance(InstrumentHeight(st)), TextOrZero(st)}, false));

    line(u"PUNTI");
    for (int32_t i = 0; i < n; ++i) {
        const TStationItem& item = stations[size_t(i)];
        if (!item.station)
            continue;
        std::u16string back = u"0";
        for (size_t k = 0; i >= 1 && k < item.points.size(); ++k) {
            const int32_t j = item.points[k] ? StationIndex(job, NameOf(item.points[k].Get()), 0, i - 1) : -1;
            if (j >= 0) {
                back = Code(j);
                break;
            }
        }
        const std::u16string ih = Distance(InstrumentHeight(item.station.Get()));
        for (size_t k = 0; k < item.points.size(); ++k) {
            IDRMeasuredPoint* mp = item.points[k].Get();
            if (!mp || StationIndex(job, NameOf(mp), 0) >= 0)
                continue;
            std::vector<std::u16string> f{Code(i, int32_t(k)), back};
            Measurements(mp, f);
            f.push_back(TextOrZero(mp));
            f.push_back(ih);
            Position(item.station.Get(), mp, f);
            line(Join(f, true));
        }
    }

    // links: forward to a later station, backward to an earlier one
    for (const bool forward : {true, false}) {
        line(forward ? u"COLLEGAMENTI AVANTI" : u"COLLEGAMENTI INDIETRO");
        for (int32_t i = forward ? 0 : 1; i < (forward ? n - 1 : n); ++i) {
            const TStationItem& item = stations[size_t(i)];
            if (!item.station)
                continue;
            const std::u16string ih = Distance(InstrumentHeight(item.station.Get()));
            for (const auto& p : item.points) {
                if (!p)
                    continue;
                const std::u16string name = NameOf(p.Get());
                const int32_t j = forward ? StationIndex(job, name, i + 1) : StationIndex(job, name, 0, i - 1);
                if (j < 0)
                    continue;
                std::vector<std::u16string> f{Code(i)};
                if (forward)
                    f.push_back(TextOrZero(p.Get()));
                f.push_back(Code(j));
                Measurements(p.Get(), f);
                f.push_back(ih);
                Position(item.station.Get(), p.Get(), f);
                if (forward) {
                    double orientation = UNDEFINED_REAL;
                    if (IDRStation* linked = stations[size_t(j)].station.Get())
                        linked->GetOrientation(&orientation);
                    f.push_back(FullCircle(orientation));
                }
                line(Join(f, false));
            }
        }
    }

    line(u"COMMENTI");
    line(u"STAZ. BASE");
    if (IDRStation* first = n > 0 ? stations[0].station.Get() : nullptr) {
        double orientation = UNDEFINED_REAL;
        first->GetOrientation(&orientation);
        line(Join({Distance(ValueOf(first, DRA_EAST)), Distance(ValueOf(first, DRA_NORTH)),
                   Distance(ValueOf(first, DRA_HEIGHT)), FullCircle(orientation)},
                  false));
    } else {
        line(u"0.000|0.000|0.000|0.0000");
    }
    line(u"DISEGNO");
    line(u"END");
    return hr;
}

namespace {

enum TPitagoraSection {
    SEC_NONE = 0,
    SEC_NAME = 1,
    SEC_STATIONS,
    SEC_POINTS,
    SEC_FORWARD,
    SEC_BACKWARD,
    SEC_COMMENTS,
    SEC_BASE,
    SEC_DRAWING,
    SEC_LOST // after a header that did not read: the rows of a section not known, told
};

// The headers of the file; END closes it.
constexpr struct {
    const char* name;
    TPitagoraSection section;
} kSections[] = {{"STAZIONI", SEC_STATIONS},
                 {"PUNTI", SEC_POINTS},
                 {"COLLEGAMENTI AVANTI", SEC_FORWARD},
                 {"COLLEGAMENTI INDIETRO", SEC_BACKWARD},
                 {"COMMENTI", SEC_COMMENTS},
                 {"STAZ. BASE", SEC_BASE},
                 {"DISEGNO", SEC_DRAWING},
                 {"END", SEC_NONE}};

QString HeaderText(std::u16string_view header)
{
    return QString::fromUtf16(header.data(), header.size()).trimmed().toUpper();
}

TPitagoraSection SectionOf(std::u16string_view header)
{
    const QString h = HeaderText(header);
    for (const auto& s : kSections)
        if (h == QLatin1String(s.name))
            return s.section;
    return SEC_NONE;
}

// The start of a header, as a transfer broken inside one leaves it.
bool IsHeaderStart(std::u16string_view row)
{
    const QString h = HeaderText(row);
    for (const auto& s : kSections)
        if (QLatin1String(s.name).startsWith(h))
            return true;
    return false;
}

// The section of a header holding damaged bytes, each taken for any one character or for one
// put in between: the one header it fits, SEC_LOST when it fits several or is the start of one,
// SEC_NONE when none (a row of no header, a stray line).
TPitagoraSection SectionOfDamaged(std::u16string_view header)
{
    const QString h = HeaderText(header);
    QString without;
    for (const QChar c : h)
        if (!IsDamagedByteW(c.unicode()))
            without += c;
    if (without.trimmed().isEmpty())
        return SEC_NONE;
    without = without.trimmed();
    TPitagoraSection found = SEC_NONE;
    for (const auto& s : kSections) {
        const QLatin1String name(s.name);
        bool fits = without == name;
        if (!fits && h.size() == name.size()) {
            fits = true;
            for (qsizetype i = 0; i < h.size() && fits; ++i)
                fits = IsDamagedByteW(h[i].unicode()) || h[i] == name[i];
        }
        if (!fits)
            continue;
        if (found != SEC_NONE && found != s.section)
            return SEC_LOST;
        found = s.section == SEC_NONE ? SEC_LOST : s.section; // a damaged END ends nothing for sure
    }
    // the start of a header, the rest of it lost: a header all the same, of no section known
    if (found == SEC_NONE && std::any_of(std::begin(kSections), std::end(kSections),
                                         [&](const auto& s) { return QLatin1String(s.name).startsWith(without); }))
        return SEC_LOST;
    return found;
}

// Whether the row is made of what headers are made of: letters, digits, blanks and points.
bool HasHeaderCharactersOnly(std::u16string_view row)
{
    return std::all_of(row.begin(), row.end(),
                       [](char16_t c) { return c == u' ' || c == u'.' || c == u'\t' || QChar(c).isLetterOrNumber(); });
}

int32_t StationIndexOfCode(const std::u16string& code)
{
    // a blank code is the first station's; a damaged one (a letter, a NUL) is no station's
    const int32_t c = LStrToIntDefW(code, IsBlankField(code) ? 100 : -1);
    if (c < 0)
        return -1;
    return c >= 1000 ? c / 1000 - 1 : c / 100 - 1;
}

class TPitagoraRead {
public:
    explicit TPitagoraRead(IDRJob* job) : m_job(job) {}

    void Row(std::u16string_view row)
    {
        const bool blank = TrimBlanksW(row).empty();
        if (!m_named || row.find(u'|') == std::u16string_view::npos) {
            if (!m_named) {
                m_named = true; // the job name is not kept in the job
                m_section = SEC_NAME;
            } else if (!blank) {
                // A blank line an editor left is no header, and neither is a line of signs no
                // header has (a stray line among the stations): the section goes on after them,
                // and the stray line is told.
                if (!HasHeaderCharactersOnly(row)) {
                    ++m_unread;
                    // a header with a damaged byte still ends the section before it: its rows
                    // are those of the one header it fits, or of none known (left out, told)
                    if (const TPitagoraSection damaged = SectionOfDamaged(row); damaged != SEC_NONE)
                        m_section = damaged;
                    return;
                }
                const TPitagoraSection was = m_section;
                m_section = SectionOf(row);
                m_cutAtEnd = m_section == SEC_NONE && was >= SEC_STATIONS && was <= SEC_COMMENTS && !IsHeaderStart(row);
            }
            return;
        }
        m_cutAtEnd = false;
        if (m_section < SEC_STATIONS)
            return;
        m_f = SplitBySepW(row, u'|');
        if (m_f.empty())
            return;
        bool placed = true;
        switch (m_section) {
        case SEC_STATIONS:
            placed = Station();
            break;
        case SEC_POINTS:
            placed = m_f.size() > 12 && Observation(1, 5, 4, 3, 9, 6, true);
            break;
        case SEC_FORWARD:
            placed = m_f.size() > 13 && Observation(3, 6, 5, 4, 9, 7, false);
            break;
        case SEC_BACKWARD:
            placed = m_f.size() > 11 && Observation(2, 5, 4, 3, 8, 6, false);
            break;
        case SEC_COMMENTS:
            Comment();
            break;
        case SEC_LOST:
            placed = false;
            break;
        default:
            break;
        }
        // a damaged number (a letter, a NUL) is missing from what the row placed: told
        if (m_numbers.Next() || !placed)
            ++m_unread;
    }

    // Rows of stations and observations of which nothing could be placed: too few fields, or a
    // station code of no station read. A row without separators that names no section is a
    // header of a part the reader does not know, unless it is the last row of the file: then it
    // is the start of a record that the transfer broke off.
    int64_t Unread() const { return m_unread + (m_cutAtEnd ? 1 : 0); }

private:
    const std::u16string& F(int k) const { return m_f[size_t(k - 1)]; }
    double Distance(int k) const
    {
        double v = UNDEFINED_REAL;
        m_numbers.Distance(F(k), v, m_units);
        return v;
    }
    double Angle(int k) const
    {
        double v = UNDEFINED_REAL;
        m_numbers.Angle(F(k), v, m_units);
        return v;
    }

    // False when the row is too short to be a station. Points name their station by its place
    // among the station rows, so a row that cannot be read whole (too short, or its name damaged)
    // still opens one, marked damaged: its points stay with it, off the stations after it.
    bool Station()
    {
        const bool whole = m_f.size() > 2;
        // a station named by the part of its name before a NUL would be another station
        const bool named = m_numbers.Text(F(1));
        TSmartRef<IDRStation> st;
        const HRESULT hr =
            whole && named ? m_job->AddStation(F(1).c_str(), st.Put()) : m_job->AddDamagedStation(st.Put());
        if (!whole)
            return false;
        if (FAILED(hr) || !st)
            return true; // the job's own refusal, which the job tells
        st->SetInstrumentHeight(Distance(2));
        if (!F(3).empty() && F(3) != u"0" && m_numbers.Text(F(3)))
            st->SetAltText(F(3).c_str());
        return true;
    }

    // Point rows (points named by their code, with a text) and link rows (named by the linked
    // station's code): fields of the name, Hz, V, SD, HD and TH. False when the row's station
    // code names no station that was read.
    bool Observation(int name, int hz, int v, int sd, int hd, int th, bool point)
    {
        // a damaged station code would name another station, a damaged name another point
        if (!m_numbers.Text(F(1)) || !m_numbers.Text(F(name)))
            return true;
        const int32_t index = StationIndexOfCode(F(1));
        TSmartRef<IDRStation> st;
        if (m_job->ReopenStation(index) != S_OK || FAILED(m_job->GetStation(index, st.Put())) || !st)
            return false;
        TSmartRef<IDRMeasuredPoint> mp;
        const std::u16string pointName(TrimBlanksW(F(name)));
        if (FAILED(st->AddMeasuredPoint(pointName.c_str(), nullptr, mp.Put())) || !mp)
            return true; // the job's own refusal, which the job tells
        mp->SetTargetHeight(Distance(th));
        if (point) {
            const std::u16string text(TrimBlanksW(F(7)));
            if (!text.empty() && text != u"0" && m_numbers.Text(text))
                mp->SetAltText(text.c_str());
        }
        mp->SetValue(DRA_HZ, Angle(hz));
        mp->SetValue(DRA_V, Angle(v));
        const double slope = Distance(sd);
        if (IsUsable(slope))
            mp->SetValue(DRA_SDIST, slope);
        else
            mp->SetValue(DRA_HDIST, Distance(hd));
        return true;
    }

    void Comment()
    {
        if (m_f.size() <= 1 || !m_numbers.Text(F(1)) || !m_numbers.Text(F(2)))
            return;
        const QString key = QString::fromStdU16String(std::u16string(TrimBlanksW(F(1))));
        const std::u16string comment(TrimBlanksW(F(2)));
        if (key.isEmpty() || comment.empty())
            return;
        auto matches = [&](IDRJobObject* o) {
            CLWideStr t;
            o->GetAltText(&t);
            return t.ToQString().compare(key, Qt::CaseInsensitive) == 0;
        };
        int32_t n = 0;
        m_job->GetStationCount(&n);
        for (int32_t i = 0; i < n; ++i) {
            TSmartRef<IDRStation> st;
            if (FAILED(m_job->GetStation(i, st.Put())) || !st)
                continue;
            if (matches(st.Get()))
                st->SetCode(comment.c_str());
            int32_t count = 0;
            st->GetMeasuredPointCount(&count);
            for (int32_t k = 0; k < count; ++k) {
                TSmartRef<IDRMeasuredPoint> mp;
                if (SUCCEEDED(st->GetMeasuredPoint(k, mp.Put())) && mp && matches(mp.Get()))
                    mp->SetCode(comment.c_str());
            }
        }
    }

    IDRJob* m_job;
    const NumberUnitSettings m_units;
    bool m_named = false;
    TPitagoraSection m_section = SEC_NONE;
    std::vector<std::u16string> m_f;
    int64_t m_unread = 0;
    mutable TRowNumbers m_numbers; // the numbers of the row being read
    bool m_cutAtEnd = false;       // the last row read was a record broken off before its first '|'
};

} // namespace

HRESULT Import_Pitagora(IDRJob* job, int32_t, int32_t, IStream* source, int64_t* unreadRows)
{
    if (!job || !source)
        return E_POINTER;
    TPitagoraRead read(job);
    const HRESULT hr = ForEachTextRow(source, [&](std::u16string_view line) {
        read.Row(line);
        return S_OK;
    });
    if (unreadRows)
        *unreadRows = read.Unread();
    return hr;
}
