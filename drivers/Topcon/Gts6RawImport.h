#pragma once
// GTS-6 raw data: records that each begin with '_' and a type character, possibly still framed as
// a serial transmission (STX/ETX blocks with a checksum, ACK, NAK, EOT). coordinateMode 1 reads
// the coordinate records as known points, 0 reads stations and measured points.

#include "platform/com/Unknown.h"

#include <cstdint>
#include <string>
#include <vector>

struct IDRJob;
struct IStream;

// The rows of the stream cleaned of the transmission framing. CO_E_SCM_ERROR when a block's
// checksum does not match; the stream's failure as it came. lastRowWithoutLineEnd, when given,
// tells whether the last row ran into the end of the stream without a line end (and no EOT).
HRESULT LoadGts6Rows(IStream* source, std::vector<std::u16string>& rows, bool* lastRowWithoutLineEnd = nullptr);

// 0 after a read; a framing or stream failure before anything reaches the job. unread, when
// given, gets the point name records of which nothing reached the job (the last measurement
// before them had no layout that places a point, or the stream broke off inside it: a last
// measurement without its '_' and line end that stops before the end of its layout), or, when the
// text holds no record at all, its rows.
HRESULT Import_TopconGTS6Raw(IDRJob* job, int32_t model, int32_t coordinateMode, IStream* source, uint32_t reserved,
                             int64_t* unread = nullptr);
