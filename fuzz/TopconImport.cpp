// A Topcon file imported into a job; the first byte picks the model and so the reader (GTS-7,
// group-separated, fixed columns, GTS-6 observations or coordinates).

#include "fuzz/DriverSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ImportFuzzInput("tsdrvTopcon", 17, data, size);
}
