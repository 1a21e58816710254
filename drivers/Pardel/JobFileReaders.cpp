#include "drivers/Pardel/JobFileReaders.h"

#include "platform/numbers/RealValue.h"
#include "platform/storage/TokenizedReader.h"
#include "platform/strings/Split.h"

#include <utility>
#include <vector>

namespace {

enum class TJobForm { Comma, Nm };

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Header unit codes: an angle unit of the number layer, and a distance unit with its variant.
void ApplyAngleUnitCode(NumberUnitSettings& units, char16_t code)
{
    switch (code) {
    case u'1':
        units.AngleUnit = 10;
        break;
    case u'2':
        units.AngleUnit = 1;
        break;
    case u'3':
        units.AngleUnit = 4;
        break;
    case u'4':
        units.AngleUnit = 3;
        break;
    default:
        break;
    }
}

void ApplyDistanceUnitCode(NumberUnitSettings& units, char16_t code)
{
    switch (code) {
    case u'1':
        units.DistanceUnit = 0;
        units.DistanceVariant = 0;
        break;
    case u'2':
        units.DistanceUnit = 1;
        units.DistanceVariant = -4;
        break;
    case u'3':
        units.DistanceUnit = 1;
        units.DistanceVariant = 0;
        break;
    default:
        break;
    }
}

char16_t SingleCode(std::u16string_view field)
{
    return field.size() == 1 ? field[0] : u'\0';
}

double ScanAngle(const TPardelReadStatus& s, std::u16string_view text)
{
    double v = UNDEFINED_REAL;
    s.numbers.Angle(text, v, s.units);
    return v;
}

// Horizontal and vertical angle of the current observation, by the face the vertical angle gives.
void SetObservationAngles(TPardelReadStatus& s, double hz, double v)
{
    if (!s.observation)
        return;
    const bool face2 = v > PIGRE;
    s.observation->SetValue(face2 ? DRA_HZ_FACE2 : DRA_HZ, hz);
    s.observation->SetValue(face2 ? DRA_V_FACE2 : DRA_V, v);
}

// What a record of a letter must hold: its least number of fields and the fields that are numbers.
struct TRecordLayout {
    bool known = true; // false for a letter of no record
    size_t least = 0;
    std::vector<std::pair<size_t, TNumberField>> numbers;
};

TRecordLayout LayoutOf(char16_t letter, TJobForm form)
{
    const bool comma = form == TJobForm::Comma;
    using K = TNumberField;
    const K jobAngle = comma ? K::Real : K::Angle; // the comma form's angles are plain numbers
    TRecordLayout l;
    size_t& least = l.least;
    std::vector<std::pair<size_t, K>>& numbers = l.numbers;
    switch (letter) {
    case u'A':
        least = 5;
        numbers = {{2, K::Distance}, {3, K::Distance}, {4, K::Distance}};
        break;
    case u'B':
        least = 7;
        numbers = {{2, K::Distance}, {3, K::Distance}, {4, K::Distance}};
        break;
    case u'C':
        least = comma ? 15 : 7;
        numbers = {{2, K::Distance}, {3, K::Distance}, {4, K::Distance}, {5, K::Distance}};
        break;
    case u'D':
        least = 6;
        numbers = {{2, K::Angle}, {3, K::Angle}, {4, K::Distance}};
        break;
    case u'E':
        least = 7;
        numbers = {{2, jobAngle}, {3, jobAngle}, {4, K::Distance}, {6, K::Distance}};
        break;
    case u'L':
        least = 8;
        numbers = {{2, K::Distance}, {3, K::Distance}, {4, K::Distance}, {5, jobAngle}, {6, K::Distance}};
        break;
    case u'K':
        least = 8;
        break;
    default:
        l.known = false;
        break;
    }
    return l;
}

// Whether a record of a known letter holds its fields: enough of them, and numbers where numbers
// are due.
bool RecordReadable(const TPardelReadStatus& s, TJobForm form)
{
    const std::vector<std::u16string>& f = s.fields;
    const TRecordLayout l = LayoutOf(f[0][0], form);
    if (!l.known)
        return true; // a letter of no record: nothing to read
    if (f.size() < l.least)
        return false;
    // a number holding a damaged byte is damage, not a word of another layout: it is left out
    for (const auto& [i, kind] : l.numbers)
        if (!HasDamagedByteW(f[i]) && !IsBlankOrNumberText(f[i], kind, s.units))
            return false;
    return true;
}

// Every record of the comma form ends with a comma, so the last row of a stream that stops in one
// of the record's numbers, without that comma or a line end, was cut by a broken transfer: the
// number would be read short. The NM form writes no comma after the last field, and a record
// with all its fields may be whole there.
bool CutInsideANumber(const TPardelReadStatus& s, TJobForm form)
{
    if (form != TJobForm::Comma || !s.lastRowWithoutLineEnd || s.rowIndex != s.rowCount - 1)
        return false;
    const size_t last = s.fields.size() - 1;
    for (const auto& [i, kind] : LayoutOf(s.fields[0][0], form).numbers)
        if (i == last)
            return true;
    return false;
}

void ReadRecordFields(TPardelReadStatus& s, TJobForm form);

void ReadRecord(TPardelReadStatus& s, TJobForm form)
{
    if (!RecordReadable(s, form) || CutInsideANumber(s, form)) {
        s.unread += s.rowDamaged ? 0 : 1; // a damaged row is told already
        // a station record that cannot be read still opens a station, without a name: the
        // observations after it never join the station before
        if (s.fields[0][0] == u'C')
            AddDamagedJobStation(s);
        return;
    }
    ReadRecordFields(s, form);
    if (s.numbers.Next() && !s.rowDamaged)
        ++s.unread;
}

// A record whose letter holds a damaged byte: a record of a station's shape (as many fields as a
// station record has) opens a station without a name, so that the observations after it never
// join the station before.
void ReadLostRecord(TPardelReadStatus& s, size_t stationFields)
{
    if (s.fields.size() >= stationFields)
        AddDamagedJobStation(s);
}

void ReadRecordFields(TPardelReadStatus& s, TJobForm form)
{
    const std::vector<std::u16string>& f = s.fields;
    const size_t n = f.size();
    const bool comma = form == TJobForm::Comma;
    switch (f[0][0]) {
    case u'A':
        if (n >= 5)
            AddJobKnownPoint(s, f[1], f[2], f[3], f[4]);
        break;
    case u'B':
        if (n >= 7) {
            AddJobKnownPoint(s, f[1], f[2], f[3], f[4]);
            SetCodeIfAny(s.knownPoint.Get(), f[6]);
        }
        break;
    case u'C':
        if (n >= (comma ? 15u : 7u)) {
            AddJobKnownPoint(s, f[1], f[2], f[3], f[4]);
            SetCodeIfAny(s.knownPoint.Get(), f[6]);
            AddJobStation(s, f[1]);
            SetCodeIfAny(s.station.Get(), f[6]);
            if (s.station)
                s.station->SetInstrumentHeight(ScanJobDistance(s, f[5]));
        }
        break;
    case u'D':
        if (n >= 6) {
            AddJobObservation(s, f[1]);
            SetObservationAngles(s, ScanAngle(s, f[2]), ScanAngle(s, f[3]));
            if (s.observation) {
                s.observation->SetTargetHeight(ScanJobDistance(s, f[4]));
                SetCodeIfAny(s.observation.Get(), f[5]);
            }
        }
        break;
    case u'E':
        if (n >= 7) {
            AddJobObservation(s, f[1]);
            if (comma)
                SetObservationAngles(s, ScanJobAngle(s, f[2]), ScanJobAngle(s, f[3]));
            else
                SetObservationAngles(s, ScanAngle(s, f[2]), ScanAngle(s, f[3]));
            if (s.observation) {
                s.observation->SetTargetHeight(ScanJobDistance(s, f[4]));
                SetCodeIfAny(s.observation.Get(), f[5]);
                const double slope = ScanJobDistance(s, f[6]);
                if (IsUsableReal(slope, USABLE_LIMIT_DIALOG) && slope > 0)
                    s.observation->SetValue(DRA_SDIST, slope);
            }
        }
        break;
    case u'L':
        if (n >= 8) {
            AddJobKnownPoint(s, f[1], f[2], f[3], f[4]);
            AddJobObservation(s, f[1]);
            if (s.observation) {
                s.observation->SetValue(DRA_HZ, comma ? ScanJobAngle(s, f[5]) : ScanAngle(s, f[5]));
                s.observation->SetTargetHeight(ScanJobDistance(s, f[6]));
            }
        }
        break;
    default: // K rows and unknown letters carry nothing the job keeps
        break;
    }
}

void ReadCommaRows(TPardelReadStatus& s)
{
    for (int32_t i = 0; i < s.rowCount; ++i) {
        if (!TakeRow(s, i))
            continue;
        const bool split = SplitCommaRecord(s, false);
        if (RecordLetterLost(s)) {
            ReadLostRecord(s, 15);
            continue;
        }
        if (!split || s.fields[0].empty()) {
            if (!TrimBlanksW(s.row).empty() && !s.rowDamaged)
                ++s.unread; // field 0 holds no record letter
            continue;
        }
        if (s.fields[0][0] == u' ') {
            if (s.fields.size() >= 11) {
                ApplyAngleUnitCode(s.units, SingleCode(s.fields[5]));
                ApplyDistanceUnitCode(s.units, SingleCode(s.fields[6]));
            }
            continue;
        }
        ReadRecord(s, TJobForm::Comma);
    }
}

void ReadNmRows(TPardelReadStatus& s)
{
    for (int32_t i = 0; i < s.rowCount; ++i) {
        if (!TakeRow(s, i))
            continue;
        const std::u16string_view row = TrimBlanksW(s.row);
        if (row.empty())
            continue;
        SplitBySepExW(row, u',', SPLIT_TRIM, s.fields);
        if (RecordLetterLost(s)) {
            ReadLostRecord(s, 7);
            continue;
        }
        const std::u16string& f0 = s.fields[0];
        if (f0.size() >= 4 && f0[0] == u'0' && StartsWithNoCase(std::u16string_view(f0).substr(2), u"NM")) {
            if (StartsWithNoCase(f0, u"03NM")) {
                if (f0.size() >= 6)
                    ApplyAngleUnitCode(s.units, f0[5]);
                if (f0.size() >= 7)
                    ApplyDistanceUnitCode(s.units, f0[6]);
            }
            continue;
        }
        if (f0.size() == 1)
            ReadRecord(s, TJobForm::Nm);
        else if (!s.rowDamaged)
            ++s.unread; // field 0 holds no record letter
    }
}

} // namespace

