#include "drivers/OrvikB/GsiJobExport.h"

// The GSI writers are not part of this library yet.
HRESULT ExportOrvikB(IDRJob*, int32_t, IStream*)
{
    return E_NOTIMPL;
}
