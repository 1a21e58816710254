#include "drivers/Orvik/OrvikGsiImport.h"

#include "drivers/framework/GsiJobWords.h"
#include "drivers/framework/GsiLineReader.h"
#include "platform/numbers/RealValue.h"

#include <QString>

#include <algorithm>
#include <cmath>

using namespace GSIFormat;

namespace {

std::u16string_view TextOf(const GSIWORD& w)
{
    return std::u16string_view(w.Text);
}

// The first word of that index that read: one that did not read has no value to give.
const GSIWORD* Word(const ORVIKGSIROW& row, int32_t index)
{
    return FindReadGsiWord(index, row);
}

// Instrument heights closer than this belong to one set-up.
constexpr double kSameSetUpHeight = 0.001;

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    return QString::fromUtf16(a.data(), a.size())
               .compare(QString::fromUtf16(b.data(), b.size()), Qt::CaseInsensitive) == 0;
}

enum class TReader { Generic, Recorder };

// One read of a GSI stream by ImportOrvikGsiJob or ImportFalcoRecorderJob.
class TOrvikGsiRead {
public:
    TOrvikGsiRead(IDRJob* job, int32_t model, TReader reader) : m_job(job), m_model(model), m_reader(reader) {}

    void Run(IStream* source)
    {
        TGsiLineReader lines(source);
        while (lines.Next(m_row, &m_source)) {
            // a row that did not read whole is read word by word, so that what it stood for (a
            // station, a point, a code) is still opened and keeps what belongs to it
            if (!m_row.IsValid && !m_row.IsMessage && ReadDamagedGsiRow(m_source.Str(), {}, {}, m_reparsed))
                m_row = m_reparsed;
            if (m_row.IsMessage || m_row.WordCount == 0) {
                CountRest(lines);
                return;
            }
            const int32_t first = m_row.Words[0].WordIndex;
            bool used = true;
            if (first == 11)
                used = PointRow();
            else if (first == 41)
                used = CodeRow();
            else if (!m_row.IsValid) {
                // a damaged row of no kind that can be told: what it may have handed on to the
                // rows after it (a code, a target height) is missing for them
                m_pendingCode.clear();
                m_targetHeight = UNDEFINED_REAL;
                ReleasePoints();
            } else {
                CountRest(lines);
                return;
            }
            // a row cut short that gave nothing is told, and so is a broken row (a NUL, a word
            // that does not read) even when its words before the fault were placed: the damaged
            // word is missing from the job; a whole row the reader has nothing to do with is left
            // aside on purpose
            if (!m_row.IsValid || (!used && m_row.CutShort))
                ++m_unread;
        }
    }

    // Point and code rows of which nothing could be placed.
    int64_t Unread() const { return m_unread; }

private:
    // A row that holds something and no word of the format (noise, a file of another kind, a
    // word cut off at the start of the row); a stored end-of-file byte is not that.
    bool IsUnreadable() const
    {
        if (m_row.IsMessage || m_row.IsValid)
            return false;
        const std::u16string_view text(m_source.Str());
        return std::any_of(text.begin(), text.end(), [](char16_t c) { return c > u' '; });
    }

    // The row that ended the read, and the rest of the stream: its point and code rows are not
    // read, and neither are rows that hold no word of the format.
    void CountRest(TGsiLineReader& lines)
    {
        if (IsUnreadable())
            ++m_unread;
        while (lines.Next(m_row, &m_source)) {
            const bool pointOrCode =
                !m_row.IsMessage && m_row.IsValid && (m_row.Words[0].WordIndex == 11 || m_row.Words[0].WordIndex == 41);
            if (pointOrCode || IsUnreadable())
                ++m_unread;
        }
    }

    enum class TCodeKind { Pending, Station, Point };

    void ReleasePoints()
    {
        m_measured = {};
        m_known = {};
    }

    void SetCodeFromWord(const GSIWORD& w, TCodeKind kind)
    {
        const std::u16string text(TextOf(w));
        IDRJobObject* target = nullptr;
        switch (kind) {
        case TCodeKind::Pending:
            m_pendingCode = text;
            return;
        case TCodeKind::Station:
            target = m_station.Get();
            break;
        case TCodeKind::Point:
            target = m_measured ? static_cast<IDRJobObject*>(m_measured.Get()) : m_known.Get();
            break;
        }
        if (target)
            target->SetCode(text.c_str());
    }

