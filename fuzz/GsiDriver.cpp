/*
 * Fixes the driver module, so that its callers choose only the model.
 */
#include "fuzz/GsiDriver.h"

#include "fuzz/DriverSession.h"

TSmartRef<IDRInterface> GsiSession(int32_t model)
{
    return FuzzDriverSession("tsdrvOrvikB", model);
}
