#pragma once
// Typed little-endian items of the drawing stream. The reader never reads past its buffer: a
// short read marks it failed and yields zeros, so loaders check Ok() at record ends.
// Ids, masks, lengths and deltas are LEB128 varints (zigzag for signed); a varint longer than ten
// bytes, or one that overflows 64 bits, fails the reader.

#include <QString>

#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>

class CCadStreamWriter {
public:
    CCadStreamWriter() = default;
    CCadStreamWriter(const CCadStreamWriter&) = delete;
    CCadStreamWriter& operator=(const CCadStreamWriter&) = delete;
    ~CCadStreamWriter();

    const uint8_t* Data() const { return m_Data; }
    uint8_t* Data() { return m_Data; }
    // The bytes in the buffer; those handed to the sink are no longer there.
    size_t Size() const { return m_Size; }
    void Reserve(size_t n);

    // With a sink, the writer hands its bytes on in pieces of about the threshold instead of
    // keeping them all: Drain hands everything written once the buffer holds the threshold, but
    // only while no record whose length is still to be fixed in the buffer is open; Hand
    // everything now. A sink that answers false gets nothing more, and Failed says so.
    using TSink = std::function<bool(const uint8_t*, size_t)>;
    void SetSink(TSink sink, size_t threshold);
    void Drain()
    {
        if (m_Sink && m_Size >= m_Threshold && m_OpenRecords == 0)
            Hand();
    }
    void Hand();
    // Bytes handed to the sink so far.
    uint64_t Handed() const { return m_Handed; }
    bool Failed() const { return m_Failed; }

