// A storage file (projects and field books) of whatever class it says, walked whole.

#include "fuzz/FuzzSupport.h"
#include "platform/storage/Stream.h"
#include "platform/storage/VirtualFileSystem.h"

#include <string>
#include <vector>

namespace {
// Goes down one call per level of nested storages. An element that cannot be opened is passed over
// and its siblings are still read.
void Walk(IStorage* storage)
{
    std::vector<SStgElement> elements;
    if (FAILED(storage->EnumElements(elements)))
        return;
    for (const SStgElement& e : elements) {
        if (e.type == STGTY_STORAGE) {
            TSmartRef<IStorage> sub;
            if (SUCCEEDED(storage->OpenStorage(e.name.c_str(), STGM_READ_EXCLUSIVE, sub.Put())))
                Walk(sub.Get());
        } else {
            TSmartRef<IStream> s;
            STATSTG st{};
            if (FAILED(storage->OpenStream(e.name.c_str(), STGM_READ_EXCLUSIVE, s.Put())) ||
                FAILED(s->Stat(&st, STATFLAG_NONAME)))
                continue;
            // The size is the file's own claim, so the buffer stops at 1 MiB: a stream claiming 4
            // GiB has 1048576 bytes asked of it. The cap also keeps the count within uint32_t.
            std::vector<uint8_t> bytes(size_t(std::min<uint64_t>(st.cbSize, 1 << 20)));
            StreamReadExact(s.Get(), bytes.data(), uint32_t(bytes.size()));
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string path = FuzzInputFile(data, size, QStringLiteral("input.gpf")).toStdU16String();
    GUID cls{};
    if (FAILED(StgGetVirtualFileSystemClass(path.c_str(), &cls)))
        return 0;
    TSmartRef<IStorage> root;
    const std::string text = GuidToString(cls);
    // A GUID's text is plain ASCII, so widening it character by character gives valid UTF-16.
    const std::u16string clsText(text.begin(), text.end());
    if (SUCCEEDED(StgOpenVirtualFileSystem(path.c_str(), clsText.c_str(), root.Put())))
        Walk(root.Get());
    return 0;
}
