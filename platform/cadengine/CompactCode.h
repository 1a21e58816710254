#pragma once
// An entity's code in 16 bytes: up to seven UTF-16 units inside, a longer code in an array of its
// own. Survey drawings hold codes by the million, mostly short ones.

#include <QString>
#include <QStringView>

#include <cstdint>

class TCompactCode {
public:
    TCompactCode() = default;
    ~TCompactCode() { Clear(); }
    TCompactCode(const TCompactCode&) = delete;
    TCompactCode& operator=(const TCompactCode&) = delete;

    void Set(QStringView code);
    void Clear();
    bool IsEmpty() const { return Size() == 0; }
    qsizetype Size() const { return OnHeap() ? qsizetype(m_Heap.Length) : qsizetype(m_In.Tag); }
    // Valid until the code is set again.
    QStringView View() const
    {
        return OnHeap() ? QStringView(m_Heap.Data, qsizetype(m_Heap.Length))
                        : QStringView(m_In.Chars, qsizetype(m_In.Tag));
    }
    QString ToString() const { return View().toString(); }

    static constexpr int kInline = 7;

private:
    static constexpr uint8_t kOnHeap = 0xFF;
    // Both forms keep their tag in the last byte: the inline length, or kOnHeap.
    struct SInline {
        char16_t Chars[kInline];
        uint8_t Pad;
        uint8_t Tag;
    };
    struct SHeap {
        char16_t* Data;
        uint32_t Length;
        uint8_t Pad[3];
        uint8_t Tag;
    };
    bool OnHeap() const { return m_In.Tag == kOnHeap; }
    union {
        SInline m_In = {};
        SHeap m_Heap;
    };
};
static_assert(sizeof(TCompactCode) == 16);
