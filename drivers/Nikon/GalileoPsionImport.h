#pragma once
// Galileo Psion field books (models 1 to 3): one record a row, a two-letter code and its value.
// Model 1 writes a line number and a dash before the code and switches its mode with "MO";
// models 2 and 3 write the code, a comma and the value, in a mode fixed by the model.

#include "platform/com/Unknown.h"

#include <cstdint>
#include <string>
#include <string_view>

struct IDRJob;
struct IStream;

enum TGalileoPsionCode : int32_t {
    GP_MO,
    GP_ST,
    GP_IS,
    GP_HS,
    GP_PN,
    GP_PT,
    GP_IP,
    GP_HP,
    GP_AZ,
    GP_ZN,
    GP_ZH,
    GP_DT,
    GP_DO,
    GP_PX,
    GP_PY,
    GP_PZ,
    GP_UNKNOWN = 9999
};

// The record code of the trimmed row for the model and its value; GP_UNKNOWN for a row to ignore.
// withoutCode (when given) tells a row that holds no two-letter code in the model's layout from one
// whose code is merely not in the table.
int32_t ParseGalileoPsionRow(int32_t model, std::u16string_view row, std::u16string& value,
                             bool* withoutCode = nullptr);

// unread (when given) gets the rows of data of which nothing could be placed.
HRESULT Import_GalileoPsion(IDRJob* job, int32_t model, uint32_t reserved, IStream* stream,
                            int64_t* unread = nullptr);
