/*
 * Deletes a layer after copying its properties, list position, roles and member entities, and
 * undoes this by building a new layer from the copy. Layer and entities are remembered by EUID,
 * since a layer pointer would not survive the delete. m_Deleted links the two halves: undo acts
 * only when the last execute really removed a layer.
 */
#include "document/CmdEntity/CUCmd_DelLayer.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Layer.h"

CUCmd_DelLayer::CUCmd_DelLayer(CCadManager* mgr, CLayer* layer)
    : CCmdEntityPerformer(cpfDefault, QString()), m_Mgr(mgr), m_Layer(layer ? layer->GetEUID() : 0)
{
}

bool CUCmd_DelLayer::DoExecute()
{
    m_Deleted = false;
    CBaseEntity* e = m_Mgr && m_Layer ? m_Mgr->FindEntityByEUID(m_Layer) : nullptr;
    // A layer that is already gone counts as done, with m_Deleted false, so the matching undo does
    // nothing.
    if (!e || e->GetObjectID() != ECadObjType::Layer)
        return true;
    auto* layer = static_cast<CLayer*>(e);
    m_Name = layer->GetName();
    m_Code = layer->GetCode();
    m_Color = layer->GetColor();
    m_PenThick = layer->GetPenThick();
    m_Visible = layer->IsVisible();
    m_Frozen = layer->IsFrozen();
    m_Printable = layer->IsPrintable();
    m_Ref = layer->IsRef();
    m_Index = m_Mgr->GetObjectIndex(layer);
    m_Current = m_Mgr->GetLayerSelected() == layer;
    m_AutoLabel = m_Mgr->GetLayerToAutoLabel() == layer;
    // The members must be listed while the layer still exists, as they are found by comparing with
    // its pointer.
    m_Entities.clear();
    for (CCadEntity* c = m_Mgr->FirstEntityObj(); c; c = m_Mgr->NextEntityObj(c)) {
        if (c->GetLayer() == layer)
            m_Entities.push_back(c->GetEUID());
    }
    delete layer;
    m_Deleted = true;
    return true;
}

bool CUCmd_DelLayer::DoUndo()
{
    if (!m_Deleted || !m_Mgr)
        return true;
    auto* layer = new CLayer(m_Mgr, 5);
    // Its former EUID when free, so that every command that kept it finds the layer again.
    if (!layer->SetEUID(m_Layer))
        m_Layer = layer->AutoCreateEUID();
    layer->SetName(m_Name);
    layer->SetCode(m_Code);
    layer->SetColor(m_Color);
    layer->SetPenThick(m_PenThick);
    layer->SetVisible(m_Visible);
    layer->SetFrozen(m_Frozen);
    layer->SetPrintable(m_Printable);
    layer->SetRef(m_Ref);
    m_Mgr->SetObjectIndex(layer, m_Index);
    if (m_Current)
        m_Mgr->SetSelected(EObjectList::Layers, layer);
    if (m_AutoLabel)
        m_Mgr->SetLayerToAutoLabel(layer);
    // Entities that no longer resolve are skipped.
    for (uint32_t euid : m_Entities) {
        if (auto* c = dynamic_cast<CCadEntity*>(m_Mgr->FindEntityByEUID(euid)))
            c->SetLayer(layer);
    }
    m_Entities.clear();
    m_Deleted = false;
    return true;
}
