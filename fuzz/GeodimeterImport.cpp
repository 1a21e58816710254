// A Geodimeter job or area imported into a job; the first byte picks the model (7 keeps codes for
// the next point, 15 reads degrees).

#include "fuzz/DriverSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ImportFuzzInput("tsdrvGeotronics", 15, data, size);
}
