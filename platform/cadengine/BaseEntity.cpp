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
    if (m_Mgr && HasFlag(FlagLinked))
        m_Mgr->NoteCodeChanging(static_cast<CCadEntity*>(this));
    m_Code.Set(code);
}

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

namespace {
CCadBlockPool& ExtraPool()
{
    static CCadBlockPool* pool = new CCadBlockPool(sizeof(SEntityExtra)); // outlives static teardown
    return *pool;
}
} // namespace

void* SEntityExtra::operator new(size_t n)
{
    return ExtraPool().AllocateSized(n);
}

void SEntityExtra::operator delete(void* p, size_t n) noexcept
{
    ExtraPool().FreeSized(p, n);
}

SEntityExtra& CBaseEntity::Extra()
{
    if (!m_Extra)
        m_Extra = std::make_unique<SEntityExtra>();
    return *m_Extra;
}

bool CBaseEntity::SetEUID(uint32_t euid)
{
    return m_Mgr && m_Mgr->AssignEUID(this, euid) == euid && euid != 0;
}

uint32_t CBaseEntity::AutoCreateEUID()
{
    if (m_EUID || !m_Mgr)
        return m_EUID;
    return m_Mgr->AssignEUID(this, 0);
}

void CBaseEntity::SetName(const QString& name)
{
    if (!m_Extra && name.isEmpty())
        return;
    Extra().Name = name;
}

void CBaseEntity::Changed()
{
    if (!m_Mgr)
        return;
    if (auto* e = dynamic_cast<CCadEntity*>(this))
        m_Mgr->GeometryChanged(e);
    m_Mgr->Notify(gcNOTIFY_ENTITY_CHANGED, this);
}

bool CBaseEntity::GetProperty(int32_t id, SPropertyValue& out)
{
    out.Clear();
    if (m_Mgr && m_Mgr->GetEntityProperty(this, id, out))
        return true;
    out.Clear();
    return EngineGetProperty(id, out);
}

bool CBaseEntity::SetProperty(int32_t id, const SPropertyValue& value)
{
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
    SetSelectMode((GetSelectMode() + 1) & 0xF);
    return GetSelectMode();
}

CEntityText* CBaseEntity::AddLabel(const QString& text)
{
    if (!m_Mgr)
        return nullptr;
    auto* t = new CEntityText(m_Mgr);
    t->SetText(text);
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

CEntityText* CBaseEntity::GetNextLabel(const CEntityText* label) const
{
    if (!m_Extra)
        return nullptr;
    auto& l = m_Extra->Labels;
    auto it = std::find(l.begin(), l.end(), label);
    return it == l.end() || it + 1 == l.end() ? nullptr : *(it + 1);
}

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
