#include "drivers/Topcon/Gts6RawImport.h"

#include "drivers/Topcon/TopconRows.h"
#include "drivers/framework/HostInterface.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/RowNumbers.h"
#include "platform/numbers/RealValue.h"
#include "platform/strings/Cp1252.h"
#include "platform/strings/Split.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr char16_t kSTX = 0x02, kETX = 0x03, kEOT = 0x04, kACK = 0x06, kNAK = 0x15;
constexpr char16_t kRowPrefixWide = 0xFF95, kRowPrefixBullet = 0x2022;

// The byte the instrument sent for the character: the checksum is over bytes.
uint32_t ByteOf(char16_t c)
{
    const int b = UnicodeToCp1252(c);
    return b >= 0 ? uint32_t(b) : uint32_t(c);
}

// One round of cleaning; false when it removed nothing.
bool CleanRound(std::u16string& row, bool& checksumFailed)
{
    bool removed = false;
    const size_t stx = row.find(kSTX), etx = row.find(kETX);
    if (stx != std::u16string::npos && etx != std::u16string::npos && etx > stx + 5) {
        // data from stx+1 up to the blank at etx-4, then three checksum digits and the ETX
        uint32_t sum = 0;
        for (size_t i = stx + 1; i <= etx - 4; ++i)
            sum ^= ByteOf(row[i]);
        char digits[8];
        std::snprintf(digits, sizeof digits, "%03u", sum % 1000);
        const std::u16string expected(digits, digits + 3);
        if (row.compare(etx - 3, 3, expected) != 0) {
            checksumFailed = true;
            return false;
        }
        row.erase(etx - 4, 5);
        row.erase(stx, 1);
        removed = true;
    } else if (stx != std::u16string::npos) {
        row.erase(stx, 1);
        removed = true;
    } else if (etx != std::u16string::npos) {
        row.erase(etx, 1);
        removed = true;
    }
    for (const char16_t c : {kACK, kNAK}) {
        const size_t at = row.find(c);
        if (at != std::u16string::npos) {
            row.erase(at, 1);
            removed = true;
        }
    }
    return removed;
}

enum : int32_t {
    FIELD_SD,
    FIELD_HD,
    FIELD_DH,
    FIELD_A,
    FIELD_B,
    FIELD_C1,
    FIELD_C2,
    FIELD_C3,
    FIELD_COUNT,
};

struct TGts6Field {
    int32_t field;
    int32_t from, to;
    double scale;
    double milScale; // the scale when the angle letter is 'm'
};

struct TGts6Layout {
    int32_t code;
    int32_t distanceLetter; // 0: none
    int32_t angleLetter;
    std::vector<TGts6Field> fields;
};

constexpr int32_t Code2(char16_t a, char16_t b)
{
    return int32_t(a) + 256 * int32_t(b);
}

