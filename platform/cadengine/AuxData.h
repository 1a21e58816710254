#pragma once
// Auxiliary data: the manager keeps a register of namespaces and their keys; each entity may
// carry a store of typed values by key. The store outlives an entity's deletion when a command
// takes it out (ExtractAuxDataInt) and gives it back on rebuild (SetAuxDataInt).

#include <QString>

#include <memory>
#include <variant>
#include <vector>

class CAuxDataNamespace;

struct CAuxDataKey {
    CAuxDataNamespace* Namespace = nullptr;
    QString Name;
};

class CAuxDataNamespace {
public:
    explicit CAuxDataNamespace(const QString& name) : m_Name(name) {}
    const QString& GetName() const { return m_Name; }
    // The key of that name (exact match); created when missing and `create` is set.
    CAuxDataKey* GetKey(const QString& name, bool create);
    const std::vector<std::unique_ptr<CAuxDataKey>>& Keys() const { return m_Keys; }

private:
    QString m_Name;
    std::vector<std::unique_ptr<CAuxDataKey>> m_Keys;
};

class CAuxDataInterface {
public:
    using Value = std::variant<QString, double, int32_t, bool>;

    virtual ~CAuxDataInterface() = default;

    // A get fails (false, out untouched) when the key has no value or one of another type.
    bool GetString(const CAuxDataKey* key, QString& out) const;
    bool GetDouble(const CAuxDataKey* key, double& out) const;
    bool GetInt32(const CAuxDataKey* key, int32_t& out) const;
    bool GetBool(const CAuxDataKey* key, bool& out) const;
    bool SetString(const CAuxDataKey* key, const QString& v) { return Put(key, v); }
    bool SetDouble(const CAuxDataKey* key, double v) { return Put(key, v); }
    bool SetInt32(const CAuxDataKey* key, int32_t v) { return Put(key, v); }
    bool SetBool(const CAuxDataKey* key, bool v) { return Put(key, v); }
    bool Remove(const CAuxDataKey* key);

    struct Item {
        const CAuxDataKey* Key;
        Value Val;
    };
    const std::vector<Item>& Items() const { return m_Items; }
    bool IsEmpty() const { return m_Items.empty(); }

private:
    bool Put(const CAuxDataKey* key, Value v);
    const Value* Find(const CAuxDataKey* key) const;

    std::vector<Item> m_Items;
};
