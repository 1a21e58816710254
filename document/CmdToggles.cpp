/*
 * Small undoable edits of layers, fonts, points, texts, vertices and image grids. Many exchange
 * their stored values with those of the object, so that a second run puts the former ones back.
 * The others keep old and new values apart and have a DoUndo that relies on the old values read by
 * the run before it. Objects are held by EUID and looked up at every run; one that is gone makes
 * the step fail, except for the grid edit.
 */
#include "document/CmdToggles.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityImageCorrRefGrid.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/Font.h"
#include "platform/cadengine/Layer.h"

#include <utility>

namespace {
template <class T>
T* FindTyped(CCadManager* m, uint32_t euid, ECadObjType type)
{
    if (!m || !euid)
        return nullptr;
    CBaseEntity* e = m->FindEntityByEUID(euid);
    // The exact type is compared before the static cast, so T and the type constant must match.
    return e && e->GetObjectID() == type ? static_cast<T*>(e) : nullptr;
}

// The vertex of that unique id in the polyline (pline gets it) or the arc (pline gets null) of the
// EUID; null when either is gone.
CCadVertex* FindVertex(CCadManager* m, uint32_t plineEUID, gcUNIQUEID vertexUID, CEntityPLine** pline = nullptr)
{
    auto* p = FindTyped<CEntityPLine>(m, plineEUID, ECadObjType::PLine);
    CCadVertex* v = p ? p->FindVertexByUniqueID(vertexUID) : nullptr;
    if (pline)
        *pline = v ? p : nullptr;
    // The arc is tried only when the EUID is not a polyline's. An id of 0 is refused, or it would
    // match the first arc vertex that has no id yet.
    if (auto* a = p || !vertexUID ? nullptr : FindTyped<CEntityArc>(m, plineEUID, ECadObjType::Arc)) {
        for (int i = 0; i < 3 && !v; ++i) {
            if (a->PrivateGetVertex(i) && a->PrivateGetVertex(i)->UniqueID == vertexUID)
                v = a->PrivateGetVertex(i);
        }
    }
    return v;
}

template <class T> T* FindListObject(CCadManager* m, uint32_t euid)
{
    // Tells the kind by dynamic cast, so no type constant is needed for layers and fonts.
    return m && euid ? dynamic_cast<T*>(m->FindEntityByEUID(euid)) : nullptr;
}
} // namespace

// ---- CCmdInvertVertexOrder ----
CCmdInvertVertexOrder::CCmdInvertVertexOrder(CCadManager* manager, CEntityPLine* pline)
    : m_Manager(manager), m_EUID(pline ? pline->GetEUID() : 0)
{
}

bool CCmdInvertVertexOrder::DoExecute()
{
    auto* p = FindTyped<CEntityPLine>(m_Manager, m_EUID, ECadObjType::PLine);
    if (!p)
        return false;
    // Reversing the order twice restores it, so the command stores nothing but the EUID.
    p->InvertVertexOrder();
    return true;
}

// ---- CCmdSetLayer ----
CCmdSetLayer::CCmdSetLayer(CLayer* layer, uint32_t flags, const char* name)
    : TCommandPerformer(flags, name), m_Manager(layer ? layer->GetCadManager() : nullptr),
      m_EUID(layer ? layer->AutoCreateEUID() : 0)
{
}

// Exchanges all six properties, not only those an edit means to change. The members must therefore
// hold a full set of wanted values before the first run; one left unset would be written to the
// layer too.
bool CCmdSetLayer::DoExecute()
{
    auto* layer = FindListObject<CLayer>(m_Manager, m_EUID);
    if (!layer)
        return false;
    const QString name = layer->GetName();
    layer->SetName(m_Name);
    m_Name = name;
    const tagCOLORSTRUCT color = layer->GetColor();
    layer->SetColor(m_Color);
    m_Color = color;
    // With 100 on the layer and 250 in the command, the first run leaves 250 on the layer and 100
    // here, and the next run turns that round.
    const gcTHICKNESSINMICRONS thick = layer->GetPenThick();
    layer->SetPenThick(m_PenThick);
    m_PenThick = thick;
    const bool visible = layer->IsVisible();
    layer->SetVisible(m_Visible);
    m_Visible = visible;
    const bool frozen = layer->IsFrozen();
    layer->SetFrozen(m_Frozen);
    m_Frozen = frozen;
    const bool printable = layer->IsPrintable();
    layer->SetPrintable(m_Printable);
    m_Printable = printable;
    // The views are redrawn once, after all the properties are in place.
    m_Manager->InvalidateAllView();
    m_Manager->TestAndRepaint();
    return true;
}

// ---- CCmdSetFont ----
CCmdSetFont::CCmdSetFont(CFont* font, uint32_t flags, const char16_t* name)
    : TCommandPerformer(flags, name), m_Manager(font ? font->GetCadManager() : nullptr),
      m_EUID(font ? font->AutoCreateEUID() : 0)
{
}

