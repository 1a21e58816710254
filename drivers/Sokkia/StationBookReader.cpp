#include "drivers/Sokkia/StationBookReader.h"

#include "drivers/Sokkia/SokkiaRows.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/RowNumbers.h"
#include "drivers/framework/TextRows.h"
#include "platform/numbers/RealValue.h"
#include "platform/strings/Split.h"

#include <initializer_list>

namespace {

enum TBookState { BOOK_LINE = 0, BOOK_END = 2 };

// The next line, or the end: EOF in columns 1 to 3, no more rows, or a failed read.
HRESULT ReadBookLine(TSokkiaRows& rows, std::u16string_view& line, int& state)
{
    const HRESULT hr = rows.Next(line);
    state = hr == S_OK && TrimBlanksW(Columns(line, 1, 3)) != u"EOF" ? BOOK_LINE : BOOK_END;
    return hr;
}

double Distance(std::u16string_view line, int from, int to)
{
    double v = UNDEFINED_REAL;
    ScanDistanceView(Columns(line, from, to), v, NumberUnitSettings{});
    return v;
}

double Angle(std::u16string_view line, int from, int to)
{
    double v = UNDEFINED_REAL;
    ScanAngleView(Columns(line, from, to), v, NumberUnitSettings{});
    return v;
}

bool IsBlockKeyword(std::u16string_view text)
{
    return text == u"END" || text == u"STAZI" || text == u"PT" || text == u"ST.OR" || text == u"ST.SU";
}

bool IsBlockKeywordOrDamaged(std::u16string_view text)
{
    if (IsBlockKeyword(text))
        return true;
    for (std::u16string_view word : {u"END", u"STAZI", u"PT", u"ST.OR", u"ST.SU"})
        if (MayBeWord(text, word))
            return true;
    return false;
}

std::u16string Keyword(std::u16string_view line)
{
    return ColumnsTrimmed(line, 1, 5);
}

// Whether each number field (columns from..to) is blank or a number of its kind, under the
// default units the books are read with.
struct TNumberColumns {
    int from, to;
    TNumberField kind;
};
bool NumberColumns(std::u16string_view line, std::initializer_list<TNumberColumns> fields)
{
    for (const auto& c : fields)
        if (!IsBlankOrNumberText(Columns(line, c.from, c.to), c.kind, NumberUnitSettings{}))
            return false;
    return true;
}

// How far model 7 moves the columns after the name: its names and texts are wider.
int LineShift(int32_t model)
{
    return model == 7 ? 14 : 0;
}

// Models 7 and 14 (and 17 without STAZIONE): one record a line, its code at the start. False for
// a line that holds no record of the layout: its code is not a number followed by a blank, a
// number is not a number, or it ends before its first number.

bool ReadLineCodeRecord(IDRJob* job, int32_t model, std::u16string_view line)
{
    if (TrimBlanksW(line).empty())
        return true;
    int32_t code = -1;
    const size_t codeWidth = model == 7 ? 2 : 1;
    // a damaged code is no code: cut at its damaged byte it would be another ("0" for "0<NUL>")
    if (DamagedText(Columns(line, 1, int(codeWidth))) ||
        !ScanIntegerText(std::u16string(Columns(line, 1, int(codeWidth))).c_str(), code, -1)) {
        // a damaged code on a line as short as a station's may have opened one: a damaged
        // station then keeps the points after it off the station before
        const std::u16string_view digits = Columns(line, 1, int(codeWidth));
        const bool stationLine = model == 17 ? line.size() < 8 : line.size() < size_t(LineShift(model) + 25);
        if (stationLine && MayBeWord(digits, model == 7 ? u"02" : model == 17 ? u"1" : u"2"))
            job->AddDamagedStation(nullptr);
        return false;
    }
    // a blank parts the code from the name: a code that runs on ("101") is a number of another
    // layout, such as the point number of a coordinate list
    if (line.size() > codeWidth && line[codeWidth] != u' ')
        return false;
    using K = TNumberField;
    // A damaged point name places nothing; a damaged code is left out; a station with a damaged
    // name stays without one, so that its points are not placed under the one before it. Either
    // way the row is told.
    bool damaged = false;
    if (model == 17) {
        const std::u16string name = RecordText(Columns(line, 3, 7), damaged);
        if (code == 1) {
            if (line.size() < 3 || HasColumnSeparator(name))
                return false;
            if (damaged)
                job->AddDamagedStation(nullptr);
            else
                job->AddStation(name.c_str(), nullptr);
        } else if (code == 2) {
            if (line.size() < 8 || damaged || HasColumnSeparator(name) ||
                !NumberColumns(line, {{8, 15, K::Angle}, {17, 25, K::Distance}}))
                return false;
            job->AddMeasuredPoint(name.c_str(), nullptr);
            job->SetMeasuredPointValue(DRA_HZ, Angle(line, 8, 15));
            job->SetMeasuredPointValue(DRA_HDIST, Distance(line, 17, 25));
            job->SetMeasuredPointCode(RecordText(Columns(line, 27, 44), damaged).c_str());
        }
        return !damaged; // the book's other records
    }
    const bool m7 = model == 7;
    if (code != 2 && code != 3 && !(code == 4 && !m7))
        return true;
    const int shift = m7 ? 14 : 0;
    if (line.size() < size_t(16 + shift)) // the first number of a station or an observation
        return false;
    if (code == 2 ? !NumberColumns(line, {{16 + shift, 20 + shift, K::Distance}})
                  : !NumberColumns(line, {{16 + shift, 23 + shift, K::Angle},
                                          {25 + shift, 32 + shift, K::Angle},
                                          {34 + shift, 41 + shift, K::Distance},
                                          {43 + shift, 47 + shift, K::Distance}}))
        return false;
    std::u16string name, text;
    bool damagedText = false;
    if (m7) {
        name = RecordText(Columns(line, 4, 15), damaged);
        text = RecordText(Columns(line, 17, 28), damagedText);
    } else if (line.size() >= 8 && (line.size() < 9 || line[8] == u' ')) {
        name = RecordText(Columns(line, 3, 7), damaged);
        text = RecordText(Columns(line, 9, 14), damagedText);
    } else
        name = RecordText(Columns(line, 3, 14), damaged);
    if (HasColumnSeparator(name) || (damaged && code != 2))
        return false;
    if (code == 2) {
        if (damaged)
            job->AddDamagedStation(nullptr);
        else
            job->AddStation(name.c_str(), nullptr);
        job->SetStationCode(text.c_str());
        job->SetInstrumentHeight(Distance(line, 16 + shift, 20 + shift));
        return !damaged && !damagedText;
    }
    job->AddMeasuredPoint(name.c_str(), nullptr);
    job->SetMeasuredPointCode(text.c_str());
    job->SetMeasuredPointValue(DRA_HZ, Angle(line, 16 + shift, 23 + shift));
    job->SetMeasuredPointValue(DRA_V, Angle(line, 25 + shift, 32 + shift));
    job->SetMeasuredPointValue(DRA_SDIST, Distance(line, 34 + shift, 41 + shift));
    job->SetTargetHeight(Distance(line, 43 + shift, 47 + shift));
    return !damagedText;
}

// The text between the two marks of a STAZI line, or the width characters after the first.
std::u16string Between(std::u16string_view line, std::u16string_view from, std::u16string_view to, size_t width)
{
    const size_t a = line.find(from);
    if (a == std::u16string_view::npos)
        return {};
    const std::u16string_view after = line.substr(a + from.size());
    return Trimmed(to.empty() ? after.substr(0, width) : after.substr(0, after.find(to)));
}

HRESULT ReadStationBookSections(IDRJob* job, TSokkiaRows& rows, std::u16string_view first, int64_t& unread)
{
    std::u16string current(first);
    double prismHeight = UNDEFINED_REAL;
    bool firstStation = true;
    std::u16string_view line;
    int state = BOOK_LINE;
    HRESULT hr = S_OK;
    auto next = [&]() {
        hr = ReadBookLine(rows, line, state);
        if (state == BOOK_LINE)
            current.assign(line);
        return state == BOOK_LINE;
    };
    auto endResult = [&]() { return FAILED(hr) ? hr : SOKKIA_E_NOEND; };
    for (;;) {
        const std::u16string key = Keyword(current);
        if (key == u"END")
            return S_OK;
        if (key == u"STAZI" || MayBeWord(key, u"STAZI")) {
            const std::u16string header = current;
            // a damaged name, keyword or height (a letter, a NUL) is left out, and the header is
            // told; the station still opens, damaged, so that its points are not placed under the
            // one before it
            bool damagedName = key != u"STAZI";
            const std::u16string name = RecordText(Columns(header, 9, 14), damagedName);
            if (damagedName)
                job->AddDamagedStation(nullptr);
            else
                job->AddStation(name.c_str(), nullptr);
            TRowNumbers heights;
            double ih = UNDEFINED_REAL;
            heights.Distance(Between(header, u"H.ST", u"H.PR", 0), ih, NumberUnitSettings{});
            job->SetInstrumentHeight(ih);
            heights.Distance(Between(header, u"H.PR", u"", 5), prismHeight, NumberUnitSettings{});
            if (heights.Damaged() || damagedName)
                ++unread;
            if (firstStation) {
                firstStation = false;
                if (!next() || !next())
                    return endResult();
                using K = TNumberField;
                if (!NumberColumns(current, {{1, 11, K::Distance}, {12, 22, K::Distance}, {23, 33, K::Distance}}))
                    ++unread; // a damaged coordinate is left without a value
                job->SetStationValue(DRA_NORTH, Distance(current, 1, 11));
                job->SetStationValue(DRA_EAST, Distance(current, 12, 22));
                job->SetStationValue(DRA_HEIGHT, Distance(current, 23, 33));
            }
            if (!next())
                return endResult();
            continue;
        }
        const bool su = key == u"ST.SU", orient = key == u"ST.OR", pt = key == u"PT";
        if (!su && !orient && !pt) {
            // a line without a keyword where a section is due: skipped, and told
            if (!TrimBlanksW(current).empty())
                ++unread;
            if (!next())
                return endResult();
            continue;
        }
        for (;;) {
            if (!next())
                return endResult();
            // a damaged keyword ends the section too: its lines are no data of this one
            if (IsBlockKeywordOrDamaged(Keyword(current)))
                break;
            const std::u16string_view d = current;
            if (TrimBlanksW(d).empty())
                continue;
            using K = TNumberField;
            const int c = su ? 14 : 7;
            if (!(pt ? NumberColumns(
                           d, {{12, 16, K::Distance}, {18, 26, K::Distance}, {28, 36, K::Angle}, {38, 46, K::Angle}})
                     : NumberColumns(
                           d, {{c, c + 8, K::Distance}, {c + 10, c + 18, K::Angle}, {c + 20, c + 28, K::Angle}})) ||
                HasColumnSeparator(ColumnsTrimmed(d, 1, 5)) || DamagedText(Columns(d, 1, 5))) {
                ++unread;
                continue;
            }
            job->AddMeasuredPoint(ColumnsTrimmed(d, 1, 5).c_str(), nullptr);
            if (pt) {
                job->SetMeasuredPointValue(DRA_SDIST, Distance(d, 18, 26));
                job->SetMeasuredPointValue(DRA_V, Angle(d, 28, 36));
                job->SetMeasuredPointValue(DRA_HZ, Angle(d, 38, 46));
                job->SetTargetHeight(Distance(d, 12, 16));
                bool damagedCode = false;
                job->SetMeasuredPointCode(RecordText(Columns(d, 49, 66), damagedCode).c_str());
                if (damagedCode)
                    ++unread;
            } else {
                const int s = su ? 14 : 7;
                job->SetMeasuredPointValue(DRA_SDIST, Distance(d, s, s + 8));
                job->SetMeasuredPointValue(DRA_V, Angle(d, s + 10, s + 18));
                job->SetMeasuredPointValue(DRA_HZ, Angle(d, s + 20, s + 28));
                job->SetTargetHeight(prismHeight);
            }
        }
    }
}

HRESULT ReadStationBookRows(IDRJob* job, int32_t model, IStream* stream, int64_t& unread)
{
    TSokkiaRows rows;
    HRESULT hr = rows.Open(stream);
    if (FAILED(hr))
        return hr;
    std::u16string_view line;
    int state = BOOK_LINE;
    // blank lines before the book carry nothing: its first line is the first with text (a file of
    // blank lines alone is a book without records, read as ever)
    bool blankLines = false;
    for (;;) {
        hr = ReadBookLine(rows, line, state);
        if (state != BOOK_LINE || !TrimBlanksW(line).empty())
            break;
        blankLines = true;
    }
    if (FAILED(hr))
        return hr;
    if (state == BOOK_END)
        return blankLines ? S_OK : SOKKIA_E_NOEND;
    if (model == 17 && Columns(line, 1, 8) == u"STAZIONE")
        return ReadStationBookSections(job, rows, line, unread);
    while (state == BOOK_LINE) {
        if (!ReadLineCodeRecord(job, model, line))
            ++unread;
        hr = ReadBookLine(rows, line, state);
    }
    return RowEndResult(hr);
}

} // namespace

HRESULT ReadStationBook(IDRJob* job, int32_t model, uint32_t, IStream* stream, int64_t* unreadRows)
{
    int64_t unread = 0;
    const HRESULT hr = ReadStationBookRows(job, model, stream, unread);
    if (unreadRows)
        *unreadRows = unread;
    return hr;
}
