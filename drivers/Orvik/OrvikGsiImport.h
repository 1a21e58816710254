#pragma once
// The GSI readers of the first instruments and of their recorder: row by row, stations from
// station rows and code rows, observations following the station named in their rows. Both
// always answer S_OK; a row that begins with neither word 11 nor word 41 ends the read.

#include "drivers/framework/HostInterface.h"

struct IStream;

HRESULT ImportOrvikGsiJob(IDRJob* job, int32_t model, int32_t reserved, IStream* source);
HRESULT ImportFalcoRecorderJob(IDRJob* job, int32_t model, int32_t reserved, IStream* source);
