#include "drivers/OrvikB/GsiJobImport.h"

#include "drivers/OrvikB/OrvikBDriver.h"
#include "drivers/framework/DriverQuestions.h"
#include "drivers/framework/GsiJobWords.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/ResectionRecord.h"
#include "platform/com/SmartRef.h"
#include "platform/ini/IniFile.h"
#include "platform/numbers/RealValue.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

using namespace GSIFormat;

namespace {

// Instrument heights closer than this belong to one set-up.
constexpr double kSameSetUpHeight = 0.001;

const char* const kOptionKeys[4] = {"SmartFRTUpload", "ApplyLabel41ToCurrentMs", "DisableNewStnFromCoding", "LogFile"};
// Characters Windows would read into the option buffers (260 for yes/no, 256 for texts).
constexpr int kFlagBuffer = 260;
constexpr int kTextBuffer = 256;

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

const GSIWORD* Word(const ORVIKGSIROW& row, int32_t index)
{
    return FindReadGsiWord(index, row);
}

bool MayHaveLost(const ORVIKGSIROW& row, int32_t index)
{
    return MayHaveLostGsiWord(row, index);
}

// A row that did not read whole, handed on damaged: its name (the first word) may be lost.
bool NameLost(const ORVIKGSIROW& row)
{
    return IsDamagedGsiWord(row, 0);
}

// The face of a reading whose vertical angle did not read cannot be told.
bool FaceLost(const ORVIKGSIROW& row)
{
    return MayHaveLost(row, 22);
}

// Whether the row's words start with these indices, a damaged word counted as any index it may
// have been (its index lost with one byte, the digit left fitting): a reading whose label was
// damaged is still passed over where the clean one would be.
bool MayStartWith(const ORVIKGSIROW& row, std::initializer_list<int32_t> indices)
{
    if (size_t(row.WordCount) < indices.size())
        return false;
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const auto fits = [&](char16_t c, int32_t digit) { return !isDigit(c) || c - u'0' == digit; };
    int32_t i = 0;
    for (int32_t index : indices) {
        if (i >= GSI_MAX_WORDS)
            return false;
        const GSIWORD& w = row.Words[i];
        const bool lost = IsDamagedGsiWord(row, i++) && w.WordIndex < 0 && (isDigit(w.Text[0]) || isDigit(w.Text[1])) &&
                          ((fits(w.Text[0], index / 10) && fits(w.Text[1], index % 10)) ||
                           (!isDigit(w.Text[0]) && w.Text[1] - u'0' == index / 10));
        if (w.WordIndex != index && !lost)
            return false;
    }
    return true;
}

bool FirstWordIs(const ORVIKGSIROW& row, int32_t index)
{
    return row.WordCount > 0 && row.Words[0].WordIndex == index;
}

// The word indices of a row below 128, as bits: a row is classed by several sets of words, each
// asked of the one set instead of by a search of the row per word.
class TRowWords {
public:
    explicit TRowWords(const ORVIKGSIROW& row)
    {
        for (int32_t i = 0; i < row.WordCount && i < GSI_MAX_WORDS; ++i)
            if (const int32_t w = row.Words[i].WordIndex; w >= 0 && w < 128)
                m_bits[w >> 6] |= uint64_t(1) << (w & 63);
    }
    // indices below 128, as all the row kinds' words are; the set of them is made at compile
    // time, so that a question is two ands
    struct TSet {
        uint64_t bits[2] = {0, 0};
        consteval TSet(std::initializer_list<int32_t> indices)
        {
            for (int32_t w : indices)
                if (w >= 0 && w < 128)
                    bits[w >> 6] |= uint64_t(1) << (w & 63);
        }
    };
    bool HasAny(TSet set) const { return ((m_bits[0] & set.bits[0]) | (m_bits[1] & set.bits[1])) != 0; }

private:
    uint64_t m_bits[2] = {0, 0};
};

// The kind of a point row by any of the words that make it, not by one word alone: a station
// written without its E coordinate, or a reading without its horizontal angle, is still one, and
// a job the exporter wrote with a value missing comes back whole.
// Each kind also by the row's word set, made once for the three questions of a point row.
bool IsStationRow(const TRowWords& w)
{
    // an instrument height alone marks a station only on a row that holds no reading
    return w.HasAny({84, 85, 86}) || (w.HasAny({88}) && !w.HasAny({21, 22, 31, 32}));
}
bool IsObservationRow(const TRowWords& w)
{
    // a target height alone marks a reading only on a row that is not a target's coordinates
    return w.HasAny({21, 22, 31, 32}) || (w.HasAny({87}) && !w.HasAny({81, 82, 83}));
}
bool IsKnownPointRow(const TRowWords& w)
{
    return w.HasAny({81, 82, 83});
}
bool IsKnownPointRow(const ORVIKGSIROW& row)
{
    return IsKnownPointRow(TRowWords(row));
}

std::u16string PointText(const ORVIKGSIROW& row)
{
    const GSIWORD* w = Word(row, 11);
    return w ? std::u16string(TrimBlanksW(TextOf(*w))) : std::u16string();
}

// Point names of the file: the trimmed text with its first '~' made '_'. Into a buffer the
// reader keeps, as a name of 16 characters would take an allocation of its own on every row.
void PointNameInto(const ORVIKGSIROW& row, std::u16string& name)
{
    const GSIWORD* w = Word(row, 11);
    if (w)
        name.assign(TrimBlanksW(TextOf(*w)));
    else
        name.clear();
    const size_t t = name.find(u'~');
    if (t != std::u16string::npos)
        name[t] = u'_';
}

std::u16string PointName(const ORVIKGSIROW& row)
{
    std::u16string name;
    PointNameInto(row, name);
    return name;
}

bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    return QString::fromUtf16(a.data(), a.size()).compare(QString::fromUtf16(b.data(), b.size()), Qt::CaseInsensitive) == 0;
}

