#include "platform/cadengine/CompactCode.h"

#include <algorithm>

void TCompactCode::Clear()
{
    if (OnHeap())
        delete[] m_Heap.Data;
    m_In = {};
}

void TCompactCode::Set(QStringView code)
{
    if (code.size() <= kInline) {
        // The code may be a view of this one's own array: copy before freeing it.
        SInline in = {};
        std::copy(code.utf16(), code.utf16() + code.size(), in.Chars);
        in.Tag = uint8_t(code.size());
        Clear();
        m_In = in;
        return;
    }
    auto* data = new char16_t[size_t(code.size())];
    std::copy(code.utf16(), code.utf16() + code.size(), data);
    Clear();
    m_Heap = {};
    m_Heap.Data = data;
    m_Heap.Length = uint32_t(code.size());
    m_Heap.Tag = kOnHeap;
}