HRESULT ReadAllRows(IStream* stream, TSmartRef<IStringList>& rows, bool* lastRowWithoutLineEnd)
{
    rows.Reset();
    if (lastRowWithoutLineEnd)
        *lastRowWithoutLineEnd = false;
    TSmartRef<ITTFPerRowDescriptor> descriptor;
    HRESULT hr = StgCreatePerRowDescriptor(descriptor.Put());
    if (FAILED(hr))
        return hr;
    descriptor->SetRowMode(1);
    TSmartRef<ITokenizedTextStream> reader;
    hr = StgLinkTokenizedReaderToBinary(stream, descriptor.Get(), 0, reader.Put());
    if (FAILED(hr))
        return hr;
    TSmartRef<IStringList> list;
    hr = brvCoreKAllocIntf(IStringList::iid, reinterpret_cast<void**>(list.Put()));
    if (FAILED(hr))
        return hr;
    for (;;) {
        const char16_t* row = nullptr;
        uint32_t length = 0;
        hr = reader->ReadRow(&length, &row);
        if (hr != S_OK)
            break;
        // Rows are padded with blanks to their width; no reader looks at the padding, and a big
        // job would hold it many times over.
        while (length > 0 && row[length - 1] == u' ')
            --length;
        // Blank lines an editor left in front of the first record are no rows: the first row
        // tells the file's form (the NM header or the comma records).
        if (list->GetCount() == 0 && TrimBlanksW(std::u16string_view(row, length)).empty())
            continue;
        // by its length: a NUL in the row is a damaged byte its record's reader tells, and what
        // follows it stays in the row
        if (FAILED(hr = list->AppendText(row, int32_t(length))))
            break;
        if (lastRowWithoutLineEnd)
            *lastRowWithoutLineEnd = reader->RowEndedWithoutLineEnd();
    }
    if (hr != STG_S_NOMOREROWS && FAILED(hr))
        return hr;
    rows = std::move(list);
    return S_OK;
}

