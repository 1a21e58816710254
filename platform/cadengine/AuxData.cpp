/*
 * Holds the keys of a namespace and the typed values an entity stores under them. Values are
 * matched by the key's address, not its name, so a value can be read back only through the same
 * key object that GetKey returned.
 */
#include "platform/cadengine/AuxData.h"

CAuxDataKey* CAuxDataNamespace::GetKey(const QString& name, bool create)
{
    for (auto& k : m_Keys)
        if (k->Name == name)
            return k.get();
    if (!create || name.isEmpty())
        return nullptr;
    // Each key is allocated separately, so its address survives growth of the vector; stored
    // values depend on that.
    m_Keys.push_back(std::make_unique<CAuxDataKey>(CAuxDataKey{this, name}));
    return m_Keys.back().get();
}

const CAuxDataInterface::Value* CAuxDataInterface::Find(const CAuxDataKey* key) const
{
    for (const auto& i : m_Items)
        if (i.Key == key)
            return &i.Val;
    return nullptr;
}

// Overwriting may also change the value's type, after which a get of the former type fails.
bool CAuxDataInterface::Put(const CAuxDataKey* key, Value v)
{
    if (!key)
        return false;
    for (auto& i : m_Items) {
        if (i.Key == key) {
            i.Val = std::move(v);
            return true;
        }
    }
    m_Items.push_back({key, std::move(v)});
    return true;
}

bool CAuxDataInterface::Remove(const CAuxDataKey* key)
{
    for (auto it = m_Items.begin(); it != m_Items.end(); ++it) {
        if (it->Key == key) {
            m_Items.erase(it);
            return true;
        }
    }
    return false;
}

// No conversion takes place: an int32 value read as a double fails.
template <class T> static bool GetTyped(const CAuxDataInterface::Value* v, T& out)
{
    if (!v || !std::holds_alternative<T>(*v))
        return false;
    out = std::get<T>(*v);
    return true;
}

bool CAuxDataInterface::GetString(const CAuxDataKey* key, QString& out) const
{
    return GetTyped(Find(key), out);
}
bool CAuxDataInterface::GetDouble(const CAuxDataKey* key, double& out) const
{
    return GetTyped(Find(key), out);
}
bool CAuxDataInterface::GetInt32(const CAuxDataKey* key, int32_t& out) const
{
    return GetTyped(Find(key), out);
}
bool CAuxDataInterface::GetBool(const CAuxDataKey* key, bool& out) const
{
    return GetTyped(Find(key), out);
}
