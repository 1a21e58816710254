#pragma once
// Reads fixed-column station books: the line-code formats of models 7, 14 and 17, and the section
// format of model 17 (STAZIONE ... END). A line that holds no record of the layout (a code that is
// not a number followed by a blank, a number field that is not a number, a line too short for its
// numbers) places nothing and is counted in unreadRows, when given.

#include "drivers/framework/HostInterface.h"

#include <cstdint>

struct IStream;

HRESULT ReadStationBook(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream, int64_t* unreadRows = nullptr);
