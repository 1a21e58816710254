#pragma once
// Writes a host job as an SDR33 job file: header, job record, each station with its target
// heights and observations, then the coordinate records of the known points.

#include "drivers/framework/HostInterface.h"

struct IStream;

HRESULT WriteSdrJob(IDRJob* job, int32_t model, const char16_t* jobName, IStream* stream, uint32_t reserved);
