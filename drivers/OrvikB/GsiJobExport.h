#pragma once
// Export of the host job as a GSI16 file, the dispatch of tsdrvOrvikB's Export: a job with
// stations is written whole (known points, then each station and its observations), a job
// without stations as the list of its known points. Every row written can be read back: names
// are cut to the word, values that do not fit it are left out.

#include "drivers/framework/HostInterface.h"

#include <string>

struct IStream;

HRESULT ExportOrvikB(IDRJob* job, int32_t model, IStream* target);
HRESULT WriteGsiJob(IDRJob* job, int32_t model, uint32_t reserved, IStream* target);

// An observation value as sign and data: angles (51, 52, 151, 152) in 1e-5 gon, distances in
// millimetres, both rounded up. A missing vertical angle is horizontal; a missing slope distance
// of a horizontal sight is the horizontal distance. False, with "+" and blanks, when missing
// (also infinite, beyond 1e38, or too large for the word). An observation with face 2 readings
// only is written with them in words 21 and 22.
bool FormatGsiObservation(bool gsi16, IDRMeasuredPoint* point, int32_t attribute, std::u16string& text);
// The station's instrument height or the measured point's target height; false when missing.
bool FormatGsiHeight(bool gsi16, IDRStation* station, std::u16string& text);
bool FormatGsiHeight(bool gsi16, IDRMeasuredPoint* point, std::u16string& text);
