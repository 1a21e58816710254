#pragma once
// Import of the AutoStation models: a comma-separated survey file of one-letter records
// (stations with coordinates, coordinate points, observations carrying their target's
// coordinates). Observations of F and G records that arrive before any station get a station of
// the reader's own, "AutoSt"; those of C records join the host's implicit station.

#include "drivers/framework/HostInterface.h"

#include <cstdint>

struct IStream;

// The stream's failure when its rows cannot be read; else S_OK. unreadRows, when given, gets the
// count of A, B, C, F and G records too short to place; the header, D, E and rows of other
// letters are not counted.
HRESULT ImportAutoStationFile(IDRJob* job, IStream* stream, int64_t* unreadRows = nullptr);
