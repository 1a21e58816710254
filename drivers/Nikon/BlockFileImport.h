#pragma once
// Block files (model 28): every item a block of rows, one value a row, opened by a row "@" and a
// two-letter kind; the meaning of a row is its place in the block. Station blocks ("@ST", 14
// rows) become stations, observation blocks ("@SS", 23 rows) measured points; "END" ends the file.

#include "platform/com/Unknown.h"

#include <cstdint>
#include <string>
#include <vector>

struct IDRJob;
struct IStream;

// Applies one block; gives the count of its rows that could not be read: every row of a station or
// observation block of another length or with a value row that is not a number, and the rows
// before the first block. Blocks of other kinds carry nothing and count nothing.
int64_t InterpretBlock(IDRJob* job, const std::vector<std::u16string>& block);
// unreadRows, when given, gets the rows no block could place.
HRESULT ReadBlockFile(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream, int64_t* unreadRows = nullptr);