    void AddStation(std::u16string_view name)
    {
        m_station = {};
        const std::u16string n(name);
        if (FAILED(m_job->AddStation(n.c_str(), m_station.Put())))
            m_station = {};
        m_stationDamaged = false;
        ReleasePoints();
    }

    // The station of a row whose name did not read: it keeps its place among the stations and
    // takes the readings after it, so that they never join the station before.
    void AddDamagedStation()
    {
        m_station = {};
        if (FAILED(m_job->AddDamagedStation(m_station.Put())))
            m_station = {};
        m_stationDamaged = true;
        ReleasePoints();
    }

    // False when the row is neither a station, an observation nor a coordinate row.
    bool PointRow()
    {
        const std::u16string name(IsDamagedGsiWord(m_row, 0) ? std::u16string_view() : TrimBlanksW(TextOf(m_row.Words[0])));
        bool used = true;
        if (FindGsiWord(84, m_row) >= 0)
            StationRow(name);
        else if (FindGsiWord(21, m_row) >= 0)
            ObservationRow(name);
        else
            used = false;
        if (FindGsiWord(81, m_row) >= 0) {
            CoordinateWords(name);
            used = true;
        }
        return used;
    }

    void StationRow(const std::u16string& name)
    {
        m_stationName = name;
        m_stationNameLost = IsDamagedGsiWord(m_row, 0);
        if (m_stationNameLost)
            AddDamagedStation();
        else
            AddStation(name);
        m_stationSeen = true;
        if (MayHaveLostGsiWord(m_row, 87))
            m_targetHeight = UNDEFINED_REAL; // the rows after have none rather than the one before
        for (int32_t i = 1; i < m_row.WordCount; ++i) {
            const GSIWORD& w = m_row.Words[i];
            if (IsDamagedGsiWord(m_row, i))
                continue;
            switch (w.WordIndex) {
            case 71:
                SetCodeFromWord(w, TCodeKind::Station);
                break;
            case 84:
            case 85:
            case 86:
                if (m_station)
                    m_station->SetValue(DRA_EAST + (w.WordIndex - 84), w.Value);
                break;
            case 87:
                m_targetHeight = w.Value;
                break;
            case 88:
                if (m_station)
                    m_station->SetInstrumentHeight(w.Value);
                break;
            }
        }
    }

    // Observation rows name their station in word 49. The n-th change of name selects the job's
    // station n, unless that station carries another name and one of this name exists: stations
    // made out of the switches' order (a new set-up made by a height change) would otherwise
    // take the observations of another station.
    bool SwitchStation()
    {
        const GSIWORD* w49 = Word(m_row, 49);
        if (!w49)
            return false;
        const std::u16string name(TrimBlanksW(TextOf(*w49)));
        if (m_stationNameLost) {
            // the station row before did not give its name: this is it, no change of station
            m_stationNameLost = false;
            m_stationName = name;
            return false;
        }
        if (name == m_stationName)
            return false;
        m_stationName = name;
        m_pendingCode.clear();
        m_station = {};
        int32_t index = m_switchCounter;
        TSmartRef<IDRStation> byCounter;
        CLWideStr counterName;
        const bool counterHasName = SUCCEEDED(m_job->GetStation(index, byCounter.Put())) && byCounter &&
                                    SUCCEEDED(byCounter->GetName(&counterName)) && counterName.Str() == name;
        if (!counterHasName) {
            TSmartRef<IDRStation> named;
            if (m_job->FindStationFrom(name.c_str(), named.Put(), m_switchCounter) != S_OK || !named) {
                named = {};
                m_job->FindStationFrom(name.c_str(), named.Put(), 0);
            }
            int32_t found = -1;
            if (named && m_job->GetStationIndex(named.Get(), &found) == S_OK && found >= 0)
                index = found;
        }
        if (FAILED(m_job->SelectStation(index, m_station.Put())))
            m_station = {};
        ++m_switchCounter;
        return true;
    }

