#pragma once
// GSI rows: one line of a GSI8 (16-character words) or GSI16 (24-character words, the line starts
// with '*') file parsed into its words, with values in radians and metres or texts; the rows of
// a whole stream; word lookups by index.
//
// Word layout (positions from 1): 1-2 word index; 3-6 information (for 11 and 41 the block
// number, else position 6 is the unit digit); 7 sign ('-' negative); 8-15 or 8-23 data; then one
// blank or tab.

#include "platform/com/Unknown.h"
#include "platform/strings/WideStr.h"

#include <cstdint>
#include <deque>
#include <set>
#include <string_view>
#include <vector>

struct IStream;

namespace GSIFormat {

inline constexpr int32_t GSI_MAX_WORDS = 12;
// Data fields hold at most 16 characters, so a word's text never grows longer.
inline constexpr int32_t GSI_WORD_TEXT_MAX = 16;
// Bytes read for one line; a longer line is one invalid row.
inline constexpr uint32_t GSI_LINE_MAX = 1023;

struct GSIWORD {
    int32_t WordIndex;
    char16_t Unit;                        // position 6; '.' for indices 11 and 41
    double Value;                         // angles in radians, distances in metres; 0 for texts
    char16_t Text[GSI_WORD_TEXT_MAX + 1]; // text words: the data without its leading zeros
};

struct ORVIKGSIROW {
    uint8_t IsValid;   // parsed without error, at least one word
    uint8_t IsMessage; // the line began with '@'
    uint8_t CutShort;  // the line ends inside a word (a file cut off): its whole words are kept
    int32_t IsGsi16;   // the line began with '*'
    int32_t BlockNumber; // of the first word 11 or 41; -1 when none or not a number
    int32_t WordCount;
    GSIWORD Words[GSI_MAX_WORDS];
};

} // namespace GSIFormat

// A parsed row and its source line (with its line end).
struct TGsiRowItem {
    GSIFormat::ORVIKGSIROW Row;
    CLWideStr Source;
};
using TGsiRowList = std::deque<TGsiRowItem>;
// Word indices 1..999 that a caller wants read as distances or angles whatever their class.
using TGsiIndexSet = std::set<int32_t>;

// 1, or 0 when the text is empty. A malformed row comes back with IsValid clear and the words
// read before the fault; a NUL in the row, and a word of a GSI16 row that runs into the next one
// (a row of GSI8 words marked '*'), make it malformed.
int ParseGsiRow(std::u16string_view text, const TGsiIndexSet& extraDistances, const TGsiIndexSet& extraAngles,
                GSIFormat::ORVIKGSIROW& row);
// The next line that is not all blanks, parsed, with the stream left just after it: 1, or 0 at
// the end of the stream (a read error counts as the end).
int ReadGsiRow(IStream* stream, GSIFormat::ORVIKGSIROW& row, CLWideStr* source = nullptr);
// Every row of the stream from its start, valid or not, in file order. S_OK; E_POINTER without
// a stream; E_OUTOFMEMORY when the list cannot be made (rows already read stay in it).
HRESULT ReadGsiRows(IStream* stream, TGsiRowList& rows);
void FreeGsiRows(TGsiRowList& rows);

// The place of the first word with that index, or -1.
int FindGsiWord(int32_t wordIndex, const GSIFormat::ORVIKGSIROW& row);
bool GetGsiWord(int32_t wordIndex, const GSIFormat::ORVIKGSIROW& row, GSIFormat::GSIWORD& word);
// Whether the row's words start with these indices.
bool GsiRowStartsWith(const GSIFormat::ORVIKGSIROW& row, std::initializer_list<int32_t> indices);

// Unit conversions of the data value (sign applied); false for a unit the format does not have.
bool GsiAngleToRadians(double value, char16_t unit, double& radians);
bool GsiDistanceToMetres(double value, char16_t unit, double& metres);
