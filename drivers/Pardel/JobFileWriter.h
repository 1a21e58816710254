#pragma once
// Export of the job-file models: the job's known points as a comma job file ("JOBn.DAT") in the
// export stream and its index ("JOBn.INX") beside the file the stream writes. The job number n
// comes from the stream's file name; a file in an SDCOPY folder gets the short count header.

#include "drivers/framework/HostInterface.h"

#include <string>
#include <string_view>

struct IStream;

// Export flags whose low byte is 1 write the point rows only: no header, no index, and the
// stream is not asked for its name.
inline constexpr uint32_t PARDEL_EXPORT_ROWS_ONLY = 1;

// The job file's result (E_FAIL when the stream names no file); the index is attempted anyway.
HRESULT ExportJobFiles(IDRJob* job, int32_t model, uint32_t flags, IStream* stream);
HRESULT WriteJobFile(IDRJob* job, int32_t model, uint32_t flags, IStream* stream);
// Always S_OK: an index that cannot be written is left out.
HRESULT WriteJobIndex(IDRJob* job, int32_t model, uint32_t flags, IStream* stream);

// The job number of a file name, read as "JOB%d" (any case) and, when allowBare, as a bare "%d";
// 1 when neither gives a number; clamped to 1..20.
int32_t JobNumberOfFileName(std::u16string_view fileName, bool allowBare);
// Whether the folder of the path is named SDCOPY (any case, either separator).
bool IsSdCopyFolder(std::u16string_view path);
