#pragma once
// An object of one of the manager's object lists (fonts, symbols, layers, drawings): made in its
// list, found by name, counted and indexed there.

#include "platform/cadengine/BaseEntity.h"

class CCadListObject : public CBaseEntity {
public:
    CCadListObject(CCadManager* mgr, EObjectList list);
    ~CCadListObject() override;
    EObjectList GetListKind() const { return m_List; }
    void SetName(const QString& name) override;
    // Kind-specific data for the drawing stream.
    virtual void SaveData(class CCadStreamWriter& w) const = 0;
    virtual bool LoadData(class CCadStreamReader& r) = 0;

private:
    EObjectList m_List;
};