const std::vector<TGts6Layout>& Layouts()
{
    static const std::vector<TGts6Layout> layouts = {
        {'?',
         10,
         26,
         {{FIELD_SD, 1, 9, 1e3, 1e3},
          {FIELD_A, 11, 17, 1e4, 1e4},
          {FIELD_B, 18, 25, 1e4, 1e3},
          {FIELD_HD, 27, 35, 1e3, 1e3}}},
        {'(',
         11,
         29,
         {{FIELD_SD, 1, 10, 1e4, 1e4},
          {FIELD_A, 12, 19, 1e5, 1e4},
          {FIELD_B, 20, 28, 1e5, 1e4},
          {FIELD_HD, 30, 39, 1e4, 1e4}}},
        {'R',
         10,
         26,
         {{FIELD_HD, 1, 9, 1e3, 1e3},
          {FIELD_A, 11, 17, 1e4, 1e3},
          {FIELD_B, 18, 25, 1e4, 1e3},
          {FIELD_DH, 27, 35, 1e3, 1e3}}},
        {'*',
         11,
         29,
         {{FIELD_HD, 1, 10, 1e4, 1e4},
          {FIELD_A, 12, 19, 1e5, 1e4},
          {FIELD_B, 20, 28, 1e5, 1e4},
          {FIELD_DH, 30, 39, 1e4, 1e4}}},
        {'<', 0, 21, {{FIELD_A, 1, 7, 1e4, 1e3}, {FIELD_B, 8, 15, 1e4, 1e3}}},
        {'\'', 0, 24, {{FIELD_A, 1, 8, 1e5, 1e4}, {FIELD_B, 9, 17, 1e5, 1e4}}},
        {'U',
         28,
         37,
         {{FIELD_C1, 1, 9, 1e3, 1e3},
          {FIELD_C2, 10, 18, 1e3, 1e3},
          {FIELD_C3, 19, 27, 1e3, 1e3},
          {FIELD_B, 29, 36, 1e4, 1e3}}},
        {'/',
         34,
         44,
         {{FIELD_C1, 1, 11, 1e4, 1e4},
          {FIELD_C2, 12, 22, 1e4, 1e4},
          {FIELD_C3, 23, 33, 1e4, 1e4},
          {FIELD_B, 35, 43, 1e5, 1e4}}},
        {Code2('[', '/'),
         40,
         50,
         {{FIELD_C1, 1, 13, 1e4, 1e4},
          {FIELD_C2, 14, 26, 1e4, 1e4},
          {FIELD_C3, 27, 39, 1e4, 1e4},
          {FIELD_B, 41, 49, 1e5, 1e4}}},
        {'W',
         11,
         29,
         {{FIELD_SD, 1, 10, 1e4, 1e4},
          {FIELD_A, 12, 19, 1e5, 1e4},
          {FIELD_B, 20, 28, 1e5, 1e4},
          {FIELD_C1, 30, 40, 1e4, 1e4},
          {FIELD_C2, 41, 51, 1e4, 1e4},
          {FIELD_C3, 52, 62, 1e4, 1e4}}},
        {Code2('[', 'W'),
         11,
         29,
         {{FIELD_SD, 1, 10, 1e4, 1e4},
          {FIELD_A, 12, 19, 1e5, 1e5},
          {FIELD_B, 20, 28, 1e5, 1e5},
          {FIELD_C1, 30, 42, 1e4, 1e4},
          {FIELD_C2, 43, 55, 1e4, 1e4},
          {FIELD_C3, 56, 68, 1e4, 1e4}}},
    };
    return layouts;
}

bool IsAngleField(int32_t field)
{
    return field == FIELD_A || field == FIELD_B;
}

char16_t CharAt(std::u16string_view text, int32_t position)
{
    return position >= 1 && size_t(position) <= text.size() ? text[size_t(position - 1)] : u'\0';
}

class TGts6Reader {
public:
    TGts6Reader(IDRJob* job, int32_t coordinateMode) : m_job(job), m_coordinates(coordinateMode == 1) { ResetValues(); }

    // head: the record began before the first '_' (text in front of the data), whose first
    // character need be no record type.
    void Record(char16_t type, std::u16string_view value, bool head = false);
    // The last record of a stream that ends without its '_' and without a line end: a
    // measurement shorter than its layout was cut inside its numbers by a broken transfer, and
    // the point it was for is not placed; any other record is read as ever.
    void LastRecordWithoutEnd(char16_t type, std::u16string_view value, bool head);
    void Finish()
    {
        if (m_pending)
            EmitPoint();
        m_pending = false;
    }
    int64_t Unread() const { return m_unread; }

private:
    void SwallowedRecord(std::u16string_view value);
    void ResetValues()
    {
        for (double& v : m_values)
            v = UNDEFINED_REAL;
    }
    void Measurement(std::u16string_view value);
    void SetUnits(char16_t distanceLetter, char16_t angleLetter);
    bool Emit();
    void EmitPoint();
    void EmitMeasured(std::initializer_list<std::pair<int32_t, int32_t>> values);
    // A point whose name (or a record of it) was damaged takes its values out of the job.
    void AddKnown()
    {
        if (m_pointNameDamaged)
            m_job->AddDamagedKnownPoint(nullptr);
        else
            m_job->AddKnownPoint(m_pointName.c_str(), nullptr);
    }

