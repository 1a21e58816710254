#pragma once
// Typed little-endian items of the drawing stream. The reader never reads past its buffer: a
// short read marks it failed and yields zeros, so loaders check Ok() at record ends.

#include <QString>

#include <cstdint>
#include <cstring>
#include <vector>

class CCadStreamWriter {
public:
    std::vector<uint8_t>& Buffer() { return m_Buf; }
    template <class T>
    void Put(const T& v)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        const size_t at = m_Buf.size();
        m_Buf.resize(at + sizeof(T));
        std::memcpy(m_Buf.data() + at, &v, sizeof(T));
    }
    void PutU8(uint8_t v) { Put(v); }
    void PutU32(uint32_t v) { Put(v); }
    void PutI32(int32_t v) { Put(v); }
    void PutU64(uint64_t v) { Put(v); }
    void PutF32(float v) { Put(v); }
    void PutF64(double v) { Put(v); }
    void PutBool(bool v) { PutU8(v ? 1 : 0); }
    void PutString(const QString& s);
    void PutBytes(const void* p, size_t n);
    void PutBlob(const QByteArray& b);
    // A record: tag, then a 32-bit length patched by EndRecord.
    size_t BeginRecord(uint16_t tag);
    void EndRecord(size_t at);

private:
    std::vector<uint8_t> m_Buf;
};

class CCadStreamReader {
public:
    CCadStreamReader(const uint8_t* p, size_t n) : m_P(p), m_End(p + n) {}
    bool Ok() const { return m_Ok; }
    void Fail() { m_Ok = false; }
    size_t Left() const { return size_t(m_End - m_P); }
    template <class T>
    T Get()
    {
        T v{};
        if (Left() < sizeof(T)) {
            m_Ok = false;
            m_P = m_End;
            return v;
        }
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
    QString GetString();
    QByteArray GetBlob();
    bool GetBytes(void* out, size_t n);
    // A sub-reader over the next n bytes (failed and empty when fewer are left).
    CCadStreamReader Sub(size_t n);

private:
    const uint8_t* m_P;
    const uint8_t* m_End;
    bool m_Ok = true;
};

// CRC-32C of a buffer.
uint32_t CadCrc32c(const uint8_t* p, size_t n, uint32_t crc = 0);
