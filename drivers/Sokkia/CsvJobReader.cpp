#include "drivers/Sokkia/CsvJobReader.h"

#include "drivers/Sokkia/SokkiaRows.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/RowNumbers.h"
#include "platform/numbers/RealValue.h"
#include "platform/strings/Split.h"

namespace {

enum class TNum { Distance, Angle, Real };

// The next field of a record: as NextCommaField, but a field that opens with a double quote (after
// blanks) runs to its closing quote, so that a code such as "PALO, LUCE" keeps its comma; a
// doubled quote inside stands for one. A record without quotes is cut as ever.
bool NextCsvField(std::u16string_view& rest, std::u16string_view& field)
{
    const size_t start = rest.find_first_not_of(u' ');
    if (start == std::u16string_view::npos || rest[start] != u'"')
        return NextCommaField(rest, field);
    size_t at = start + 1;
    for (;;) {
        at = rest.find(u'"', at);
        if (at == std::u16string_view::npos || at + 1 == rest.size() || rest[at + 1] != u'"')
            break;
        at += 2; // a doubled quote
    }
    // the comma after the closing quote ends the field; without a closing quote it runs to the end
    const size_t comma = at == std::u16string_view::npos ? at : rest.find(u',', at + 1);
    if (comma == std::u16string_view::npos) {
        field = rest;
        rest = {};
        return true;
    }
    field = rest.substr(0, comma);
    rest = rest.substr(comma + 1);
    if (rest.empty())
        rest = u" ";
    return true;
}

// The text between a field's quotes with each doubled quote made one; what stands before the
// first quote and after the closing one is no part of it (as StripQuotes takes it). A field
// without quotes as it stands.
std::u16string Unquoted(std::u16string_view text)
{
    size_t at = text.find(u'"');
    if (at == std::u16string_view::npos)
        return std::u16string(text);
    std::u16string out;
    for (++at; at < text.size(); ++at) {
        if (text[at] == u'"') {
            if (at + 1 == text.size() || text[at + 1] != u'"')
                break;
            ++at;
        }
        out.push_back(text[at]);
    }
    return out;
}

// The fields of one record, taken one after the other.
class TCsvFields {
public:
    explicit TCsvFields(std::u16string_view rest) : m_rest(rest) {}
    // False also for a name or code holding a NUL: cut at it, it would be another name, so it is
    // left out and the record told.
    bool Text(std::u16string& out)
    {
        std::u16string_view f;
        if (!NextCsvField(m_rest, f) || !m_numbers.Text(f))
            return false;
        out.assign(f);
        return true;
    }
    bool Number(TNum kind, double& out)
    {
        std::u16string_view t;
        if (!NextCsvField(m_rest, t))
            return false;
        out = UNDEFINED_REAL;
        const NumberUnitSettings units;
        if (kind == TNum::Distance)
            m_numbers.Distance(t, out, units);
        else if (kind == TNum::Angle)
            m_numbers.Angle(t, out, units);
        else
            m_numbers.Real(t, out);
        return true;
    }
    // Whether a number of the record did not read whole (a letter, a NUL): that value is missing
    // and the record, which keeps its other values, is told.
    bool Damaged() const { return m_numbers.Damaged(); }

private:
    std::u16string_view m_rest;
    TRowNumbers m_numbers;
};

// False when the record ends before its name, so that nothing of it could be placed.
bool ReadStation(IDRJob* job, TCsvFields& f)
{
    std::u16string name, code;
    double v = 0;
    // a station with a damaged name still opens one (told), which keeps its data and its
    // observations off the station before it
    if (!f.Text(name) && !f.Damaged())
        return false;
    if (f.Damaged())
        job->AddDamagedStation(nullptr);
    else
        job->AddStation(name.c_str(), nullptr);
    if (!f.Number(TNum::Distance, v))
        return true;
    job->SetInstrumentHeight(v);
    for (int32_t id : {DRA_EAST, DRA_NORTH, DRA_HEIGHT}) {
        if (!f.Number(TNum::Real, v))
            return true;
        job->SetStationValue(id, v);
    }
    if (f.Text(code))
        job->SetStationCode(Unquoted(code).c_str());
    return true;
}

// As ReadStation: false when the record ends before its target name.
bool ReadObservation(IDRJob* job, TCsvFields& f, bool withDistance)
{
    std::u16string name, code;
    double v = 0;
    // an observation with a damaged name takes its readings and code out of the job with it
    if (!f.Text(name) && !f.Damaged())
        return false;
    if (f.Damaged())
        job->AddDamagedMeasuredPoint(nullptr);
    else
        job->AddMeasuredPoint(name.c_str(), nullptr);
    if (withDistance) {
        if (!f.Number(TNum::Distance, v))
            return true;
        job->SetMeasuredPointValue(DRA_SDIST, v);
    }
    for (int32_t id : {DRA_V, DRA_HZ}) {
        if (!f.Number(TNum::Angle, v))
            return true;
        job->SetMeasuredPointValue(id, v);
    }
    if (!f.Number(TNum::Distance, v))
        return true;
    job->SetTargetHeight(v);
    if (f.Text(code))
        job->SetMeasuredPointCode(Unquoted(code).c_str());
    return true;
}

// A last record without its line end that stops in one of its numbers, where the instrument
// writes more fields after it (the code ends every record), was cut by a broken transfer: the
// number would be read short. Fields are counted after the type, the name first: a station
// has its height and three coordinates, an observation (type 2) its distance, two angles and
// target height, one of type 5 the same without the distance.
bool EndsInsideItsNumbers(int32_t type, std::u16string_view rest)
{
    int fields = 0;
    std::u16string_view f;
    while (NextCsvField(rest, f))
        ++fields;
    const int numbers = type == 5 ? 3 : 4;
    return (type == 1 || type == 2 || type == 5) && fields >= 2 && fields <= 1 + numbers;
}

// Whether the first number of a station (type 1, its height) or an observation (type 2, its
// distance; type 5, its zenith angle) is blank or a number. A word there ("MG" for a height: a row
// of another format's file) makes the record no record of this layout, and placing it would
// invent a station or point without values. A word further on leaves that one value missing and
// keeps the record's other numbers; the record is told.
bool OpensWithANumber(int32_t type, std::u16string_view rest)
{
    if (type != 1 && type != 2 && type != 5)
        return true;
    std::u16string_view f;
    if (!NextCsvField(rest, f) || !NextCsvField(rest, f)) // the name, then the first number
        return true; // a short record keeps what it has
    return IsBlankOrNumberText(f, type == 5 ? TNumberField::Angle : TNumberField::Distance, NumberUnitSettings{});
}

} // namespace

