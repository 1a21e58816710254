// A Geodimeter job or area imported into a job; the first byte picks the model (7 keeps codes for
// the next point, 15 reads degrees).

#include "fuzz/DriverSession.h"
#include "platform/storage/Stream.h"
#include "tools/drdtool/DrJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    TSmartRef<IDRInterface> session = DriverSession("tsdrvGeotronics", 1 + data[0] % 15);
    if (!session)
        return 0;
    auto stream = CreateMemoryStream(std::vector<uint8_t>(data + 1, data + size));
    TDRJobImp job;
    session->Import(nullptr, stream.Get(), &job, 0);
    return 0;
}
