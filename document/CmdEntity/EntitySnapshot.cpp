/*
 * Carries an entity's data from the entity being deleted to the one built in its stead. Capture
 * fills the record; Identify, ApplyCommon and Finish write it to a new entity in that order.
 * Between Capture and Finish the snapshot owns the attributes and the auxiliary data, and Finish
 * hands them over and forgets them. A layer, symbol, drawing or group that no longer exists at the
 * rebuild is skipped. TVertexRef finds a single vertex again in a similar way.
 */
#include "document/CmdEntity/EntitySnapshot.h"

#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/AuxData.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"

uint32_t EuidOrZero(const CBaseEntity* object)
{
    return object ? object->GetEUID() : 0;
}

namespace {
template <class T> T* FindOf(const CCadManager* mgr, uint32_t euid, ECadObjType type)
{
    if (!mgr || !euid)
        return nullptr;
    CBaseEntity* e = mgr->FindEntityByEUID(euid);
    // The type is compared before the static cast, so the caller must pass the type constant that
    // belongs to T.
    return e && e->GetObjectID() == type ? static_cast<T*>(e) : nullptr;
}
} // namespace

TEntitySnapshot::~TEntitySnapshot()
{
    if (m_Attributes)
        m_Attributes->__Release();
}

CCadEntity* TEntitySnapshot::Find(ECadObjType type) const
{
    return FindOf<CCadEntity>(Mgr, EUID, type);
}

void TEntitySnapshot::Capture(CCadEntity* e)
{
    UniqueID = e->GetGCADUniqueID();
    Name = e->GetName();
    Code.Set(e->GetCodeView());
    Color = e->GetColor();
    PenThick = e->GetPenThick();
    BrushThick = e->GetBrushThick();
    UserValue = e->GetTag();
    PenSymbol = EuidOrZero(e->GetPenSymbol());
    PenSymbolSize = e->GetPenSymbolSize();
    BrushSymbol = EuidOrZero(e->GetBrushSymbol());
    BrushSymbolSize = e->GetBrushSymbolSize();
    BrushRotation = e->GetBrushSymbolRotation();
    BrushScale = e->GetACADBrushSymbolScaling();
    Layer = EuidOrZero(e->GetLayer());
    // Data left from an earlier capture is destroyed before its pointer is overwritten.
    delete AuxData;
    AuxData = e->ExtractAuxDataInt();
    Drawing = EuidOrZero(e->GetDrawing());

    if (m_Attributes)
        m_Attributes->__Release();
    m_Attributes = e->ExtractAttributesDB();
    m_Flags = e->GetKeptFlags();
    m_Captured = true;
    CEntityGroup* group = e->GetEntityGroup();
    m_Group = EuidOrZero(group);
    // The index within the group, or -1 without a group; Finish inserts the entity there again.
    m_GroupPosition = group ? group->GetEntityPosition(e) : -1;
    m_NextInOrder = EuidOrZero(e->NextInOrder());
}

// Sets m_Placed and not m_Captured, so Finish restores flags, group and order but leaves the new
// entity's attributes as they are.
void TEntitySnapshot::TakePlaceOf(const CCadEntity* e)
{
    UserValue = e->GetTag();
    m_Flags = e->GetKeptFlags();
    CEntityGroup* group = e->GetEntityGroup();
    m_Group = EuidOrZero(group);
    m_GroupPosition = group ? group->GetEntityPosition(e) : -1;
    m_NextInOrder = EuidOrZero(e->NextInOrder());
    m_Placed = true;
}

void TEntitySnapshot::Identify(CCadEntity* e)
{
    // The unique id is set before the EUID is asked for, as the two belong together. It is then
    // cleared, and Capture reads it again at the next deletion; with none kept, the entity keeps
    // its own.
    if (UniqueID) {
        e->SetGCADUniqueID(UniqueID);
        UniqueID = 0;
    }
    EUID = e->AutoCreateEUID();
}

