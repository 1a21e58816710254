#pragma once
// What every reader of tsdrvSokkia shares: the row reader opened as the readers open it, fields
// cut by column or at a separator, and the result codes of their refusals.

#include "platform/com/SmartRef.h"
#include "platform/numbers/RealValue.h"
#include "platform/storage/TokenizedReader.h"

#include <string>
#include <string_view>

// A record that ran out of fields, an empty line where a record was due.
inline constexpr HRESULT SOKKIA_E_INCOMPLETE = HRESULT(0x80070007);
// A station book without lines, or one that ends inside its sections.
inline constexpr HRESULT SOKKIA_E_NOEND = HRESULT(0x8007FFFF);

// The rows of the stream, each whole, from its current position.
class TSokkiaRows {
public:
    // The descriptor's or the link's failure, else S_OK.
    HRESULT Open(IStream* stream);
    // S_OK with the next line (valid until the next call), STG_S_NOMOREROWS at the end, or the
    // stream's failure. A line of the STX and ETX that frame a transfer is handed out empty.
    HRESULT Next(std::u16string_view& line);
    // 1-based number of the line handed out last.
    uint32_t LineNumber() const { return m_reader ? m_reader->GetRowNumber() : 0; }
    // The line handed out last ran into the end of the stream without a line end: the last
    // record of a file that lacks its final line end, or one a broken transfer cut short.
    bool WithoutLineEnd() const { return m_reader && m_reader->RowEndedWithoutLineEnd(); }

private:
    TSmartRef<ITTFPerRowDescriptor> m_descriptor;
    TSmartRef<ITokenizedTextStream> m_reader;
};

// The row result that ends a read: the end of the rows is a success, a failure is returned.
inline HRESULT RowEndResult(HRESULT row)
{
    return row == STG_S_NOMOREROWS || SUCCEEDED(row) ? S_OK : row;
}

// A value the drivers may use: finite and within plus or minus 1e38.
inline bool IsUsableValue(double v)
{
    return IsUsableReal(v, USABLE_LIMIT_DIALOG);
}

// Columns from..to (1-based, both included) of the line; what lies past its end is empty.
std::u16string_view Columns(std::u16string_view line, int from, int to);
// The same, trimmed of blanks at both ends.
std::u16string ColumnsTrimmed(std::u16string_view line, int from, int to);
// A name or code of a record, trimmed: a NUL in it is a damaged byte, never where the text ends
// (cut at it, "TR<NUL>E" would be the code "TR"); such a text is empty and damaged is set, so
// that the reader leaves it out and tells the row.
std::u16string RecordText(std::u16string_view field, bool& damaged);
// Whether a name, code or label holds a damaged byte (TextField's rule).
bool DamagedText(std::u16string_view text);
// Whether a text with a damaged byte in it may have been word: as long, every other character
// the same (ASCII letters in either case). A record whose type or keyword is damaged may be one
// that opens a station, whose readings must then not reach the station before.
bool MayBeWord(std::u16string_view text, std::u16string_view word);
// From column from to the end of the line, as it stands.
std::u16string_view ColumnsToEnd(std::u16string_view line, int from);

// The next field of rest at the separator: false when rest is empty. Without a separator the
// whole rest is the field. With keepTrailing a separator at the very end leaves one blank as the
// rest, so that a line ending in a separator still gives one more (blank) field.
bool NextSeparatedField(std::u16string_view& rest, std::u16string_view& field, char16_t separator, bool keepTrailing);
inline bool NextCommaField(std::u16string_view& rest, std::u16string_view& field)
{
    return NextSeparatedField(rest, field, u',', true);
}
// The text between the first and the second double quote (all after the first when there is no
// second); a text without quotes as it stands.
std::u16string_view StripQuotes(std::u16string_view text);

std::u16string Trimmed(std::u16string_view text);
// ASCII letters in upper case.
std::u16string UpperAscii(std::u16string_view text);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
