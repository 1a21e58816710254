#pragma once
// An installed driver as drdtool loads it, for the entry points that import or export through it.

#include "drivers/framework/DriverInterface.h"
#include "platform/com/SmartRef.h"

// A session of the model (list place model - 1) of the driver module (its name in DRD/), loaded
// once a process with its settings in a temporary folder; null when there is no such model. A
// driver that cannot be loaded aborts: the entry point would test nothing while passing.
TSmartRef<IDRInterface> FuzzDriverSession(const char* module, int32_t model);
