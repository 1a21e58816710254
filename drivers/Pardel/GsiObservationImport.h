#pragma once
// Import of the observation-row models: a GSI8/GSI16 file in which code blocks (word 41) mark
// station setups ("OCUPAR"), clear the current code ("RE") or set the code that the following
// observations receive, and rows of word 11 are observations (with a horizontal angle) or
// coordinate points (with an easting and no angle). Observations before the first station join
// the host's implicit station.

#include "drivers/framework/HostInterface.h"

#include <cstdint>

#include <string>
#include <string_view>

struct IStream;

// Always S_OK: an unreadable stream ends the reading with what was read kept. unreadRows, when
// given, gets the count of rows that did not parse and of point rows with neither a horizontal
// angle nor an easting; message rows, code blocks and rows of other words are not counted.
HRESULT ImportGsiObservationRows(IDRJob* job, IStream* stream, int64_t* unreadRows = nullptr);

// The text without its leading '0's, keeping at least the last character.
std::u16string StripLeadingZeros(std::u16string_view text);
