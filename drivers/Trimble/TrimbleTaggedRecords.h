#pragma once
// The files of the tagged-record models: a plain point list, numbered coordinate rows (00012:...)
// or tagged observation rows (0001STS:..., 0002RTH:...), told apart by their first two rows.

#include "drivers/framework/HostInterface.h"

struct IStream;

HRESULT Import_TrimbleTaggedRecords(IDRJob* job, int32_t model, int32_t reserved, IStream* source);