HRESULT ReadCsvJob(IDRJob* job, int32_t, uint32_t, IStream* stream, int64_t* unread)
{
    if (unread)
        *unread = 0;
    TSokkiaRows rows;
    HRESULT hr = rows.Open(stream);
    if (FAILED(hr))
        return hr;
    // records of the other types are left aside on purpose: only a station or an observation
    // without its name is told
    int64_t unplaced = 0;
    std::u16string_view line;
    while ((hr = rows.Next(line)) == S_OK) {
        std::u16string_view rest = line;
        std::u16string_view first;
        // an empty line carries nothing: the records after it are still read
        if (!NextCsvField(rest, first))
            continue;
        const std::u16string_view type = TrimBlanksW(first);
        if (EqualsNoCase(type, u"END"))
            break;
        // a type with a damaged byte is some record lost; one that may have been a station's
        // opens a damaged one, so that the observations after it stay off the station before
        bool damagedType = false;
        TextField(type, damagedType);
        if (damagedType) {
            if (MayBeWord(type, u"1"))
                job->AddDamagedStation(nullptr);
            ++unplaced;
            continue;
        }
        const int32_t number = LStrToIntDefW(type, -1);
        if (rows.WithoutLineEnd() && EndsInsideItsNumbers(number, rest)) {
            ++unplaced;
            continue;
        }
        if (!OpensWithANumber(number, rest)) {
            ++unplaced;
            continue;
        }
        TCsvFields fields(rest);
        bool placed = true;
        switch (number) {
        case 1:
            placed = ReadStation(job, fields);
            break;
        case 2:
            placed = ReadObservation(job, fields, true);
            break;
        case 5:
            placed = ReadObservation(job, fields, false);
            break;
        default:
            break;
        }
        if (!placed || fields.Damaged())
            ++unplaced;
    }
    if (unread)
        *unread = unplaced;
    return RowEndResult(hr);
}
