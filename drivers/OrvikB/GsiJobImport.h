#pragma once
// Import of a GSI file into the host job, the dispatch of tsdrvOrvikB's Import: stations,
// measured points, known points and free stations from the rows of the file; coded jobs (rows
// 41/42/43 with codes 10 and 11 first) by their own reader; model 2 reads known points only.
// A row that begins with a word other than 11 or 41 ends the import; what was read stays in the
// job and the result is S_OK. Rows that cannot be read are passed over and their count told to
// the host, and so are rows that give the job nothing (a point name without values, a
// free-station marker without its station row, code rows no point row follows). The rows are
// read as they are handed to the job: only the look-ahead of a group is held, never the whole
// file.

#include "drivers/framework/GsiRowSource.h"
#include "drivers/framework/HostInterface.h"

struct IStream;

// Keys of section "Options" of OrvikB.ini, by index.
enum TOrvikBOption : int32_t {
    ORVIKB_OPTION_SMART_FRT_UPLOAD = 0,
    ORVIKB_OPTION_APPLY_LABEL41 = 1,     // a code row codes the current measured point
    ORVIKB_OPTION_NO_STATION_FROM_CODE = 2, // code rows 42/43 never start a station
    ORVIKB_OPTION_LOG_FILE = 3,
};
// "yes", "y" or "1" in any case; a missing file or key is false.
bool ReadOrvikBOption(IDRHost* host, int32_t option);
CLWideStr ReadOrvikBOptionText(IDRHost* host, int32_t option);

HRESULT ImportOrvikB(IDRHost* host, IDRJob* job, int32_t model, IStream* source);
// S_OK after a read, also a partial one; a failure only when the rows cannot be read at all.
HRESULT ImportGsiJob(IDRHost* host, IDRJob* job, int32_t model, IStream* source);
HRESULT ImportGsiKnownPoints(IDRHost* host, IDRJob* job, int32_t model, IStream* source);
HRESULT ImportCodedGsiJob(IDRHost* host, IDRJob* job, int32_t model, IStream* source);
// Looks at the first rows only; they stay to be taken.
bool IsCodedGsiJob(TGsiRowSource& rows);
