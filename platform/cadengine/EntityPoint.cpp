#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadStream.h"
#include "platform/cadengine/PointSymbol.h"

CEntityPoint::~CEntityPoint()
{
    // Linked vertices become free at the point's last position.
    for (CCadVertex* v = m_FirstLinked; v;) {
        CCadVertex* next = v->NextLinked;
        v->X = m_X;
        v->Y = m_Y;
        v->Z = m_Z;
        v->Point = nullptr;
        v->NextLinked = nullptr;
        v = next;
    }
}

void CEntityPoint::SetXYZ(double x, double y, double z)
{
    m_X = x;
    m_Y = y;
    m_Z = z;
}

void CEntityPoint::SetPCodeValue(const QString& v)
{
    if (!m_Extra && v.isEmpty())
        return;
    Extra().PCode = v;
}

bool CEntityPoint::IsValidSurveyPoint() const
{
    return IsUsableReal(m_X) && IsUsableReal(m_Y);
}

void CEntityPoint::LinkVertex(CCadVertex* v)
{
    if (!v || v->Point == this)
        return;
    if (v->Point)
        v->Point->UnlinkVertex(v);
    v->Point = this;
    v->NextLinked = m_FirstLinked;
    m_FirstLinked = v;
}

void CEntityPoint::UnlinkVertex(CCadVertex* v)
{
    for (CCadVertex** pp = &m_FirstLinked; *pp; pp = &(*pp)->NextLinked) {
        if (*pp == v) {
            *pp = v->NextLinked;
            v->X = m_X;
            v->Y = m_Y;
            v->Z = m_Z;
            v->Point = nullptr;
            v->NextLinked = nullptr;
            return;
        }
    }
}

bool CEntityPoint::GetExtents(double& minX, double& minY, double& maxX, double& maxY) const
{
    if (!IsValidSurveyPoint())
        return false;
    minX = maxX = m_X;
    minY = maxY = m_Y;
    return true;
}

bool CEntityPoint::GetReferencePoint(double& x, double& y, double& z) const
{
    GetXYZ(x, y, z);
    return IsValidSurveyPoint();
}

bool CEntityPoint::EngineGetProperty(int32_t id, SPropertyValue& out)
{
    switch (id) {
    case gcPROP_POINT_X: out = SPropertyValue::FromDouble(m_X); return true;
    case gcPROP_POINT_Y: out = SPropertyValue::FromDouble(m_Y); return true;
    case gcPROP_POINT_Z: out = SPropertyValue::FromDouble(m_Z); return true;
    case gcPROP_POINT_SYMBOL: out = SPropertyValue::FromEUID(m_Symbol ? m_Symbol->GetEUID() : 0); return true;
    case gcPROP_POINT_SYMBOLSIZE: out = SPropertyValue::FromDouble(m_SymbolSize); return true;
    case gcPROP_POINT_USEINTIN: out = SPropertyValue::FromBool(GetUseInTriangulation()); return true;
    case gcPROP_POINT_SYMBOLROTATION: out = SPropertyValue::FromDouble(m_SymbolRotation); return true;
    case gcPROP_FB_TYPOLOGY: out = SPropertyValue::FromString(GetPCodeValue()); return true;
    default: return CCadEntity::EngineGetProperty(id, out);
    }
}

bool CEntityPoint::EngineSetProperty(int32_t id, const SPropertyValue& v)
{
    switch (id) {
    case gcPROP_POINT_X:
    case gcPROP_POINT_Y:
    case gcPROP_POINT_Z:
    case gcPROP_POINT_SYMBOLSIZE:
    case gcPROP_POINT_SYMBOLROTATION:
        if (v.Kind != gcPVK_DOUBLE)
            return false;
        if (id == gcPROP_POINT_X)
            m_X = v.Double;
        else if (id == gcPROP_POINT_Y)
            m_Y = v.Double;
        else if (id == gcPROP_POINT_Z)
            m_Z = v.Double;
        else if (id == gcPROP_POINT_SYMBOLSIZE)
            m_SymbolSize = float(v.Double);
        else
            m_SymbolRotation = v.Double;
        return true;
    case gcPROP_POINT_SYMBOL: {
        if (v.Kind != gcPVK_EUID || !m_Mgr)
            return false;
        auto* s = dynamic_cast<CPointSymbol*>(m_Mgr->FindEntityByEUID(v.EUID));
        if (s || v.EUID == 0)
            m_Symbol = s;
        return s || v.EUID == 0;
    }
    case gcPROP_POINT_USEINTIN:
        if (v.Kind != gcPVK_BOOL)
            return false;
        SetUseInTriangulation(v.Bool);
        return true;
    case gcPROP_FB_TYPOLOGY:
        if (v.Kind != gcPVK_TEXT)
            return false;
        SetPCodeValue(v.Text);
        return true;
    default:
        return CCadEntity::EngineSetProperty(id, v);
    }
}

void CEntityPoint::SaveData(CCadStreamWriter& w) const
{
    struct {
        double x, y, z, rot;
        uint64_t fb;
        uint32_t sym, tin;
        float size;
        uint8_t flags;
    } __attribute__((packed)) d{m_X, m_Y, m_Z, m_SymbolRotation, m_FBUID, m_Symbol ? m_Symbol->GetEUID() : 0,
                                m_TinVertex, m_SymbolSize, m_PublicFlags};
    w.Put(d);
}

bool CEntityPoint::LoadData(CCadStreamReader& r)
{
    m_X = r.GetF64();
    m_Y = r.GetF64();
    m_Z = r.GetF64();
    m_SymbolRotation = r.GetF64();
    m_FBUID = r.GetU64();
    const uint32_t sym = r.GetU32();
    m_TinVertex = r.GetU32();
    m_SymbolSize = r.GetF32();
    m_PublicFlags = r.GetU8();
    m_Symbol = sym ? dynamic_cast<CPointSymbol*>(m_Mgr->FindEntityByEUID(sym)) : nullptr;
    return r.Ok();
}
