#include "platform/cadengine/CadStream.h"

#include "platform/cadengine/CadStreamPieces.h"

#include "platform/com/CadBulkAllocator.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

CCadStreamWriter::~CCadStreamWriter()
{
    CadBulkFree(m_Data, m_Cap);
}

void CCadStreamWriter::Reserve(size_t n)
{
    if (n > m_Cap)
        Expand(n - m_Size);
}

void CCadStreamWriter::Expand(size_t n)
{
    const size_t cap = std::max({m_Cap * 2, m_Size + n, size_t(64) << 10});
    m_Data = static_cast<uint8_t*>(CadBulkGrow(m_Data, m_Size, m_Cap, cap));
    m_Cap = cap;
}

void CCadStreamWriter::SetSink(TSink sink, size_t threshold)
{
    m_Sink = std::move(sink);
    m_Threshold = threshold;
    Reserve(threshold + (threshold >> 2));
}

void CCadStreamWriter::Hand()
{
    if (!m_Sink || m_Size == 0)
        return;
    if (!m_Failed && !m_Sink(m_Data, m_Size))
        m_Failed = true;
    m_Handed += m_Size;
    m_Size = 0;
}

void CCadStreamWriter::PutString(QStringView s)
{
    PutU32(uint32_t(s.size()));
    PutBytes(s.utf16(), size_t(s.size()) * 2);
}

void CCadStreamWriter::PutBytes(const void* p, size_t n)
{
    if (n)
        std::memcpy(Grow(n), p, n);
}

void CCadStreamWriter::PutBlob(const QByteArray& b)
{
    PutU32(uint32_t(b.size()));
    PutBytes(b.constData(), size_t(b.size()));
}

namespace {
// A record length as a varint into enc; the bytes it takes.
size_t EncodeLength(uint64_t v, uint8_t* enc)
{
    size_t k = 0;
    for (; v >= 0x80; v >>= 7)
        enc[k++] = uint8_t(v) | 0x80;
    enc[k++] = uint8_t(v);
    return k;
}
} // namespace

size_t CCadStreamWriter::BeginRecord(uint8_t tag)
{
    // One byte is kept for the length, enough for most records; longer ones move up.
    uint8_t* p = Grow(2);
    p[0] = tag;
    p[1] = 0;
    if (m_OpenRecords++ == 0)
        m_OuterAt = m_Size - 1;
    return m_Size - 1;
}

void CCadStreamWriter::EndRecord(size_t at)
{
    if (m_HasFixed && m_OpenRecords == 0) {
        // the record whose length was fixed: its bytes may be with the sink already
        if (m_Handed + m_Size != m_FixedEnd)
            m_Failed = true;
        m_HasFixed = false;
        return;
    }
    --m_OpenRecords;
    const size_t len = m_Size - at - 1;
    if (len < 0x80) {
        m_Data[at] = uint8_t(len);
        return;
    }
    uint8_t enc[10];
    const size_t k = EncodeLength(len, enc);
    Grow(k - 1);
    std::memmove(m_Data + at + k, m_Data + at + 1, len);
    std::memcpy(m_Data + at, enc, k);
}

void CCadStreamWriter::FixRecordLength(uint64_t more)
{
    if (m_HasFixed || m_OpenRecords != 1)
        return;
    const size_t at = m_OuterAt;
    const size_t len = m_Size - at - 1;
    // The same bytes EndRecord would give the whole record: the varint of the whole length, in
    // the place of the one byte kept for it.
    uint8_t enc[10];
    const size_t k = EncodeLength(len + more, enc);
    if (k > 1) {
        Grow(k - 1);
        std::memmove(m_Data + at + k, m_Data + at + 1, len);
    }
    std::memcpy(m_Data + at, enc, k);
    --m_OpenRecords;
    m_HasFixed = true;
    m_FixedEnd = m_Handed + m_Size + more;
}

uint64_t CCadStreamReader::GetVarULong()
{
    if (Held() < 10 && m_Unread)
        Refill(std::min<size_t>(10, Left()));
    if (Held() >= 10) {
        // Room for the longest varint: no end test per byte (a drawing's coordinates take five).
        const uint8_t* p = m_P;
        uint64_t v = 0;
        for (int shift = 0; shift < 63; shift += 7) {
            const uint8_t b = *p++;
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) {
                m_P = p;
                return v;
            }
        }
        const uint8_t last = *p++;
        if (last > 1) { // beyond 64 bits
            Fail();
            return 0;
        }
        m_P = p;
        return v | uint64_t(last) << 63;
    }
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (m_P == m_End)
            break;
        const uint8_t b = *m_P++;
        if (shift == 63 && b > 1)
            break; // beyond 64 bits
        v |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
    }
    Fail();
    return 0;
}

