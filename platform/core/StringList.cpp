#include "platform/core/StringList.h"

#include <string>
#include <vector>

namespace {

class CStringList final : public TComObject<IStringList> {
public:
    HRESULT AppendString(const char16_t* text) override
    {
        m_rows.emplace_back(text ? text : u"");
        return S_OK;
    }
    HRESULT InsertString(int32_t index, const char16_t* text) override
    {
        if (index < 0 || size_t(index) > m_rows.size())
            return E_INVALIDARG;
        m_rows.insert(m_rows.begin() + index, std::u16string(text ? text : u""));
        return S_OK;
    }
    int32_t FindString(const char16_t* text) override
    {
        const std::u16string_view t = text ? text : u"";
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i] == t)
                return int32_t(i);
        return -1;
    }
    int32_t GetCount() override { return int32_t(m_rows.size()); }
    const char16_t* GetString(int32_t index) override { return Valid(index) ? m_rows[size_t(index)].c_str() : nullptr; }
    HRESULT SetString(int32_t index, const char16_t* text) override
    {
        if (!Valid(index))
            return E_INVALIDARG;
        m_rows[size_t(index)] = text ? text : u"";
        return S_OK;
    }
    HRESULT DeleteString(int32_t index) override
    {
        if (!Valid(index))
            return E_INVALIDARG;
        m_rows.erase(m_rows.begin() + index);
        return S_OK;
    }
    HRESULT PrepareRows(int32_t, int32_t) override { return S_OK; }

private:
    bool Valid(int32_t index) const { return index >= 0 && size_t(index) < m_rows.size(); }
    std::vector<std::u16string> m_rows;
};

} // namespace

GEMRA_COM_CREATOR(StringList, IStringList::iid, [](void** out, void*) -> HRESULT {
    *out = static_cast<IStringList*>(new CStringList);
    return S_OK;
});
