// The readers of tsdrvPardel, one entry point each: a file imported into a job by a model of
// the reader (PARDEL_MODEL, set by the build).

#include "fuzz/DriverSession.h"
#include "platform/storage/Stream.h"
#include "drivers/host/DrJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TSmartRef<IDRInterface> session = DriverSession("tsdrvPardel", PARDEL_MODEL);
    if (!session)
        return 0;
    auto stream = CreateMemoryStream(std::vector<uint8_t>(data, data + size));
    TDRJobImp job;
    session->Import(nullptr, stream.Get(), &job, 0);
    return 0;
}