bool CadWholeMillimetres(double v, int64_t& mm)
{
    if (!(std::fabs(v) < 9.0e12)) // beyond it (and NaN) millimetres stop being exact in a double
        return false;
    // v * 1000 rounded half away from zero, as llround does, but in line: the library call costs
    // more than the rest of the test, three times a point. Taking the truncated whole part off
    // leaves the fraction exactly (the two differ by less than one and by at most a factor of two),
    // and from 2^52 on the value is whole already.
    const double scaled = v * 1000.0;
    mm = int64_t(scaled);
    const double fraction = scaled - double(mm);
    if (fraction >= 0.5)
        ++mm;
    else if (fraction <= -0.5)
        --mm;
    return CadSameBits(CadFromMillimetres(mm), v);
}

size_t CCadStreamReader::Room(uint64_t n, size_t itemBytes) const
{
    constexpr size_t kAhead = size_t(4) << 20;
    const uint64_t bytes = Held() + std::min<uint64_t>(m_Unread, kAhead);
    return size_t(std::min<uint64_t>(n, bytes / std::max<size_t>(itemBytes, 1)));
}

bool CCadStreamReader::Refill(size_t n)
{
    if (m_Pieces && m_Ok && Left() >= n && m_Pieces->Fill(*this, n))
        return true;
    Fail();
    return false;
}

bool CCadStreamReader::Take(void* out, size_t n)
{
    auto* to = static_cast<uint8_t*>(out);
    while (n) {
        if (!Held() && !Refill(1))
            return false;
        const size_t k = std::min(n, Held());
        std::memcpy(to, m_P, k);
        m_P += k;
        to += k;
        n -= k;
    }
    return true;
}

QString CCadStreamReader::GetString()
{
    const uint32_t n = GetU32();
    if (!m_Ok || Left() / 2 < n) {
        Fail();
        return {};
    }
    if (n == 0)
        return QString(); // no buffer behind an empty string
    QString s(qsizetype(n), Qt::Uninitialized);
    if (!Take(s.data(), size_t(n) * 2))
        return {};
    return s;
}

QStringView CCadStreamReader::GetStringInto(QString& scratch)
{
    const uint32_t n = GetU32();
    if (!m_Ok || Left() / 2 < n) {
        Fail();
        return {};
    }
    if (n == 0)
        return {};
    scratch.resize(qsizetype(n));
    if (!Take(scratch.data(), size_t(n) * 2))
        return {};
    return QStringView(scratch);
}

QByteArray CCadStreamReader::GetBlob()
{
    const uint32_t n = GetU32();
    if (!m_Ok || Left() < n) {
        Fail();
        return {};
    }
    QByteArray b(qsizetype(n), Qt::Uninitialized);
    if (!Take(b.data(), n))
        return {};
    return b;
}

bool CCadStreamReader::GetBytes(void* out, size_t n)
{
    if (Left() < n) {
        Fail();
        return false;
    }
    return Take(out, n);
}

CCadStreamReader CCadStreamReader::Peek(size_t n)
{
    if (Held() < n && !Refill(n)) {
        CCadStreamReader r(m_End, 0);
        r.Fail();
        return r;
    }
    return CCadStreamReader(m_P, n);
}

CCadStreamReader CCadStreamReader::Sub(size_t n)
{
    CCadStreamReader r = Peek(n);
    if (r.Ok())
        m_P += n;
    return r;
}

CCadStreamReader CCadStreamReader::SubInPieces(size_t n)
{
    if (!m_Pieces || Held() >= n || Left() < n)
        return Sub(n);
    // Everything at hand goes to the sub-reader, which asks the pieces for the rest; this reader
    // takes up again after the n bytes, wherever the sub-reader stops.
    CCadStreamReader r(m_P, Held());
    r.m_Pieces = m_Pieces;
    r.m_EndAt = m_EndAt;
    r.m_Unread = n - Held();
    m_Unread -= r.m_Unread;
    m_EndAt += r.m_Unread;
    m_P = m_End;
    return r;
}

namespace {
struct Crc32cTable {
    uint32_t t[8][256];
    Crc32cTable()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s)
                t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t CrcHw(const uint8_t* p, size_t n, uint32_t crc)
{
    uint64_t c = crc;
    while (n >= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        c = __builtin_ia32_crc32di(c, v);
        p += 8;
        n -= 8;
    }
    uint32_t c32 = uint32_t(c);
    while (n--)
        c32 = __builtin_ia32_crc32qi(c32, *p++);
    return c32;
}
#endif
} // namespace

uint32_t CadCrc32c(const uint8_t* p, size_t n, uint32_t crc)
{
    crc = ~crc;
#if defined(__x86_64__)
    static const bool hw = __builtin_cpu_supports("sse4.2");
    if (hw)
        return ~CrcHw(p, n, crc);
#endif
    static const Crc32cTable tab;
    while (n >= 8) {
        uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        lo ^= crc;
        crc = tab.t[7][lo & 0xFF] ^ tab.t[6][(lo >> 8) & 0xFF] ^ tab.t[5][(lo >> 16) & 0xFF] ^ tab.t[4][lo >> 24] ^
              tab.t[3][hi & 0xFF] ^ tab.t[2][(hi >> 8) & 0xFF] ^ tab.t[1][(hi >> 16) & 0xFF] ^ tab.t[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n--)
        crc = (crc >> 8) ^ tab.t[0][(crc ^ *p++) & 0xFF];
    return ~crc;
}
