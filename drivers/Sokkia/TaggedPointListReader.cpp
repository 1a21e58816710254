#include "drivers/Sokkia/TaggedPointListReader.h"

#include "drivers/Sokkia/SokkiaRows.h"
#include "drivers/framework/RowNumbers.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "platform/numbers/RealValue.h"

namespace {

// the eighth line with text names the columns
constexpr uint32_t kHeaderLine = 8;

struct TColumns {
    int32_t name = -1, memo = -1, x = -1, y = -1, z = -1, visible = -1;
    int32_t count = 0; // of the header line
};

int32_t FieldCount(std::u16string_view line)
{
    int32_t n = 0;
    std::u16string_view f;
    while (NextTrimmedCommaField(line, f))
        ++n;
    return n;
}

// A last line without its line end that has fewer fields than the header and stops in a
// coordinate was cut inside that coordinate by a broken transfer: it would be placed short ("11.0"
// as "1"). Only a line that would place its point is meant: one without its Visible or Name text
// or a coordinate already ends the read as incomplete, and a hidden one places nothing.
bool EndsInsideACoordinate(const TColumns& c, std::u16string_view line)
{
    const int32_t n = FieldCount(line);
    const int32_t last = n - 1;
    if (n >= c.count || (last != c.x && last != c.y && last != c.z))
        return false;
    std::u16string visible, text;
    for (const int32_t column : {c.name, c.x, c.y, c.z})
        if (!GetColumnText(column, line, text))
            return false;
    return GetColumnText(c.visible, line, visible) && UpperAscii(visible) != u"N";
}

// What became of a data line: read (also a hidden one), read with a coordinate that did not read
// whole (a letter, a NUL: the point keeps the others, that one is missing), or ending the read
// with the point placed in part, or with nothing of it placed.
enum class TPointLine { Read, Damaged, Incomplete, Unplaced };

TPointLine ReadPoint(IDRJob* job, const TColumns& c, std::u16string_view line)
{
    if (c.name < 0 || c.visible < 0)
        return TPointLine::Unplaced;
    std::u16string visible, name, memo, coordinate;
    if (!GetColumnText(c.visible, line, visible))
        return TPointLine::Unplaced;
    TRowNumbers numbers;
    // a damaged Visible or name (a NUL in it) places no point: cut at the NUL, the name would be
    // another point's, and a hidden point would show
    if (!numbers.Text(visible))
        return TPointLine::Damaged;
    if (UpperAscii(visible) == u"N")
        return TPointLine::Read;
    if (!GetColumnText(c.name, line, name))
        return TPointLine::Unplaced;
    if (!numbers.Text(name))
        return TPointLine::Damaged;
    job->AddKnownPoint(name.c_str(), nullptr);
    // a damaged memo is left out
    if (GetColumnText(c.memo, line, memo) && !numbers.Text(memo))
        memo.clear();
    job->SetCurrentPointRemark(memo.c_str());
    const std::pair<int32_t, int32_t> values[3] = {{c.x, DRA_EAST}, {c.y, DRA_NORTH}, {c.z, DRA_HEIGHT}};
    for (const auto& [column, id] : values) {
        if (!GetColumnText(column, line, coordinate))
            return TPointLine::Incomplete;
        double v = UNDEFINED_REAL;
        numbers.Real(coordinate, v);
        job->SetCurrentPointValue(id, v);
    }
    return numbers.Damaged() ? TPointLine::Damaged : TPointLine::Read;
}

} // namespace

bool NextTrimmedCommaField(std::u16string_view& rest, std::u16string_view& field)
{
    if (!NextCommaField(rest, field))
        return false;
    field = TrimBlanksW(field);
    return true;
}

int32_t FindColumnIndex(std::u16string_view name, std::u16string_view header)
{
    std::u16string_view f;
    for (int32_t i = 0; NextTrimmedCommaField(header, f); ++i)
        if (f == name)
            return i;
    return -1;
}

bool GetColumnText(int32_t index, std::u16string_view line, std::u16string& text)
{
    text.clear();
    if (index < 0)
        return false;
    std::u16string_view f;
    for (int32_t i = 0; NextTrimmedCommaField(line, f); ++i)
        if (i == index) {
            text.assign(f);
            return !text.empty();
        }
    return false;
}

HRESULT ReadTaggedPointList(IDRJob* job, int32_t, uint32_t, IStream* stream, int64_t* unread)
{
    if (unread)
        *unread = 0;
    TSokkiaRows rows;
    HRESULT hr = rows.Open(stream);
    if (FAILED(hr))
        return hr;
    TColumns columns;
    std::u16string_view line;
    // lines with text, counted from 1: a blank line an editor left carries nothing, and does not
    // move the column header away from its place
    uint32_t number = 0;
    while ((hr = rows.Next(line)) == S_OK) {
        if (TrimBlanksW(line).empty())
            continue;
        ++number;
        std::u16string_view rest = line;
        std::u16string_view first;
        NextTrimmedCommaField(rest, first);
        if (first == u"EOF")
            return S_OK;
        if (number == kHeaderLine) {
            columns.name = FindColumnIndex(u"Name", line);
            columns.memo = FindColumnIndex(u"Memo", line);
            columns.x = FindColumnIndex(u"Meas.x", line);
            columns.y = FindColumnIndex(u"Meas.y", line);
            columns.z = FindColumnIndex(u"Meas.z", line);
            columns.visible = FindColumnIndex(u"Visible", line);
            columns.count = FieldCount(line);
            // a damaged column name is a column lost (a memo, a coordinate): the header is told
            if (DamagedText(line) && unread)
                ++*unread;
        } else if (number > kHeaderLine) {
            if (rows.WithoutLineEnd() && EndsInsideACoordinate(columns, line)) {
                if (unread)
                    ++*unread;
                continue;
            }
            const TPointLine read = ReadPoint(job, columns, line);
            if (read == TPointLine::Unplaced && unread)
                *unread = 1;
            if (read == TPointLine::Damaged) {
                if (unread)
                    ++*unread;
                continue;
            }
            if (read != TPointLine::Read)
                return SOKKIA_E_INCOMPLETE;
        }
    }
    // lines that ended before a column header naming Name and Visible placed nothing: a file cut
    // before its points, or one of another format
    if (unread && (columns.name < 0 || columns.visible < 0))
        *unread = number;
    return RowEndResult(hr);
}
