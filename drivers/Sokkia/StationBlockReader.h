#pragma once
// Reads a blank-separated file of station blocks: station number, set-up line, coordinate line,
// then one line per observation, each detail point followed by its code line.

#include "drivers/framework/HostInterface.h"

#include <cstdint>

struct IStream;

// Lines before the first station number, and observations whose numbers are words, place nothing
// and are counted in unreadRows, when given.
HRESULT ReadStationBlockJob(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream,
                            int64_t* unreadRows = nullptr);
