/*
 * Holds the state common to drawn entities and reports its changes to the manager, which keeps
 * order, selection and spatial index. Part of the values sit in an optional m_Extra block: setters
 * create it through Extra(), and getters must cope with its absence. Changes that can alter
 * visibility are bracketed by VisibilityChanging and VisibilityChanged. The property calls at the
 * end map numeric ids onto these accessors and hand other ids to the base class.
 */
#include "platform/cadengine/CadEntity.h"
#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/AuxData.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"

CCadEntity::CCadEntity(CCadManager* mgr) : CBaseEntity(mgr)
{
    // The layer is set before linking, so the manager meets an entity that already has one.
    // Without a manager the entity stays unlinked and has no layer.
    if (mgr) {
        m_Layer = mgr->GetLayerSelected() ? mgr->GetLayerSelected() : mgr->GetLayerZero();
        mgr->LinkEntity(this);
    }
}

void CCadEntity::TypeKnown()
{
    if (m_Mgr)
        m_Mgr->EntityTypeKnown(this);
}

CCadEntity::~CCadEntity()
{
    // The derived part is already destroyed here, so neither call may lead to GetExtents or
    // another function that is pure virtual in this class. The group is left first, while the
    // entity is still linked to the manager.
    if (m_Extra && m_Extra->Group)
        m_Extra->Group->DelEntity(this);
    if (m_Mgr)
        m_Mgr->UnlinkEntity(this);
}

void CCadEntity::SetLayer(CLayer* layer)
{
    // The manager is called on both sides of the assignment: the first call can still see the old
    // layer, the second the new one. Changing m_Layer outside this pair would hide the change from
    // it.
    if (m_Mgr)
        m_Mgr->VisibilityChanging(this);
    m_Layer = layer;
    if (m_Mgr)
        m_Mgr->VisibilityChanged(this);
    GeometryChanged(); // drawn in the layer's colour, maybe not at all
}

void CCadEntity::SetDrawing(CDrawing* d)
{
    if (m_Mgr)
        m_Mgr->VisibilityChanging(this);
    m_Drawing = d;
    if (m_Mgr)
        m_Mgr->VisibilityChanged(this);
    GeometryChanged();
}

void CCadEntity::SetHidden(bool on)
{
    if (m_Mgr)
        m_Mgr->VisibilityChanging(this);
    SetFlag(FlagHidden, on);
    if (m_Mgr)
        m_Mgr->VisibilityChanged(this);
    GeometryChanged();
}

void CCadEntity::SetKeptFlags(uint32_t flags)
{
    const bool hidden = IsHidden();
    if (m_Mgr)
        m_Mgr->VisibilityChanging(this);
    // Bits outside kKeptFlags keep the entity's present value whatever the caller passes, so
    // FlagIndexed, which says whether m_IdxBox is valid, cannot be overwritten from saved flags.
    m_Flags = (m_Flags & ~kKeptFlags) | (flags & kKeptFlags);
    if (m_Mgr)
        m_Mgr->VisibilityChanged(this);
    if (hidden != IsHidden())
        GeometryChanged(); // shown or hidden: the index and the views follow
}

// Counts the predecessors one by one, so the cost grows with the position. Asking this of every
// entity in a drawing takes quadratic time; walk NextInOrder with a counter instead.
int CCadEntity::GetDisplayOrder() const
{
    int n = 0;
    for (const CCadEntity* e = m_Prev; e; e = e->m_Prev)
        ++n;
    return n;
}

const CDrawing* CCadEntity::GetEffectiveDrawing() const
{
    // An entity without a drawing of its own is in drawing zero: hiding or locking "0" in the
    // drawings dialog must reach it, though no entity points to that drawing.
    if (m_Drawing)
        return m_Drawing;
    return m_Mgr ? m_Mgr->GetDrawingZero() : nullptr;
}

// The entity's own flag, its layer and its effective drawing can each hide it. A missing layer or
// drawing hides nothing.
bool CCadEntity::IsVisible() const
{
    if (IsHidden())
        return false;
    if (m_Layer && !m_Layer->IsVisible())
        return false;
    const CDrawing* d = GetEffectiveDrawing();
    return !(d && d->IsHidden());
}

CAttributesDB* CCadEntity::GetAttributesDB(bool create)
{
    if (!(m_Extra && m_Extra->Attributes)) {
        if (!create)
            return nullptr;
        Extra().Attributes = new CAttributesDB();
    }
    // Every successful call adds a reference for the caller beside the one the entity holds, so
    // each needs its own __Release, also when the database already existed.
    m_Extra->Attributes->AddRef();
    return m_Extra->Attributes;
}

