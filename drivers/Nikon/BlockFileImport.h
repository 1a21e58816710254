#pragma once
// Block files (model 28): every item a block of rows, one value a row, opened by a row "@" and a
// two-letter kind; the meaning of a row is its place in the block. Station blocks ("@ST", 14
// rows) become stations, observation blocks ("@SS", 23 rows) measured points; "END" ends the file.

#include "platform/com/Unknown.h"

#include <string>
#include <vector>

struct IDRJob;
struct IStream;

void InterpretBlock(IDRJob* job, const std::vector<std::u16string>& block);
HRESULT ReadBlockFile(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream);
