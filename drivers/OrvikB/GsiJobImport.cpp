#include "drivers/OrvikB/GsiJobImport.h"

#include "drivers/OrvikB/OrvikBDriver.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/ResectionRecord.h"
#include "platform/com/SmartRef.h"
#include "platform/ini/IniFile.h"
#include "platform/numbers/RealValue.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <string>

using namespace GSIFormat;

namespace {

const char* const kOptionKeys[4] = {"SmartFRTUpload", "ApplyLabel41ToCurrentMs", "DisableNewStnFromCoding", "LogFile"};
// Characters Windows would read into the option buffers (260 for yes/no, 256 for texts).
constexpr int kFlagBuffer = 260;
constexpr int kTextBuffer = 256;
// Instrument heights closer than this belong to one set-up.
constexpr double kSameHeight = 0.001;

QString OptionFile(IDRHost* host)
{
    QString path;
    for (int32_t folder : {DRH_FOLDER_SETTINGS, DRH_FOLDER_PROGRAM}) {
        CLWideStr f;
        if (!host || FAILED(host->GetFolder(folder, &f)))
            continue;
        path = f.ToQString() + QLatin1String(ORVIKB_OPTION_FILE);
        if (QFileInfo::exists(path))
            break;
    }
    return path;
}

QString OptionValue(IDRHost* host, int32_t option, int buffer)
{
    if (option < 0 || option > 3)
        return {};
    const QString path = OptionFile(host);
    if (path.isEmpty())
        return {};
    return IniReadString(path, QStringLiteral("Options"), QLatin1String(kOptionKeys[option])).left(buffer - 1);
}

std::u16string_view TextOf(const GSIWORD& w)
{
    return std::u16string_view(w.Text);
}

std::u16string WithoutLeadingZeros(std::u16string_view t)
{
    size_t z = 0;
    while (z + 1 < t.size() && t[z] == u'0')
        ++z;
    return std::u16string(t.substr(z));
}

const GSIWORD* Word(const ORVIKGSIROW& row, int32_t index)
{
    const int i = FindGsiWord(index, row);
    return i < 0 ? nullptr : &row.Words[i];
}

bool FirstWordIs(const ORVIKGSIROW& row, int32_t index)
{
    return row.WordCount > 0 && row.Words[0].WordIndex == index;
}

std::u16string PointText(const ORVIKGSIROW& row)
{
    const GSIWORD* w = Word(row, 11);
    return w ? std::u16string(TrimBlanksW(TextOf(*w))) : std::u16string();
}

// Point names of the file: the trimmed text with its first '~' made '_'.
std::u16string PointName(const ORVIKGSIROW& row)
{
    std::u16string name = PointText(row);
    const size_t t = name.find(u'~');
    if (t != std::u16string::npos)
        name[t] = u'_';
    return name;
}

bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    return QString::fromUtf16(a.data(), a.size()).compare(QString::fromUtf16(b.data(), b.size()), Qt::CaseInsensitive) == 0;
}

// Face 2 when the row's vertical angle is usable and beyond pi.
bool IsFace2(const ORVIKGSIROW& row)
{
    const GSIWORD* v = Word(row, 22);
    return v && IsUsableReal(v->Value, USABLE_LIMIT_DIALOG) && v->Value > PIGRE;
}

// The words that both job readers give a measured point alike: angles by face, distances that are
// not 0, the extra texts of 42 and 72, the target height of 87.
void ApplyMeasurementWord(IDRMeasuredPoint* mp, const GSIWORD& w, bool face2)
{
    switch (w.WordIndex) {
    case 21: mp->SetValue(face2 ? DRA_HZ_FACE2 : DRA_HZ, w.Value); break;
    case 22: mp->SetValue(face2 ? DRA_V_FACE2 : DRA_V, w.Value); break;
    case 31:
    case 32:
    case 33:
        if (w.Value != 0)
            mp->SetValue(w.WordIndex == 31 ? DRA_SDIST : w.WordIndex == 32 ? DRA_HDIST : DRA_DHEIGHT, w.Value);
        break;
    case 42: mp->SetExtraText(u"GSI42", w.Text); break;
    case 72: mp->SetExtraText(u"GSI72", w.Text); break;
    case 87: mp->SetTargetHeight(w.Value); break;
    }
}

