#include "platform/core/StringList.h"

#include <string>
#include <vector>

namespace {

class TStringList final : public TComObject<IStringList> {
public:
    HRESULT AppendString(const char16_t* text, int32_t* index) override
    {
        if (m_rows.size() >= size_t(INT32_MAX))
            return E_OUTOFMEMORY;
        m_rows.emplace_back(text ? text : u"");
        if (index)
            *index = int32_t(m_rows.size() - 1);
        return S_OK;
    }
    int32_t GetCount() override { return int32_t(m_rows.size()); }
    HRESULT GetString(int32_t index, const char16_t** text, uint32_t* length) override
    {
        if (!InRange(index))
            return E_INVALIDARG;
        const std::u16string& s = m_rows[size_t(index)];
        if (text)
            *text = s.c_str();
        if (length)
            *length = uint32_t(s.size());
        return S_OK;
    }
    HRESULT SetString(int32_t index, const char16_t* text) override
    {
        if (!InRange(index))
            return E_INVALIDARG;
        m_rows[size_t(index)] = text ? text : u"";
        return S_OK;
    }
    HRESULT DeleteString(int32_t index) override
    {
        if (!InRange(index))
            return E_INVALIDARG;
        m_rows.erase(m_rows.begin() + index);
        return S_OK;
    }
    HRESULT PrepareRows(int32_t count) override
    {
        if (count > 0)
            m_rows.reserve(size_t(count));
        return S_OK;
    }

private:
    bool InRange(int32_t index) const { return index >= 0 && size_t(index) < m_rows.size(); }
    std::vector<std::u16string> m_rows;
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
