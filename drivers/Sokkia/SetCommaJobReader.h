#pragma once
// Reads the comma-separated jobs of the SET2C, SET3C and SET4C total stations: an instrument line,
// "M" station lines and point records whose subtype says what they hold.

#include "drivers/framework/HostInterface.h"

struct IStream;

HRESULT ReadSetCommaJob(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream);
