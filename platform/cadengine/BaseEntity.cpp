/*
 * Implements what all engine objects share: name, code, EUID, labels and property access. Rare
 * data sits behind a one-pointer slot that is empty, holds a name alone, or holds the full record,
 * and it grows to the full record when Extra is first called. Property calls go to the manager
 * first and fall back to the engine's own handling. Most operations that need the manager do
 * nothing when there is none.
 */
#include "platform/cadengine/BaseEntity.h"
#include "platform/cadengine/CadEntity.h"
#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/AuxData.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityText.h"
#include "platform/core/CadBlockPool.h"

#include <algorithm>

CBaseEntity::CBaseEntity(CCadManager* mgr) : m_Mgr(mgr) {}

void CBaseEntity::SetCode(QStringView code)
{
    // The manager is told while the old code is still in place, so this must stay ahead of the
    // assignment. The linked flag marks objects in the drawing order, which is what permits the
    // cast.
    if (m_Mgr && HasFlag(FlagLinked))
        m_Mgr->NoteCodeChanging(static_cast<CCadEntity*>(this));
    m_Code.Set(code);
}

// The slot's own destructor frees the record but not what its pointers refer to, so the attributes
// reference and the auxiliary data are given up here first. An object holding only a name skips
// this block.
CBaseEntity::~CBaseEntity()
{
    if (m_Extra) {
        // Labels lose their parent; they stay in the drawing.
        for (CEntityText* t : m_Extra->Labels)
            t->m_Parent = nullptr;
        if (m_Extra->Attributes)
            m_Extra->Attributes->__Release();
        delete m_Extra->AuxData;
    }
    if (m_Mgr)
        m_Mgr->ReleaseEUID(this);
}

void* SEntityExtra::operator new(size_t n)
{
    return PooledNew<SEntityExtra>(n);
}

void SEntityExtra::operator delete(void* p, size_t n) noexcept
{
    PooledDelete<SEntityExtra>(p, n);
}

namespace {
struct SEntityName {
    static void* operator new(size_t n);
    static void operator delete(void* p, size_t n) noexcept;
    QString Name;
};

void* SEntityName::operator new(size_t n)
{
    return PooledNew<SEntityName>(n);
}

void SEntityName::operator delete(void* p, size_t n) noexcept
{
    PooledDelete<SEntityName>(p, n);
}

static_assert(alignof(SEntityName) > 1 && alignof(SEntityExtra) > 1, "the slot's low bit must be free");
} // namespace

// Null means that neither form exists; a full record returns its name even when that is empty.
const QString* TEntityExtraSlot::Name() const
{
    if (!m_P)
        return nullptr;
    if (m_P & kNameOnly)
        return &reinterpret_cast<SEntityName*>(m_P & ~kNameOnly)->Name;
    return &reinterpret_cast<SEntityExtra*>(m_P)->Name;
}

void TEntityExtraSlot::SetName(const QString& name)
{
    if (SEntityExtra* x = get(); x) {
        x->Name = name;
    } else if (m_P) {
        // Clearing a name held alone frees its record and returns the slot to the empty state.
        if (name.isEmpty())
            Reset();
        else
            reinterpret_cast<SEntityName*>(m_P & ~kNameOnly)->Name = name;
    } else if (!name.isEmpty()) {
        auto* n = new SEntityName{name};
        m_P = reinterpret_cast<uintptr_t>(n) | kNameOnly;
    }
}

// Once a name moves in, its small record is deleted, so a pointer obtained earlier from Name must
// not be used any more.
SEntityExtra& TEntityExtraSlot::Full()
{
    if (SEntityExtra* x = get(); x)
        return *x;
    auto* x = new SEntityExtra;
    if (m_P) {
        auto* n = reinterpret_cast<SEntityName*>(m_P & ~kNameOnly);
        x->Name = std::move(n->Name);
        delete n;
    }
    m_P = reinterpret_cast<uintptr_t>(x);
    return *x;
}

// The low bit has to choose the type, since each record goes back through its own pooled delete.
// An empty slot reaches the second branch, where deleting null does nothing.
void TEntityExtraSlot::Reset() noexcept
{
    if (m_P & kNameOnly)
        delete reinterpret_cast<SEntityName*>(m_P & ~kNameOnly);
    else
        delete reinterpret_cast<SEntityExtra*>(m_P);
    m_P = 0;
}

SEntityExtra& CBaseEntity::Extra()
{
    return m_Extra.Full();
}

