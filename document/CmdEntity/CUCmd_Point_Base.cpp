/*
 * Stores a survey point's state, its links to vertices of other entities and its field-book
 * counterpart across deletion and return. CaptureAndDelete gathers the links as references before
 * the entity goes, and Rebuild resolves them against the drawing as it then stands. The field book
 * is told of each change through the stored id, and OnDiscard settles whether its point is removed
 * for good. Rotation, typology and links sit in a separate block allocated on first need.
 */
#include "document/CmdEntity/CUCmd_Point_Base.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/fieldbook/FieldBook.h"

namespace {
// The field-book document of the drawing, null when it cannot be had.
TSmartRef<IFBDocument> FieldBookDocument(const CCadManager* mgr)
{
    return mgr ? fbDocumentFromUID(mgr->GetFieldBookDocUID()) : TSmartRef<IFBDocument>();
}
} // namespace

CUCmd_Point_CreateEntity::CUCmd_Point_CreateEntity(const CUCmd_Point_CreateEntity_Params& p)
    : CUCmd_Point_Base(p.CadManager, true)
{
    // The raw pointer is turned into a reference that Rebuild resolves later, so it is not kept.
    if (p.CreationVertex)
        Rare().CreationVertex = TVertexRef::Of(p.CreationVertex);
    m_Snap.Name = p.Name;
    if (!p.Code.isEmpty())
        m_Snap.Code.Set(p.Code);
    m_X = p.X;
    m_Y = p.Y;
    m_Z = p.Z;
    m_Snap.Color = p.Color;
    m_Snap.PenThick = p.PenThick;
    m_SymbolSize = p.SymbolSize;
    m_PointFlag = p.PointFlag;
    m_UseInTriangulation = p.UseInTriangulation;
    m_PointSymbol = p.PointSymbol;
    m_Snap.Layer = p.Layer;
    m_Snap.Select = p.Select;
    m_Snap.UserValue = p.UserValue;
}

CUCmd_Point_DeleteEntity::CUCmd_Point_DeleteEntity(CCadEntity* point)
    : CUCmd_Point_Base(point ? point->GetCadManager() : nullptr, false)
{
    m_Snap.EUID = EuidOrZero(point);
}

CUCmd_Point_Base::SRare& CUCmd_Point_Base::Rare()
{
    if (!m_Rare)
        m_Rare = std::make_unique<SRare>();
    return *m_Rare;
}

bool CUCmd_Point_Base::CaptureAndDelete()
{
    auto* p = static_cast<CEntityPoint*>(m_Snap.Find(ECadObjType::Point));
    if (!p)
        return false;
    // Values of an earlier round are reset because the code below writes rotation and typology
    // only when they differ from the default; a stale rotation would otherwise come back.
    // CreationVertex is not part of the captured state and stays.
    if (m_Rare) {
        m_Rare->Linked.clear();
        m_Rare->SymbolRotation = 0.0;
        m_Rare->Typology.clear();
    }
    for (const CCadVertex* v = p->GetFirstVertex(); v; v = p->GetNextVertex(v)) {
        // Each reference goes to the front, so vertices met as A, B, C are stored as C, B, A, the
        // order in which Rebuild links them.
        std::vector<TVertexRef>& linked = Rare().Linked;
        linked.insert(linked.begin(), TVertexRef::Of(v));
    }
    m_Snap.Capture(p);
    p->GetXYZ(m_X, m_Y, m_Z);
    if (const double rotation = p->GetSymbolRotation(); rotation != 0.0)
        Rare().SymbolRotation = rotation;
    m_PointFlag = p->GetPublicFlags();
    m_PointSymbol = EuidOrZero(p->GetSymbol());
    m_SymbolSize = p->GetSymbolSize();
    if (QString typology = p->GetPCodeValue(); !typology.isEmpty())
        Rare().Typology = std::move(typology);
    // An id of 0 means there is no field-book point, and the field book is then left alone here,
    // in Rebuild and in OnDiscard.
    m_FieldBookUID = uint32_t(p->GetFieldBookUID());
    if (m_FieldBookUID) {
        if (TSmartRef<IFBDocument> doc = FieldBookDocument(m_Snap.Mgr))
            doc->PointDeleted(m_FieldBookUID);
    }
    delete p;
    return true;
}

bool CUCmd_Point_Base::Rebuild()
{
    CCadManager* mgr = m_Snap.Mgr;
    if (!mgr)
        return false;
    auto* p = new CEntityPoint(mgr);
    m_Snap.Identify(p);
    m_Snap.ApplyCommon(p);
    p->SetPublicFlags(m_PointFlag);
    if (m_Rare && !m_Rare->Typology.isEmpty())
        p->SetPCodeValue(m_Rare->Typology);
    // The symbol is held by id and may have gone meanwhile. If it is missing or the id now names
    // another kind of entity, the point keeps the symbol it was constructed with.
    CBaseEntity* symbol = m_PointSymbol ? mgr->FindEntityByEUID(m_PointSymbol) : nullptr;
    if (symbol && symbol->GetObjectID() == ECadObjType::PointSymbol)
        p->SetSymbol(static_cast<CPointSymbol*>(symbol));
    if (m_SymbolSize != p->GetSymbolSize())
        p->SetSymbolSize(m_SymbolSize);
    p->SetXYZ(m_X, m_Y, m_Z);
    if (m_Rare) {
        if (m_Rare->SymbolRotation != 0.0)
            p->SetSymbolRotation(m_Rare->SymbolRotation);
        // A vertex that no longer resolves is skipped; the point still comes back with the
        // remaining links.
        for (const TVertexRef& r : m_Rare->Linked) {
            if (CCadVertex* v = r.Resolve(mgr))
                p->LinkVertex(v);
        }
        if (CCadVertex* v = m_Rare->CreationVertex.Resolve(mgr))
            p->LinkVertex(v);
        m_Rare->Linked.clear();
    }
    // Read before Finish for the same decision further down, so that Finish cannot change the
    // answer.
    const bool created = !m_Snap.WasCaptured();
    m_Snap.Finish(p);
    // A new point takes part in terrain models as its record says (a rebuilt one keeps its own
    // flags, restored with the snapshot).
    if (created)
        p->SetUseInTriangulation(m_UseInTriangulation);
    if (m_FieldBookUID) {
        if (TSmartRef<IFBDocument> doc = FieldBookDocument(mgr))
            doc->PointPresent(m_FieldBookUID);
    }
    p->SetFieldBookUID(m_FieldBookUID);
    return true;
}

bool CUCmd_Point_Base::OnDiscard()
{
    if (m_FieldBookUID) {
        TSmartRef<IFBPoint> point = fbPointFromUID(m_FieldBookUID);
        // Only a point still marked deleted is removed. If an undo has brought the entity back,
        // PointPresent was called for it and its field-book data must stay.
        if (point && point->IsDeleted()) {
            if (TSmartRef<IFBDocument> doc = FieldBookDocument(m_Snap.Mgr))
                doc->RemovePoint(m_FieldBookUID);
        }
    }
    if (m_Rare)
        m_Rare->Linked.clear();
    return CUCmd_EntityBase::OnDiscard();
}
