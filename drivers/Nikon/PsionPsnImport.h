#pragma once
// Psion PSN field books (model 4): sections of stations, observed points, links between
// stations, comments and the base station, with blank-separated values that may run on over
// several rows. Stations and points are renumbered as the options form asks.

#include "platform/com/Unknown.h"

#include <cstdint>
#include <string>

struct IDRJob;
struct IStream;

// The user cancelled the options form: nothing was read.
inline constexpr HRESULT PSN_E_CANCELLED = HRESULT(0x8008FFFF);
// The reading stopped: a base station record before any station, a station or point the job
// could not take, or a read of the file that failed.
inline constexpr HRESULT PSN_E_STOPPED = HRESULT(0x80070007);

// The station text renumbered (options bits 0 and 1); false when the record is to be skipped
// (not a whole number, negative, or the product does not fit in 32 bits).
bool RenumberPsnStation(uint32_t options, std::u16string& station);
// The point renumbered by adding the (renumbered) station when bit 4 is set; false to skip.
bool RenumberPsnPoint(uint32_t options, const std::u16string& station, std::u16string& point);

// unread (when given) gets the records of which nothing could be placed.
HRESULT Import_NikonPsionPSN(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream,
                             int64_t* unread = nullptr);
