#pragma once
// The files of the tagged-record models: a plain point list, numbered coordinate rows (00012:...)
// or tagged observation rows (0001STS:..., 0002RTH:...), told apart by their first two rows.

#include "drivers/framework/HostInterface.h"

#include <cstdint>

struct IStream;

// In the tagged observation rows, a height or reading that comes before any point, and a height
// or code held for a station or point that never follows, is counted in unread, when given; the
// plain lists count as the point list reader does.
HRESULT Import_TrimbleTaggedRecords(IDRJob* job, int32_t model, int32_t reserved, IStream* source,
                                    int64_t* unread = nullptr);
