#pragma once
// GTS-7 raw data: one record a line, a keyword followed by comma-separated fields (STN, BS, FS,
// SS, SD, HD, HV, XYZ, UNITS and more). Model 17 gives the two angles of SD rows the other way
// round.

#include "platform/com/Unknown.h"

#include <cstdint>
#include <string>

struct IDRJob;
struct IStream;

inline constexpr int32_t GTS7_KIND_NONE = 9999;

// The record kind of a row and, for a known keyword, the text behind it; firstRow makes an
// unknown keyword kind 0 instead of GTS7_KIND_NONE.
int32_t LookupGts7Keyword(std::u16string& row, bool firstRow);

// 0 after a read; the stream's failure as it came, records read before it stay. unread, when
// given, gets the records of which nothing reached the job: STN, BKB, BS, FS and SS rows without
// a name, SD, HD and HV rows with too few fields, and XYZ rows with too few fields for the
// station or point before them.
HRESULT Import_TopconGTS7Raw(IDRJob* job, int32_t model, uint32_t reserved, IStream* source, int64_t* unread = nullptr);
