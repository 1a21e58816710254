#include "platform/cadengine/CadStreamPieces.h"

#include "platform/com/CadBulkAllocator.h"
#include "platform/storage/Stream.h"

#include <algorithm>
#include <cstring>
#include <new>

CCadStreamPieces::CCadStreamPieces(IStream* stream, uint64_t payload, size_t piece)
    : m_Stream(stream), m_Payload(payload), m_Piece(std::max<size_t>(piece, 64))
{
}

CCadStreamPieces::~CCadStreamPieces()
{
    CadBulkFree(m_Buf, m_Cap);
}

CCadStreamReader CCadStreamPieces::Reader()
{
    CCadStreamReader r(m_Buf, 0);
    r.m_Pieces = this;
    r.m_EndAt = m_Read;
    r.m_Unread = m_Payload - m_Read;
    return r;
}

void CCadStreamPieces::WatchTop(const CCadStreamReader* top, std::function<void(const uint8_t*, size_t)> seen)
{
    m_Top = top;
    m_Seen = std::move(seen);
}

bool CCadStreamPieces::ReadMore(size_t n)
{
    n = size_t(std::min<uint64_t>({n, m_Cap - m_Held, m_Payload - m_Read}));
    for (size_t done = 0; done < n;) {
        const uint32_t chunk = uint32_t(std::min<size_t>(n - done, size_t(1) << 30));
        if (m_Failed || FAILED(StreamReadExact(m_Stream, m_Buf + m_Held, chunk))) {
            m_Failed = true;
            return false;
        }
        m_Crc = CadCrc32c(m_Buf + m_Held, chunk, m_Crc);
        m_Held += chunk;
        m_Read += chunk;
        done += chunk;
    }
    return true;
}

bool CCadStreamPieces::Fill(CCadStreamReader& r, size_t need)
{
    // The reader's place and the end of its bytes, counted from the payload's start; the held
    // bytes are those just before m_Read.
    const uint64_t at = r.m_EndAt - r.Held();
    const uint64_t end = r.m_EndAt + r.m_Unread;
    if (end > m_Payload || end - at < need || at < m_Read - m_Held)
        return false;
    if (at <= m_Read) {
        // the bytes from the reader's place on move to the front
        const size_t keep = size_t(m_Read - at);
        if (keep && m_Buf + m_Held - keep != m_Buf)
            std::memmove(m_Buf, m_Buf + m_Held - keep, keep);
        m_Held = keep;
    } else {
        // a sub-reader stopped short of its end: the bytes it left are read past
        m_Held = 0;
        while (m_Read < at) {
            if (!m_Buf)
                m_Buf = static_cast<uint8_t*>(CadBulkAllocate(m_Cap = m_Piece));
            m_Held = 0;
            if (!ReadMore(size_t(std::min<uint64_t>(at - m_Read, m_Cap))))
                return false;
            m_Held = 0;
        }
    }
    if (m_Cap < m_Piece)
        Grow(m_Piece); // the first piece
    // A record to be held whole that is longer than a piece gets its room as its bytes arrive,
    // doubling: its length is a claim until then (a stream that cannot tell its size bounds
    // none), and a stream cut short must cost the memory of what it sent, not of what it claimed.
    while (m_Held < need) {
        if (m_Held == m_Cap)
            Grow(std::min(need, m_Cap * 2));
        const size_t held = m_Held;
        if (!ReadMore(m_Cap - m_Held) || m_Held == held)
            return false;
    }
    const size_t mine = size_t(std::min<uint64_t>(m_Held, end - at));
    r.m_P = m_Buf;
    r.m_End = m_Buf + mine;
    r.m_EndAt = at + mine;
    r.m_Unread = end - r.m_EndAt;
    if (&r == m_Top && m_Seen)
        m_Seen(r.m_P, mine);
    return mine >= need;
}

void CCadStreamPieces::Grow(size_t cap)
{
    m_Buf = static_cast<uint8_t*>(CadBulkGrow(m_Buf, m_Held, m_Cap, cap));
    m_Cap = cap;
}

bool CCadStreamPieces::ReadRest()
{
    while (!m_Failed && m_Read < m_Payload) {
        if (!m_Buf)
            m_Buf = static_cast<uint8_t*>(CadBulkAllocate(m_Cap = m_Piece));
        m_Held = 0;
        if (!ReadMore(m_Cap))
            return false;
    }
    m_Held = 0;
    return !m_Failed;
}
