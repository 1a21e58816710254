#pragma once
// Reads a comma-separated job of stations (type 1) and observations (types 2 and 5).

#include "drivers/framework/HostInterface.h"

#include <cstdint>

struct IStream;

// unread, when given, gets the station and observation records that end before their name, and
// a last one without its line end that stops inside its numbers (cut by a broken transfer).
HRESULT ReadCsvJob(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream, int64_t* unread = nullptr);
