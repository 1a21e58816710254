#pragma once
// The smaller Topcon formats: group-separated records (model 2, read only), the fixed-column
// coordinate list (model 3, read and written) and the GTS-6 coordinate records (written by models
// 4 to 6, read back by the GTS-6 reader in coordinate mode).

#include "platform/com/Unknown.h"

#include <cstdint>
#include <string>

struct IDRJob;
struct IStream;

// A record without a type field or with fewer than two fields.
inline constexpr HRESULT TOPCON_E_BADRECORD = HRESULT(0x80070007);

// A row that holds no record of the list (a station or point record of another length, a number
// field that is not a number, a fixed-column row too short or without its place, or a last
// fixed-column row without its line end that stops inside its height) places nothing and is
// counted in unreadRows, when given. A fixed-column point whose name an earlier row gave is
// handed to the job all the same, as the GTS-6 reader hands its points: placing the job keeps the
// first point of each name and tells the others.
HRESULT Import_TopconGroupSeparated(IDRJob* job, int32_t model, uint32_t reserved, IStream* source,
                                    int64_t* unreadRows = nullptr);
HRESULT Import_TopconFixedColumns(IDRJob* job, int32_t model, uint32_t reserved, IStream* source,
                                  int64_t* unreadRows = nullptr);
HRESULT Export_TopconFixedColumns(IDRJob* job, int32_t model, uint32_t reserved, IStream* target);
HRESULT Export_TopconGTS6Coordinates(IDRJob* job, int32_t model, uint32_t reserved, IStream* target);

// A coordinate as a signed count of thousandths, halves towards plus infinity, the sign always
// written and at least nine digits ("+001234500"); false when the count does not fit 64 bits.
bool FormatGts6Thousandths(double value, std::u16string& text);
