/*
 * Splits a property edit into an untyped base, which finds the entity and swaps, and one small
 * subclass per value kind, which only holds the value. The base asks GetStoredValue for what to
 * write and hands what it read to SetStoredValue. After an execute the subclass therefore holds
 * the old value, and after an undo the new one again. The property id and the EUID are fixed at
 * construction, while the value must be set before the first run, as the builders do.
 */
#pragma once
// Undoable change of one entity property through the engine's property interface: each run
// swaps the held value with the entity's current one. The Make* builders return a command that
// has not run and is added nowhere (null for a null entity); its first run writes the new value.

#include "document/CmdEntityPerformer.h"
#include "platform/cadengine/PropertyValue.h"

class CCadManager;
class CBaseEntity;

// A new value kind needs a member and the two conversions. They must be exact inverses, or an undo
// would write back something other than what was read.
class CCmdUndoProperty_Base : public CCmdEntityPerformer {
public:
    CCmdUndoProperty_Base(CCadManager* manager, int32_t property, CBaseEntity* entity);
    uint32_t GetEntity() const override { return m_EUID; }
    int32_t GetPropertyId() const { return m_Property; }

    // Takes the held value out of a property value (another kind gives the neutral value).
    virtual void SetStoredValue(const SPropertyValue& v) = 0;
    // Puts the held value into a property value.
    virtual void GetStoredValue(SPropertyValue& v) const = 0;

protected:
    bool DoExecute() override;
    bool DoUndo() override { return DoExecute(); }

private:
    int32_t m_Property;
    // Zero stands for no entity; a run then fails without changing anything.
    uint32_t m_EUID;
    // Not owned, and it must outlive the command, because each run finds the entity through it.
    // With null, each run fails.
    CCadManager* m_Manager;
};

class CCmdUndoProperty_String : public CCmdUndoProperty_Base {
public:
    using CCmdUndoProperty_Base::CCmdUndoProperty_Base;
    void SetStoredValue(const SPropertyValue& v) override { m_Value = v.Kind == gcPVK_TEXT ? v.Text : QString(); }
    void GetStoredValue(SPropertyValue& v) const override { v = SPropertyValue::FromString(m_Value); }
    // Before the first run this is the value to be written; after it, the value that was replaced.
    const QString& GetValue() const { return m_Value; }

private:
    QString m_Value;
};

class CCmdUndoProperty_Bool : public CCmdUndoProperty_Base {
public:
    using CCmdUndoProperty_Base::CCmdUndoProperty_Base;
    // The kind is tested first, so an integer value of 1 gives false here, not true.
    void SetStoredValue(const SPropertyValue& v) override { m_Value = v.Kind == gcPVK_BOOL && v.Bool; }
    void GetStoredValue(SPropertyValue& v) const override { v = SPropertyValue::FromBool(m_Value); }
    bool GetValue() const { return m_Value; }

private:
    bool m_Value = false;
};

class CCmdUndoProperty_Long : public CCmdUndoProperty_Base {
public:
    using CCmdUndoProperty_Base::CCmdUndoProperty_Base;
    // The kind must match exactly: a double 7.0 gives 0, not 7.
    void SetStoredValue(const SPropertyValue& v) override { m_Value = v.Kind == gcPVK_INT ? v.Int : 0; }
    void GetStoredValue(SPropertyValue& v) const override { v = SPropertyValue::FromInt(m_Value); }
    int32_t GetValue() const { return m_Value; }

private:
    int32_t m_Value = 0;
};

class CCmdUndoProperty_Double : public CCmdUndoProperty_Base {
public:
    using CCmdUndoProperty_Base::CCmdUndoProperty_Base;
    // Integers are not converted either: an integer value of 3 gives 0.0.
    void SetStoredValue(const SPropertyValue& v) override { m_Value = v.Kind == gcPVK_DOUBLE ? v.Double : 0.0; }
    void GetStoredValue(SPropertyValue& v) const override { v = SPropertyValue::FromDouble(m_Value); }
    double GetValue() const { return m_Value; }

private:
    double m_Value = 0.0;
};

class CCmdUndoProperty_Color : public CCmdUndoProperty_Base {
public:
    using CCmdUndoProperty_Base::CCmdUndoProperty_Base;
    void SetStoredValue(const SPropertyValue& v) override
    {
        // A value of another kind becomes the same colour that m_Value starts with.
        m_Value = v.Kind == gcPVK_COLOR ? v.Color : tagCOLORSTRUCT::Kind(0);
    }
    void GetStoredValue(SPropertyValue& v) const override { v = SPropertyValue::FromColor(m_Value); }
    tagCOLORSTRUCT GetValue() const { return m_Value; }

private:
    tagCOLORSTRUCT m_Value = tagCOLORSTRUCT::Kind(0);
};

// The id held here is the property's value, a reference to write into the entity; the entity being
// changed is the one named by the base's EUID.
class CCmdUndoProperty_EUID : public CCmdUndoProperty_Base {
public:
    using CCmdUndoProperty_Base::CCmdUndoProperty_Base;
    void SetStoredValue(const SPropertyValue& v) override { m_Value = v.Kind == gcPVK_EUID ? v.EUID : 0; }
    void GetStoredValue(SPropertyValue& v) const override { v = SPropertyValue::FromEUID(m_Value); }
    uint32_t GetValue() const { return m_Value; }

private:
    uint32_t m_Value = 0;
};

// The caller owns what a builder returns until it hands the command on, for instance to
// TCommandList::Add.
CCmdUndoProperty_String* MakeUndoPropertyString(CCadManager* m, int32_t id, CBaseEntity* e, const QString& value);
CCmdUndoProperty_Bool* MakeUndoPropertyBool(CCadManager* m, int32_t id, CBaseEntity* e, bool value);
CCmdUndoProperty_Long* MakeUndoPropertyLong(CCadManager* m, int32_t id, CBaseEntity* e, int32_t value);
CCmdUndoProperty_Double* MakeUndoPropertyDouble(CCadManager* m, int32_t id, CBaseEntity* e, double value);
// Uses the Double command, since a float widens to double without loss.
CCmdUndoProperty_Double* MakeUndoPropertyFloat(CCadManager* m, int32_t id, CBaseEntity* e, float value);
CCmdUndoProperty_Color* MakeUndoPropertyColor(CCadManager* m, int32_t id, CBaseEntity* e,
                                              const tagCOLORSTRUCT& value);
CCmdUndoProperty_EUID* MakeUndoPropertyEUID(CCadManager* m, int32_t id, CBaseEntity* e, uint32_t value);
