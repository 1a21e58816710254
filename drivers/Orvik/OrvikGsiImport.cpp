#include "drivers/Orvik/OrvikGsiImport.h"

#include "drivers/framework/GsiJobWords.h"
#include "drivers/framework/GsiLineReader.h"
#include "platform/numbers/RealValue.h"

#include <QString>

#include <algorithm>

using namespace GSIFormat;

namespace {

std::u16string_view TextOf(const GSIWORD& w)
{
    return std::u16string_view(w.Text);
}

const GSIWORD* Word(const ORVIKGSIROW& row, int32_t index)
{
    const int i = FindGsiWord(index, row);
    return i < 0 ? nullptr : &row.Words[i];
}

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
            else {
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
        ReleasePoints();
    }

    // False when the row is neither a station, an observation nor a coordinate row.
    bool PointRow()
    {
        const std::u16string name(TrimBlanksW(TextOf(m_row.Words[0])));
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
        AddStation(name);
        m_stationSeen = true;
        for (int32_t i = 1; i < m_row.WordCount; ++i) {
            const GSIWORD& w = m_row.Words[i];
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

    void ObservationRow(const std::u16string& name)
    {
        const bool switched = SwitchStation();
        if (!switched && m_reader == TReader::Generic && m_station) {
            if (const GSIWORD* h = Word(m_row, 88);
                h && ApplyGsiObservationHeight(m_job, m_station, m_stationName, h->Value))
                ReleasePoints();
        }
        const bool face2 = IsGsiFace2(m_row);
        m_measured = {};
        if (FAILED(m_job->AddMeasuredPoint(name.c_str(), m_measured.Put())))
            m_measured = {};
        m_known = {};
        if (!m_measured)
            return;
        m_measured->SetCode(m_pendingCode.c_str());
        for (int32_t i = 1; i < m_row.WordCount; ++i) {
            const GSIWORD& w = m_row.Words[i];
            if (w.WordIndex == 21)
                m_measured->SetTargetHeight(m_targetHeight);
            if (w.WordIndex == 71)
                SetCodeFromWord(w, TCodeKind::Point);
            else
                ApplyGsiMeasurementWord(m_measured.Get(), w, face2);
        }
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
            if (FAILED(m_job->AddKnownPoint(name.c_str(), m_known.Put())))
                m_known = {};
        }
        IDRJobObject* target = m_measured ? static_cast<IDRJobObject*>(m_measured.Get()) : m_known.Get();
        for (int32_t i = 1; i < m_row.WordCount; ++i) {
            const GSIWORD& w = m_row.Words[i];
            if (w.WordIndex == 71)
                SetCodeFromWord(w, TCodeKind::Point);
            else if (w.WordIndex >= 81 && w.WordIndex <= 83 && target)
                target->SetValue(DRA_EAST + (w.WordIndex - 81), w.Value);
        }
    }

    // The row parsed again with word k as a distance: null when it is not valid then.
    const ORVIKGSIROW* Reparse(int32_t k)
    {
        ParseGsiRow(m_source.Str(), TGsiIndexSet{k}, {}, m_reparsed);
        return m_reparsed.IsValid ? &m_reparsed : nullptr;
    }

    static bool IsZeroText(const GSIWORD* w) { return TextOf(*w) == u"0"; }

    // False when the row changed nothing. A rule whose height does not read changes nothing
    // either; the row is then counted here, valid or not.
    bool CodeRow()
    {
        const std::u16string code(TextOf(m_row.Words[0]));
        const GSIWORD* w42 = Word(m_row, 42);
        const GSIWORD* w43 = Word(m_row, 43);
        const GSIWORD* w44 = Word(m_row, 44);
        if (m_reader == TReader::Generic && m_model != 8 && m_model != 9) {
            m_pendingCode = code;
            if (!w42 || !w43 || IsZeroText(w42) || IsZeroText(w43))
                return true;
            const ORVIKGSIROW* again = Reparse(43);
            if (!again)
                return true;
            StartStationFromCode(*again, 43);
            m_pendingCode.clear();
            return true;
        }
        const bool recorder = m_reader == TReader::Recorder;
        if (w42 && w43 && w44 && (SameIgnoringCase(code, u"1") || SameIgnoringCase(code, u"30"))) {
            // rule A: a station with its instrument height and the code of the points to come
            if (IsZeroText(w42) || IsZeroText(w44))
                return false;
            const int32_t heightWord = recorder ? 43 : 44;
            const ORVIKGSIROW* again = Reparse(heightWord);
            if (!again) {
                ++m_unread;
                return true;
            }
            StartStationFromCode(*again, heightWord);
            if (const GSIWORD* c = Word(*again, recorder ? 44 : 43))
                m_pendingCode = TextOf(*c);
            m_stationSeen = true;
            return true;
        }
        if ((w42 && SameIgnoringCase(code, u"4")) || SameIgnoringCase(code, u"50")) {
            // rule B: the target height of the observations to come; without word 42 nothing
            if (!w42)
                return false;
            const ORVIKGSIROW* again = Reparse(42);
            const GSIWORD* h = again ? Word(*again, 42) : nullptr;
            if (!h) {
                ++m_unread;
                return true;
            }
            m_targetHeight = h->Value;
            return true;
        }
        if ((w42 && SameIgnoringCase(code, u"3")) || SameIgnoringCase(code, u"51")) {
            // rule C: the code of the points to come; without word 42 nothing
            if (!w42)
                return false;
            m_pendingCode = TextOf(*w42);
            return true;
        }
        return false;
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
