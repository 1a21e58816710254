#pragma once
// The three readers of SDR files: SDR33/SDR2x jobs, the SDR3 variant of record types 15, 16, 18
// and 19, and the coordinate list that builds stations from points coded as stations.

#include "drivers/framework/HostInterface.h"

#include <string>

struct IStream;

HRESULT ReadSdrJob(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream);
HRESULT ReadSdr3Job(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream);
HRESULT ReadSdrCoordinateList(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream);

// Trimmed, then without its leading '0' and blank characters.
std::u16string StripLeadingZerosAndBlanks(std::u16string_view text);
// Whether the text is a whole number of 0 or more.
bool IsNonNegativeInteger(std::u16string_view text);