// The same exchange as for a layer: afterwards the command holds the font's former name, face,
// flags and reference scale.
bool CCmdSetFont::DoExecute()
{
    auto* font = FindListObject<CFont>(m_Manager, m_EUID);
    if (!font)
        return false;
    const QString name = font->GetName();
    font->SetName(m_Name);
    m_Name = name;
    QString face;
    bool flags[3] = {};
    font->GetParams(face, flags[0], flags[1], flags[2]);
    // Read before either setter runs, so the kept scale is the one the font had before this step.
    const double scale = font->GetScalaRef();
    font->SetParams(m_Face, m_Flags[0], m_Flags[1], m_Flags[2]);
    font->SetScalaRef(m_ScaleRef);
    m_Face = face;
    std::copy(flags, flags + 3, m_Flags);
    m_ScaleRef = scale;
    return true;
}

// ---- positions ----
CCmdPointSetPosition::CCmdPointSetPosition(CCadEntity* entity, double x, double y, double z)
    : m_EUID(entity ? entity->GetEUID() : 0), m_X(x), m_Y(y), m_Z(z),
      m_Manager(entity ? entity->GetCadManager() : nullptr)
{
}

bool CCmdPointSetPosition::DoExecute()
{
    if (!m_EUID || !m_Manager)
        return false;
    auto* e = dynamic_cast<CCadEntity*>(m_Manager->FindEntityByEUID(m_EUID));
    // The lookup is done here, while the type check and the exchange are left to Swap, which has
    // one version for points and one for texts.
    return e && Swap(e);
}

bool CCmdPointSetPosition::Swap(CCadEntity* e)
{
    auto* p = dynamic_cast<CEntityPoint*>(e);
    if (!p)
        return false;
    // A point at (1, 2, 3) given (4, 5, 6) moves there and leaves (1, 2, 3) in the command for the
    // next run. An entity of another type changes nothing and fails the step.
    double x, y, z;
    p->GetXYZ(x, y, z);
    p->SetXYZ(m_X, m_Y, m_Z);
    m_X = x;
    m_Y = y;
    m_Z = z;
    return true;
}

bool CCmdTextSetPosition::Swap(CCadEntity* e)
{
    auto* t = dynamic_cast<CEntityText*>(e);
    if (!t)
        return false;
    double x, y, z;
    t->GetXYZ(x, y, z);
    t->SetXYZ(m_X, m_Y, m_Z);
    m_X = x;
    m_Y = y;
    m_Z = z;
    return true;
}

// ---- CCmdSetVertexCoord ----
CCmdSetVertexCoord::CCmdSetVertexCoord(CCadManager* manager, const SVertex& vertex, CCadEntity* pointToLink, double x,
                                       double y, double z)
    : m_Manager(manager), m_VertexUID(vertex.hVertex ? vertex.hVertex->UniqueID : 0), m_X(x), m_Y(y), m_Z(z)
{
    CCadEntity* owner = vertex.pOwner ? vertex.pOwner : (vertex.hVertex ? vertex.hVertex->Owner : nullptr);
    m_PLineEUID = owner ? owner->GetEUID() : 0;
    // The point linked before the edit, taken from the record or else from the vertex itself; 0
    // for a free vertex. Undo hands it to Write as the link.
    CEntityPoint* before = vertex.pPoint ? vertex.pPoint : (vertex.hVertex ? vertex.hVertex->Point : nullptr);
    m_LinkedBeforeEUID = before ? before->GetEUID() : 0;
    // Only a point can be linked; for another kind of entity just the coordinates are used.
    if (pointToLink && pointToLink->GetObjectID() == ECadObjType::Point)
        m_LinkEUID = pointToLink->GetEUID();
}

// Shared by run and undo, which differ only in the coordinates and the link they pass. The vertex
// is looked up anew, its coordinates are set, a point that still exists is linked, and last the
// owner is brought up to date.
bool CCmdSetVertexCoord::Write(double x, double y, double z, uint32_t linkEUID)
{
    CEntityPLine* pline = nullptr;
    CCadVertex* vertex = FindVertex(m_Manager, m_PLineEUID, m_VertexUID, &pline);
    if (!vertex)
        return false;
    SVertex rec;
    rec.hVertex = vertex;
    rec.X = x;
    rec.Y = y;
    rec.Z = z;
    m_Manager->SetVertexCoord(rec);
    if (auto* point = FindTyped<CEntityPoint>(m_Manager, linkEUID, ECadObjType::Point))
        point->LinkVertex(vertex);
    // A null polyline means the vertex was found in an arc, whose shape has to be computed again
    // from its vertices.
    if (pline)
        pline->RefreshDynamicLabel();
    else if (auto* arc = dynamic_cast<CEntityArc*>(vertex->Owner))
        arc->RecomputeFromVertices();
    return true;
}

