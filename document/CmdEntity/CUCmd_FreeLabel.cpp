/*
 * Detaches a label by clearing its parent, and remembers the parent's EUID and the label's place
 * in its list for undo. Label and parent are resolved afresh on each run, and a failed lookup
 * makes the command return false before it changes the drawing.
 */
#include "document/CmdEntity/CUCmd_FreeLabel.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityText.h"

#include <algorithm>

namespace {
CEntityText* FindText(const CCadManager* mgr, uint32_t euid)
{
    CBaseEntity* e = mgr && euid ? mgr->FindEntityByEUID(euid) : nullptr;
    return e && e->GetObjectID() == ECadObjType::Text ? static_cast<CEntityText*>(e) : nullptr;
}
} // namespace

CUCmd_FreeLabel::CUCmd_FreeLabel(CCadEntity* label) : TCommandPerformer(cpfDefault, QString())
{
    if (label) {
        m_Label = label->GetEUID();
        m_Mgr = label->GetCadManager();
    }
}

bool CUCmd_FreeLabel::DoExecute()
{
    CEntityText* t = FindText(m_Mgr, m_Label);
    CBaseEntity* parent = t ? t->GetParent() : nullptr;
    if (!parent)
        return false;
    m_Parent = parent->GetEUID();
    // Stays -1 when the parent's list does not hold the label; the third label in the list gives
    // 2.
    m_Position = -1;
    if (const auto* labels = parent->Labels()) {
        auto it = std::find(labels->begin(), labels->end(), t);
        if (it != labels->end())
            m_Position = int(it - labels->begin());
    }
    t->SetParent(nullptr);
    return true;
}

bool CUCmd_FreeLabel::DoUndo()
{
    CEntityText* t = FindText(m_Mgr, m_Label);
    CBaseEntity* parent = t && m_Parent ? m_Mgr->FindEntityByEUID(m_Parent) : nullptr;
    // The kept EUID could resolve to the label itself, which cannot be its own parent.
    if (!parent || parent == t)
        return false;
    t->SetParent(parent, m_Position);
    double x, y, z;
    t->GetXYZ(x, y, z);
    t->SetXYZ(x, y, z);
    return true;
}
