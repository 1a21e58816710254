/*
 * Keeps a growing list of UTF-16 texts and hands them out by index as pointers into its own
 * storage. Adding, inserting or replacing a row copies the text into the current block through
 * Store and puts its pointer and length in m_rows; reading, finding and deleting work on that
 * index alone. The registered creator goes through CreateStringList, so both ways of making a list
 * give the same object.
 */
#include "platform/core/StringList.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The texts lie one after the other, each with its ending zero, in blocks that never move: a
// list of a hundred thousand rows is a few allocations, not one a row, and a text handed out stays
// valid while the list lives. A replaced text is stored anew and a deleted one only leaves the
// index; the space is not reclaimed.
class TStringList final : public TComObject<IStringList> {
public:
    HRESULT AppendString(const char16_t* text) override
    {
        // Row counts and indexes leave here as int32_t, so growth stops at INT32_MAX rows, before
        // the cast in GetCount could overflow.
        if (m_rows.size() >= size_t(INT32_MAX))
            return E_OUTOFMEMORY;
        m_rows.push_back(Store(ZeroEnded(text)));
        return S_OK;
    }
    HRESULT InsertString(int32_t index, const char16_t* text) override
    {
        // The index may equal the count, which InRange would refuse: with 3 rows, 3 adds at the
        // end and 4 fails.
        if (index < 0 || size_t(index) > m_rows.size())
            return E_INVALIDARG;
        if (m_rows.size() >= size_t(INT32_MAX))
            return E_OUTOFMEMORY;
        m_rows.insert(m_rows.begin() + index, Store(ZeroEnded(text)));
        return S_OK;
    }
    int32_t FindString(const char16_t* text) override
    {
        // The search text ends at its first zero while a row is compared over its full stored
        // length, so a row from AppendText with a zero inside it does not match. Null finds the
        // first empty row.
        const std::u16string_view t = text ? std::u16string_view(text) : std::u16string_view();
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (std::u16string_view(m_rows[i].text, m_rows[i].length) == t)
                return int32_t(i);
        return -1;
    }
    int32_t GetCount() override { return int32_t(m_rows.size()); }
    const char16_t* GetString(int32_t index) override { return InRange(index) ? m_rows[size_t(index)].text : nullptr; }
    int32_t GetStringLength(int32_t index) override
    {
        return InRange(index) ? int32_t(m_rows[size_t(index)].length) : -1;
    }
    HRESULT SetString(int32_t index, const char16_t* text) override
    {
        if (!InRange(index))
            return E_INVALIDARG;
        // The copy is made before the row is overwritten and old texts stay where they are, so the
        // new text may be one that this list handed out.
        m_rows[size_t(index)] = Store(ZeroEnded(text));
        return S_OK;
    }
    HRESULT DeleteString(int32_t index) override
    {
        if (!InRange(index))
            return E_INVALIDARG;
        m_rows.erase(m_rows.begin() + index);
        return S_OK;
    }
    HRESULT PrepareRows(int32_t, int32_t capacity) override
    {
        if (capacity > 0)
            m_rows.reserve(size_t(capacity));
        return S_OK;
    }
    HRESULT AppendText(const char16_t* text, int32_t length) override
    {
        if (length < 0 || (length > 0 && !text))
            return E_INVALIDARG;
        if (m_rows.size() >= size_t(INT32_MAX))
            return E_OUTOFMEMORY;
        m_rows.push_back(Store(std::u16string_view(text ? text : u"", size_t(length))));
        return S_OK;
    }

private:
    static constexpr size_t kBlockChars = 256 * 1024;
    struct TRow {
        const char16_t* text;
        uint32_t length;
    };
    static std::u16string_view ZeroEnded(const char16_t* text)
    {
        return text ? std::u16string_view(text) : std::u16string_view();
    }
    TRow Store(std::u16string_view t)
    {
        const size_t need = t.size() + 1;
        // Blocks fill from the front; when a text and its ending zero do not fit, the rest of the
        // current block stays unused. A text too long for a standard block gets one of its own
        // size: 300000 units need 300001, more than 262144, and leave m_free at 0.
        if (m_blocks.empty() || m_free < need) {
            const size_t size = need > kBlockChars ? need : kBlockChars;
            m_blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(size));
            m_next = m_blocks.back().get();
            m_free = size;
        }
        char16_t* at = m_next;
        std::copy(t.begin(), t.end(), at);
        at[t.size()] = 0;
        m_next += need;
        m_free -= need;
        return TRow{at, uint32_t(t.size())};
    }
    bool InRange(int32_t index) const { return index >= 0 && size_t(index) < m_rows.size(); }

    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    char16_t* m_next = nullptr;
    size_t m_free = 0;
    std::vector<TRow> m_rows;
};

} // namespace

HRESULT CreateStringList(IStringList** out)
{
    if (!out)
        return E_POINTER;
    *out = new TStringList;
    return S_OK;
}

GEMRA_COM_CREATOR(StringList, IStringList::iid,
                  [](void** out, void*) -> HRESULT { return CreateStringList(reinterpret_cast<IStringList**>(out)); });
