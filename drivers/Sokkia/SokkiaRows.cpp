/*
 * Supplies the readers with lines and cuts them into fields. TSokkiaRows must be opened
 * successfully before Next is called; each line then goes through the column or separator helpers,
 * which mostly return views into it, so a field kept beyond the next call has to be copied. Damage
 * is tested separately from cutting, through TextField.
 */
#include "drivers/Sokkia/SokkiaRows.h"

#include "drivers/framework/RowNumbers.h"

#include "platform/strings/Split.h"

HRESULT TSokkiaRows::Open(IStream* stream)
{
    // The descriptor has to exist and have its row mode set before the reader is linked to it.
    HRESULT hr = StgCreatePerRowDescriptor(m_descriptor.Put());
    if (FAILED(hr))
        return hr;
    hr = m_descriptor->SetRowMode(1);
    if (FAILED(hr))
        return hr;
    return StgLinkTokenizedReaderToBinary(stream, m_descriptor.Get(), 0, m_reader.Put());
}

HRESULT TSokkiaRows::Next(std::u16string_view& line)
{
    uint32_t length = 0;
    const char16_t* row = nullptr;
    const HRESULT hr = m_reader->ReadRow(&length, &row);
    // Any result but S_OK gives an empty line, so no view of an earlier row survives the end or a
    // failure.
    line = hr == S_OK && row ? std::u16string_view(row, length) : std::u16string_view();
    // the STX and ETX lines that frame a transfer are no record: an empty line, taken before any
    // trim (a control byte is no blank, and left in a field makes it damaged)
    if (line.find_first_not_of(u"\x02\x03 \t") == std::u16string_view::npos)
        line = {};
    return hr;
}

std::u16string_view Columns(std::u16string_view line, int from, int to)
{
    return ColumnsW(line, from, to);
}

std::u16string ColumnsTrimmed(std::u16string_view line, int from, int to)
{
    return std::u16string(TrimBlanksW(ColumnsW(line, from, to)));
}

std::u16string RecordText(std::u16string_view field, bool& damaged)
{
    return Trimmed(TextField(field, damaged));
}

bool DamagedText(std::u16string_view text)
{
    bool damaged = false;
    TextField(text, damaged);
    return damaged;
}

bool MayBeWord(std::u16string_view text, std::u16string_view word)
{
    bool damaged = false;
    TextField(text, damaged);
    // An undamaged text gives false even when it equals word; callers compare that case
    // themselves.
    if (!damaged || text.size() != word.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool here = false;
        // Each character is tested alone with a fresh flag, so only the damaged positions are
        // excused: with its middle character damaged, "S?N" may have been "STN" but not "STA".
        TextField(text.substr(i, 1), here);
        if (!here && !EqualsNoCase(text.substr(i, 1), word.substr(i, 1)))
            return false;
    }
    return true;
}

std::u16string_view ColumnsToEnd(std::u16string_view line, int from)
{
    // Column 3 of "ABCDE" gives "CDE"; column 6, or any below 1, gives an empty view.
    return from >= 1 && size_t(from) <= line.size() ? line.substr(size_t(from - 1)) : std::u16string_view();
}

bool NextSeparatedField(std::u16string_view& rest, std::u16string_view& field, char16_t separator, bool keepTrailing)
{
    if (rest.empty())
        return false;
    const size_t at = rest.find(separator);
    if (at == std::u16string_view::npos) {
        field = rest;
        rest = {};
        return true;
    }
    field = rest.substr(0, at);
    rest = rest.substr(at + 1);
    // With keepTrailing, "A,B," gives "A", "B" and " ", then false. The separator must not itself
    // be a blank here, or the blank put back would be split again without end.
    if (rest.empty() && keepTrailing)
        rest = u" ";
    return true;
}

std::u16string_view StripQuotes(std::u16string_view text)
{
    const size_t first = text.find(u'"');
    if (first == std::u16string_view::npos)
        return text;
    const std::u16string_view after = text.substr(first + 1);
    // Without a second quote find gives npos, and substr then takes everything that is left.
    return after.substr(0, after.find(u'"'));
}

std::u16string Trimmed(std::u16string_view text)
{
    return std::u16string(TrimBlanksW(text));
}

std::u16string UpperAscii(std::u16string_view text)
{
    std::u16string s(text);
    // Only a to z change, whatever the locale, and the length stays the same; accented letters
    // must therefore match exactly in EqualsNoCase.
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    return s;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && UpperAscii(a) == UpperAscii(b);
}
