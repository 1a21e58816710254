#pragma once
// Nikon PSI files (model 13): comma-separated rows of stations, known points and observations,
// each row with its own unit code.

#include "drivers/framework/NumberTextHelpers.h"
#include "platform/com/Unknown.h"

#include <string_view>

struct IDRJob;
struct IStream;

// The row's unit code (used when it has two characters or more): F US feet, N feet, else metres;
// then D degrees, M mils, else gon.
void ApplyPsiUnitCode(NumberUnitSettings& units, std::u16string_view code);

// unread (when given) gets the station, known point and observation rows of which nothing could be
// placed.
HRESULT Import_NikonPSI(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream, int64_t* unread = nullptr);