bool CBaseEntity::SetEUID(uint32_t euid)
{
    return m_Mgr && m_Mgr->AssignEUID(this, euid) == euid && euid != 0;
}

// Zero stands for no EUID. Repeated calls keep the number already held, and without a manager the
// result stays 0.
uint32_t CBaseEntity::AutoCreateEUID()
{
    if (m_EUID || !m_Mgr)
        return m_EUID;
    return m_Mgr->AssignEUID(this, 0);
}

void CBaseEntity::SetName(const QString& name)
{
    m_Extra.SetName(name);
}

void CBaseEntity::Changed()
{
    if (!m_Mgr)
        return;
    // The geometry is updated before the notification goes out; list objects fail the cast and are
    // only announced.
    if (auto* e = dynamic_cast<CCadEntity*>(this))
        m_Mgr->GeometryChanged(e);
    m_Mgr->Notify(gcNOTIFY_ENTITY_CHANGED, this);
}

bool CBaseEntity::GetProperty(int32_t id, SPropertyValue& out)
{
    out.Clear();
    if (m_Mgr && m_Mgr->GetEntityProperty(this, id, out))
        return true;
    // Drops anything the manager wrote before declining, so the engine starts from a cleared
    // value.
    out.Clear();
    return EngineGetProperty(id, out);
}

bool CBaseEntity::SetProperty(int32_t id, const SPropertyValue& value)
{
    // When the manager handles the id, Changed is not called from here; only a set done by the
    // engine reaches it.
    if (m_Mgr && m_Mgr->SetEntityProperty(this, id, value))
        return true;
    if (!EngineSetProperty(id, value))
        return false;
    Changed();
    return true;
}

bool CBaseEntity::EngineGetProperty(int32_t id, SPropertyValue& out)
{
    switch (id) {
    case gcPROP_NAME:
        out = SPropertyValue::FromString(GetName());
        return true;
    case gcPROP_CODE:
        out = SPropertyValue::FromString(GetCode());
        return true;
    default:
        return false;
    }
}

bool CBaseEntity::EngineSetProperty(int32_t id, const SPropertyValue& v)
{
    if (v.Kind != gcPVK_TEXT)
        return false;
    switch (id) {
    case gcPROP_NAME:
        SetName(v.Text);
        return true;
    case gcPROP_CODE:
        SetCode(v.Text);
        return true;
    default:
        return false;
    }
}

void CBaseEntity::SetSelected(bool, bool) {}

int CBaseEntity::NextSelectMode()
{
    // The mode has four bits, so 15 steps to (15 + 1) & 0xF = 0.
    SetSelectMode((GetSelectMode() + 1) & 0xF);
    return GetSelectMode();
}

CEntityText* CBaseEntity::AddLabel(const QString& text)
{
    if (!m_Mgr)
        return nullptr;
    auto* t = new CEntityText(m_Mgr);
    t->SetText(text);
    // An object that is not a drawing entity keeps these values, so its label lands at 0, 0 with
    // an undefined height.
    double x = 0, y = 0, z = UNDEFINED_REAL;
    if (auto* ce = dynamic_cast<CCadEntity*>(this)) {
        ce->GetReferencePoint(x, y, z);
        t->SetLayer(ce->GetLayer());
        t->SetDrawing(ce->GetDrawing());
    }
    t->SetXYZ(x, y, z);
    t->SetParent(this);
    t->AutoCreateEUID();
    return t;
}

CEntityText* CBaseEntity::GetFirstLabel() const
{
    return m_Extra && !m_Extra->Labels.empty() ? m_Extra->Labels.front() : nullptr;
}

// Returns null for the last label and also for one no longer in the list, so a loop that removes
// labels must fetch the next one before removing the current.
CEntityText* CBaseEntity::GetNextLabel(const CEntityText* label) const
{
    if (!m_Extra)
        return nullptr;
    auto& l = m_Extra->Labels;
    auto it = std::find(l.begin(), l.end(), label);
    return it == l.end() || it + 1 == l.end() ? nullptr : *(it + 1);
}

// Only takes the label out of the list; the label's own parent pointer is left as it is.
void CBaseEntity::ForgetLabel(CEntityText* label)
{
    if (!m_Extra)
        return;
    auto& l = m_Extra->Labels;
    l.erase(std::remove(l.begin(), l.end(), label), l.end());
}

void CBaseEntity::RefreshDynamicLabel()
{
    if (m_Mgr && GetFirstLabel())
        m_Mgr->Notify(gcNOTIFY_ENTITY_CHANGED, this);
}
