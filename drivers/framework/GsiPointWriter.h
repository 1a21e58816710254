#pragma once
// GSI16 writing: the word helpers every GSI writer uses and the writer of a job's known points
// (one row a point: point number, E, N, H and a code).
//
// Every row is "*", word 11 ("11", the 4-digit block, "+", the name in 16 characters), the value
// words (a blank, index, four information characters, sign, 16 digits), word 71 (" 71....+" and
// 16 characters of the alternative text or code) and one closing blank.

#include "drivers/framework/HostInterface.h"

#include <string>
#include <string_view>

struct IStream;

// The text without blanks at its ends, '0's in front up to width; a longer text is not cut.
std::u16string PadGsiValue(int32_t width, std::u16string_view text);
// PadGsiValue to the data width: 16 (GSI16) or 8 (GSI8).
std::u16string PadGsiWord(bool gsi16, std::u16string_view text);
// The absolute value times scale, rounded up, as sign and data. A value that is missing (the
// undefined real, not a number, infinite or beyond 1e38) or whose digits do not fit the data
// width gives "+" and blanks and false: a word that overflows would make its row unreadable.
bool FormatGsiScaled(bool gsi16, double value, double scale, std::u16string& text);
// A length in thousandths (FormatGsiScaled by 1000).
bool FormatGsiThousandths(bool gsi16, double value, std::u16string& text);
// FormatGsiThousandths of the object's value by attribute id.
bool FormatGsiCoordinate(bool gsi16, IDRJobObject* point, int32_t attribute, std::u16string& text);

// Word 11 of a row: "*11", the block (counter modulo 10000), "+", the trimmed name cut to its
// first 16 characters (a longer word could not be read back).
std::u16string GsiRowStart(int32_t counter, const CLWideStr& name);
// Word 71 from the object's alternative text, or its code when that is empty, and the closing
// blank of the row.
std::u16string GsiRowEnd(IDRJobObject* object);

// Writes the job's known points as GSI16 rows. S_OK, or the text stream's failure.
HRESULT ExportGsiPoints(IDRJob* job, IStream* stream);
