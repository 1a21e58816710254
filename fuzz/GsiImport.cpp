// A GSI file imported into a job; the first byte picks the instrument model.

#include "fuzz/GsiDriver.h"
#include "platform/storage/Stream.h"
#include "drivers/host/DrJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    TSmartRef<IDRInterface> session = GsiSession(1 + data[0] % 4);
    if (!session)
        return 0;
    auto stream = CreateMemoryStream(std::vector<uint8_t>(data + 1, data + size));
    TDRJobImp job;
    session->Import(nullptr, stream.Get(), &job, 0);
    return 0;
}
