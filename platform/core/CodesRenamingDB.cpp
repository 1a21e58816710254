/*
 * Keeps one-to-one bindings in two hashes: a name code leads to its id code, and an id code leads
 * to the full record. AddPair fills both and RemovePairByIdCode empties both, so a lookup that
 * starts from a name can go on through the id hash. The owner pointer is only stored and handed
 * back, and no lock guards the hashes.
 */
#include "platform/core/CodesRenamingDB.h"

#include <QHash>

using CodesDB::TBrvStdCode;

namespace {

class CCodesRenamingDB : public TComObject<IBrvCodesRenamingDB> {
public:
    HRESULT AddPair(const TBrvStdCode& name, int32_t id, const TBrvStdCode& idCode, void* owner) override
    {
        if (name.IsEmpty() || idCode.IsEmpty())
            return E_FAIL;
        const QString n = name.AsString(), i = idCode.AsString();
        // Both sides are checked before either insert, because QHash::insert replaces the value of
        // an existing key. With A bound to 1, both A-2 and B-1 are refused and nothing changes.
        if (m_byName.contains(n) || m_byId.contains(i))
            return E_FAIL;
        m_byName.insert(n, i);
        m_byId.insert(i, TPair{n, id, owner});
        return S_OK;
    }
    HRESULT IsNameBound(const TBrvStdCode& name) override { return m_byName.contains(name.AsString()) ? S_OK : S_FALSE; }
    HRESULT IsIdBound(const TBrvStdCode& idCode) override { return m_byId.contains(idCode.AsString()) ? S_OK : S_FALSE; }
    HRESULT GetIdCodeByName(const TBrvStdCode& name, TBrvStdCode& idCode) override
    {
        const auto it = m_byName.constFind(name.AsString());
        if (it == m_byName.cend())
            return S_FALSE;
        idCode = TBrvStdCode(*it);
        return S_OK;
    }
    HRESULT GetNameByIdCode(const TBrvStdCode& idCode, TBrvStdCode& name) override
    {
        const auto it = m_byId.constFind(idCode.AsString());
        if (it == m_byId.cend())
            return S_FALSE;
        name = TBrvStdCode(it->name);
        return S_OK;
    }
    HRESULT GetIdByName(const TBrvStdCode& name, int32_t& id) override
    {
        const auto n = m_byName.constFind(name.AsString());
        if (n == m_byName.cend())
            return S_FALSE;
        id = m_byId.value(*n).id;
        // value() would give id 0 for a missing key; the paired inserts and removals keep this key
        // present.
        return S_OK;
    }
    void* GetOwnerById(const TBrvStdCode& idCode) override { return m_byId.value(idCode.AsString()).owner; }
    HRESULT RemovePairByIdCode(const TBrvStdCode& idCode) override
    {
        const auto it = m_byId.find(idCode.AsString());
        if (it == m_byId.end())
            return S_FALSE;
        // The name goes first, because it is read through the iterator that erase invalidates.
        m_byName.remove(it->name);
        m_byId.erase(it);
        return S_OK;
    }

private:
    struct TPair {
        QString name;
        int32_t id = 0;
        void* owner = nullptr;
    };
    QHash<QString, QString> m_byName; // name code -> id code
    QHash<QString, TPair> m_byId;     // id code -> pair
};

} // namespace

// The new object's initial reference passes to whoever receives the pointer.
GEMRA_COM_CREATOR(CodesRenamingDB, IBrvCodesRenamingDB::iid, [](void** out, void*) -> HRESULT {
    *out = static_cast<IBrvCodesRenamingDB*>(new CCodesRenamingDB);
    return S_OK;
});
