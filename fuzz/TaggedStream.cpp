// A tagged stream (the project's and documents' data), read to its end and skipped by section.

#include "platform/storage/Stream.h"
#include "platform/storage/Tagged.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool skip : {false, true}) {
        auto stream = CreateMemoryStream(std::vector<uint8_t>(data, data + size));
        TSmartRef<ITaggedReader> r;
        if (StgLinkTaggedReaderToBinary(stream.Get(), 130, r.Put()) != S_OK)
            return 0;
        STagItem item;
        while (r->ReadItem(item) == S_OK)
            if (skip && item.kind == ETagItem::SectionBegin)
                r->SkipSection();
    }
    return 0;
}