void TEntitySnapshot::ApplyCommon(CCadEntity* e) const
{
    // The entity is new and in the drawing already (so marked for redrawing): a value it has by
    // default is not set again.
    e->SetName(Name);
    // An empty code is written only when the entity has a code to clear.
    if (!Code.IsEmpty() || !e->GetCodeView().isEmpty())
        e->SetCode(Code.View());
    if (e->GetColor().Packed() != Color.Packed())
        e->SetColor(Color);
    if (e->GetPenThick() != PenThick)
        e->SetPenThick(PenThick);
    // At the default of 100 the setter is called only if the entity already has its extra data.
    if (BrushThick != 100.0f || e->ExtraOrNull())
        e->SetBrushThick(BrushThick);
    e->SetTag(UserValue);
    // A new entity is on the current layer already, mostly the one it is given back.
    if (auto* l = FindOf<CLayer>(Mgr, Layer, ECadObjType::Layer); l && l != e->GetLayer())
        e->SetLayer(l);
    // With a symbol its size is always written, even the default; without one, only a size other
    // than 2000 is. The brush symbol below follows the same rule with 5000.
    if (auto* s = FindOf<CPenSymbol>(Mgr, PenSymbol, ECadObjType::PenSymbol)) {
        e->SetPenSymbol(s);
        e->SetPenSymbolSize(PenSymbolSize);
    } else if (PenSymbolSize != 2000.0f) {
        e->SetPenSymbolSize(PenSymbolSize);
    }
    if (auto* s = FindOf<CBrushSymbolBrevant>(Mgr, BrushSymbol, ECadObjType::BrushSymbol)) {
        e->SetBrushSymbol(s);
        e->SetBrushSymbolSize(BrushSymbolSize);
    } else if (BrushSymbolSize != 5000.0f) {
        e->SetBrushSymbolSize(BrushSymbolSize);
    }
    if (BrushRotation != 0.0)
        e->SetBrushSymbolRotation(BrushRotation);
    if (BrushScale != 1.0)
        e->SetACADBrushSymbolScaling(BrushScale);
}

void TEntitySnapshot::Finish(CCadEntity* e)
{
    // The entity takes over the data, so the pointer is cleared to keep Release or the next
    // Capture from deleting it.
    e->SetAuxDataInt(AuxData);
    AuxData = nullptr;
    if (auto* d = FindOf<CDrawing>(Mgr, Drawing, ECadObjType::Drawing))
        e->SetDrawing(d);
    // A snapshot filled only from a creator's record holds no attributes, and the entity's own are
    // left alone. A captured one passes on even a null.
    if (m_Captured) {
        e->SetAttributesDB(m_Attributes);
        m_Attributes = nullptr;
    }
    if (m_Captured || m_Placed) {
        if (e->GetKeptFlags() != m_Flags)
            e->SetKeptFlags(m_Flags);
        if (auto* g = FindOf<CEntityGroup>(Mgr, m_Group, ECadObjType::Group))
            g->InsertEntity(m_GroupPosition, e);
        // The entity that followed it is back by now: undo and redo run in reverse order.
        if (auto* next = dynamic_cast<CCadEntity*>(Mgr->FindEntityByEUID(m_NextInOrder)); next && next != e)
            Mgr->ZOBefore(e, next);
    }
    // The wish to select is used up by the first build, so a later redo does not select the entity
    // again.
    if (Select) {
        Select = false;
        e->SetSelected(true, true);
    }
}

void TEntitySnapshot::Release()
{
    delete AuxData;
    AuxData = nullptr;
    if (m_Attributes)
        m_Attributes->__Release();
    // Cleared so that the destructor does not release the attributes a second time.
    m_Attributes = nullptr;
}

TVertexRef TVertexRef::Of(const CCadVertex* v)
{
    TVertexRef r;
    // A vertex without an owner gives an empty reference, which tests false and resolves to null.
    if (v && v->Owner) {
        r.Owner = v->Owner->GetEUID();
        r.UniqueID = v->UniqueID;
    }
    return r;
}

CCadVertex* TVertexRef::Resolve(const CCadManager* mgr) const
{
    if (!mgr || !Owner || !UniqueID)
        return nullptr;
    CBaseEntity* e = mgr->FindEntityByEUID(Owner);
    if (!e)
        return nullptr;
    if (e->GetObjectID() == ECadObjType::PLine)
        return static_cast<CEntityPLine*>(e)->FindVertexByUniqueID(UniqueID);
    if (e->GetObjectID() == ECadObjType::Arc) {
        // An arc has no lookup by id here, so its three vertex slots are tried in turn and empty
        // ones are passed over.
        for (int i = 0; i < 3; ++i) {
            CCadVertex* v = static_cast<CEntityArc*>(e)->PrivateGetVertex(i);
            if (v && v->UniqueID == UniqueID)
                return v;
        }
    }
    return nullptr;
}