    // An instrument height on an observation row of the generic reader: a station without a
    // height takes it, a differing one starts a new set-up (without a name when the station's
    // did not read). One that did not read cannot tell whether the set-up changed: the readings
    // from here on go to a station without a name, never to a set-up they may not belong to.
    void ObservationHeight()
    {
        double current = UNDEFINED_REAL;
        m_station->GetInstrumentHeight(&current);
        const GSIWORD* h = Word(m_row, 88);
        if (!h) {
            if (MayHaveLostGsiWord(m_row, 88) && IsUsableReal(current, USABLE_LIMIT_DIALOG))
                AddDamagedStation();
            return;
        }
        if (!m_stationDamaged) {
            if (ApplyGsiObservationHeight(m_job, m_station, m_stationName, h->Value))
                ReleasePoints();
            return;
        }
        if (!IsUsableReal(current, USABLE_LIMIT_DIALOG)) {
            m_station->SetInstrumentHeight(h->Value);
            return;
        }
        if (std::fabs(current - h->Value) <= kSameSetUpHeight)
            return;
        const TSmartRef<IDRStation> old = m_station;
        AddDamagedStation();
        if (!m_station)
            return;
        for (int32_t a = DRA_EAST; a <= DRA_HEIGHT; ++a) {
            double v = UNDEFINED_REAL;
            old->GetValue(a, &v);
            m_station->SetValue(a, v);
        }
        m_station->SetInstrumentHeight(h->Value);
    }

    void ObservationRow(const std::u16string& name)
    {
        // a reading that names its station by a word that did not read cannot tell its station:
        // it is left out, and the station goes on as it was
        const bool stationLost = MayHaveLostGsiWord(m_row, 49);
        const bool switched = !stationLost && SwitchStation();
        if (!switched && m_reader == TReader::Generic && m_station)
            ObservationHeight();
        const bool face2 = IsGsiFace2(m_row);
        m_measured = {};
        // a reading whose name did not read, or of which no reading did, is left out with all it holds
        const bool lost = IsDamagedGsiWord(m_row, 0) || stationLost || (!m_row.IsValid && !HasReadGsiMeasurement(m_row));
        const HRESULT hr =
            lost ? m_job->AddDamagedMeasuredPoint(m_measured.Put()) : m_job->AddMeasuredPoint(name.c_str(), m_measured.Put());
        if (FAILED(hr))
            m_measured = {};
        m_known = {};
        if (!m_measured)
            return;
        m_measured->SetCode(m_pendingCode.c_str());
        // without its vertical angle the face of the horizontal one is not known: both are missing
        const bool faceLost = MayHaveLostGsiWord(m_row, 22);
        for (int32_t i = 1; i < m_row.WordCount; ++i) {
            const GSIWORD& w = m_row.Words[i];
            if (w.WordIndex == 21)
                m_measured->SetTargetHeight(m_targetHeight);
            if (IsDamagedGsiWord(m_row, i) || (faceLost && w.WordIndex == 21))
                continue;
            if (w.WordIndex == 71)
                SetCodeFromWord(w, TCodeKind::Point);
            else
                ApplyGsiMeasurementWord(m_measured.Get(), w, face2);
        }
        // what of the row did not read is missing, never what another row handed on
        if (MayHaveLostGsiWord(m_row, 71))
            m_measured->SetCode(u"");
        if (MayHaveLostGsiWord(m_row, 87))
            m_measured->SetTargetHeight(UNDEFINED_REAL);
    }