    IDRJob* m_job;
    bool m_coordinates;
    NumberUnitSettings m_units;
    double m_instrumentHeight = UNDEFINED_REAL;
    std::u16string m_instrumentHeightText;
    double m_targetHeight = UNDEFINED_REAL;
    int32_t m_recordCode = 0;
    double m_values[FIELD_COUNT];
    std::u16string m_pointName;
    bool m_pointNameDamaged = false; // the point's name record held a damaged byte: it is left out
    // A record whose type byte was damaged, with no station or point name record since: it may
    // have been a station's name record, which a station's code or height after it shows.
    bool m_lostRecord = false;
    void StationOfLostRecord()
    {
        if (!m_lostRecord)
            return;
        m_lostRecord = false;
        if (m_pending)
            EmitPoint();
        m_pending = false;
        m_job->AddDamagedStation(nullptr);
    }
    std::u16string m_pointCode;
    bool m_pending = false;
    int64_t m_unread = 0; // point name records of which nothing reached the job
    // the numbers of the record being read: a damaged one (a letter) is left without a value,
    // and the record is told
    TRowNumbers m_numbers;
};

void TGts6Reader::Record(char16_t type, std::u16string_view value, bool head)
{
    const std::u16string text(TrimBlanksW(value));
    switch (type) {
    case u' ':
        Measurement(value);
        break;
    case u'\'':
        if (m_pending) {
            EmitPoint();
            m_pending = false;
        }
        // the station follows the point it completes, so that its own data stays with it; a name
        // with a damaged byte would be another station's: it opens a damaged station, which keeps
        // its points off the station before
        m_lostRecord = false;
        if (!m_coordinates) {
            if (m_numbers.Text(text))
                m_job->AddStation(text.c_str(), nullptr);
            else
                m_job->AddDamagedStation(nullptr);
        }
        break;
    case u'(':
        StationOfLostRecord();
        if (!m_coordinates && m_numbers.Text(text))
            m_job->SetStationCode(text.c_str());
        break;
    case u')':
        StationOfLostRecord();
        if (!m_coordinates) {
            m_instrumentHeightText = text;
            m_job->SetInstrumentHeight(UNDEFINED_REAL);
        }
        break;
    case u'*':
        m_pointCode = m_numbers.Text(text) ? text : std::u16string();
        break;
    case u'+':
        if (m_pending)
            EmitPoint();
        m_pointName = text;
        m_pointNameDamaged = !m_numbers.Text(text);
        m_pending = true;
        m_lostRecord = false;
        break;
    case u',':
        if (!m_coordinates) {
            m_numbers.Distance(text, m_targetHeight, m_units);
            EmitPoint();
            m_pending = false;
        }
        break;
    default:
        // The types from '!' to '&', and any other printable one (a newer instrument's), are
        // records the reader leaves aside. A NUL or another control byte is a type byte that was
        // damaged: what it carried cannot be placed, and the point it was for (its name, code or
        // measurement may be the one lost) is left out too.
        if (!head && (type < u' ' || type == 0x7F)) {
            m_numbers.MarkDamaged();
            m_pointNameDamaged = true;
            m_lostRecord = !m_coordinates;
        }
        break;
    }
    SwallowedRecord(value);
    if (m_numbers.Next())
        ++m_unread;
}

// A damaged byte followed by a record type the reader takes was most likely the '_' before that
// record: the record went into this one and was not read, so the point it belonged to is left
// out, and a station's name record may have been the one lost.
void TGts6Reader::SwallowedRecord(std::u16string_view value)
{
    for (size_t i = 0; i + 1 < value.size(); ++i) {
        if (value[i] >= u' ' || std::u16string_view(u"'()*+, ").find(value[i + 1]) == std::u16string_view::npos)
            continue;
        m_numbers.MarkDamaged();
        m_pointNameDamaged = true;
        if (!m_coordinates) {
            m_lostRecord = true;
            if (value[i + 1] == u'\'')
                StationOfLostRecord();
        }
        return;
    }
}