bool IsCommaJobFile(const TPardelReadStatus& status)
{
    const char16_t* first = status.rows ? status.rows->GetString(0) : nullptr;
    if (!first)
        return true;
    // a damaged byte (a NUL) of the header stands for the character it replaced: the rows after
    // it are read in the form they were written in, never in the other
    // (or that was put in front of it)
    const std::u16string_view row(first, size_t(status.rows->GetStringLength(0)));
    const std::u16string_view nm = u"01NM";
    std::u16string replaced(row.substr(0, 4)), pushed;
    for (size_t i = 0; i < replaced.size(); ++i)
        if (replaced[i] == 0)
            replaced[i] = nm[i];
    for (size_t i = 0; i < row.size() && i <= 4 && pushed.size() < 4; ++i)
        if (row[i] != 0)
            pushed += row[i];
    return !StartsWithNoCase(replaced, nm) && !StartsWithNoCase(pushed, nm);
}

bool TakeRow(TPardelReadStatus& s, int32_t index)
{
    const char16_t* text = s.rows->GetString(index);
    if (!text)
        return false;
    s.rowIndex = index;
    s.row.assign(text, size_t(s.rows->GetStringLength(index)));
    s.numbers.Next(); // the row starts undamaged
    // a NUL is a damaged byte: in the record letter, a name, a code or a number the row would be
    // read as another record (a point named by the part before the NUL, a letter of no record);
    // the row is told here, and its readers leave the damaged fields out
    s.rowDamaged = HasDamagedByteW(s.row);
    if (s.rowDamaged)
        ++s.unread;
    return true;
}

