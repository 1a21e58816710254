#pragma once
// Sets the node of several entities as one undoable step (held by EUID): undo gives each entity
// the node it had, or none when it followed its reference point.

#include "document/CmdEntityPerformer.h"

#include <vector>

class CCadManager;
class CCadEntity;

class CCmdSetEntityNodes : public CCmdEntityPerformer {
public:
    CCmdSetEntityNodes(CCadManager* manager, double x, double y, double z);
    void AddEntity(const CCadEntity* entity);
    int GetCount() const { return int(m_Items.size()); }
    uint32_t GetEntity() const override { return m_Items.empty() ? 0 : m_Items.front().EUID; }
    // The references of the drawing take their new places (their extents follow the nodes).
    static void RefreshReferences(CCadManager* manager);

protected:
    bool DoExecute() override;
    bool DoUndo() override;
    bool DoRedo() override { return DoExecute(); }

private:
    struct SItem {
        uint32_t EUID = 0;
        bool HadNode = false;
        double X = 0, Y = 0, Z = 0;
    };
    CCadManager* m_Mgr;
    double m_X, m_Y, m_Z;
    std::vector<SItem> m_Items;
};
