#pragma once
// Reads fixed-column station books: the line-code formats of models 7, 14 and 17, and the section
// format of model 17 (STAZIONE ... END).

#include "drivers/framework/HostInterface.h"

struct IStream;

HRESULT ReadStationBook(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream);