    void CoordinateWords(const std::u16string& name)
    {
        bool makeKnown = !m_measured;
        if (m_reader == TReader::Recorder) {
            // Before the first station every coordinate row is a known point; after it, one with
            // nothing open to take its coordinates is one too, so that they are kept.
            if (!m_stationSeen) {
                ReleasePoints();
                makeKnown = true;
            } else {
                makeKnown = !m_measured && !m_known;
            }
        }
        if (makeKnown) {
            m_known = {};
            // a point whose name did not read is left out with its coordinates and code
            const HRESULT hr = IsDamagedGsiWord(m_row, 0) ? m_job->AddDamagedKnownPoint(m_known.Put())
                                                          : m_job->AddKnownPoint(name.c_str(), m_known.Put());
            if (FAILED(hr))
                m_known = {};
        }
        IDRJobObject* target = m_measured ? static_cast<IDRJobObject*>(m_measured.Get()) : m_known.Get();
        for (int32_t i = 1; i < m_row.WordCount; ++i) {
            const GSIWORD& w = m_row.Words[i];
            if (IsDamagedGsiWord(m_row, i))
                continue;
            if (w.WordIndex == 71)
                SetCodeFromWord(w, TCodeKind::Point);
            else if (w.WordIndex >= 81 && w.WordIndex <= 83 && target)
                target->SetValue(DRA_EAST + (w.WordIndex - 81), w.Value);
        }
        if (target && MayHaveLostGsiWord(m_row, 71))
            target->SetCode(u"");
    }

    // The row parsed again with word k as a distance: null when it is not valid then. A row
    // that did not read whole is read word by word again, and gives word k when that reads.
    const ORVIKGSIROW* Reparse(int32_t k)
    {
        if (!m_row.IsValid)
            return ReadDamagedGsiRow(m_source.Str(), TGsiIndexSet{k}, {}, m_reparsed) && Word(m_reparsed, k)
                       ? &m_reparsed
                       : nullptr;
        ParseGsiRow(m_source.Str(), TGsiIndexSet{k}, {}, m_reparsed);
        return m_reparsed.IsValid ? &m_reparsed : nullptr;
    }

    static bool IsZeroText(const GSIWORD* w) { return TextOf(*w) == u"0"; }

    // False when the row changed nothing. A rule whose height does not read changes nothing
    // either; the row is then counted here, valid or not.
    bool CodeRow()
    {
        const bool damaged = !m_row.IsValid;
        // a code that did not read is missing: the points after it take none, not the one before
        const bool codeLost = IsDamagedGsiWord(m_row, 0);
        const std::u16string code(codeLost ? std::u16string_view() : TextOf(m_row.Words[0]));
        const GSIWORD* w42 = Word(m_row, 42);
        const GSIWORD* w43 = Word(m_row, 43);
        const GSIWORD* w44 = Word(m_row, 44);
        const auto lost = [this](int32_t k) { return MayHaveLostGsiWord(m_row, k); };
        // a word that is there, or may have been and did not read
        const auto given = [&](const GSIWORD* w, int32_t k) { return (w && !IsZeroText(w)) || lost(k); };
        if (m_reader == TReader::Generic && m_model != 8 && m_model != 9) {
            m_pendingCode = code;
            if (!w42 || !w43 || IsZeroText(w42) || IsZeroText(w43)) {
                // a name or a height that did not read may have made a station: the readings
                // after it stay off the station before
                if (damaged && given(w42, 42) && given(w43, 43)) {
                    StartDamagedStation();
                    m_pendingCode.clear();
                }
                return true;
            }
            // a height word that is no number makes no station (a job's header rows)
            const ORVIKGSIROW* again = Reparse(43);
            if (!again)
                return true;
            StartStationFromCode(*again, 43);
            m_pendingCode.clear();
            return true;
        }
        const bool recorder = m_reader == TReader::Recorder;
        if (codeLost) {
            // which rule the row followed cannot be told: what it may have handed on to the rows
            // after it is missing, and a station's readings stay off the station before
            m_pendingCode.clear();
            m_targetHeight = UNDEFINED_REAL;
            if (given(w42, 42) && (w43 || lost(43)) && given(w44, 44)) {
                StartDamagedStation();
                m_stationSeen = true;
            }
            return true;
        }
        const bool ruleA = SameIgnoringCase(code, u"1") || SameIgnoringCase(code, u"30");
        if (ruleA && (w42 || lost(42)) && (w43 || lost(43)) && (w44 || lost(44))) {
            // rule A: a station with its instrument height and the code of the points to come
            if ((w42 && IsZeroText(w42)) || (w44 && IsZeroText(w44)))
                return false;
            const int32_t heightWord = recorder ? 43 : 44;
            const int32_t codeWord = recorder ? 44 : 43;
            const ORVIKGSIROW* again = Reparse(heightWord);
            if (!w42 || !w44) {
                // the station's name, or what tells whether the row makes one, did not read
                StartDamagedStation();
                const GSIWORD* h = again ? Word(*again, heightWord) : nullptr;
                if (h && m_station)
                    m_station->SetInstrumentHeight(h->Value);
            } else {
                StartStationFromCode(again ? *again : m_row, again ? heightWord : 0);
                if (!again && !damaged)
                    ++m_unread; // the height did not read: the station stands without it
            }
            m_pendingCode.clear();
            if (const GSIWORD* c = Word(again ? *again : m_row, codeWord))
                m_pendingCode = TextOf(*c);
            m_stationSeen = true;
            return true;
        }
        if ((w42 && SameIgnoringCase(code, u"4")) || SameIgnoringCase(code, u"50") ||
            (lost(42) && SameIgnoringCase(code, u"4"))) {
            // rule B: the target height of the observations to come; without word 42 nothing
            if (!w42 && !lost(42))
                return false;
            const ORVIKGSIROW* again = w42 ? Reparse(42) : nullptr;
            const GSIWORD* h = again ? Word(*again, 42) : nullptr;
            // a height that did not read is missing for the observations after it
            m_targetHeight = h ? h->Value : UNDEFINED_REAL;
            if (!h && !damaged)
                ++m_unread;
            return true;
        }
        if ((w42 && SameIgnoringCase(code, u"3")) || SameIgnoringCase(code, u"51") ||
            (lost(42) && SameIgnoringCase(code, u"3"))) {
            // rule C: the code of the points to come; without word 42 nothing
            if (!w42 && !lost(42))
                return false;
            m_pendingCode = w42 ? std::u16string(TextOf(*w42)) : std::u16string();
            return true;
        }
        return false;
    }

