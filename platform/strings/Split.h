#pragma once
// The string library's split and convert calls that the drivers' readers use: cutting a line at a
// separator or by a column table, whole-number conversion with a default, replace and find.

#include "platform/strings/WideStr.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The integer of the text (blanks at both ends ignored, an optional sign, decimal digits), or def
// when the text is no such number or does not fit in 32 bits.
int32_t LStrToIntDefW(std::u16string_view text, int32_t def);
inline int32_t LStrToIntDefW(const char16_t* text, int32_t def)
{
    return LStrToIntDefW(text ? std::u16string_view(text) : std::u16string_view(), def);
}

// The real number of the text (blanks at both ends ignored, '.' as decimal point, an optional
// sign and exponent), or def when the text is no such number or not finite.
double LStrToDoubleDefW(std::u16string_view text, double def);
inline double LStrToDoubleDefW(const char16_t* text, double def)
{
    return LStrToDoubleDefW(text ? std::u16string_view(text) : std::u16string_view(), def);
}

// Replaces every occurrence of from (not empty) in the handle's text by to.
void LStrReplaceW(CLWideStr& h, std::u16string_view from, std::u16string_view to);

// The first occurrence of sub in text, or null when there is none (an empty sub is found at the
// start). Null texts count as empty.
const char16_t* LStrPosPtrW(const char16_t* text, const char16_t* sub);

// The text cut at every separator. Empty fields keep their places ("a,,b" gives three fields, a
// text ending in a separator ends with an empty field); an empty text gives no field. With a
// limit above 0 at most limit fields are given: the last one ends at the next separator too and
// the rest of the text is dropped.
std::vector<std::u16string> SplitBySepW(std::u16string_view text, char16_t separator, int32_t limit = 0);

// As SplitBySepW; option 1 also trims every field of blanks at both ends, option 0 keeps the
// fields as they stand.
inline constexpr int32_t SPLIT_KEEP = 0;
inline constexpr int32_t SPLIT_TRIM = 1;
std::vector<std::u16string> SplitBySepExW(std::u16string_view text, char16_t separator, int32_t option,
                                          int32_t limit = 0);
// The same into fields, whose strings are reused, for readers that split row after row.
void SplitBySepExW(std::u16string_view text, char16_t separator, int32_t option, std::vector<std::u16string>& fields,
                   int32_t limit = 0);

// As SplitBySepExW with SPLIT_TRIM, the fields as views of the text (no copy), into fields.
void SplitTrimmedViewsW(std::u16string_view text, char16_t separator, std::vector<std::u16string_view>& fields);

// One field of a fixed-column line: its first column (from 1) and its width.
struct TFixedColumn {
    int32_t start;
    int32_t width;
};
// One field per column of the table, untrimmed. Columns past the end of the text read as empty
// (or as the part that is there); nothing is read beyond the text.
std::vector<std::u16string> SplitByFixedLayoutExW(std::u16string_view text, std::span<const TFixedColumn> layout);

// The characters from..to (1-based, both included) of the text; the part past its end is empty.
std::u16string_view ColumnsW(std::u16string_view text, int32_t from, int32_t to);