void RemoveZeroSetRows(TGsiRowList& rows)
{
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const TGsiRowItem& r) {
                                  const GSIWORD* w = FirstWordIs(r.Row, 11) ? &r.Row.Words[0] : nullptr;
                                  return w && TextOf(*w).find(u"ZeroSet~") != std::u16string_view::npos;
                              }),
               rows.end());
}

} // namespace

namespace Import_OrvikEtSimilia {

// Row offsets of a group that are passed over; adding stops at 16.
class TRowIndicesSet {
public:
    void Add(size_t offset)
    {
        if (m_count < kMax && !Has(offset))
            m_items[m_count++] = offset;
    }
    bool Has(size_t offset) const { return std::find(m_items, m_items + m_count, offset) != m_items + m_count; }
    void Clear() { m_count = 0; }

private:
    static constexpr size_t kMax = 16;
    size_t m_items[kMax] = {};
    size_t m_count = 0;
};

enum class TGroupKind { Plain, Station, StatAny, FreeStation };

// The state of one read: the job, the pending code and the current objects (one reference each).
struct JobReadStatus {
    IDRJob* job = nullptr;
    std::u16string pendingCode;
    TSmartRef<IDRStation> station;
    TSmartRef<IDRMeasuredPoint> measured;
    TSmartRef<IDRKnownPoint> known;

    void ReleasePoints()
    {
        measured = {};
        known = {};
    }
    enum class TCodeTarget { Station, Measured, MeasuredOrKnown, Pending };
    // Gives a word's text (leading zeros removed) as code; a remark "0" is not applied.
    void SetCodeFromWord(const GSIWORD& w, TCodeTarget target)
    {
        const std::u16string code = WithoutLeadingZeros(TextOf(w));
        if (code.empty() || (w.WordIndex == 71 && code == u"0"))
            return;
        IDRJobObject* object = nullptr;
        switch (target) {
        case TCodeTarget::Station: object = station.Get(); break;
        case TCodeTarget::Measured: object = measured.Get(); break;
        case TCodeTarget::MeasuredOrKnown:
            object = measured ? static_cast<IDRJobObject*>(measured.Get()) : known.Get();
            break;
        case TCodeTarget::Pending: pendingCode = code; return;
        }
        if (object)
            object->SetCode(code.c_str());
    }
    TSmartRef<IDRStation> AddStation(const std::u16string& name)
    {
        TSmartRef<IDRStation> s;
        if (FAILED(job->AddStation(name.c_str(), s.Put())))
            s = {};
        station = s;
        return s;
    }
};

// One read of ImportGsiJob over the rows of the file.
class TGsiJobReader {
public:
    TGsiJobReader(IDRHost* host, IDRJob* job, int32_t model) : m_model(model)
    {
        m_status.job = job;
        m_applyLabel41 = ReadOrvikBOption(host, ORVIKB_OPTION_APPLY_LABEL41);
        m_noStationFromCode = ReadOrvikBOption(host, ORVIKB_OPTION_NO_STATION_FROM_CODE);
    }

    void Run(const TGsiRowList& rows)
    {
        int32_t previousBlock = -1;
        size_t e = 0;
        while (e < rows.size()) {
            const ORVIKGSIROW& row = rows[e].Row;
            TGroupKind kind = TGroupKind::Plain;
            size_t first = e, count = 1;
            m_skip.Clear();
            ResectionBlock block;
            m_record = nullptr;
            if (FirstWordIs(row, 11)) {
                const GSIWORD& w11 = row.Words[0];
                if (row.BlockNumber == 9999 && TextOf(w11) == u"APPFREESTATION") {
                    size_t f = e + 1;
                    while (f < rows.size() && FindGsiWord(84, rows[f].Row) < 0)
                        ++f;
                    if (f < rows.size()) {
                        kind = TGroupKind::FreeStation;
                        first = e + 1;
                        count = f - e;
                        m_status.job->CreateResection(RESECTION_KIND_FREE_STATION, &block);
                        m_record = block.Record;
                        SetRecordName(PointText(rows[f].Row));
                    }
                } else if (row.BlockNumber != previousBlock) {
                    size_t n = 1;
                    while (e + n < rows.size() && rows[e + n].Row.BlockNumber == row.BlockNumber)
                        ++n;
                    if (n > 1)
                        kind = GroupKindOf(rows, e, n);
                    if (kind != TGroupKind::Plain) {
                        count = n;
                        PrepareGroup(rows, e, n, kind);
                    }
                }
                previousBlock = row.BlockNumber;
            } else {
                previousBlock = -1;
            }
            m_kind = kind;
            for (size_t k = 0; k < count; ++k) {
                if (m_skip.Has(k))
                    continue;
                if (!ReadRow(rows[first + k]))
                    return; // the file goes on with something that is not a point or code row
            }
            if (kind == TGroupKind::FreeStation) {
                m_status.job->SolveResection(&block);
                m_status.job->ApplyResection(&block);
            }
            e = first + count;
        }
    }

private:
    static TGroupKind GroupKindOf(const TGsiRowList& rows, size_t e, size_t n)
    {
        if (GsiRowStartsWith(rows[e].Row, {11, 84}))
            return TGroupKind::Station;
        if (n > 2 && GsiRowStartsWith(rows[e].Row, {11, 21}) && GsiRowStartsWith(rows[e + 1].Row, {11, 21}) &&
            GsiRowStartsWith(rows[e + 2].Row, {11, 84})) {
            const std::u16string t = PointText(rows[e + 2].Row);
            if (t.size() >= 7 && SameTextIgnoringCase(std::u16string_view(t).substr(0, 7), u"StatAny"))
                return TGroupKind::StatAny;
        }
        return TGroupKind::Plain;
    }