// Whether the measurement text stops before the last column of its layout: the numbers are
// written to their full width, so a whole one always reaches it.
bool MeasurementCut(std::u16string_view value)
{
    int32_t code = value.empty() ? 0 : int32_t(value[0]);
    std::u16string_view text = value.empty() ? value : value.substr(1);
    if (code == u'[') {
        code += 256 * (text.empty() ? 0 : int32_t(text[0]));
        text = text.empty() ? text : text.substr(1);
    }
    for (const TGts6Layout& layout : Layouts()) {
        if (layout.code != code)
            continue;
        int32_t end = layout.angleLetter;
        for (const TGts6Field& f : layout.fields)
            end = std::max(end, f.to);
        return text.size() < size_t(end);
    }
    return false; // a code the reader does not know places nothing anyway
}

void TGts6Reader::LastRecordWithoutEnd(char16_t type, std::u16string_view value, bool head)
{
    const bool cut = type == u' ' && !m_coordinates && MeasurementCut(value);
    // the station's height waiting for the measurement's units is still set by it, as ever
    Record(type, value, head);
    if (!cut)
        return;
    ResetValues();
    m_recordCode = 0;
    if (m_pending)
        ++m_unread;
    m_pending = false;
}

void TGts6Reader::SetUnits(char16_t distanceLetter, char16_t angleLetter)
{
    if (distanceLetter == u'f' || distanceLetter == u'm') {
        m_units.DistanceUnit = distanceLetter == u'f' ? 1 : 0;
        m_units.DistanceVariant = 0;
    }
    if (angleLetter == u'd')
        m_units.AngleUnit = 10;
    else if (angleLetter == u'g')
        m_units.AngleUnit = 1;
    else if (angleLetter == u'm')
        m_units.AngleUnit = 4;
}

void TGts6Reader::Measurement(std::u16string_view value)
{
    int32_t code = value.empty() ? 0 : int32_t(value[0]);
    std::u16string_view text = value.empty() ? value : value.substr(1);
    if (code == u'[') {
        code += 256 * (text.empty() ? 0 : int32_t(text[0]));
        text = text.empty() ? text : text.substr(1);
    }
    if (m_coordinates) {
        if (code == u'x')
            m_values[FIELD_C1] = m_values[FIELD_C2] = m_values[FIELD_C3] = UNDEFINED_REAL;
        const int32_t field = code == u'x' ? FIELD_C2 : code == u'y' ? FIELD_C1 : code == u'z' ? FIELD_C3 : -1;
        if (field >= 0) {
            m_numbers.DistanceEx(text, m_values[field], m_units, 1000);
        }
        return;
    }
    ResetValues();
    m_recordCode = code;
    for (const TGts6Layout& layout : Layouts()) {
        if (layout.code != code)
            continue;
        const char16_t angleLetter = CharAt(text, layout.angleLetter);
        // a unit letter with a damaged byte leaves the values in a unit that is not known
        const auto damaged = [&](int32_t at) { return at >= 1 && size_t(at) <= text.size() && text[size_t(at - 1)] == 0; };
        const bool anglesDamaged = damaged(layout.angleLetter), distancesDamaged = damaged(layout.distanceLetter);
        if (anglesDamaged || distancesDamaged)
            m_numbers.MarkDamaged();
        SetUnits(CharAt(text, layout.distanceLetter), angleLetter);
        for (const TGts6Field& f : layout.fields) {
            if (IsAngleField(f.field) ? anglesDamaged : distancesDamaged)
                continue;
            const std::u16string_view field = ColumnsW(text, f.from, f.to);
            const double scale = angleLetter == u'm' ? f.milScale : f.scale;
            if (IsAngleField(f.field))
                m_numbers.AngleEx(field, m_values[f.field], m_units, scale);
            else
                m_numbers.DistanceEx(field, m_values[f.field], m_units, scale);
        }
        break;
    }
    if (!m_instrumentHeightText.empty()) {
        m_numbers.Distance(m_instrumentHeightText, m_instrumentHeight, m_units);
        m_instrumentHeightText.clear();
        m_job->SetInstrumentHeight(m_instrumentHeight);
    }
}

