#pragma once
// The GSI driver as drdtool loads it, for the GSI entry points: one session of a model.

#include "drivers/framework/DriverInterface.h"
#include "platform/com/SmartRef.h"

// A session of the model (1-based) of the installed GSI driver; null when there is none.
TSmartRef<IDRInterface> GsiSession(int32_t model);
