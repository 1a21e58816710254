#pragma once
// Known points of a job as a plain text file, one point a row: name, the three coordinates and,
// in most layouts, the point code. Shared by the drivers whose instruments take such lists.

#include "platform/com/Unknown.h"

#include <cstdint>
#include <string>
#include <vector>

struct IDRJob;
struct IStream;

// The texts in order with the separator after each but the last; an empty text adds nothing but
// keeps its separators.
std::u16string JoinWithSeparator(char16_t separator, const std::vector<std::u16string>& texts);

// layout: picks the name and code lengths and whether the code is written (7, 8: 15 and 15;
// 11 to 13: 16 and 16; 14, 15: 20 and no code; others: 20 and 16). separatorMode 1 separates with
// a blank, others with a comma; mode 2 ends every row with one more separator. swap writes the
// second coordinate (42) before the first (41). Points without usable 41 and 42 are left out.
// The result is the link's or the failing write's, else S_OK.
HRESULT WriteCoordinateTextFile(IDRJob* job, int32_t layout, int32_t separatorMode, IStream* stream, uint32_t reserved,
                                int32_t swap);
