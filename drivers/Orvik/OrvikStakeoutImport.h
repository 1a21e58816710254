#pragma once
// The stake-out data block: a header row, then one point a row in ';'-separated fields (name,
// second text, E, N, H, height, code). Every named row makes a known point; rows coded ST make
// stations linked both ways to the station before, the points after a station its observations.

#include "drivers/framework/HostInterface.h"

#include <cstdint>
#include <string>

struct IStream;

// S_OK, STG_S_NOMOREROWS for a stream without rows, CO_E_SCM_ERROR for a wrong header, or the
// row reader's failure (what was read before stays in the job). A row without a name ends the
// block; unread, when given, gets such a row when it holds other fields (a point without its
// name) and the rows after the end that hold a name and fields (points left out).
HRESULT ImportOrvikStakeout(IDRJob* job, int32_t model, int32_t reserved, IStream* source, int64_t* unread = nullptr);
// The next ';'-separated field of rest, trimmed; rest keeps what follows. False when empty.
bool NextField(std::u16string& rest, std::u16string& field);