    template <class T> void Put(const T& v)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(Grow(sizeof(T)), &v, sizeof(T));
    }
    void PutU8(uint8_t v) { Put(v); }
    void PutU32(uint32_t v) { Put(v); }
    void PutI32(int32_t v) { Put(v); }
    void PutU64(uint64_t v) { Put(v); }
    void PutF32(float v) { Put(v); }
    void PutF64(double v) { Put(v); }
    void PutBool(bool v) { PutU8(v ? 1 : 0); }
    void PutVarU(uint64_t v)
    {
        if (m_Cap - m_Size < 10)
            Expand(10);
        uint8_t* p = m_Data + m_Size;
        while (v >= 0x80) {
            *p++ = uint8_t(v) | 0x80;
            v >>= 7;
        }
        *p++ = uint8_t(v);
        m_Size = size_t(p - m_Data);
    }
    void PutVarI(int64_t v) { PutVarU((uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
    void PutString(QStringView s);
    void PutBytes(const void* p, size_t n);
    void PutBlob(const QByteArray& b);
    // A record: tag, then its length as a varint, fixed by EndRecord.
    size_t BeginRecord(uint8_t tag);
    void EndRecord(size_t at);
    // Fixes the length of the open record now, as what it holds and `more` bytes still to come,
    // so that it can be handed on while the rest is written; only when one record is open (an
    // outer record's length would still be open), else nothing is done. Its EndRecord fails the
    // writer when the record did not get exactly those bytes, rather than leave a wrong length
    // in the stream.
    void FixRecordLength(uint64_t more);

private:
    uint8_t* Grow(size_t n)
    {
        if (m_Cap - m_Size < n)
            Expand(n);
        uint8_t* p = m_Data + m_Size;
        m_Size += n;
        return p;
    }
    void Expand(size_t n);

    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Cap = 0;
    TSink m_Sink;
    size_t m_Threshold = 0;
    uint64_t m_Handed = 0;
    bool m_Failed = false;
    int m_OpenRecords = 0; // begun, with the length still to be fixed
    size_t m_OuterAt = 0;  // where the length of the outermost of them goes
    bool m_HasFixed = false;
    uint64_t m_FixedEnd = 0; // where the record of fixed length ends, counted from the start
};

class CCadStreamPieces;

class CCadStreamReader {
public:
    CCadStreamReader(const uint8_t* p, size_t n) : m_P(p), m_End(p + n) {}
    bool Ok() const { return m_Ok; }
    void Fail()
    {
        m_Ok = false;
        m_P = m_End;
        m_Unread = 0;
    }
    // What is left of the reader's bytes, those still to come from its pieces included.
    size_t Left() const { return size_t(m_End - m_P) + size_t(m_Unread); }
    // The bytes at hand: all that is left but for a reader read in pieces.
    size_t Held() const { return size_t(m_End - m_P); }
    // How many of n items of at least itemBytes each to make room for before they are read: all
    // that the bytes left can hold, but over a reader in pieces only those the bytes at hand and a
    // few megabytes more can hold; the others get their room as they arrive. The bytes still to
    // come are a claim until they arrive (a stream that cannot tell its size bounds none), and a
    // stream cut short must cost the memory of what it sent.
    size_t Room(uint64_t n, size_t itemBytes) const;
    template <class T> T Get()
    {
        T v{};
        if (Held() < sizeof(T) && !Refill(sizeof(T)))
            return v;
        std::memcpy(&v, m_P, sizeof(T));
        m_P += sizeof(T);
        return v;
    }
    uint8_t GetU8() { return Get<uint8_t>(); }
    uint32_t GetU32() { return Get<uint32_t>(); }
    int32_t GetI32() { return Get<int32_t>(); }
    uint64_t GetU64() { return Get<uint64_t>(); }
    float GetF32() { return Get<float>(); }
    double GetF64() { return Get<double>(); }
    bool GetBool() { return GetU8() != 0; }
    uint64_t GetVarU()
    {
        if (m_P != m_End && *m_P < 0x80)
            return *m_P++;
        return GetVarULong();
    }
    int64_t GetVarI()
    {
        const uint64_t u = GetVarU();
        return int64_t(u >> 1) ^ -int64_t(u & 1);
    }
    QString GetString();
    // The same text copied into scratch, whose room is kept from call to call: a load reads a
    // million codes without making a string for each.
    QStringView GetStringInto(QString& scratch);
    QByteArray GetBlob();
    bool GetBytes(void* out, size_t n);
    // A sub-reader over the next n bytes, held whole in memory (failed and empty when fewer are
    // left).
    CCadStreamReader Sub(size_t n);
    // The same, but over a reader read in pieces the sub-reader reads its bytes in pieces too
    // rather than all at once: for a record that may be far longer than a piece (a polyline of
    // millions of vertices) and whose reading never goes back. The reader goes on after the n
    // bytes whatever the sub-reader leaves of them.
    CCadStreamReader SubInPieces(size_t n);
    // A reader over the next n bytes that leaves them to be read again (failed and empty when
    // fewer are left).
    CCadStreamReader Peek(size_t n);

private:
    friend class CCadStreamPieces;
    // At least n bytes at hand, from the pieces; false (and failed) when fewer are left.
    bool Refill(size_t n);
    // The next n bytes into out, across pieces.
    bool Take(void* out, size_t n);
    uint64_t GetVarULong();

    const uint8_t* m_P;
    const uint8_t* m_End;
    bool m_Ok = true;
    // A reader over a stream read in pieces: where its bytes come from, the place of m_End in
    // the stream, and its bytes after it, still to be read.
    CCadStreamPieces* m_Pieces = nullptr;
    uint64_t m_EndAt = 0;
    uint64_t m_Unread = 0;
};

// Same value, bit for bit (tells -0.0 from 0.0; a NaN equals itself).
template <class T> bool CadSameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Coordinates entered to the millimetre are stored as whole millimetres when that gives back
// the very same double (sign of zero included); anything else is stored as it is.
bool CadWholeMillimetres(double v, int64_t& mm);
inline double CadFromMillimetres(int64_t mm)
{
    return double(mm) / 1000.0;
}

// CRC-32C of a buffer.
uint32_t CadCrc32c(const uint8_t* p, size_t n, uint32_t crc = 0);
