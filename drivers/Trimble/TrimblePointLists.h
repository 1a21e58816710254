#pragma once
// Coordinate lists (one point a row, commas or blanks) and station books (one observation a row,
// blanks or '|').

#include "drivers/framework/HostInterface.h"

#include <cstdint>

struct IStream;

// separatorMode: 0 commas, 1 blanks, 2 whichever gives more fields in each row. swap exchanges
// the first two coordinates. A point without a name is called AutoP<known points + 1>.
// A row with text but too few fields for a point (a row cut short), or one that is no point row (a
// word where a coordinate is due, or no coordinate nor height), places nothing and is counted in
// unread, when given.
HRESULT Import_TrimblePointList(IDRJob* job, int32_t model, int32_t separatorMode, IStream* source, uint32_t reserved,
                                int32_t swap, int64_t* unread = nullptr);
// model 19, 20 or 21 chooses the measurement fields. A row with text but too few fields for an
// observation, or one that is no observation (no station or point name, a word where a height or a
// reading is due), places nothing and is counted in unread, when given.
HRESULT Import_TrimbleStationBook(IDRJob* job, int32_t model, int32_t reserved, IStream* source,
                                  int64_t* unread = nullptr);
