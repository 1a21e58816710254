#pragma once
#include "platform/cadengine/CadEntity.h"

#include <vector>

// A group of entities (name "GRUPPO"); an entity belongs to at most one group.
class CEntityGroup : public CCadEntity {
public:
    explicit CEntityGroup(CCadManager* mgr) : CCadEntity(mgr) {}
    ~CEntityGroup() override;
    ECadObjType GetObjectID() const override { return ECadObjType::Group; }

    // False when the entity is null, this group or already in a group.
    bool AddEntity(CCadEntity* e);
    bool DelEntity(CCadEntity* e);
    // As AddEntity, at a place among the members (past the end: last).
    bool InsertEntity(int position, CCadEntity* e);
    // Place of a member, -1 when it is not one.
    int GetEntityPosition(const CCadEntity* e) const;
    CCadEntity* FirstEntity() const { return m_First; }
    CCadEntity* NextEntity(const CCadEntity* e) const;
    int GetEntityCount() const { return m_Count; }

    bool GetExtents(double& minX, double& minY, double& maxX, double& maxY) const override;
    void SaveData(CCadStreamWriter& w) const override;
    bool LoadData(CCadStreamReader& r) override;
    void ResolveLinks() override;

private:
    // The members are a list linked through their own records: next and removal are constant
    // steps, so a group of a million points explodes as fast, per member, as a small one.
    void Link(CCadEntity* e, CCadEntity* before);
    CCadEntity* m_First = nullptr;
    CCadEntity* m_Last = nullptr;
    int m_Count = 0;
    std::vector<uint32_t> m_Pending;
};
