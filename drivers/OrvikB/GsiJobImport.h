#pragma once
// Import of a GSI file into the host job: the dispatch of tsdrvOrvikB's Import.

#include "drivers/framework/HostInterface.h"

struct IStream;

HRESULT ImportOrvikB(IDRHost* host, IDRJob* job, int32_t model, IStream* source);