    // A station made by a code row whose words did not read whole.
    void StartDamagedStation()
    {
        m_targetHeight = UNDEFINED_REAL;
        AddDamagedStation();
    }

    void StartStationFromCode(const ORVIKGSIROW& row, int32_t heightWord)
    {
        m_targetHeight = UNDEFINED_REAL;
        const GSIWORD* w42 = Word(row, 42);
        const GSIWORD* h = Word(row, heightWord);
        AddStation(w42 ? TextOf(*w42) : std::u16string_view());
        if (m_station && h)
            m_station->SetInstrumentHeight(h->Value);
    }

    IDRJob* m_job;
    int32_t m_model;
    TReader m_reader;
    ORVIKGSIROW m_row{};
    ORVIKGSIROW m_reparsed{};
    CLWideStr m_source;
    std::u16string m_pendingCode;
    std::u16string m_stationName;
    double m_targetHeight = UNDEFINED_REAL;
    int32_t m_switchCounter = 0;
    bool m_stationSeen = false;
    bool m_stationDamaged = false; // the current station's row did not read whole
    bool m_stationNameLost = false; // and the station row's name did not read
    int64_t m_unread = 0;
    TSmartRef<IDRStation> m_station;
    TSmartRef<IDRMeasuredPoint> m_measured;
    TSmartRef<IDRKnownPoint> m_known;
};

} // namespace

HRESULT ImportOrvikGsiJob(IDRJob* job, int32_t model, int32_t, IStream* source, int64_t* unread)
{
    if (unread)
        *unread = 0;
    if (!job || !source)
        return E_POINTER;
    TOrvikGsiRead read(job, model, TReader::Generic);
    read.Run(source);
    if (unread)
        *unread = read.Unread();
    return S_OK;
}

HRESULT ImportFalcoRecorderJob(IDRJob* job, int32_t model, int32_t, IStream* source, int64_t* unread)
{
    if (unread)
        *unread = 0;
    if (!job || !source)
        return E_POINTER;
    TOrvikGsiRead read(job, model, TReader::Recorder);
    read.Run(source);
    if (unread)
        *unread = read.Unread();
    return S_OK;
}