    void PrepareGroup(const TGsiRowList& rows, size_t e, size_t n, TGroupKind kind)
    {
        if (kind == TGroupKind::Station) {
            for (size_t k = 0; k < n; ++k) {
                const ORVIKGSIROW& r = rows[e + k].Row;
                if (r.WordCount == 2 && GsiRowStartsWith(r, {11, 21}))
                    m_skip.Add(k); // angle-only reading
            }
            for (size_t k = 0; k + 1 < n; ++k) {
                const ORVIKGSIROW& r = rows[e + k].Row;
                const ORVIKGSIROW& next = rows[e + k + 1].Row;
                const GSIWORD* d = Word(next, 31);
                if (GsiRowStartsWith(r, {11, 21}) && GsiRowStartsWith(next, {11, 21, 31}) && d && d->Value > 0 &&
                    PointText(r) == PointText(next))
                    m_skip.Add(k); // the reading is repeated with a distance
            }
            if (n == 3 && rows[e + 1].Row.WordCount >= 5 && GsiRowStartsWith(rows[e + 1].Row, {11, 84}))
                m_skip.Add(0); // the first station row gives way to the fuller one
        } else if (kind == TGroupKind::StatAny) {
            std::u16string name = u"StatAny~001";
            for (size_t k = 0; k < n; ++k)
                if (FindGsiWord(84, rows[e + k].Row) >= 0) {
                    name = PointText(rows[e + k].Row);
                    break;
                }
            const size_t t = name.find(u'~');
            if (t != std::u16string::npos)
                name[t] = u'_';
            m_status.AddStation(name);
            m_skip.Add(0);
            m_skip.Add(1);
            m_skip.Add(3);
        }
    }

    void SetRecordName(const std::u16string& name)
    {
        if (m_record && m_record->StationName)
            m_record->StationName->Assign(name);
    }

    // False when the row ends the import.
    bool ReadRow(const TGsiRowItem& item)
    {
        const ORVIKGSIROW& row = item.Row;
        if (FirstWordIs(row, 11))
            return ReadPointRow(row);
        if (FirstWordIs(row, 41)) {
            ReadCodeRow(item);
            return true;
        }
        return false;
    }

