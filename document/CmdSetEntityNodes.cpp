/*
 * Gives one common node to a list of entities and puts back what each had before. AddEntity
 * records the former state, so it must be called before the run that changes the nodes. Run and
 * undo both hold an update lock while they write and then refresh the references; entities that
 * are gone are skipped.
 */
#include "document/CmdSetEntityNodes.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/UpdateLock.h"

namespace {
CCadEntity* Find(CCadManager* m, uint32_t euid)
{
    return m && euid ? dynamic_cast<CCadEntity*>(m->FindEntityByEUID(euid)) : nullptr;
}
} // namespace

CCmdSetEntityNodes::CCmdSetEntityNodes(CCadManager* manager, double x, double y, double z)
    : CCmdEntityPerformer(cpfDefault, QString()), m_Mgr(manager), m_X(x), m_Y(y), m_Z(z)
{
}

void CCmdSetEntityNodes::AddEntity(const CCadEntity* entity)
{
    // An entity without an EUID could not be found again at a run, so it is not taken in.
    if (!entity || !entity->GetEUID())
        return;
    SItem item;
    item.EUID = entity->GetEUID();
    item.HadNode = entity->HasNodeCoords();
    if (item.HadNode)
        entity->GetNodeCoords(item.X, item.Y, item.Z);
    m_Items.push_back(item);
}

void CCmdSetEntityNodes::RefreshReferences(CCadManager* m)
{
    if (!m)
        return;
    for (CCadEntity* r = m->FirstEntityObjByType(EWalkClass::Reference); r;
         r = m->NextEntityObjByType(r, EWalkClass::Reference))
        r->GeometryChanged();
    m->DoRemakeDispList();
}

bool CCmdSetEntityNodes::DoExecute()
{
    if (!m_Mgr)
        return false;
    TUpdateLock lock(m_Mgr);
    for (const SItem& item : m_Items)
        if (CCadEntity* e = Find(m_Mgr, item.EUID))
            e->SetNodeCoords(m_X, m_Y, m_Z);
    RefreshReferences(m_Mgr);
    return true;
}

bool CCmdSetEntityNodes::DoUndo()
{
    if (!m_Mgr)
        return false;
    TUpdateLock lock(m_Mgr);
    // Backwards, so that for an entity added twice the earliest record is written last and wins.
    for (auto it = m_Items.rbegin(); it != m_Items.rend(); ++it) {
        CCadEntity* e = Find(m_Mgr, it->EUID);
        if (!e)
            continue;
        if (it->HadNode)
            e->SetNodeCoords(it->X, it->Y, it->Z);
        else
            e->ClearNodeCoords();
    }
    RefreshReferences(m_Mgr);
    return true;
}
