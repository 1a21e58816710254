// A Topcon file imported into a job; the first byte picks the model and so the reader (GTS-7,
// group-separated, fixed columns, GTS-6 observations or coordinates).

#include "fuzz/DriverSession.h"
#include "platform/storage/Stream.h"
#include "tools/drdtool/DrJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    TSmartRef<IDRInterface> session = DriverSession("tsdrvTopcon", 1 + data[0] % 17);
    if (!session)
        return 0;
    auto stream = CreateMemoryStream(std::vector<uint8_t>(data + 1, data + size));
    TDRJobImp job;
    session->Import(nullptr, stream.Get(), &job, 0);
    return 0;
}
