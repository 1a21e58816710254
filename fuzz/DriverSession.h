#pragma once
// An installed driver as drdtool loads it, for the entry points that feed a driver's readers:
// one session of a model.

#include "drivers/framework/DriverInterface.h"
#include "platform/com/SmartRef.h"

// A session of the model (1-based) of bin/DRD/<driver>.drd; null when the model has none. A
// driver that cannot be loaded aborts: the entry point would test nothing while passing.
TSmartRef<IDRInterface> DriverSession(const char* driver, int32_t model);
