#pragma once
// The observation files read by tsdrvOthers: the field program's CSV (';'), the Salmoiraghi OVD
// file (','), the HiTarget ZTS-120 records (STA and SD) and the Zeiss Elta RX5 columns. Each row
// is one observation; a change of station name or instrument height starts a station. S_OK, or
// the row reader's failure. A row that holds no observation of the reader's layout (a number
// field that is not a number, too few fields or columns) places nothing and is counted in
// unreadRows, when given; blank rows and the records the format has besides are not counted.

#include "drivers/framework/HostInterface.h"

#include <cstdint>

struct IStream;

HRESULT Import_CSVFromCorvanto(IDRJob* job, int32_t model, int32_t reserved, IStream* source,
                               int64_t* unreadRows = nullptr);
HRESULT Import_SalmoiraghiOVD(IDRJob* job, int32_t model, int32_t reserved, IStream* source,
                              int64_t* unreadRows = nullptr);
HRESULT Import_HiTargetZTS120(IDRJob* job, int32_t model, int32_t reserved, IStream* source,
                              int64_t* unreadRows = nullptr);
HRESULT Import_ZeissEltaRX5(IDRJob* job, int32_t model, int32_t reserved, IStream* source,
                            int64_t* unreadRows = nullptr);
