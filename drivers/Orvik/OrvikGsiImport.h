#pragma once
// The GSI readers of the first instruments and of their recorder: row by row, stations from
// station rows and code rows, observations following the station named in their rows. Both
// always answer S_OK; a row that begins with neither word 11 nor word 41 ends the read.
//
// unread, when given, gets the rows of which nothing could be placed: a point or code row cut
// short or broken that gave nothing, a code row whose station or target height does not read, a
// row that ends the read holding no word of the format, and the point and code rows (and rows
// without a word of the format) that come after the end of the read.

#include "drivers/framework/HostInterface.h"

#include <cstdint>

struct IStream;

HRESULT ImportOrvikGsiJob(IDRJob* job, int32_t model, int32_t reserved, IStream* source, int64_t* unread = nullptr);
HRESULT ImportFalcoRecorderJob(IDRJob* job, int32_t model, int32_t reserved, IStream* source,
                               int64_t* unread = nullptr);