    bool ReadPointRow(const ORVIKGSIROW& row)
    {
        using TT = JobReadStatus::TCodeTarget;
        JobReadStatus& s = m_status;
        const bool free = m_kind == TGroupKind::FreeStation;
        s.ReleasePoints();
        const std::u16string name = PointName(row);
        if (FindGsiWord(84, row) >= 0) {
            if (free)
                SetRecordName(name);
            else if (m_kind == TGroupKind::StatAny)
                ReopenOrAddStation(name);
            else
                s.AddStation(name);
            m_stationName = name;
            for (int32_t i = 1; i < row.WordCount; ++i) {
                const GSIWORD& w = row.Words[i];
                if (free) {
                    if (!m_record)
                        continue;
                    switch (w.WordIndex) {
                    case 84: m_record->StationE = w.Value; break;
                    case 85: m_record->StationN = w.Value; break;
                    case 86: m_record->StationH = w.Value; break;
                    case 87: m_targetHeight = w.Value; break;
                    case 88: m_record->InstrumentHeight = w.Value; break;
                    }
                    continue;
                }
                switch (w.WordIndex) {
                case 71: s.SetCodeFromWord(w, TT::Station); break;
                case 84:
                case 85:
                case 86:
                    if (s.station)
                        s.station->SetValue(DRA_EAST + (w.WordIndex - 84), w.Value);
                    break;
                case 87: m_targetHeight = w.Value; break;
                case 88:
                    if (s.station)
                        s.station->SetInstrumentHeight(w.Value);
                    break;
                }
            }
        } else if (FindGsiWord(21, row) >= 0) {
            if (m_model == 1 && SameTextIgnoringCase(name, m_stationName))
                return true; // the station's own point
            const bool face2 = IsFace2(row);
            if (free)
                AddResectionObservation(row, name);
            else
                AddObservation(row, name, face2);
        }
        if (!free && FindGsiWord(81, row) >= 0) {
            if (!s.measured && FAILED(s.job->AddKnownPoint(name.c_str(), s.known.Put())))
                s.known = {};
            IDRJobObject* target = s.measured ? static_cast<IDRJobObject*>(s.measured.Get()) : s.known.Get();
            for (int32_t i = 1; i < row.WordCount; ++i) {
                const GSIWORD& w = row.Words[i];
                if (w.WordIndex == 71)
                    s.SetCodeFromWord(w, TT::MeasuredOrKnown);
                else if (w.WordIndex >= 81 && w.WordIndex <= 83 && target)
                    target->SetValue(DRA_EAST + (w.WordIndex - 81), w.Value);
            }
        }
        return true;
    }

    void ReopenOrAddStation(const std::u16string& name)
    {
        int32_t index = -1;
        if (m_status.job->FindStation(name.c_str(), &index, 0) == S_OK && index >= 0) {
            m_status.job->ReopenStation(index);
            TSmartRef<IDRStation> st;
            if (FAILED(m_status.job->GetStation(index, st.Put())))
                st = {};
            m_status.station = st;
        } else {
            m_status.AddStation(name);
        }
    }

    void AddResectionObservation(const ORVIKGSIROW& row, const std::u16string& name)
    {
        if (!m_record || !ResectionHasRoom(*m_record))
            return; // the record has room for 16 observations; further ones are dropped
        ResectionObservation& o = m_record->Observations[m_record->ObservationCount];
        if (o.TargetName)
            o.TargetName->Assign(name);
        o.TargetHeight = m_targetHeight;
        for (int32_t i = 1; i < row.WordCount; ++i) {
            const GSIWORD& w = row.Words[i];
            switch (w.WordIndex) {
            case 21: o.Hz = w.Value; break;
            case 22: o.V = w.Value; break;
            case 31:
                if (w.Value != 0)
                    o.SlopeDistance = w.Value;
                break;
            case 87: o.TargetHeight = w.Value; break;
            }
        }
        ++m_record->ObservationCount;
    }

    void AddObservation(const ORVIKGSIROW& row, const std::u16string& name, bool face2)
    {
        using TT = JobReadStatus::TCodeTarget;
        JobReadStatus& s = m_status;
        if (const GSIWORD* h = Word(row, 88); h && s.station) {
            double current = UNDEFINED_REAL;
            s.station->GetInstrumentHeight(&current);
            if (!IsUsableReal(current, USABLE_LIMIT_DIALOG)) {
                s.station->SetInstrumentHeight(h->Value);
            } else if (std::fabs(current - h->Value) > kSameHeight) {
                // a new set-up over the same point
                const TSmartRef<IDRStation> old = s.station;
                if (const auto st = s.AddStation(m_stationName)) {
                    for (int32_t a = DRA_EAST; a <= DRA_HEIGHT; ++a) {
                        double v = UNDEFINED_REAL;
                        old->GetValue(a, &v);
                        st->SetValue(a, v);
                    }
                    st->SetInstrumentHeight(h->Value);
                }
            }
        }
        if (FAILED(s.job->AddMeasuredPoint(name.c_str(), s.measured.Put())))
            s.measured = {};
        if (!s.measured)
            return;
        const std::u16string pending = WithoutLeadingZeros(s.pendingCode);
        if (!pending.empty())
            s.measured->SetCode(pending.c_str());
        for (int32_t i = 1; i < row.WordCount; ++i) {
            const GSIWORD& w = row.Words[i];
            if (w.WordIndex == 21)
                s.measured->SetTargetHeight(m_targetHeight);
            if (w.WordIndex == 71)
                s.SetCodeFromWord(w, TT::Measured);
            else
                ApplyMeasurementWord(s.measured.Get(), w, face2);
        }
    }

