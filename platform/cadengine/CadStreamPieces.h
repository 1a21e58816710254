#pragma once
// A drawing stream's payload read from its stream in pieces, for readers over it: a drawing of a
// thousand megabytes (a polyline of twenty million vertices) is decoded as it is read instead of
// being read whole first. Every byte read goes through the payload's checksum once, in order.

#include "platform/cadengine/CadStream.h"

#include <cstddef>
#include <cstdint>
#include <functional>

struct IStream;

class CCadStreamPieces {
public:
    // The payload bytes that follow in stream, read piece bytes at a time (more when one read
    // must hold more at once).
    CCadStreamPieces(IStream* stream, uint64_t payload, size_t piece);
    ~CCadStreamPieces();
    CCadStreamPieces(const CCadStreamPieces&) = delete;
    CCadStreamPieces& operator=(const CCadStreamPieces&) = delete;

    // A reader over the whole payload.
    CCadStreamReader Reader();
    // Told the bytes at hand of top after each piece read for it (not for its sub-readers): the
    // whole records among them can be looked over before they are decoded.
    void WatchTop(const CCadStreamReader* top, std::function<void(const uint8_t*, size_t)> seen);
    // What is left of the payload read (through the checksum) and dropped; false when the
    // stream fails.
    bool ReadRest();
    // Whether a read of the stream failed: the payload is cut short.
    bool Failed() const { return m_Failed; }
    // Whether the whole payload has been read, and its checksum so far.
    bool AllRead() const { return m_Read == m_Payload; }
    uint32_t Crc() const { return m_Crc; }

private:
    friend class CCadStreamReader;
    // At least need bytes at hand for r from its place on, the bytes it has not read kept.
    bool Fill(CCadStreamReader& r, size_t need);
    // Up to n more bytes of the payload after the held ones, into the room there is.
    bool ReadMore(size_t n);
    // Room for cap bytes, the held ones kept.
    void Grow(size_t cap);

    IStream* m_Stream;
    uint64_t m_Payload;
    size_t m_Piece;
    uint64_t m_Read = 0; // bytes of the payload read so far; the held ones end there
    uint8_t* m_Buf = nullptr;
    size_t m_Cap = 0;
    size_t m_Held = 0;
    uint32_t m_Crc = 0;
    bool m_Failed = false;
    const CCadStreamReader* m_Top = nullptr;
    std::function<void(const uint8_t*, size_t)> m_Seen;
};
