#pragma once
// Reads the comma-separated jobs of the SET2C, SET3C and SET4C total stations: an instrument line,
// "M" station lines and point records whose subtype says what they hold.

#include "drivers/framework/HostInterface.h"

#include <cstdint>

struct IStream;

// unread, when given, gets the records of which nothing could be placed: a station line that ends
// before its name, a point line without its subtype, and a point line of a known subtype whose
// flags field is missing or does not read, and a last line without its line end that stops before
// the fields of its record (cut by a broken transfer: its last number would be read short).
HRESULT ReadSetCommaJob(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream, int64_t* unread = nullptr);
