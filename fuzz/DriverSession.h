#pragma once
// An installed driver as drdtool loads it, for the entry points of the drivers' readers: one
// session of a model. The driver is loaded once per process and kept.

#include "drivers/framework/DriverInterface.h"
#include "platform/com/SmartRef.h"

#include <cstddef>
#include <cstdint>

// A session of the model (its list place is model - 1) of bin/DRD/<driver>.drd; null when there
// is no such model. A driver that cannot be loaded aborts: the entry point would test nothing.
TSmartRef<IDRInterface> DriverSession(const char* driver, int32_t model);

// The entry point of a driver's readers: the first byte picks the model (1 + byte % models),
// the rest is the file imported into a fresh job.
int ImportFuzzInput(const char* driver, int32_t models, const uint8_t* data, size_t size);
