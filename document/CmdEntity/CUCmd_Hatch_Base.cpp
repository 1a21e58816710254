/*
 * Creates and deletes hatches, carrying the boundary as parallel per-path lists of ids, flags and
 * vertices. For a new hatch without given flags, Rebuild works out how each path is stored; a
 * capture fills the flags, and from then on Rebuild repeats the paths as they were read. Name,
 * style and identity travel in the snapshot.
 */
#include "document/CmdEntity/CUCmd_Hatch_Base.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityHatch.h"
#include "platform/cadengine/HatchRing.h"

CUCmd_Hatch_CreateEntity::CUCmd_Hatch_CreateEntity(const CUCmd_Hatch_CreateEntity_Params& p)
    : CUCmd_Hatch_Base(p.CadManager, true)
{
    m_Snap.Name = p.Name;
    m_Snap.Code.Set(p.Code);
    m_Snap.PenThick = p.PenThick;
    m_Snap.BrushThick = p.BrushThick;
    m_Snap.PenSymbolSize = p.PenSymbolSize;
    m_Snap.BrushSymbolSize = p.BrushSymbolSize;
    m_Snap.PenSymbol = p.PenSymbol;
    m_Snap.BrushScale = p.PatternScaling;
    m_Snap.BrushRotation = p.PatternRotation;
    m_Snap.Color = p.Color;
    m_Snap.Layer = p.Layer;
    m_Snap.BrushSymbol = p.BrushSymbol;
    m_Snap.Drawing = p.Drawing;
    m_Snap.Select = p.Select;
    m_Associative = p.Associative;
    m_FillMode = p.FillMode;
    m_PathIDs = p.PathIDs;
    m_PathVertices = p.PathVertices;
    // Rebuild reads the lists by one index, so each path gets a vertex list, empty where the
    // caller gave none.
    m_PathVertices.resize(m_PathIDs.size());
    // A flag list of the wrong length is dropped as a whole, and the paths are then built as if no
    // flags were given.
    if (p.PathFlags.size() == m_PathIDs.size())
        m_PathFlags = p.PathFlags;
    m_Attributes = p.Attributes;
    if (p.InPlaceOf)
        m_Snap.TakePlaceOf(p.InPlaceOf);
}

CUCmd_Hatch_DeleteEntity::CUCmd_Hatch_DeleteEntity(CCadEntity* hatch)
    : CUCmd_Hatch_Base(hatch ? hatch->GetCadManager() : nullptr, false)
{
    m_Snap.EUID = EuidOrZero(hatch);
}

bool CUCmd_Hatch_Base::CaptureAndDelete()
{
    auto* h = static_cast<CEntityHatch*>(m_Snap.Find(ECadObjType::Hatch));
    if (!h)
        return false;
    m_Snap.Capture(h);
    m_Associative = h->IsAssociative();
    m_FillMode = uint32_t(h->GetHatchFillMode());
    const int n = h->GetPathCount();
    m_PathIDs.assign(size_t(n), 0);
    m_PathFlags.assign(size_t(n), 0);
    m_PathVertices.assign(size_t(n), {});
    for (int i = 0; i < n; ++i) {
        m_PathIDs[size_t(i)] = h->GetPathID(i);
        m_PathFlags[size_t(i)] = h->GetPathFlags(i);
        // The vertices are copied, because the hatch is deleted below.
        if (const gcHATCHPATHVERTEX* v = h->GetPathVertex(i))
            m_PathVertices[size_t(i)].assign(v, v + h->GetPathVertexCount(i));
    }
    // Drops the request to select, so a hatch rebuilt by redo or by undoing a delete does not
    // carry it.
    m_Snap.Select = false;
    delete h;
    return true;
}

bool CUCmd_Hatch_Base::Rebuild()
{
    if (!m_Snap.Mgr)
        return false;
    auto* h = new CEntityHatch(m_Snap.Mgr);
    m_Snap.Identify(h);
    m_Snap.ApplyCommon(h);
    h->SetAssociative(m_Associative);
    h->SetHatchFillMode(int32_t(m_FillMode));
    m_PathVertices.resize(m_PathIDs.size());
    for (size_t i = 0; i < m_PathIDs.size(); ++i) {
        // A new hatch that is not associative takes its boundary entities' outlines as they are
        // now; once taken they stay with the command.
        if (!m_Associative && m_PathFlags.empty() && m_PathIDs[i] && m_PathVertices[i].empty())
            HatchPathFromEntity(m_Snap.Mgr->FindEntityByUniqueID(m_PathIDs[i]), m_PathVertices[i]);
        const bool hasVertices = i < m_PathVertices.size() && !m_PathVertices[i].empty();
        // A captured hatch comes back as it was; a new one takes the vertices of free paths only.
        const bool ownVertices = hasVertices && (!m_Associative || !m_PathFlags.empty());
        // A new associative path with id 7 and three given vertices gets flags 1 and its vertices
        // are not added; the same path without association gets 0 and all three. Captured flags
        // are passed on unchanged.
        const uint32_t flags = i < m_PathFlags.size() ? m_PathFlags[i] : (ownVertices ? 0u : 1u);
        const int path = h->AddPath(m_PathIDs[i], flags);
        if (ownVertices) {
            for (const gcHATCHPATHVERTEX& v : m_PathVertices[i])
                h->AddPathVertex(path, v);
        }
    }
    m_Snap.Finish(h);
    // Later builds get the attributes back from the snapshot.
    if (!m_Attributes.empty()) {
        if (CAttributesDB* db = h->GetAttributesDB(true)) {
            for (const gcENTITYATTRIBUTE& a : m_Attributes)
                db->AddCloneOfThisAttribute(&a);
            db->__Release();
        }
        // Emptied so that a redo does not add the same attributes again on top of the restored
        // ones.
        m_Attributes.clear();
    }
    return true;
}

bool CUCmd_Hatch_Base::OnDiscard()
{
    m_PathIDs.clear();
    m_PathVertices.clear();
    m_PathFlags.clear();
    m_Attributes.clear();
    // The base call releases the snapshot, which the lists above are not part of.
    return CUCmd_EntityBase::OnDiscard();
}
