#pragma once
// Export of the host job as a GSI file: the dispatch of tsdrvOrvikB's Export.

#include "drivers/framework/HostInterface.h"

struct IStream;

HRESULT ExportOrvikB(IDRJob* job, int32_t model, IStream* target);
