#pragma once
// IStream: the byte stream every layer and plug-in reads and writes (project streams, job files
// of the drivers, in-memory buffers), with the COM slot order and results.

#include "platform/com/SmartRef.h"
#include "platform/com/TaskMem.h"

#include <cstdint>
#include <vector>

enum STREAM_SEEK : uint32_t { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };
enum STGTY : uint32_t { STGTY_STORAGE = 1, STGTY_STREAM = 2 };
enum STATFLAG : uint32_t { STATFLAG_DEFAULT = 0, STATFLAG_NONAME = 1 };
enum STGC : uint32_t { STGC_DEFAULT = 0, STGC_OVERWRITE = 1 };

// Mode bits of the file calls.
inline constexpr uint32_t STGM_READ = 0x0000;
inline constexpr uint32_t STGM_WRITE = 0x0001;
inline constexpr uint32_t STGM_READWRITE = 0x0002;
inline constexpr uint32_t STGM_CREATE = 0x1000;

struct STATSTG {
    char16_t* pwcsName = nullptr; // full path of a file stream; freed with CoTaskMemFree
    uint32_t type = STGTY_STREAM;
    uint64_t cbSize = 0;
    int64_t mtimeMs = 0; // milliseconds since the epoch; 0 when unknown
    uint32_t grfMode = 0;
    GUID clsid{};
};

struct ISequentialStream : IUnknown {
    GEMRA_INTERFACE_ID("{0C733A30-2A1C-11CE-ADE5-00AA0044773D}");
    // Reads up to cb bytes; S_OK when all were read, S_FALSE at the end (read < cb).
    virtual HRESULT Read(void* pv, uint32_t cb, uint32_t* read) = 0;
    virtual HRESULT Write(const void* pv, uint32_t cb, uint32_t* written) = 0;
};

struct IStream : ISequentialStream {
    GEMRA_INTERFACE_ID("{0000000C-0000-0000-C000-000000000046}");
    virtual HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) = 0;
    virtual HRESULT SetSize(uint64_t newSize) = 0;
    virtual HRESULT CopyTo(IStream* target, uint64_t cb, uint64_t* read, uint64_t* written) = 0;
    // File streams written through a temporary file: Commit puts the data in place.
    virtual HRESULT Commit(uint32_t flags) = 0;
    // Drops what was written since the stream was made (file streams); the old file stays.
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(uint64_t offset, uint64_t cb, uint32_t lockType) = 0;
    virtual HRESULT UnlockRegion(uint64_t offset, uint64_t cb, uint32_t lockType) = 0;
    virtual HRESULT Stat(STATSTG* stat, uint32_t flags) = 0;
    virtual HRESULT Clone(IStream** out) = 0;
};

// A stream over its own memory, empty or with a copy of the bytes.
TSmartRef<IStream> CreateMemoryStream(const std::vector<uint8_t>& bytes = {});
// The bytes of a memory stream (null for other streams).
const std::vector<uint8_t>* MemoryStreamBytes(IStream* stream);

// Creates or replaces a file for writing (mode STGM_CREATE | STGM_WRITE = 0x1001, also
// readable and seekable). Data goes to a temporary file beside the target, which replaces the
// target at Commit or at the last Release; after Revert the old file stays as it was.
HRESULT StgCreateFile(const char16_t* path, uint32_t mode, uint32_t reserved, IStream** out);
// Opens an existing file for reading (mode 0).
HRESULT StgOpenFile(const char16_t* path, uint32_t mode, uint32_t reserved, IStream** out);

// Reads exactly cb bytes or fails with STG_E_READFAULT (a short stream).
HRESULT StreamReadExact(IStream* s, void* pv, uint32_t cb);
// Bytes between the stream's position and its end, asked before a declared length sizes
// anything. False when the stream cannot tell its size or position; a position past the end
// leaves none. The one-argument form gives 0 when the stream cannot tell.
bool StreamBytesLeft(IStream* s, uint64_t& left);
uint64_t StreamBytesLeft(IStream* s);
HRESULT StreamWriteAll(IStream* s, const void* pv, uint32_t cb);
