// A file imported by one reader of an installed driver: FUZZ_DRIVER names the module and
// FUZZ_MODELS the models that share the reader; the first byte picks one of them.

#include "fuzz/DriverSession.h"
#include "platform/storage/Stream.h"
#include "drivers/host/DrJob.h"

#include <iterator>

namespace {
constexpr int32_t kModels[] = {FUZZ_MODELS};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    TSmartRef<IDRInterface> session = DriverSession(FUZZ_DRIVER, kModels[data[0] % std::size(kModels)]);
    if (!session)
        return 0;
    auto stream = CreateMemoryStream(std::vector<uint8_t>(data + 1, data + size));
    TDRJobImp job;
    session->Import(nullptr, stream.Get(), &job, 0);
    return 0;
}
