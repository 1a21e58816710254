#pragma once
// Writes the known points of a host job as comma-separated lines 2,name,north,east,height,"code".

#include "drivers/framework/HostInterface.h"

struct IStream;

HRESULT WriteCsvPoints(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream);