    void ReadCodeRow(const TGsiRowItem& item)
    {
        const ORVIKGSIROW& row = item.Row;
        JobReadStatus& s = m_status;
        const std::u16string code(TextOf(row.Words[0]));
        const GSIWORD* w42 = Word(row, 42);
        const GSIWORD* w43 = Word(row, 43);
        if (m_model == 14) {
            if (code == u"DateTime" && w42 && w43) {
                s.station = {};
                s.ReleasePoints();
            } else if (code == u"1" && w42 && w43) {
                m_stationName = TextOf(*w42);
                if (const auto st = s.AddStation(m_stationName))
                    st->SetInstrumentHeight(0);
            }
            return;
        }
        if (!m_applyLabel41)
            s.pendingCode = code;
        else if (s.measured)
            s.SetCodeFromWord(row.Words[0], JobReadStatus::TCodeTarget::Measured);
        if (m_noStationFromCode || m_kind == TGroupKind::FreeStation || !w42 || !w43 || TextOf(*w42) == u"0" ||
            TextOf(*w43) == u"0")
            return;
        ORVIKGSIROW again;
        ParseGsiRow(item.Source.Str(), TGsiIndexSet{43}, {}, again);
        if (!again.IsValid)
            return;
        const GSIWORD* height = Word(again, 43);
        if (const auto st = s.AddStation(std::u16string(TextOf(*w42))); st && height)
            st->SetInstrumentHeight(height->Value);
        s.ReleasePoints();
        s.pendingCode.clear();
    }

    JobReadStatus m_status;
    int32_t m_model;
    bool m_applyLabel41 = false;
    bool m_noStationFromCode = false;
    TGroupKind m_kind = TGroupKind::Plain;
    TRowIndicesSet m_skip;
    ResectionRecord* m_record = nullptr;
    std::u16string m_stationName;
    double m_targetHeight = UNDEFINED_REAL;
};

} // namespace Import_OrvikEtSimilia

using namespace Import_OrvikEtSimilia;

