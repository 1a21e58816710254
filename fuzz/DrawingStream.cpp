// A drawing stream as a project holds it.

#include "platform/cadengine/CadManager.h"
#include "platform/storage/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto stream = CreateMemoryStream(std::vector<uint8_t>(data, data + size));
    CCadManager m;
    m.LoadFromStream(TGemraFileFilter(), {}, {}, nullptr, stream.Get());
    return 0;
}
