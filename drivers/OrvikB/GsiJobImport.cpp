#include "drivers/OrvikB/GsiJobImport.h"

// The GSI readers are not part of this library yet.
HRESULT ImportOrvikB(IDRHost*, IDRJob*, int32_t, IStream*)
{
    return E_NOTIMPL;
}