bool RecordLetterLost(const TPardelReadStatus& s)
{
    return s.rowDamaged && !s.fields.empty() && HasDamagedByteW(s.fields[0]);
}

bool SplitCommaRecord(TPardelReadStatus& s, bool trimAll)
{
    const std::u16string_view row = TrimTrailingBlanksW(s.row);
    if (row.empty())
        return false;
    SplitBySepExW(row, u',', trimAll ? SPLIT_TRIM : SPLIT_KEEP, s.fields);
    if (s.fields.empty())
        return false;
    for (size_t i = 1; i < s.fields.size(); ++i) {
        std::u16string& f = s.fields[i];
        const std::u16string_view t = TrimBlanksW(f);
        if (t.size() != f.size())
            f = std::u16string(t);
    }
    return s.rowIndex == 0 || s.fields[0].size() <= 1;
}

void AddJobKnownPoint(TPardelReadStatus& s, std::u16string_view name, std::u16string_view north,
                      std::u16string_view east, std::u16string_view height)
{
    s.knownPoint.Reset();
    if (s.numbers.Text(name))
        s.job->AddKnownPoint(std::u16string(name).c_str(), s.knownPoint.Put());
    else
        s.job->AddDamagedKnownPoint(s.knownPoint.Put());
    if (!s.knownPoint)
        return;
    s.knownPoint->SetValue(DRA_EAST, ScanJobDistance(s, east));
    s.knownPoint->SetValue(DRA_NORTH, ScanJobDistance(s, north));
    s.knownPoint->SetValue(DRA_HEIGHT, ScanJobDistance(s, height));
}

void AddJobObservation(TPardelReadStatus& s, std::u16string_view target)
{
    s.observation.Reset();
    if (s.numbers.Text(target))
        s.job->AddMeasuredPoint(std::u16string(target).c_str(), s.observation.Put());
    else
        s.job->AddDamagedMeasuredPoint(s.observation.Put());
}

void AddJobStation(TPardelReadStatus& s, std::u16string_view name)
{
    if (!s.numbers.Text(name)) {
        AddDamagedJobStation(s);
        return;
    }
    s.station.Reset();
    s.job->AddStation(std::u16string(name).c_str(), s.station.Put());
}

void AddDamagedJobStation(TPardelReadStatus& s)
{
    s.station.Reset();
    s.job->AddDamagedStation(s.station.Put());
}

double ScanJobAngle(const TPardelReadStatus& s, std::u16string_view text)
{
    double v = UNDEFINED_REAL;
    if (s.numbers.Real(text, v))
        return v / 7200.0 * PIGRE / 180.0;
    return IsBlankField(text) ? 0.0 : UNDEFINED_REAL;
}

double ScanJobDistance(const TPardelReadStatus& s, std::u16string_view text)
{
    double v = UNDEFINED_REAL;
    s.numbers.Distance(text, v, s.units);
    return v;
}

void SetCodeIfAny(IDRJobObject* object, std::u16string_view code)
{
    if (object && !code.empty() && !HasDamagedByteW(code))
        object->SetCode(std::u16string(code).c_str());
}

HRESULT ImportAllRows(IDRJob* job, IStream* stream, void (*read)(TPardelReadStatus& status), int64_t* unreadRows)
{
    if (!job)
        return E_POINTER;
    TPardelReadStatus s;
    s.job = job;
    const HRESULT hr = ReadAllRows(stream, s.rows, &s.lastRowWithoutLineEnd);
    if (FAILED(hr))
        return hr;
    s.rowCount = s.rows->GetCount();
    if (s.rowCount > 0)
        read(s);
    // the objects held go before the list, in the order they were made
    s.observation.Reset();
    s.station.Reset();
    s.knownPoint.Reset();
    s.rows.Reset();
    if (unreadRows)
        *unreadRows = s.unread;
    return S_OK;
}

HRESULT ImportJobFile(IDRJob* job, IStream* stream, int64_t* unreadRows)
{
    return ImportAllRows(
        job, stream,
        [](TPardelReadStatus& s) {
            if (IsCommaJobFile(s))
                ReadCommaRows(s);
            else
                ReadNmRows(s);
        },
        unreadRows);
}
