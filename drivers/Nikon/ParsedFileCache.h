#pragma once
// The first pass of the comma-record readers: every row of the file parsed once into an entry
// (record code and fields), so that the second pass can look at the records around the one it
// interprets. The list lives for one Import.

#include "platform/com/Unknown.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct IStream;

inline constexpr int32_t RAW_CODE_UNKNOWN = 9999;
inline constexpr uint8_t RAW_ENTRY_STARRED = 0x01;

struct TCacheEntry {
    uint8_t flags = 0;
    std::u16string rowText;
    std::u16string codeText;
    int32_t code = RAW_CODE_UNKNOWN;
    std::vector<std::u16string> fields; // after the record code, empty ones in their places
};

using TParsedFileCache = std::vector<TCacheEntry>;

// Reads every row of the stream (whole, untrimmed) and lets parse fill its entry. The end of data
// is success; a link or read failure is the result and the list is emptied.
HRESULT BuildParsedFileCache(IStream* stream, TParsedFileCache& cache,
                             const std::function<void(std::u16string_view row, TCacheEntry& entry)>& parse);

// The code's number in a table of two-letter codes (case ignored); RAW_CODE_UNKNOWN for a code
// that is not exactly two characters or not in the table. The table maps position to number.
int32_t LookupTwoLetterCode(std::u16string_view code, const std::vector<std::pair<std::u16string, int32_t>>& sorted);
// Sorts a table of codes (upper case) for LookupTwoLetterCode.
std::vector<std::pair<std::u16string, int32_t>> SortedCodeTable(const std::vector<std::u16string>& codes);

// Case-blind comparisons of the readers (ASCII and Latin letters alike).
bool SameTextNoCase(std::u16string_view a, std::u16string_view b);
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix);
// Leading blanks (and control characters) removed, as TrimBlanksW does at both ends.
std::u16string_view TrimLeadingBlanksW(std::u16string_view text);