void TGts6Reader::EmitMeasured(std::initializer_list<std::pair<int32_t, int32_t>> values)
{
    if (m_pointNameDamaged)
        m_job->AddDamagedMeasuredPoint(nullptr);
    else
        m_job->AddMeasuredPoint(m_pointName.c_str(), nullptr);
    m_job->SetMeasuredPointCode(m_pointCode.c_str());
    m_job->SetTargetHeight(m_targetHeight);
    for (const auto& [attribute, field] : values)
        m_job->SetMeasuredPointValue(attribute, m_values[field]);
}

// False when the last measurement record has no layout that places a point (a code the reader
// does not know, a record cut before its code, or no measurement at all).
bool TGts6Reader::Emit()
{
    if (m_coordinates) {
        AddKnown();
        m_job->SetKnownPointValue(DRA_NORTH, m_values[FIELD_C1]);
        m_job->SetKnownPointValue(DRA_EAST, m_values[FIELD_C2]);
        m_job->SetKnownPointValue(DRA_HEIGHT, m_values[FIELD_C3]);
        return true;
    }
    switch (m_recordCode) {
    case '?':
    case '(':
        EmitMeasured({{DRA_HZ, FIELD_B}, {DRA_V, FIELD_A}, {DRA_SDIST, FIELD_SD}});
        break;
    case '\'':
    case '<':
        EmitMeasured({{DRA_HZ, FIELD_B}, {DRA_V, FIELD_A}});
        break;
    case '*':
        EmitMeasured({{DRA_HZ, FIELD_B}, {DRA_V, FIELD_A}, {DRA_HDIST, FIELD_HD}, {DRA_DHEIGHT, FIELD_DH}});
        break;
    case 'R':
        EmitMeasured({{DRA_HZ, FIELD_B}, {DRA_DHEIGHT, FIELD_DH}, {DRA_HDIST, FIELD_HD}});
        break;
    case 'W':
    case Code2('[', 'W'):
        EmitMeasured({{DRA_HZ, FIELD_B},
                      {DRA_V, FIELD_A},
                      {DRA_SDIST, FIELD_SD},
                      {DRA_EAST, FIELD_C2},
                      {DRA_NORTH, FIELD_C1},
                      {DRA_HEIGHT, FIELD_C3}});
        break;
    case 'U':
    case '/':
    case Code2('[', '/'):
        AddKnown();
        m_job->SetKnownPointCode(m_pointCode.c_str());
        m_job->SetKnownPointValue(DRA_NORTH, m_values[FIELD_C1]);
        m_job->SetKnownPointValue(DRA_EAST, m_values[FIELD_C2]);
        m_job->SetKnownPointValue(DRA_HEIGHT, m_values[FIELD_C3]);
        break;
    default:
        return false;
    }
    return true;
}

// A point name record that ends without a point in the job is lost. A target height record
// with no point name of its own only repeats the point before, and its height still carries on
// to the points after it: that one is not lost when it places nothing.
void TGts6Reader::EmitPoint()
{
    // a point whose name was damaged was told with its name record: it goes out of the job
    if (!Emit() && m_pending && !m_pointNameDamaged)
        ++m_unread;
}

bool IsTransferByte(char16_t c)
{
    return c == kSTX || c == kETX || c == kEOT || c == kACK || c == kNAK || c == u'\r' || c == u'\n' ||
           c == u'\t' || c == 0x1A;
}

void HandleRecord(TGts6Reader& reader, const std::u16string& buffer, bool head, bool lastWithoutEnd = false)
{
    std::u16string_view value = std::u16string_view(buffer).substr(1);
    const size_t grave = value.rfind(u'`');
    if (grave != std::u16string_view::npos)
        value = value.substr(grave + 1);
    if (lastWithoutEnd)
        reader.LastRecordWithoutEnd(buffer[0], value, head);
    else
        reader.Record(buffer[0], value, head);
}

} // namespace

