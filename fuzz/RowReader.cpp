// The row reader the instrument files are read with.

#include "platform/storage/Stream.h"
#include "platform/storage/TokenizedReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto stream = CreateMemoryStream(std::vector<uint8_t>(data, data + size));
    TSmartRef<ITokenizedTextStream> rows;
    if (FAILED(StgLinkTokenizedReaderToBinary(stream.Get(), nullptr, 0, rows.Put())))
        return 0;
    uint32_t length = 0;
    const char16_t* row = nullptr;
    while (rows->ReadRow(&length, &row) == S_OK) {
        volatile char16_t sink = 0;
        for (uint32_t i = 0; i < length; ++i) // the row must be as long as it says
            sink = sink + row[i];
    }
    return 0;
}
