#pragma once
// M5: rows of 119 fixed columns, "For M5", a running address and four blocks of type, value and
// unit. The writer gives the known points as coordinate rows; the reader takes observation rows,
// height rows and coordinate rows.

#include "drivers/framework/HostInterface.h"

#include <cstdint>
#include <string_view>

struct IStream;

inline constexpr int32_t M5_ROW_LENGTH = 119;
// LookupM5Type's answer for a text that is no type.
inline constexpr int32_t M5_TYPE_UNKNOWN = 9999;

// The type's place in the table of 83 types (a two-character type is completed with a blank).
int32_t LookupM5Type(std::u16string_view text);

// S_OK, or the failure of the link or of a write (rows written before stay).
HRESULT Export_TrimbleM5(IDRJob* job, int32_t model, int32_t reserved, IStream* target);
// S_OK; CO_E_SCM_ERROR when the first row that is not blank is too short or not an M5 row (the
// file is of another kind); the row reader's failure. Rows applied before stay in the job.
// After a first M5 row, a row too short or not an M5 row, a row longer than its columns whose
// blocks moved out of them, and a point row whose value is not a number in its block's unit
// place nothing and are counted in unreadRows, when given; the rows after them are read.
HRESULT Import_Trimble_FmtM5(IDRJob* job, int32_t model, int32_t reserved, IStream* source,
                             int64_t* unreadRows = nullptr);