CAuxDataInterface* CCadEntity::GetAuxDataInt(bool create)
{
    if (!(m_Extra && m_Extra->AuxData)) {
        if (!create)
            return nullptr;
        Extra().AuxData = new CAuxDataInterface();
    }
    // Unlike the attributes database this is not counted: the entity keeps ownership, and the
    // pointer dies when SetAuxDataInt puts another store in its place.
    return m_Extra->AuxData;
}

CAttributesDB* CCadEntity::ExtractAttributesDB()
{
    if (!m_Extra)
        return nullptr;
    CAttributesDB* db = m_Extra->Attributes;
    // Cleared because the reference now belongs to the caller; otherwise a later SetAttributesDB
    // would release it a second time.
    m_Extra->Attributes = nullptr;
    return db;
}

void CCadEntity::SetAttributesDB(CAttributesDB* db)
{
    // Clearing what is not there returns early, so that no extra block is made just to hold a
    // null.
    if (!db && !(m_Extra && m_Extra->Attributes))
        return;
    CAttributesDB*& held = Extra().Attributes;
    if (held && held != db)
        held->__Release();
    held = db;
}

CAuxDataInterface* CCadEntity::ExtractAuxDataInt()
{
    if (!m_Extra)
        return nullptr;
    CAuxDataInterface* d = m_Extra->AuxData;
    m_Extra->AuxData = nullptr;
    return d;
}

void CCadEntity::SetAuxDataInt(CAuxDataInterface* data)
{
    if (!data && !m_Extra)
        return;
    SEntityExtra& x = Extra();
    // Giving back the store already held must not delete it, or the next line would keep a
    // dangling pointer.
    if (x.AuxData != data)
        delete x.AuxData;
    x.AuxData = data;
}

// Takes the middle of the extents: a box from (0, 0) to (10, 4) gives (5, 2). The height stays
// UNDEFINED_REAL even on success, and without extents x and y are undefined too.
bool CCadEntity::GetReferencePoint(double& x, double& y, double& z) const
{
    double x0, y0, x1, y1;
    z = UNDEFINED_REAL;
    if (!GetExtents(x0, y0, x1, y1)) {
        x = y = UNDEFINED_REAL;
        return false;
    }
    x = (x0 + x1) / 2;
    y = (y0 + y1) / 2;
    return true;
}

void CCadEntity::SetNodeCoords(double x, double y, double z)
{
    SEntityExtra& e = Extra();
    e.HasNode = true;
    e.NodeX = x;
    e.NodeY = y;
    e.NodeZ = z;
    // References of the entity move with its node.
    GeometryChanged();
}

void CCadEntity::ClearNodeCoords()
{
    // Announces a change only if a node was set, since otherwise the entity already follows its
    // reference point.
    if (m_Extra && m_Extra->HasNode) {
        m_Extra->HasNode = false;
        GeometryChanged();
    }
}

bool CCadEntity::GetNodeCoords(double& x, double& y, double& z) const
{
    // A set node answers even when the entity has no extents; only the fallback can fail.
    if (m_Extra && m_Extra->HasNode) {
        x = m_Extra->NodeX;
        y = m_Extra->NodeY;
        z = m_Extra->NodeZ;
        return true;
    }
    return GetReferencePoint(x, y, z);
}

bool CCadEntity::GetCentroid(double& x, double& y) const
{
    double z;
    return GetReferencePoint(x, y, z);
}

void CCadEntity::Invalidate()
{
    if (m_Mgr)
        m_Mgr->GeometryChanged(this);
}

void CCadEntity::GeometryChanged()
{
    if (m_Mgr)
        m_Mgr->GeometryChanged(this);
}

// The manager does the selecting, so an entity without one cannot be selected. With redraw false
// no notice is sent, and the caller must send one itself, as SelectEntities does after its walk.
void CCadEntity::SetSelected(bool sel, bool redraw)
{
    if (!m_Mgr || sel == ISSelected())
        return;
    m_Mgr->Select(this, sel);
    if (redraw)
        m_Mgr->Notify(gcNOTIFY_SELECTION_CHANGED, this);
}

// The result means something only when ok is set. Narrowing to float loses digits: 0.1 reads back
// as about 0.1000000015.
static float ToFloat(const SPropertyValue& v, bool& ok)
{
    ok = v.Kind == gcPVK_DOUBLE;
    return float(v.Double);
}

