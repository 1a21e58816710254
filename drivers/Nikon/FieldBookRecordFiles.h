#pragma once
// Field-book files of fixed 149-byte records (models 5 and 6): a length byte of 148 and up to
// 147 characters of 8-bit text padded with blanks. Model 6 lists coordinate points under a
// "Nome:" header; model 5 is a station book of '|'-separated fields. A record starting with '@'
// ends the file.

#include "platform/com/Unknown.h"

#include <array>
#include <cstdint>
#include <string_view>

struct IDRJob;
struct IStream;

inline constexpr uint32_t FIELDBOOK_RECORD_SIZE = 149;
inline constexpr size_t FIELDBOOK_TEXT_MAX = 147;
using FieldBookRecord = std::array<uint8_t, FIELDBOOK_RECORD_SIZE>;

// The record of a text: cut to 147 characters, in Windows-1252, padded with blanks.
FieldBookRecord MakeFieldBookRecord(std::u16string_view text);

// Writers: an empty job writes nothing and answers S_OK. A failing or short write ends the
// writer with that failure; the records before it stay written.
HRESULT WriteNomeRecordFile(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream);
HRESULT WriteStationBookFile(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream);
// Readers: S_OK at the end record or the end of data; CO_E_SCM_ERROR at a malformed or cut record
// (what was read before stays); a read failure as it is. A record whose number fields are not
// numbers places nothing and is counted in unreadRows, when given.
HRESULT ReadNomeRecordFile(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream,
                           int64_t* unreadRows = nullptr);
HRESULT ReadStationBookFile(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream,
                            int64_t* unreadRows = nullptr);
