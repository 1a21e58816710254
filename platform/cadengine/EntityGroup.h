#pragma once
#include "platform/cadengine/CadEntity.h"
#include "platform/cadengine/CadExtentsWalk.h"

#include <cstddef>
#include <vector>

// A group of entities (name "GRUPPO"); an entity belongs to at most one group, and never to a
// group that it holds itself (through groups or references).
class CEntityGroup : public CCadEntity {
public:
    explicit CEntityGroup(CCadManager* mgr) : CCadEntity(mgr) {}
    ~CEntityGroup() override;
    ECadObjType GetObjectID() const override { return ECadObjType::Group; }

    // False when the entity is null, this group, already in a group, leads back to this group
    // (a group or a reference that holds it: a group in itself has no end), or would stand deeper
    // among groups and references than they are drawn one in another (CadNestsTooDeep at this
    // group's level): a drawing holding it would open as damaged.
    bool AddEntity(CCadEntity* e);
    bool DelEntity(CCadEntity* e);
    // As AddEntity, at a place among the members (past the end: last).
    bool InsertEntity(int position, CCadEntity* e);
    // Groups this one stands in, itself included: 1 for a group in its own place.
    int GetLevel() const;
    // Place of a member, -1 when it is not one.
    int GetEntityPosition(const CCadEntity* e) const;
    CCadEntity* FirstEntity() const { return m_First; }
    CCadEntity* NextEntity(const CCadEntity* e) const;
    int GetEntityCount() const { return m_Count; }

    bool GetExtents(double& minX, double& minY, double& maxX, double& maxY) const override;
    void SaveData(CCadStreamWriter& w) const override;
    bool LoadData(CCadStreamReader& r) override;
    void ResolveLinks() override;
    // Members named by the loaded drawing that could not be placed (gone, in another group, or
    // leading back to this group).
    int GetUnplacedCount() const { return m_Unplaced; }

private:
    bool CanHold(const CCadEntity* e) const;
    // The members are a list linked through their own records: next and removal are constant
    // steps, so a group of a million points explodes as fast, per member, as a small one.
    void Link(CCadEntity* e, CCadEntity* before);
    CCadEntity* m_First = nullptr;
    CCadEntity* m_Last = nullptr;
    int m_Count = 0;
    std::vector<uint32_t> m_Pending;
    int m_Unplaced = 0;
};

// True when `to` is reached from `from` (itself included) through group members and referenced
// entities. A walk that runs out of steps answers true: a link is refused rather than made on a
// guess.
bool CadEntityLeadsTo(const CCadEntity* from, const CCadEntity* to);

// Whether the entity, made a member of a group that stands `level` groups deep (1: a group in its
// own place), would lie deeper among groups and references than they are drawn one in another
// (kCadLinkDepth), counting the groups and references from it down, itself included. A walk past
// its budget answers true.
bool CadNestsTooDeep(const CCadEntity* e, int level);

class CCadManager;

// Groups and references of a drawing that could not be kept whole: members the loaded drawing
// named that would hold their own group (or were gone, or in another group), references that
// lead back to themselves, and those standing for more copies than a paint draws. The drawing
// is shown without them, or in part; a count above 0 means the file is damaged.
size_t CadCountLinkFaults(const CCadManager& m);
