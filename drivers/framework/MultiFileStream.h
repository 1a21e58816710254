#pragma once
// The multi-file stream: an IStream that hands every call on to up to eight member streams, so
// a download goes into the host's stream and into a file of the user's choice at once. It has
// no interface id of its own: the member operations are this face, the stream face is had by
// QueryInterface (IUnknown, ISequentialStream, IStream).

#include "platform/storage/Stream.h"

#include <cstdint>

struct IMultiFileStream : IUnknown {
    // Appends a member (AddRef'ed); E_OUTOFMEMORY when eight are held, E_INVALIDARG for null.
    virtual HRESULT AddStream(IStream* stream) = 0;
    // Releases member index, the following ones move down; E_INVALIDARG past the count.
    virtual HRESULT RemoveStream(uint32_t index) = 0;
    virtual HRESULT RemoveAllStreams() = 0;
    virtual uint32_t GetStreamCount() = 0;
    // The member, AddRef'ed; null past the count.
    virtual IStream* GetStream(uint32_t index) = 0;

protected:
    ~IMultiFileStream() = default;
};

inline constexpr uint32_t MULTIFILESTREAM_MAX_MEMBERS = 8;

// A new, empty multi-file stream with one reference.
HRESULT CreateMultiFileStream(IMultiFileStream** out);
