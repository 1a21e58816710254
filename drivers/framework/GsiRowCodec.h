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
    // Set by ReadDamagedGsiRow only: bit k, word k did not read (no value, no text; its index
    // when that reads, else -1 with the index's two characters in Text).
    uint16_t DamagedWords;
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
// A row that did not parse (IsValid clear) read again word by word, its words cut at their blanks,
// so that a reader still knows what kind of row it was and keeps what did read: a word that reads
// alone keeps its value; one that does not (a NUL or another control byte, a number that does not
// read, a word of the wrong width) keeps its place with DamagedWords marking it. A first word
// whose index does not read is the point name (11) when the row's other words are measurements or
// coordinates (21-33, 81-88), the code block (41) when they are code words (42-49). The block
// number comes from the first word's information field when that reads (also for a first word
// whose index does not). IsValid stays clear. False when neither a word's index nor the first
// word's block number reads (the row tells nothing).
bool ReadDamagedGsiRow(std::u16string_view text, const TGsiIndexSet& extraDistances, const TGsiIndexSet& extraAngles,
                       GSIFormat::ORVIKGSIROW& row);
// Whether word k of the row did not read (always false for a row ParseGsiRow gave).
inline bool IsDamagedGsiWord(const GSIFormat::ORVIKGSIROW& row, int32_t k)
{
    return k >= 0 && k < GSIFormat::GSI_MAX_WORDS && (row.DamagedWords >> k) & 1u;
}
// Whether a word of the row that did not read was, or may have been (its index did not read
// either, and the digit of the index that did read fits), the word of that index.
bool MayHaveLostGsiWord(const GSIFormat::ORVIKGSIROW& row, int32_t wordIndex);
// Whether a word of a reading (21, 22, 31, 32, 33) read: a damaged row without one gives no
// reading to keep under its name.
bool HasReadGsiMeasurement(const GSIFormat::ORVIKGSIROW& row);
// The first word of that index that read (a damaged one has no value to give), or null.
const GSIFormat::GSIWORD* FindReadGsiWord(int32_t wordIndex, const GSIFormat::ORVIKGSIROW& row);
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