// Rows the instruments write when they set the circle to zero: not part of the job.
bool IsZeroSetRow(const ORVIKGSIROW& row)
{
    return FirstWordIs(row, 11) && TextOf(row.Words[0]).find(u"ZeroSet~") != std::u16string_view::npos;
}

// The row that opens a free station's group: its observations, then its station row.
bool IsFreeStationMarker(const ORVIKGSIROW& row)
{
    return FirstWordIs(row, 11) && row.BlockNumber == 9999 && TextOf(row.Words[0]) == u"APPFREESTATION";
}

bool IsStatAnyText(const std::u16string& t)
{
    return t.size() >= 7 && SameTextIgnoringCase(std::u16string_view(t).substr(0, 7), u"StatAny");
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
        // the text without its leading zeros ends where the word's text ends, so it is handed
        // on as it is, without a copy
        std::u16string_view code = TextOf(w);
        while (code.size() > 1 && code[0] == u'0')
            code.remove_prefix(1);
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
            object->SetCode(code.data());
    }
    TSmartRef<IDRStation> AddStation(const std::u16string& name)
    {
        TSmartRef<IDRStation> s;
        if (FAILED(job->AddStation(name.c_str(), s.Put())))
            s = {};
        station = s;
        stationDamaged = false;
        return s;
    }
    // The station of a row that did not read whole: it takes the readings after it, so that they
    // never join the station before; nothing is placed from it.
    TSmartRef<IDRStation> AddDamagedStation()
    {
        TSmartRef<IDRStation> s;
        if (FAILED(job->AddDamagedStation(s.Put())))
            s = {};
        station = s;
        stationDamaged = true;
        return s;
    }
    bool stationDamaged = false;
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

    // The rows are taken one at a time; a group is first read ahead (and forgotten) to learn its
    // size and the readings to pass over, then taken row by row.
    int64_t NotRead() const { return m_notRead; }
    // Point rows that hold nothing the job takes (a point name alone, as in a file cut after the
    // first word of a row), free-station markers without a station row after them, and code
    // rows at the end of the file that no point row followed to take their code.
    int64_t RowsWithoutValues() const { return m_withoutValues; }
    int64_t MarkersWithoutStation() const { return m_markersWithoutStation; }
    int64_t CodesWithoutPoint() const { return m_codesWaiting; }
    void Run(TGsiRowSource& rows)
    {
        int32_t previousBlock = -1;
        TGsiRowItem item;
        while (rows.Take(item)) {
            const ORVIKGSIROW& row = item.Row;
            TGroupKind kind = TGroupKind::Plain;
            bool stepOver = false; // the free-station marker row itself is not read
            size_t count = 1;
            m_skip.Clear();
            ResectionBlock block;
            m_record = nullptr;
            if (FirstWordIs(row, 11)) {
                if (IsFreeStationMarker(row)) {
                    std::u16string station;
                    const size_t f = FindStationRow(rows, station);
                    if (f > 0) {
                        kind = TGroupKind::FreeStation;
                        stepOver = true;
                        count = f;
                        m_status.job->CreateResection(RESECTION_KIND_FREE_STATION, &block);
                        m_record = block.Record;
                        SetRecordName(station);
                    }
                } else if (row.BlockNumber != previousBlock) {
                    const TGsiRowItem* next = rows.Peek();
                    if (next && next->Row.BlockNumber == row.BlockNumber)
                        count = PrepareGroup(row, rows, kind);
                }
                previousBlock = row.BlockNumber;
            } else {
                previousBlock = -1;
            }
            m_kind = kind;
            for (size_t k = 0; k < count; ++k) {
                if ((k > 0 || stepOver) && !rows.Take(item))
                    break;
                if (m_skip.Has(k))
                    continue;
                if (!ReadRow(item)) {
                    // the file goes on with something that is not a point or code row: the read
                    // ends there, and that row and the rows after it are told as not read (those
                    // the parser could not read are told as such already)
                    do
                        m_notRead += item.Row.IsValid ? 1 : 0;
                    while (rows.Take(item));
                    return;
                }
            }
            if (kind == TGroupKind::FreeStation && m_freeStationLost) {
                // the free station's own row did not read: a station without a name takes
                // what comes after the group, and nothing of the group is placed
                OpenDamagedStation();
                if (m_status.station && m_record) {
                    const double values[3] = {m_record->StationE, m_record->StationN, m_record->StationH};
                    for (int32_t a = 0; a < 3; ++a)
                        m_status.station->SetValue(DRA_EAST + a, values[a]);
                    m_status.station->SetInstrumentHeight(m_record->InstrumentHeight);
                }
            } else if (kind == TGroupKind::FreeStation) {
                m_status.job->SolveResection(&block);
                m_status.job->ApplyResection(&block);
            }
            m_freeStationLost = false;
        }
    }

