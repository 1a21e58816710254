/*
 * Ties listed objects to their manager's lists for as long as they live, and streams the fields of
 * layers, drawings, fonts and symbols. Each LoadData reads in exactly the order and widths its
 * SaveData writes, since the data carries no field tags. Changes of visibility, by setter or by
 * loading, are passed to the manager.
 */
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadStream.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/Font.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"

#include <algorithm>

// The list is remembered because the destructor must remove the object from the same one. The
// derived part is not built yet when the pointer is stored.
CCadListObject::CCadListObject(CCadManager* mgr, EObjectList list) : CBaseEntity(mgr), m_List(list)
{
    if (mgr)
        mgr->List(list).push_back(this);
}

CCadListObject::~CCadListObject()
{
    // While the manager itself is being destroyed, its list and references are left as they are.
    // Otherwise the object leaves the list first, then references to it are dropped.
    if (m_Mgr && !m_Mgr->m_Destroying) {
        auto& l = m_Mgr->List(m_List);
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
        m_Mgr->ForgetReferencesTo(this);
    }
}

void CCadListObject::SetName(const QString& name)
{
    CBaseEntity::SetName(name);
}

void CLayer::SelectAll(EPickMask filter)
{
    if (!m_Mgr)
        return;
    // Walks the whole drawing, so the cost grows with all entities, not just this layer's.
    for (CCadEntity* e = m_Mgr->FirstEntityObj(); e; e = e->NextInOrder())
        if (e->GetLayer() == this && PickMaskHas(filter, PickMaskOfType(e->GetObjectID())))
            e->SetSelected(true, false);
}

void CLayer::UnselectAll(EPickMask filter)
{
    if (!m_Mgr)
        return;
    for (CCadEntity* e = m_Mgr->FirstEntityObj(); e; e = e->NextInOrder())
        if (e->GetLayer() == this && PickMaskHas(filter, PickMaskOfType(e->GetObjectID())))
            e->SetSelected(false, false);
}

void CLayer::SetVisible(bool v)
{
    // An unchanged value returns early and sends no notice.
    if (m_Visible == v)
        return;
    m_Visible = v;
    if (m_Mgr)
        m_Mgr->NoteShownPlacesChanged();
}

void CLayer::SaveData(CCadStreamWriter& w) const
{
    w.PutU32(m_Color.Packed());
    w.PutF32(m_PenThick);
    // One bit per flag: a visible, printable layer that is neither frozen nor a reference gives 1
    // + 4 = 5.
    w.PutU8(uint8_t(m_Visible | m_Frozen << 1 | m_Printable << 2 | m_Ref << 3));
}
bool CLayer::LoadData(CCadStreamReader& r)
{
    m_Color = tagCOLORSTRUCT::FromPacked(r.GetU32());
    m_PenThick = r.GetF32();
    uint8_t f = r.GetU8();
    m_Visible = f & 1;
    m_Frozen = f & 2;
    m_Printable = f & 4;
    m_Ref = f & 8;
    // The fields were assigned directly, bypassing SetVisible, so the notice is sent here, even
    // when reading failed.
    if (m_Mgr)
        m_Mgr->NoteShownPlacesChanged();
    return r.Ok();
}

void CDrawing::SetHidden(bool v)
{
    if (m_Hidden == v)
        return;
    m_Hidden = v;
    if (m_Mgr)
        m_Mgr->NoteShownPlacesChanged();
}

void CDrawing::SaveData(CCadStreamWriter& w) const
{
    // A hidden, unlocked drawing kept from printing gives 1 + 4 = 5.
    w.PutU8(uint8_t(m_Hidden | m_Locked << 1 | m_DontPrint << 2));
}
bool CDrawing::LoadData(CCadStreamReader& r)
{
    uint8_t f = r.GetU8();
    m_Hidden = f & 1;
    m_Locked = f & 2;
    m_DontPrint = f & 4;
    if (m_Mgr)
        m_Mgr->NoteShownPlacesChanged();
    return r.Ok();
}

void CFont::SaveData(CCadStreamWriter& w) const
{
    w.PutString(m_Face);
    w.PutU8(uint8_t(m_Italic | m_Bold << 1 | m_Underline << 2));
    w.PutF64(m_ScalaRef);
}
bool CFont::LoadData(CCadStreamReader& r)
{
    m_Face = r.GetString();
    uint8_t f = r.GetU8();
    m_Italic = f & 1;
    m_Bold = f & 2;
    m_Underline = f & 4;
    m_ScalaRef = r.GetF64();
    // Success is checked only after the last field, so a failed read has already overwritten the
    // members.
    return r.Ok();
}

void CCadSymbol::SaveData(CCadStreamWriter& w) const
{
    w.PutI32(m_DefKind);
    w.PutU32(m_SymbolID);
    w.PutBlob(m_Definition);
}

bool CCadSymbol::LoadData(CCadStreamReader& r)
{
    m_DefKind = r.GetI32();
    m_SymbolID = r.GetU32();
    m_Definition = r.GetBlob();
    return r.Ok();
}