// Symbols and the layer are given as EUIDs, with 0 for none.
bool CCadEntity::EngineGetProperty(int32_t id, SPropertyValue& out)
{
    switch (id) {
    case gcPROP_COLOR:
        out = SPropertyValue::FromColor(m_Color);
        return true;
    case gcPROP_PENTHICK:
        out = SPropertyValue::FromDouble(m_PenThick);
        return true;
    case gcPROP_BRUSHTHICK:
        out = SPropertyValue::FromDouble(GetBrushThick());
        return true;
    case gcPROP_PENSYMBOL:
        out = SPropertyValue::FromEUID(GetPenSymbol() ? GetPenSymbol()->GetEUID() : 0);
        return true;
    case gcPROP_BRUSHSYMBOL:
        out = SPropertyValue::FromEUID(GetBrushSymbol() ? GetBrushSymbol()->GetEUID() : 0);
        return true;
    case gcPROP_PENSYMBOLSIZE:
        out = SPropertyValue::FromDouble(GetPenSymbolSize());
        return true;
    case gcPROP_BRUSHSYMBOLSIZE:
        out = SPropertyValue::FromDouble(GetBrushSymbolSize());
        return true;
    case gcPROP_LAYER:
        out = SPropertyValue::FromEUID(m_Layer ? m_Layer->GetEUID() : 0);
        return true;
    case gcPROP_VISIBLE:
        // Reports the entity's own flag only, so an entity on a hidden layer still answers true;
        // IsVisible gives the combined answer.
        out = SPropertyValue::FromBool(!IsHidden());
        return true;
    case gcPROP_FROZEN:
        out = SPropertyValue::FromBool(IsFrozen());
        return true;
    case gcPROP_POSLOCK:
        out = SPropertyValue::FromBool(IsPositionLocked());
        return true;
    case gcPROP_BRUSHROTATION:
        out = SPropertyValue::FromDouble(GetBrushSymbolRotation());
        return true;
    case gcPROP_BRUSHSCALE:
        out = SPropertyValue::FromDouble(GetACADBrushSymbolScaling());
        return true;
    default:
        return CBaseEntity::EngineGetProperty(id, out);
    }
}

// A value of the wrong kind changes nothing and returns false.
bool CCadEntity::EngineSetProperty(int32_t id, const SPropertyValue& v)
{
    bool ok = false;
    switch (id) {
    case gcPROP_COLOR:
        if (v.Kind != gcPVK_COLOR)
            return false;
        m_Color = v.Color;
        return true;
    case gcPROP_PENTHICK: {
        float f = ToFloat(v, ok);
        if (ok)
            m_PenThick = f;
        return ok;
    }
    case gcPROP_BRUSHTHICK: {
        float f = ToFloat(v, ok);
        if (ok)
            SetBrushThick(f);
        return ok;
    }
    case gcPROP_PENSYMBOLSIZE: {
        float f = ToFloat(v, ok);
        if (ok)
            SetPenSymbolSize(f);
        return ok;
    }
    case gcPROP_BRUSHSYMBOLSIZE: {
        float f = ToFloat(v, ok);
        if (ok)
            SetBrushSymbolSize(f);
        return ok;
    }
    case gcPROP_PENSYMBOL:
    case gcPROP_BRUSHSYMBOL:
    case gcPROP_LAYER: {
        if (v.Kind != gcPVK_EUID || !m_Mgr)
            return false;
        // The casts below reject an id that belongs to another type of object. For a layer, an id
        // that finds none is refused, so a layer cannot be cleared this way.
        CBaseEntity* o = m_Mgr->FindEntityByEUID(v.EUID);
        if (id == gcPROP_LAYER) {
            auto* l = dynamic_cast<CLayer*>(o);
            if (l)
                SetLayer(l);
            return l != nullptr;
        }
        if (id == gcPROP_PENSYMBOL) {
            auto* s = dynamic_cast<CPenSymbol*>(o);
            // An EUID of 0 clears the symbol, while any other id that names no pen symbol leaves
            // the present one and returns false.
            if (s || v.EUID == 0)
                SetPenSymbol(s);
            return s || v.EUID == 0;
        }
        auto* s = dynamic_cast<CBrushSymbolBrevant*>(o);
        if (s || v.EUID == 0)
            SetBrushSymbol(s);
        return s || v.EUID == 0;
    }
    case gcPROP_VISIBLE:
    case gcPROP_FROZEN:
    case gcPROP_POSLOCK:
        if (v.Kind != gcPVK_BOOL)
            return false;
        if (id == gcPROP_VISIBLE)
            SetHidden(!v.Bool);
        else if (id == gcPROP_FROZEN)
            SetFrozen(v.Bool);
        else
            SetPositionLocked(v.Bool);
        return true;
    case gcPROP_BRUSHROTATION:
    case gcPROP_BRUSHSCALE:
        if (v.Kind != gcPVK_DOUBLE)
            return false;
        if (id == gcPROP_BRUSHROTATION)
            SetBrushSymbolRotation(v.Double);
        else
            SetACADBrushSymbolScaling(v.Double);
        return true;
    default:
        return CBaseEntity::EngineSetProperty(id, v);
    }
}