HRESULT LoadGts6Rows(IStream* source, std::vector<std::u16string>& rows, bool* lastRowWithoutLineEnd)
{
    rows.clear();
    if (lastRowWithoutLineEnd)
        *lastRowWithoutLineEnd = false;
    TTopconRowLayout layout;
    layout.rowMode = 0;
    layout.columnA = 0;
    layout.columnB = 1;
    layout.separator = kRowPrefixWide;
    const auto take = [&](std::u16string_view row, bool withoutLineEnd) {
        size_t cut = row.rfind(kRowPrefixWide);
        if (cut == std::u16string_view::npos)
            cut = row.rfind(kRowPrefixBullet);
        if (cut != std::u16string_view::npos)
            row = row.substr(cut + 1);
        bool last = false;
        const size_t eot = row.find(kEOT);
        if (!row.empty() && eot != std::u16string_view::npos) {
            row = row.substr(0, eot);
            last = true;
        }
        if (!row.empty())
            rows.emplace_back(row);
        // a transfer that ended with its EOT was not broken off
        if (lastRowWithoutLineEnd)
            *lastRowWithoutLineEnd = withoutLineEnd && !last;
        return !last;
    };
    const HRESULT hr = ForEachTopconRow(source, layout, std::function<bool(std::u16string_view, bool)>(take));
    if (FAILED(hr))
        return hr;
    for (size_t i = 0; i < rows.size();) {
        std::u16string& row = rows[i];
        bool failed = false;
        // rounds matter only while STX and ETX are both there; after that every control
        // character left goes, so a long row of noise is cleaned in one pass
        while (!row.empty() && row.find(kSTX) != std::u16string::npos && row.find(kETX) != std::u16string::npos &&
               CleanRound(row, failed)) {
        }
        if (!failed)
            std::erase_if(row, [](char16_t c) { return c == kSTX || c == kETX || c == kACK || c == kNAK; });
        if (failed)
            return CO_E_SCM_ERROR;
        if (row.empty())
            rows.erase(rows.begin() + ptrdiff_t(i));
        else
            ++i;
    }
    return S_OK;
}

HRESULT Import_TopconGTS6Raw(IDRJob* job, int32_t, int32_t coordinateMode, IStream* source, uint32_t, int64_t* unread)
{
    if (unread)
        *unread = 0;
    std::vector<std::u16string> rows;
    bool withoutLineEnd = false;
    const HRESULT hr = LoadGts6Rows(source, rows, &withoutLineEnd);
    if (FAILED(hr))
        return hr;
    TGts6Reader reader(job, coordinateMode);
    std::u16string buffer;
    bool firstSeparator = true;
    bool head = false; // the record being gathered began before the first '_'
    for (const std::u16string& row : rows)
        for (const char16_t c : row) {
            if (c != u'_') {
                // the framing bytes of the transfer (taken out with its rows already), blanks and
                // a ^Z are no part of a record; a NUL or another control byte is a damaged byte
                // and stays, so that the field holding it does not read
                if (!IsTransferByte(c))
                    buffer.push_back(c);
                continue;
            }
            if (firstSeparator || buffer.empty()) {
                head = firstSeparator && !buffer.empty();
                firstSeparator = false;
                continue;
            }
            HandleRecord(reader, buffer, head);
            buffer.clear();
            head = false;
        }
    // the last record has no '_' after it: it is still one
    if (!buffer.empty() && !firstSeparator)
        HandleRecord(reader, buffer, head, withoutLineEnd);
    reader.Finish();
    if (unread) {
        *unread = reader.Unread();
        // without a single '_' nothing of the text was a record: most often a file of another kind
        if (firstSeparator)
            *unread += std::count_if(rows.begin(), rows.end(), [](const std::u16string& row) {
                return std::any_of(row.begin(), row.end(), [](char16_t c) { return c > 0x20; });
            });
    }
    return S_OK;
}
