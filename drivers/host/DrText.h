#pragma once
// A name or code of a job object in 16 bytes: up to seven UTF-16 units are kept in place, a
// longer text on the heap. A job holds its points by the hundred thousand, and most names and
// codes are short; a std::u16string would take twice the room for each. Reads as a CLWideStr
// does (a zero-ended text, a view, a QString).

#include <QString>

#include <cstdint>
#include <cstring>
#include <string_view>

class TDRText {
public:
    TDRText() { SetInline(0); }
    explicit TDRText(std::u16string_view text) : TDRText() { Assign(text); }
    TDRText(const TDRText& other) : TDRText() { Assign(other.Str()); }
    TDRText(TDRText&& other) noexcept
    {
        std::memcpy(m_units, other.m_units, sizeof m_units);
        other.SetInline(0);
    }
    TDRText& operator=(const TDRText& other)
    {
        if (this != &other)
            Assign(other.Str());
        return *this;
    }
    TDRText& operator=(TDRText&& other) noexcept
    {
        if (this != &other) {
            Free();
            std::memcpy(m_units, other.m_units, sizeof m_units);
            other.SetInline(0);
        }
        return *this;
    }
    ~TDRText() { Free(); }

    void Assign(std::u16string_view text)
    {
        if (text.size() <= kInline) {
            // the text may view this one's own units: moved before the rest is cleared
            char16_t units[kInline] = {};
            std::memcpy(units, text.data(), text.size() * sizeof(char16_t));
            Free();
            std::memcpy(m_units, units, sizeof units);
            SetInline(text.size());
            return;
        }
        auto* heap = new char16_t[text.size() + 1];
        std::memcpy(heap, text.data(), text.size() * sizeof(char16_t));
        heap[text.size()] = 0;
        Free();
        const uint32_t size = uint32_t(text.size());
        std::memcpy(m_units, &heap, sizeof heap);
        std::memcpy(reinterpret_cast<char*>(m_units) + sizeof heap, &size, sizeof size);
        m_units[kInline] = kOnHeap;
    }
    void Clear() { Assign({}); }

    std::u16string_view Str() const { return {c_str(), Length()}; }
    // Zero-ended text; never null.
    const char16_t* c_str() const { return OnHeap() ? Heap() : m_units; }
    size_t Length() const
    {
        if (!OnHeap())
            return kInline - m_units[kInline];
        uint32_t size = 0;
        std::memcpy(&size, reinterpret_cast<const char*>(m_units) + sizeof(char16_t*), sizeof size);
        return size;
    }
    bool IsEmpty() const { return Length() == 0; }
    QString ToQString() const
    {
        const std::u16string_view s = Str();
        return QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
    }
    operator std::u16string_view() const { return Str(); }

    friend bool operator==(const TDRText& a, const TDRText& b) { return a.Str() == b.Str(); }

private:
    static constexpr size_t kInline = 7;
    // The last unit: in place, the room left (0 when all seven are used, so it ends the text);
    // this mark when the text is on the heap.
    static constexpr char16_t kOnHeap = 0xFFFF;

    bool OnHeap() const { return m_units[kInline] == kOnHeap; }
    char16_t* Heap() const
    {
        char16_t* heap = nullptr;
        std::memcpy(&heap, m_units, sizeof heap);
        return heap;
    }
    void SetInline(size_t size)
    {
        for (size_t i = size; i < kInline; ++i)
            m_units[i] = 0;
        m_units[kInline] = char16_t(kInline - size);
    }
    void Free()
    {
        if (OnHeap()) {
            delete[] Heap();
            SetInline(0);
        }
    }

    alignas(8) char16_t m_units[kInline + 1];
};
static_assert(sizeof(TDRText) == 16);