bool CCmdSetVertexCoord::DoExecute()
{
    CCadVertex* vertex = FindVertex(m_Manager, m_PLineEUID, m_VertexUID);
    if (!vertex)
        return false;
    SVertex rec;
    rec.hVertex = vertex;
    // The present coordinates are read before Write replaces them, and at every run, so undo
    // returns to the state just before the latest one.
    m_Manager->GetVertexCoord(rec);
    m_OldX = rec.X;
    m_OldY = rec.Y;
    m_OldZ = rec.Z;
    return Write(m_X, m_Y, m_Z, m_LinkEUID);
}

bool CCmdSetVertexCoord::DoUndo()
{
    return Write(m_OldX, m_OldY, m_OldZ, m_LinkedBeforeEUID);
}

// ---- CCmdSetVertexAttribute ----
CCmdSetVertexAttribute::CCmdSetVertexAttribute(CCadManager* manager, const SVertex& vertex, uint32_t data1,
                                               uint32_t data2)
    : m_Manager(manager), m_VertexUID(vertex.hVertex ? vertex.hVertex->UniqueID : 0), m_Data1(data1), m_Data2(data2)
{
    CCadEntity* owner = vertex.pOwner ? vertex.pOwner : (vertex.hVertex ? vertex.hVertex->Owner : nullptr);
    m_PLineEUID = owner ? owner->GetEUID() : 0;
}

// The two data values passed on as 0 are not used: the colour flag makes DoExecute leave them
// alone.
CCmdSetVertexAttribute::CCmdSetVertexAttribute(CCadManager* manager, const SVertex& vertex,
                                               const tagCOLORSTRUCT& colour)
    : CCmdSetVertexAttribute(manager, vertex, 0, 0)
{
    m_ColourForm = true;
    m_Colour = colour;
}

bool CCmdSetVertexAttribute::DoExecute()
{
    CEntityPLine* pline = nullptr;
    CCadVertex* vertex = FindVertex(m_Manager, m_PLineEUID, m_VertexUID, &pline);
    if (!vertex)
        return false;
    // One form of the command touches only the colour, the other only the two data values. Either
    // way the swap leaves the former values here for the next run.
    if (m_ColourForm) {
        std::swap(vertex->Color, m_Colour);
    } else {
        std::swap(vertex->Data1, m_Data1);
        std::swap(vertex->Data2, m_Data2);
    }
    m_Manager->Notify(gcNOTIFY_VERTEX_ATTR_CHANGED, pline, 1);
    return true;
}

// ---- CCmdSetTextEscapement ----
CCmdSetTextEscapement::CCmdSetTextEscapement(CCadEntity* text, uint16_t escapement)
    : m_EUID(text ? text->GetEUID() : 0), m_New(escapement)
{
    if (text && text->GetObjectID() == ECadObjType::Text)
        m_Manager = text->GetCadManager();
}

bool CCmdSetTextEscapement::DoExecute()
{
    auto* t = FindTyped<CEntityText>(m_Manager, m_EUID, ECadObjType::Text);
    if (!t)
        return false;
    // Read at every run, so undo gives back the escapement the text had just before the latest
    // one.
    m_Old = t->GetEscapement();
    t->SetEscapement(m_New);
    return true;
}

bool CCmdSetTextEscapement::DoUndo()
{
    auto* t = FindTyped<CEntityText>(m_Manager, m_EUID, ECadObjType::Text);
    if (!t)
        return false;
    t->SetEscapement(m_Old);
    return true;
}

// ---- CCmdImageCorrRefGridEditGridPt ----
CCmdImageCorrRefGridEditGridPt::CCmdImageCorrRefGridEditGridPt(CCadManager* manager, CCadEntity* grid, int row,
                                                               int col, const T_POINT2D& pt)
    : m_EUID(grid ? grid->GetEUID() : 0), m_Row(row), m_Col(col), m_New(pt), m_Manager(manager)
{
}

bool CCmdImageCorrRefGridEditGridPt::DoExecute()
{
    if (!m_EUID || !m_Manager)
        return false;
    // A grid deleted meanwhile leaves nothing to move; the step still counts as done.
    if (auto* g = FindTyped<CEntityImageCorrRefGrid>(m_Manager, m_EUID, ECadObjType::ImageCorrRefGrid)) {
        // The former point is read before it is overwritten; DoUndo has no other source for it.
        g->GetGridPtCoordsByRC(m_Row, m_Col, m_Old);
        g->SetGridPtCoordsByRC(m_Row, m_Col, m_New);
        g->RefreshDynamicLabel();
    }
    return true;
}

bool CCmdImageCorrRefGridEditGridPt::DoUndo()
{
    if (!m_EUID || !m_Manager)
        return false;
    // Writes the kept point without reading the present one, so m_New stays as given and the step
    // can be run again. As in the run, a missing grid is no failure.
    if (auto* g = FindTyped<CEntityImageCorrRefGrid>(m_Manager, m_EUID, ECadObjType::ImageCorrRefGrid)) {
        g->SetGridPtCoordsByRC(m_Row, m_Col, m_Old);
        g->RefreshDynamicLabel();
    }
    return true;
}
