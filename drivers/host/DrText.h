#pragma once
// A name or code of a job object in 16 bytes. A job holds its points by the hundred thousand, and a
// std::u16string would take twice the room for each. Kept in place: up to seven UTF-16 units, or
// 8 to 16 characters of Latin-1 (U+0020 to U+00FE) a byte each, as instrument point names of up to
// sixteen characters are; any other text on the heap. Read through Str(), a view that widens the
// 8-bit form into its own room.

#include <QString>

#include <cstdint>
#include <cstring>
#include <string_view>

class TDRText {
    static constexpr size_t kInline = 7;
    static constexpr size_t kLatin1Max = 16;

public:
    // The units of a text, valid while the view lives; reads as a std::u16string_view.
    class TView {
    public:
        // A view of units kept elsewhere.
        explicit TView(std::u16string_view units) : m_heap(units.data()), m_size(units.size()) {}
        std::u16string_view Str() const { return {m_heap ? m_heap : m_units, m_size}; }
        operator std::u16string_view() const { return Str(); }
        size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        friend bool operator==(const TView& a, const TView& b) { return a.Str() == b.Str(); }
        friend bool operator==(const TView& a, std::u16string_view b) { return a.Str() == b; }

    private:
        friend class TDRText;
        TView() = default;
        const char16_t* m_heap = nullptr; // the text's own units, when it keeps them as UTF-16
        size_t m_size = 0;
        char16_t m_units[kLatin1Max] = {};
    };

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
        // the text may view this one's own units: the new form is made before the old goes
        char16_t units[kInline + 1] = {};
        if (text.size() <= kInline) {
            if (!text.empty()) // an empty view may hold no pointer at all
                std::memcpy(units, text.data(), text.size() * sizeof(char16_t));
            units[kInline] = char16_t(kInline - text.size());
        } else if (text.size() <= kLatin1Max && IsLatin1InPlace(text)) {
            for (size_t i = 0; i < text.size(); ++i)
                units[i / 2] = char16_t(units[i / 2] | (text[i] << (i % 2 * 8)));
            if (text.size() < kLatin1Max - 1)
                units[kInline] = char16_t(kLatin1Mark | text.size());
        } else {
            auto* heap = new char16_t[text.size() + 1];
            std::memcpy(heap, text.data(), text.size() * sizeof(char16_t));
            heap[text.size()] = 0;
            const uint32_t size = uint32_t(text.size());
            std::memcpy(units, &heap, sizeof heap);
            std::memcpy(reinterpret_cast<char*>(units) + sizeof heap, &size, sizeof size);
            units[kInline] = kOnHeap;
        }
        Free();
        std::memcpy(m_units, units, sizeof units);
    }
    void Clear() { Assign({}); }

    TView Str() const
    {
        TView v;
        v.m_size = Length();
        if (Form() == TForm::Latin1) {
            for (size_t i = 0; i < v.m_size; ++i)
                v.m_units[i] = char16_t((m_units[i / 2] >> (i % 2 * 8)) & 0xFF);
        } else {
            v.m_heap = Form() == TForm::Heap ? Heap() : m_units;
        }
        return v;
    }
    size_t Length() const
    {
        const char16_t last = m_units[kInline];
        switch (Form()) {
        case TForm::Utf16:
            return kInline - last;
        case TForm::Heap: {
            uint32_t size = 0;
            std::memcpy(&size, reinterpret_cast<const char*>(m_units) + sizeof(char16_t*), sizeof size);
            return size;
        }
        case TForm::Latin1:
            break;
        }
        if ((last & 0xFF00) == kLatin1Mark && (last & 0xFF) < kLatin1Max - 1)
            return last & 0xFF;
        return last <= 0xFF ? kLatin1Max - 1 : kLatin1Max;
    }
    bool IsEmpty() const { return Length() == 0; }
    QString ToQString() const
    {
        const TView v = Str();
        return QString(reinterpret_cast<const QChar*>(v.Str().data()), qsizetype(v.size()));
    }

    friend bool operator==(const TDRText& a, const TDRText& b) { return a.Str() == b.Str(); }

private:
    // The last unit tells the form: 0 to 7, UTF-16 in place and the room left (0 when all seven
    // are used, so it ends the text); kOnHeap, the heap's pointer and length; kLatin1Mark with the
    // length, 8 to 14 Latin-1 characters; any other value, 15 or 16 Latin-1 characters, the last
    // unit holding the 15th (and 16th). Latin-1 characters in place are 0x20 to 0xFE, so that the
    // 15th and 16th never read as one of the marks.
    static constexpr char16_t kOnHeap = 0xFFFF;
    static constexpr char16_t kLatin1Mark = 0xFE00;
    enum class TForm { Utf16, Heap, Latin1 };

    static bool IsLatin1InPlace(std::u16string_view text)
    {
        for (const char16_t c : text)
            if (c < 0x20 || c > 0xFE)
                return false;
        return true;
    }
    TForm Form() const
    {
        const char16_t last = m_units[kInline];
        return last <= kInline ? TForm::Utf16 : last == kOnHeap ? TForm::Heap : TForm::Latin1;
    }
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
        if (Form() == TForm::Heap) {
            delete[] Heap();
            SetInline(0);
        }
    }

    alignas(8) char16_t m_units[kInline + 1];
};
static_assert(sizeof(TDRText) == 16);