namespace {

// A whole number of millimetres in a word of unit '.'; otherwise the word's value as it is.
double GetWordValueMm(const GSIWORD& w)
{
    if (w.Unit != u'.')
        return w.Value;
    const std::u16string_view t = TrimBlanksW(TextOf(w));
    if (t.empty() || t.size() > 9 || !std::all_of(t.begin(), t.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return w.Value;
    int64_t v = 0;
    for (char16_t c : t)
        v = v * 10 + (c - u'0');
    return double(v) / 1000.0;
}

void ImportCodedRows(IDRJob* job, const TGsiRowList& rows)
{
    JobReadStatus s;
    s.job = job;
    double targetHeight = UNDEFINED_REAL;
    for (const TGsiRowItem& item : rows) {
        const ORVIKGSIROW& row = item.Row;
        if (FirstWordIs(row, 11)) {
            s.ReleasePoints();
            const std::u16string name = PointText(row);
            const bool face2 = IsFace2(row);
            if (FAILED(job->AddMeasuredPoint(name.c_str(), s.measured.Put())) || !s.measured) {
                s.measured = {};
                continue;
            }
            s.measured->SetTargetHeight(targetHeight);
            for (int32_t i = 1; i < row.WordCount; ++i) {
                const GSIWORD& w = row.Words[i];
                if (w.WordIndex == 71)
                    s.measured->SetExtraText(u"GSI71", w.Text);
                else
                    ApplyMeasurementWord(s.measured.Get(), w, face2);
            }
        } else if (FirstWordIs(row, 41)) {
            const std::u16string_view code = TextOf(row.Words[0]);
            if (code == u"20") {
                s.ReleasePoints();
                const GSIWORD* w43 = Word(row, 43);
                const auto st = s.AddStation(w43 ? std::u16string(TrimBlanksW(TextOf(*w43))) : std::u16string());
                if (!st)
                    continue;
                if (const GSIWORD* w42 = Word(row, 42))
                    st->SetCode(w42->Text);
                if (const GSIWORD* w44 = Word(row, 44))
                    st->SetInstrumentHeight(GetWordValueMm(*w44));
            } else if (code == u"25" || code == u"31") {
                targetHeight = UNDEFINED_REAL;
                if (const GSIWORD* w42 = Word(row, 42))
                    targetHeight = GetWordValueMm(*w42);
            }
        }
    }
}

} // namespace

bool ReadOrvikBOption(IDRHost* host, int32_t option)
{
    const QString v = OptionValue(host, option, kFlagBuffer).trimmed();
    return v.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
           v.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

CLWideStr ReadOrvikBOptionText(IDRHost* host, int32_t option)
{
    return CLWideStr(OptionValue(host, option, kTextBuffer));
}

bool IsCodedGsiJob(const TGsiRowList& rows)
{
    if (rows.size() <= 2)
        return false;
    for (int i = 0; i < 2; ++i) {
        const ORVIKGSIROW& r = rows[i].Row;
        if (!r.IsValid || r.WordCount <= 2 || !GsiRowStartsWith(r, {41, 42, 43}))
            return false;
    }
    int32_t jobs = 0;
    return SameTextIgnoringCase(TextOf(rows[0].Row.Words[0]), u"10") &&
           SameTextIgnoringCase(TextOf(rows[1].Row.Words[0]), u"11") &&
           ScanIntegerText(rows[0].Row.Words[1].Text, jobs, 0) && jobs > 0;
}

HRESULT ImportCodedGsiJob(IDRHost*, IDRJob* job, int32_t, IStream* source)
{
    TGsiRowList rows;
    const HRESULT hr = ReadGsiRows(source, rows);
    if (SUCCEEDED(hr) && job)
        ImportCodedRows(job, rows);
    return hr;
}

HRESULT ImportGsiJob(IDRHost* host, IDRJob* job, int32_t model, IStream* source)
{
    TGsiRowList rows;
    const HRESULT hr = ReadGsiRows(source, rows);
    if (FAILED(hr) || !job)
        return hr;
    if (IsCodedGsiJob(rows)) {
        ImportCodedRows(job, rows);
        return S_OK;
    }
    TGsiJobReader reader(host, job, model);
    RemoveZeroSetRows(rows);
    reader.Run(rows);
    return S_OK;
}

HRESULT ImportGsiKnownPoints(IDRHost*, IDRJob* job, int32_t, IStream* source)
{
    TGsiRowList rows;
    const HRESULT hr = ReadGsiRows(source, rows);
    if (FAILED(hr) || !job)
        return hr;
    RemoveZeroSetRows(rows);
    JobReadStatus s;
    s.job = job;
    using TT = JobReadStatus::TCodeTarget;
    for (const TGsiRowItem& item : rows) {
        const ORVIKGSIROW& row = item.Row;
        if (FirstWordIs(row, 41)) {
            s.SetCodeFromWord(row.Words[0], TT::Pending);
            continue;
        }
        if (!FirstWordIs(row, 11))
            break; // what was read stays in the job
        s.ReleasePoints();
        const std::u16string name = PointName(row);
        int first = 84;
        if (FindGsiWord(84, row) < 0) {
            if (FindGsiWord(81, row) < 0)
                continue;
            int32_t index = -1;
            if (job->FindKnownPoint(name.c_str(), &index, 0) == S_OK && index >= 0)
                continue;
            first = 81;
        }
        if (FAILED(job->AddKnownPoint(name.c_str(), s.known.Put())) || !s.known) {
            s.known = {};
            continue;
        }
        if (first == 81) {
            const std::u16string pending = WithoutLeadingZeros(s.pendingCode);
            if (!pending.empty())
                s.known->SetCode(pending.c_str());
        }
        for (int32_t i = 1; i < row.WordCount; ++i) {
            const GSIWORD& w = row.Words[i];
            if (w.WordIndex == 71)
                s.SetCodeFromWord(w, TT::MeasuredOrKnown);
            else if (w.WordIndex >= first && w.WordIndex <= first + 2)
                s.known->SetValue(DRA_EAST + (w.WordIndex - first), w.Value);
        }
    }
    return S_OK;
}

HRESULT ImportOrvikB(IDRHost* host, IDRJob* job, int32_t model, IStream* source)
{
    return model == ORVIKB_MODEL_KNOWN_POINTS ? ImportGsiKnownPoints(host, job, model, source)
                                              : ImportGsiJob(host, job, model, source);
}
