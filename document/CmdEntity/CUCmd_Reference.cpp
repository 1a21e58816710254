/*
 * Builds and deletes references, holding the shown entity and the clipping polyline by id rather
 * than by pointer. Both are looked up again on every Rebuild, so they may themselves have been
 * deleted and restored in between. The two are treated differently: without the shown entity
 * nothing is built, while a missing clip merely leaves the reference unclipped.
 */
#include "document/CmdEntity/CUCmd_Reference.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityReference.h"

CUCmd_Reference::CUCmd_Reference(CCadEntity* reference)
    : CUCmd_EntityBase(reference ? reference->GetCadManager() : nullptr, false)
{
    m_Snap.EUID = EuidOrZero(reference);
}

// The clip command is kept as a plain pointer and is not owned here, so it must still exist
// whenever DoExecute runs.
CUCmd_Reference::CUCmd_Reference(CCadManager* mgr, bool absolute, const QString& name, const QString& code,
                                 uint32_t referenced, CCmdEntityPerformer* clipCommand, uint32_t penSymbol,
                                 uint32_t brushSymbol, uint32_t layer, gcTHICKNESSINMICRONS penThick,
                                 gcTHICKNESSINMICRONS brushThick, gcSYMBOLSIZEINMICRONS penSymbolSize,
                                 gcSYMBOLSIZEINMICRONS brushSymbolSize, tagCOLORSTRUCT color, double x, double y,
                                 double z, double scaleX, double scaleY, double rotation, int32_t userValue)
    : CUCmd_EntityBase(mgr, true), m_Referenced(referenced), m_Absolute(absolute), m_X(x), m_Y(y), m_Z(z),
      m_ScaleX(scaleX), m_ScaleY(scaleY), m_Rotation(rotation), m_ClipCommand(clipCommand)
{
    m_Snap.Name = name;
    m_Snap.Code.Set(code);
    m_Snap.PenSymbol = penSymbol;
    m_Snap.BrushSymbol = brushSymbol;
    m_Snap.Layer = layer;
    m_Snap.PenThick = penThick;
    m_Snap.BrushThick = brushThick;
    m_Snap.PenSymbolSize = penSymbolSize;
    m_Snap.BrushSymbolSize = brushSymbolSize;
    m_Snap.Color = color;
    m_Snap.UserValue = userValue;
}

bool CUCmd_Reference::DoExecute()
{
    // The clipping polyline may not exist when this command is constructed, so its id is asked for
    // only now. The clip command has to run first in the group, and the id must be stored before
    // the base class goes on to execute.
    if (m_ClipCommand)
        m_Clip = m_ClipCommand->GetEntity();
    return CUCmd_EntityBase::DoExecute();
}

bool CUCmd_Reference::CaptureAndDelete()
{
    auto* r = static_cast<CEntityReference*>(m_Snap.Find(ECadObjType::Reference));
    if (!r)
        return false;
    m_Snap.Capture(r);
    m_Absolute = r->IsAbsReferenced();
    r->GetInsertionPoint(m_X, m_Y, m_Z);
    r->GetScale(m_ScaleX, m_ScaleY);
    m_Rotation = r->GetRotation();
    // The flag records whether there was a node at all; Rebuild ignores the two coordinates when
    // it is false.
    m_HasNode = r->GetKeptNode(m_NodeX, m_NodeY);
    m_Referenced = EuidOrZero(r->GetReferenced());
    if (CEntityPLine* clip = r->GetPLineClipping())
        m_Clip = clip->GetEUID();
    delete r;
    return true;
}

bool CUCmd_Reference::Rebuild()
{
    CCadManager* m = m_Snap.Mgr;
    // Checked before anything is created, so a failure leaves no half-built entity behind. The
    // cast also gives null when the id belongs to something that is not a CCadEntity.
    auto* shown = m && m_Referenced ? dynamic_cast<CCadEntity*>(m->FindEntityByEUID(m_Referenced)) : nullptr;
    if (!shown)
        return false;
    auto* r = new CEntityReference(m);
    m_Snap.Identify(r);
    m_Snap.ApplyCommon(r);
    r->SetInsertionPoint(m_X, m_Y, m_Z);
    r->SetScale(m_ScaleX, m_ScaleY);
    r->SetRotation(m_Rotation);
    r->SetReferenced(shown, m_Absolute);
    // Given back after SetReferenced, which has by then told the new entity what it shows and
    // whether it is absolute.
    if (m_HasNode)
        r->SetKeptNode(m_NodeX, m_NodeY);
    CBaseEntity* clip = m_Clip ? m->FindEntityByEUID(m_Clip) : nullptr;
    // The type is tested because the cast below is unchecked; an id that leads to anything but a
    // polyline is passed over.
    if (clip && clip->GetObjectID() == ECadObjType::PLine)
        r->SetPLineClipping(static_cast<CEntityPLine*>(clip));
    m_Snap.Finish(r);
    return true;
}
