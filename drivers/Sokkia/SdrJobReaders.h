#pragma once
// The three readers of SDR files: SDR33/SDR2x jobs, the SDR3 variant of record types 15, 16, 18
// and 19, and the coordinate list that builds stations from points coded as stations.

#include "drivers/framework/HostInterface.h"

#include <cstdint>
#include <string>

struct IStream;

// unread, when given, gets the rows of which nothing could be placed: rows of another layout or
// cut inside their record type, records cut before the derivation code that says how to take them,
// (SDR3) observations and station confirmations that came without their station's data, and a
// last station, point or observation without its line end that stops inside its numbers.
HRESULT ReadSdrJob(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream, int64_t* unread = nullptr);
HRESULT ReadSdr3Job(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream, int64_t* unread = nullptr);
HRESULT ReadSdrCoordinateList(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream,
                              int64_t* unread = nullptr);

// Trimmed, then without its leading '0' and blank characters.
std::u16string StripLeadingZerosAndBlanks(std::u16string_view text);
// Whether the text is a whole number of 0 or more.
bool IsNonNegativeInteger(std::u16string_view text);