private:
    // The rows up to the first station row after a free-station marker (with it), and that row's
    // point text; 0 when there is none. None found once means none for every later marker.
    size_t FindStationRow(TGsiRowSource& rows, std::u16string& station)
    {
        if (m_noStationRowAhead)
            return 0;
        size_t n = 0, found = 0;
        rows.Scan([&](const TGsiRowItem& r) {
            ++n;
            // a damaged station row may have lost its word 84 into the word before it
            const bool stationRow = FindGsiWord(84, r.Row) >= 0 ||
                                    (!r.Row.IsValid && (FindGsiWord(85, r.Row) >= 0 || FindGsiWord(86, r.Row) >= 0));
            if (!stationRow)
                return true;
            found = n;
            station = PointText(r.Row);
            return false;
        });
        m_noStationRowAhead = found == 0;
        return found;
    }

    // Reads ahead over the rows that share the first row's block number, decides the group kind
    // and the rows to pass over, and gives the group's size (1 for a plain row).
    size_t PrepareGroup(const ORVIKGSIROW& first, TGsiRowSource& rows, TGroupKind& kind)
    {
        // The skip set takes 16 offsets, the angle-only readings first, then the repeated ones:
        // as many of each as can reach it are kept.
        constexpr size_t kKept = 32;
        std::vector<size_t> angleOnly, repeated;
        bool startsStation[3] = {}, startsReading[3] = {}, statAnyText = false, fullerSecond = false;
        std::u16string firstStationText;
        bool haveStationText = false;
        std::u16string previousText;
        bool previousReading = false;
        size_t n = 0;
        auto visit = [&](const ORVIKGSIROW& r) {
            if (n > 0 && r.BlockNumber != first.BlockNumber)
                return false;
            const bool reading = MayStartWith(r, {11, 21});
            if (n < 3) {
                startsStation[n] = GsiRowStartsWith(r, {11, 84});
                startsReading[n] = reading;
                if (n == 2 && startsStation[2])
                    statAnyText = IsStatAnyText(PointText(r));
                if (n == 1)
                    fullerSecond = r.WordCount >= 5 && startsStation[1];
            }
            if (!haveStationText && FindGsiWord(84, r) >= 0) {
                haveStationText = true;
                firstStationText = PointText(r);
            }
            if (r.WordCount == 2 && reading && angleOnly.size() < kKept)
                angleOnly.push_back(n);
            std::u16string text = PointText(r);
            const GSIWORD* d = Word(r, 31);
            // a reading whose name or distance did not read may repeat the one before: that one
            // is passed over, as it would be when it does
            const bool distance = (d && d->Value > 0) || MayHaveLost(r, 31);
            if (n > 0 && previousReading && MayStartWith(r, {11, 21, 31}) && distance &&
                (text == previousText || NameLost(r)) && repeated.size() < kKept)
                repeated.push_back(n - 1);
            previousReading = reading;
            previousText = std::move(text);
            ++n;
            return true;
        };
        visit(first);
        rows.Scan([&](const TGsiRowItem& r) { return visit(r.Row); });

        if (startsStation[0])
            kind = TGroupKind::Station;
        else if (n > 2 && startsReading[0] && startsReading[1] && statAnyText)
            kind = TGroupKind::StatAny;
        else
            return 1;
        if (kind == TGroupKind::Station) {
            for (size_t k : angleOnly)
                m_skip.Add(k); // angle-only reading
            for (size_t k : repeated)
                m_skip.Add(k); // the reading is repeated with a distance
            if (n == 3 && fullerSecond)
                m_skip.Add(0); // the first station row gives way to the fuller one
        } else {
            std::u16string name = haveStationText ? firstStationText : std::u16string(u"StatAny~001");
            const size_t t = name.find(u'~');
            if (t != std::u16string::npos)
                name[t] = u'_';
            m_status.AddStation(name);
            m_skip.Add(0);
            m_skip.Add(1);
            m_skip.Add(3);
        }
        return n;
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
        if (!row.IsValid) {
            // a damaged row of no kind that can be told (told as unreadable already): whatever
            // it carried for the rows after it (a code, a target height) is missing for them,
            // never the one before
            m_status.ReleasePoints();
            m_status.pendingCode.clear();
            m_targetHeight = UNDEFINED_REAL;
            // a name or code alone (its block number read, its index did not) may have been a
            // free-station marker: the readings after it stay off the station before
            if (row.WordCount == 1 && row.BlockNumber >= 0 && m_kind != TGroupKind::FreeStation)
                OpenDamagedStation();
            return true;
        }
        return false;
    }

    bool ReadPointRow(const ORVIKGSIROW& row)
    {
        using TT = JobReadStatus::TCodeTarget;
        JobReadStatus& s = m_status;
        const bool free = m_kind == TGroupKind::FreeStation;
        const bool damaged = !row.IsValid;
        const bool nameLost = NameLost(row);
        s.ReleasePoints();
        m_codesWaiting = 0;
        PointNameInto(row, m_name);
        const std::u16string& name = m_name;
        const TRowWords words(row);
        if (!IsStationRow(words) && !IsObservationRow(words) && !IsKnownPointRow(words)) {
            if (damaged) {
                // a name alone that did not read may have been a free-station marker: the
                // readings after it stay off the station before
                if (nameLost && row.WordCount == 1 && (row.BlockNumber == 9999 || row.BlockNumber < 0) && !free)
                    OpenDamagedStation();
                return true;
            }
            // a marker whose station row never came makes no free station either
            ++(IsFreeStationMarker(row) ? m_markersWithoutStation : m_withoutValues);
            return true;
        }
        if (IsStationRow(words)) {
            if (free) {
                SetRecordName(name);
                m_freeStationLost = m_freeStationLost || nameLost;
            } else if (nameLost) {
                OpenDamagedStation();
            } else if (m_kind == TGroupKind::StatAny) {
                ReopenOrAddStation(name);
            } else {
                s.AddStation(name);
            }
            m_stationName = nameLost ? std::u16string() : name;
            if (MayHaveLost(row, 87))
                m_targetHeight = UNDEFINED_REAL; // the rows after have none rather than the one before
            for (int32_t i = 1; i < row.WordCount; ++i) {
                const GSIWORD& w = row.Words[i];
                if (IsDamagedGsiWord(row, i))
                    continue;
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
        } else if (IsObservationRow(words)) {
            if (m_model == 1 && !nameLost && SameTextIgnoringCase(name, m_stationName))
                return true; // the station's own point
            const bool face2 = IsGsiFace2(row);
            if (free) {
                // a damaged reading is no part of the free station's solution
                if (!damaged)
                    AddResectionObservation(row, name);
            } else {
                AddObservation(row, name, face2);
            }
        }
        if (!free && IsKnownPointRow(words)) {
            if (!s.measured) {
                const HRESULT hr = nameLost ? s.job->AddDamagedKnownPoint(s.known.Put())
                                            : s.job->AddKnownPoint(name.c_str(), s.known.Put());
                if (FAILED(hr))
                    s.known = {};
            }
            IDRJobObject* target = s.measured ? static_cast<IDRJobObject*>(s.measured.Get()) : s.known.Get();
            for (int32_t i = 1; i < row.WordCount; ++i) {
                const GSIWORD& w = row.Words[i];
                if (IsDamagedGsiWord(row, i))
                    continue;
                if (w.WordIndex == 71)
                    s.SetCodeFromWord(w, TT::MeasuredOrKnown);
                else if (w.WordIndex >= 81 && w.WordIndex <= 83 && target)
                    target->SetValue(DRA_EAST + (w.WordIndex - 81), w.Value);
            }
            // a code that did not read is missing, not the one handed on from a code row
            if (target && MayHaveLost(row, 71))
                target->SetCode(u"");
        }
        return true;
    }

    // A station row whose name did not read: a station without a name takes its readings.
    void OpenDamagedStation()
    {
        m_status.AddDamagedStation();
        m_stationName.clear();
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
            m_status.stationDamaged = false;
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

    // An instrument height on an observation row. A station without a height takes it; a
    // differing one starts a new set-up, a station without a name when the station's did not
    // read. One that did not read cannot tell whether the set-up changed: the readings from here
    // on go to a station without a name, never to a set-up they may not belong to.
    void ObservationHeight(const ORVIKGSIROW& row)
    {
        JobReadStatus& s = m_status;
        if (!s.station)
            return;
        double current = UNDEFINED_REAL;
        s.station->GetInstrumentHeight(&current);
        const GSIWORD* h = Word(row, 88);
        if (!h) {
            if (MayHaveLost(row, 88) && IsUsableReal(current, USABLE_LIMIT_DIALOG))
                OpenDamagedStation();
            return;
        }
        if (!s.stationDamaged) {
            ApplyGsiObservationHeight(s.job, s.station, m_stationName, h->Value);
            return;
        }
        if (!IsUsableReal(current, USABLE_LIMIT_DIALOG)) {
            s.station->SetInstrumentHeight(h->Value);
            return;
        }
        if (std::fabs(current - h->Value) <= kSameSetUpHeight)
            return;
        const TSmartRef<IDRStation> old = s.station;
        if (const auto added = s.AddDamagedStation()) {
            for (int32_t a = DRA_EAST; a <= DRA_HEIGHT; ++a) {
                double v = UNDEFINED_REAL;
                old->GetValue(a, &v);
                added->SetValue(a, v);
            }
            added->SetInstrumentHeight(h->Value);
        }
    }

    void AddObservation(const ORVIKGSIROW& row, const std::u16string& name, bool face2)
    {
        using TT = JobReadStatus::TCodeTarget;
        JobReadStatus& s = m_status;
        ObservationHeight(row);
        // a reading whose name did not read, or of which no reading did, is left out with all it holds
        const bool lost = NameLost(row) || (!row.IsValid && !HasReadGsiMeasurement(row));
        const HRESULT hr =
            lost ? s.job->AddDamagedMeasuredPoint(s.measured.Put()) : s.job->AddMeasuredPoint(name.c_str(), s.measured.Put());
        if (FAILED(hr))
            s.measured = {};
        if (!s.measured)
            return;
        if (!s.pendingCode.empty()) {
            const std::u16string pending = GsiTextWithoutLeadingZeros(s.pendingCode);
            s.measured->SetCode(pending.c_str());
        }
        if (FindGsiWord(21, row) < 0)
            s.measured->SetTargetHeight(m_targetHeight); // else where word 21 comes, as always
        // without its vertical angle the face of the horizontal one is not known: both are missing
        const bool faceLost = FaceLost(row);
        for (int32_t i = 1; i < row.WordCount; ++i) {
            const GSIWORD& w = row.Words[i];
            if (w.WordIndex == 21)
                s.measured->SetTargetHeight(m_targetHeight);
            if (IsDamagedGsiWord(row, i) || (faceLost && w.WordIndex == 21))
                continue;
            if (w.WordIndex == 71)
                s.SetCodeFromWord(w, TT::Measured);
            else
                ApplyGsiMeasurementWord(s.measured.Get(), w, face2);
        }
        // what of the row did not read is missing, never what another row handed on
        if (MayHaveLost(row, 71))
            s.measured->SetCode(u"");
        if (MayHaveLost(row, 87))
            s.measured->SetTargetHeight(UNDEFINED_REAL);
    }

    // Words 42 and 43 of a code row that did not read may have made it a station row.
    static bool MayStartStation(const ORVIKGSIROW& row)
    {
        const auto maybe = [&row](int32_t index) {
            const GSIWORD* w = Word(row, index);
            return (w && TextOf(*w) != u"0") || MayHaveLost(row, index);
        };
        return maybe(42) && maybe(43);
    }

    void ReadCodeRow(const TGsiRowItem& item)
    {
        const ORVIKGSIROW& row = item.Row;
        JobReadStatus& s = m_status;
        const bool damaged = !row.IsValid;
        // a code that did not read is missing: the points after it take none, not the one before
        const std::u16string code = IsDamagedGsiWord(row, 0) ? std::u16string() : std::u16string(TextOf(row.Words[0]));
        const GSIWORD* w42 = Word(row, 42);
        const GSIWORD* w43 = Word(row, 43);
        if (m_model == 14) {
            const bool has43 = w43 || MayHaveLost(row, 43);
            if (IsDamagedGsiWord(row, 0)) {
                // a date row or a station row, which cannot be told: the readings after it stay
                // off the station before
                if (MayStartStation(row)) {
                    s.ReleasePoints();
                    OpenDamagedStation();
                    if (s.station)
                        s.station->SetInstrumentHeight(0);
                }
            } else if (code == u"DateTime" && w42 && w43) {
                s.station = {};
                s.ReleasePoints();
            } else if (code == u"1" && w42 && has43) {
                m_stationName = TextOf(*w42);
                if (const auto st = s.AddStation(m_stationName))
                    st->SetInstrumentHeight(0);
            } else if (code == u"1" && MayHaveLost(row, 42) && has43) {
                OpenDamagedStation();
                if (s.station)
                    s.station->SetInstrumentHeight(0);
            }
            return;
        }
        if (!m_applyLabel41) {
            s.pendingCode = code;
            ++m_codesWaiting; // for the point rows after it
        } else if (s.measured) {
            if (IsDamagedGsiWord(row, 0))
                s.measured->SetCode(u""); // missing, not the point's own code it would replace
            else
                s.SetCodeFromWord(row.Words[0], JobReadStatus::TCodeTarget::Measured);
        }
        if (m_noStationFromCode || m_kind == TGroupKind::FreeStation)
            return;
        const bool station = w42 && w43 && TextOf(*w42) != u"0" && TextOf(*w43) != u"0";
        if (!station) {
            // a name or a height that did not read may have made a station: its readings stay
            // off the station before
            if (damaged && MayStartStation(row)) {
                OpenDamagedStation();
                s.ReleasePoints();
                s.pendingCode.clear();
                m_codesWaiting = 0;
            }
            return;
        }
        ORVIKGSIROW again;
        if (damaged)
            ReadDamagedGsiRow(item.Source.Str(), TGsiIndexSet{43}, {}, again);
        else
            ParseGsiRow(item.Source.Str(), TGsiIndexSet{43}, {}, again);
        // a height word that is no number makes no station (a job's header rows)
        if (damaged ? !Word(again, 43) : !again.IsValid)
            return;
        const GSIWORD* height = Word(again, 43);
        if (const auto st = s.AddStation(std::u16string(TextOf(*w42))); st && height)
            st->SetInstrumentHeight(height->Value);
        s.ReleasePoints();
        s.pendingCode.clear();
        m_codesWaiting = 0; // the row made a station
    }

    JobReadStatus m_status;
    int32_t m_model;
    bool m_applyLabel41 = false;
    bool m_noStationFromCode = false;
    TGroupKind m_kind = TGroupKind::Plain;
    TRowIndicesSet m_skip;
    bool m_noStationRowAhead = false;
    int64_t m_notRead = 0; // the row that ended the read and the rows after it
    int64_t m_withoutValues = 0;
    int64_t m_markersWithoutStation = 0;
    int64_t m_codesWaiting = 0; // code rows since the last point row
    ResectionRecord* m_record = nullptr;
    std::u16string m_stationName;
    std::u16string m_name; // the point name of the row being read
    bool m_freeStationLost = false; // the free station's row or one of its readings did not read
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

void ImportCodedRows(IDRJob* job, TGsiRowSource& rows)
{
    JobReadStatus s;
    s.job = job;
    double targetHeight = UNDEFINED_REAL;
    TGsiRowItem item;
    while (rows.Take(item)) {
        const ORVIKGSIROW& row = item.Row;
        if (FirstWordIs(row, 11)) {
            s.ReleasePoints();
            const std::u16string name = PointText(row);
            const bool face2 = IsGsiFace2(row);
            // a reading whose name did not read is left out with all it holds
            const HRESULT hr = NameLost(row) ? job->AddDamagedMeasuredPoint(s.measured.Put())
                                             : job->AddMeasuredPoint(name.c_str(), s.measured.Put());
            if (FAILED(hr) || !s.measured) {
                s.measured = {};
                continue;
            }
            s.measured->SetTargetHeight(MayHaveLost(row, 87) ? UNDEFINED_REAL : targetHeight);
            const bool faceLost = FaceLost(row);
            for (int32_t i = 1; i < row.WordCount; ++i) {
                const GSIWORD& w = row.Words[i];
                if (IsDamagedGsiWord(row, i) || (faceLost && w.WordIndex == 21))
                    continue;
                if (w.WordIndex == 71)
                    s.measured->SetExtraText(u"GSI71", w.Text);
                else
                    ApplyGsiMeasurementWord(s.measured.Get(), w, face2);
            }
        } else if (FirstWordIs(row, 41) && IsDamagedGsiWord(row, 0)) {
            // a station row or a target height row, which cannot be told: the target height
            // after it is missing, and a station row's readings stay off the station before
            s.ReleasePoints();
            targetHeight = UNDEFINED_REAL;
            if (FindGsiWord(44, row) >= 0 || MayHaveLost(row, 44))
                s.AddDamagedStation(); // only a station row has an instrument height
        } else if (FirstWordIs(row, 41)) {
            const std::u16string_view code = TextOf(row.Words[0]);
            if (code == u"20") {
                s.ReleasePoints();
                const GSIWORD* w43 = Word(row, 43);
                // a row without its name word opens a station without a name, as ever; one whose
                // name word may be among its damaged words, a damaged station
                const auto st = w43 || row.IsValid
                                    ? s.AddStation(w43 ? std::u16string(TrimBlanksW(TextOf(*w43))) : std::u16string())
                                    : s.AddDamagedStation();
                if (!st)
                    continue;
                if (const GSIWORD* w42 = Word(row, 42))
                    st->SetCode(w42->Text);
                if (const GSIWORD* w44 = Word(row, 44))
                    st->SetInstrumentHeight(GetWordValueMm(*w44));
            } else if (code == u"25" || code == u"31") {
                targetHeight = UNDEFINED_REAL; // also when word 42 did not read
                if (const GSIWORD* w42 = Word(row, 42))
                    targetHeight = GetWordValueMm(*w42);
            }
        }
    }
}

// The rows the reader passed over as unreadable, told to the host.
void ReportInvalidRows(IDRHost* host, const TGsiRowSource& rows)
{
    DriverReportUnread(host, u"invalid GSI rows", rows.InvalidRows());
    DriverReportUnread(host, u"GSI words cut off at the end of a row", rows.CutRows());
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

bool IsCodedGsiJob(TGsiRowSource& rows)
{
    if (!rows.Peek(2))
        return false;
    // a header row that did not read whole still tells the layout by what of it did read
    const char16_t* const codes[2] = {u"10", u"11"};
    for (size_t i = 0; i < 2; ++i) {
        const ORVIKGSIROW& r = rows.Peek(i)->Row;
        if (r.WordCount <= 2)
            return false;
        for (int32_t k = 0; k < 3; ++k)
            if (r.Words[k].WordIndex != 41 + k && !(IsDamagedGsiWord(r, k) && MayHaveLost(r, 41 + k)))
                return false;
        if (!IsDamagedGsiWord(r, 0) && !SameTextIgnoringCase(TextOf(r.Words[0]), codes[i]))
            return false;
        if (!r.IsValid && (IsDamagedGsiWord(r, 0) + IsDamagedGsiWord(r, 1) + IsDamagedGsiWord(r, 2)) > 1)
            return false;
    }
    const ORVIKGSIROW& header = rows.Peek(0)->Row;
    int32_t jobs = 0;
    return IsDamagedGsiWord(header, 1) || (ScanIntegerText(header.Words[1].Text, jobs, 0) && jobs > 0);
}

HRESULT ImportCodedGsiJob(IDRHost* host, IDRJob* job, int32_t, IStream* source)
{
    if (!source)
        return E_POINTER;
    TGsiRowSource rows(source);
    rows.SetKeepDamaged(true);
    if (job)
        ImportCodedRows(job, rows);
    ReportInvalidRows(host, rows);
    return S_OK;
}

HRESULT ImportGsiJob(IDRHost* host, IDRJob* job, int32_t model, IStream* source)
{
    if (!source)
        return E_POINTER;
    if (!job)
        return S_OK;
    TGsiRowSource rows(source);
    rows.SetKeepDamaged(true); // a damaged row still opens what it stood for
    int64_t notRead = 0; // the row that ended the read and the rows after it
    if (IsCodedGsiJob(rows)) {
        ImportCodedRows(job, rows);
    } else {
        TGsiJobReader reader(host, job, model);
        rows.SetSkip(IsZeroSetRow);
        reader.Run(rows);
        notRead = reader.NotRead();
        DriverReportUnread(host, u"GSI rows without values", reader.RowsWithoutValues());
        DriverReportUnread(host, u"GSI free-station rows without their station row", reader.MarkersWithoutStation());
        // the code of a row after the last point row codes nothing
        DriverReportUnread(host, u"GSI code rows without a point row after them",
                           notRead > 0 ? 0 : reader.CodesWithoutPoint());
    }
    ReportInvalidRows(host, rows);
    DriverReportUnread(host, u"GSI rows from the first that is no point or code row on", notRead);
    return S_OK;
}

HRESULT ImportGsiKnownPoints(IDRHost* host, IDRJob* job, int32_t, IStream* source)
{
    if (!source)
        return E_POINTER;
    if (!job)
        return S_OK;
    TGsiRowSource rows(source);
    rows.SetKeepDamaged(true);
    rows.SetSkip(IsZeroSetRow);
    JobReadStatus s;
    s.job = job;
    using TT = JobReadStatus::TCodeTarget;
    TGsiRowItem item;
    // rows that are not known points, and those after the points end, are told to the host
    int64_t withoutCoordinates = 0, repeated = 0, after = 0;
    while (rows.Take(item)) {
        const ORVIKGSIROW& row = item.Row;
        if (FirstWordIs(row, 41)) {
            // a code that did not read is missing for the points after it, not the one before
            if (IsDamagedGsiWord(row, 0))
                s.pendingCode.clear();
            else
                s.SetCodeFromWord(row.Words[0], TT::Pending);
            continue;
        }
        if (!row.IsValid && !FirstWordIs(row, 11)) {
            s.pendingCode.clear(); // a damaged row of no kind that can be told: told already
            continue;
        }
        if (!FirstWordIs(row, 11)) {
            // what was read stays in the job
            for (after = 1; rows.Take(item);)
                ++after;
            break;
        }
        s.ReleasePoints();
        const std::u16string name = PointName(row);
        const bool nameLost = NameLost(row);
        int first = 84;
        if (!TRowWords(row).HasAny({84, 85, 86})) {
            if (!IsKnownPointRow(row)) {
                withoutCoordinates += row.IsValid ? 1 : 0; // a damaged row is told already
                continue;
            }
            int32_t index = -1;
            if (!nameLost && job->FindKnownPoint(name.c_str(), &index, 0) == S_OK && index >= 0) {
                ++repeated;
                continue;
            }
            first = 81;
        }
        // a point whose name did not read is left out with its coordinates and code
        const HRESULT hr = nameLost ? job->AddDamagedKnownPoint(s.known.Put()) : job->AddKnownPoint(name.c_str(), s.known.Put());
        if (FAILED(hr) || !s.known) {
            s.known = {};
            continue;
        }
        if (first == 81) {
            const std::u16string pending = GsiTextWithoutLeadingZeros(s.pendingCode);
            if (!pending.empty())
                s.known->SetCode(pending.c_str());
        }
        for (int32_t i = 1; i < row.WordCount; ++i) {
            const GSIWORD& w = row.Words[i];
            if (IsDamagedGsiWord(row, i))
                continue;
            if (w.WordIndex == 71)
                s.SetCodeFromWord(w, TT::MeasuredOrKnown);
            else if (w.WordIndex >= first && w.WordIndex <= first + 2)
                s.known->SetValue(DRA_EAST + (w.WordIndex - first), w.Value);
        }
        if (MayHaveLost(row, 71))
            s.known->SetCode(u""); // missing, not the code handed on from a code row
    }
    DriverReportUnread(host, u"GSI rows without coordinates", withoutCoordinates);
    DriverReportUnread(host, u"GSI rows of points already read", repeated);
    DriverReportUnread(host, u"GSI rows after the end of the points", after);
    ReportInvalidRows(host, rows);
    return S_OK;
}

HRESULT ImportOrvikB(IDRHost* host, IDRJob* job, int32_t model, IStream* source)
{
    return model == ORVIKB_MODEL_KNOWN_POINTS ? ImportGsiKnownPoints(host, job, model, source)
                                              : ImportGsiJob(host, job, model, source);
}
