/*
 * Keeps a survey point: its coordinates, symbol, typology and the vertices that stand on it.
 * Seldom-set values live in a side record made on first need, and the getters answer defaults
 * while it is absent. Linked vertices form a list headed in that record and threaded through the
 * vertices themselves; SetXYZ tells their owners of a move, and unlinking or destruction writes
 * the point's position back into them. A saved record opens with a bit mask and holds just the
 * fields it names, so loading must read them in the order of saving.
 */
#include "platform/cadengine/EntityPoint.h"
#include "platform/core/CadBlockPool.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadStream.h"
#include "platform/cadengine/PointSymbol.h"

void* CEntityPoint::operator new(size_t n)
{
    return PooledNew<CEntityPoint>(n); // a derived class of another size takes the heap
}

// The virtual destructor makes n the size of the object's real class, so pool or heap is chosen by
// the same size as in operator new.
void CEntityPoint::operator delete(void* p, size_t n) noexcept
{
    PooledDelete<CEntityPoint>(p, n);
}

CEntityPoint::~CEntityPoint()
{
    // Linked vertices become free at the point's last position.
    for (CCadVertex* v = GetFirstVertex(); v;) {
        // Read before NextLinked is cleared below, or the walk would end after the first vertex.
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
    GeometryChanged();
    // Vertices standing on the point move with it, and so do their lines and arcs.
    for (CCadVertex* v = GetFirstVertex(); v; v = v->NextLinked)
        if (v->Owner)
            v->Owner->GeometryChanged();
}

// Reading must not come through here, as it would allocate; the record then stays until the point
// is destroyed.
CEntityPoint::SPointMore& CEntityPoint::More()
{
    if (!m_More)
        m_More = std::make_unique<SPointMore>();
    return *m_More;
}

void CEntityPoint::SetSymbol(CPointSymbol* s)
{
    m_Symbol = s;
}

// A default size on a plain point allocates nothing. Once the record exists even a default must be
// written: after 3000, setting 2000 has to replace the 3000.
void CEntityPoint::SetSymbolSize(gcSYMBOLSIZEINMICRONS s)
{
    if (m_More || !CadSameBits(s, kDefaultSymbolSize))
        More().SymbolSize = s;
}

void CEntityPoint::SetSymbolRotation(double r)
{
    if (m_More || !CadSameBits(r, 0.0))
        More().SymbolRotation = r;
}

QString CEntityPoint::GetPCodeValue() const
{
    if (!m_PCode || !m_Mgr)
        return QString();
    return m_Mgr->GetSharedText(m_PCode == kPCodeFar && m_More ? m_More->PCode : uint32_t(m_PCode));
}

void CEntityPoint::SetPCodeValue(const QString& v)
{
    // A drawing has a handful of typologies over many points: each text is kept once.
    const uint32_t id = m_Mgr ? m_Mgr->ShareText(v) : 0;
    // The field has 24 bits and its top value is the marker, so the test is >= and not >: id
    // 0xFFFFFE is kept in place, while 0xFFFFFF itself already goes to the side record.
    if (id >= kPCodeFar) {
        More().PCode = id;
        m_PCode = kPCodeFar;
    } else {
        m_PCode = id;
    }
}

bool CEntityPoint::IsValidSurveyPoint() const
{
    return IsUsableReal(m_X) && IsUsableReal(m_Y);
}

// A vertex is in one point's list at a time, so it leaves its former point first. Its own X, Y and
// Z are not touched here; they are written when the link ends.
void CEntityPoint::LinkVertex(CCadVertex* v)
{
    if (!v || v->Point == this)
        return;
    if (v->Point)
        v->Point->UnlinkVertex(v);
    v->Point = this;
    v->NextLinked = More().FirstLinked;
    m_More->FirstLinked = v;
}

void CEntityPoint::UnlinkVertex(CCadVertex* v)
{
    if (!m_More)
        return;
    // The walk holds the address of the link, not of the vertex, so removing the first needs no
    // case of its own. A vertex that is not in the list is left as it was.
    for (CCadVertex** pp = &m_More->FirstLinked; *pp; pp = &(*pp)->NextLinked) {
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

// Unlike GetExtents, this fills the outputs even when it answers false.
bool CEntityPoint::GetReferencePoint(double& x, double& y, double& z) const
{
    GetXYZ(x, y, z);
    return IsValidSurveyPoint();
}

bool CEntityPoint::EngineGetProperty(int32_t id, SPropertyValue& out)
{
    switch (id) {
    case gcPROP_POINT_X:
        out = SPropertyValue::FromDouble(m_X);
        return true;
    case gcPROP_POINT_Y:
        out = SPropertyValue::FromDouble(m_Y);
        return true;
    case gcPROP_POINT_Z:
        out = SPropertyValue::FromDouble(m_Z);
        return true;
    case gcPROP_POINT_SYMBOL:
        out = SPropertyValue::FromEUID(GetSymbol() ? GetSymbol()->GetEUID() : 0);
        return true;
    case gcPROP_POINT_SYMBOLSIZE:
        out = SPropertyValue::FromDouble(GetSymbolSize());
        return true;
    case gcPROP_POINT_USEINTIN:
        out = SPropertyValue::FromBool(GetUseInTriangulation());
        return true;
    case gcPROP_POINT_SYMBOLROTATION:
        out = SPropertyValue::FromDouble(GetSymbolRotation());
        return true;
    case gcPROP_FB_TYPOLOGY:
        out = SPropertyValue::FromString(GetPCodeValue());
        return true;
    default:
        return CCadEntity::EngineGetProperty(id, out);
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
            SetSymbolSize(float(v.Double));
        else
            SetSymbolRotation(v.Double);
        return true;
    case gcPROP_POINT_SYMBOL: {
        if (v.Kind != gcPVK_EUID || !m_Mgr)
            return false;
        // EUID 0 takes the symbol away. An EUID that does not lead to a symbol is refused and the
        // present symbol stays.
        auto* s = dynamic_cast<CPointSymbol*>(m_Mgr->FindEntityByEUID(v.EUID));
        if (s || v.EUID == 0)
            SetSymbol(s);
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

namespace {
// What a point record holds beyond its coordinates; absent fields take their defaults.
constexpr uint32_t PtXMm = 0x1; // X (Y, Z) in whole millimetres, else a raw double
// The millimetre bits must stay adjacent and in X, Y, Z order, because the loops reach them by
// shifting: PtXMm << 2 is 0x4, the bit of Z.
constexpr uint32_t PtYMm = 0x2;
constexpr uint32_t PtZMm = 0x4;
constexpr uint32_t PtRotation = 0x8;
constexpr uint32_t PtFieldBook = 0x10;
constexpr uint32_t PtSymbol = 0x20;
constexpr uint32_t PtTin = 0x40;
constexpr uint32_t PtSize = 0x80;
constexpr uint32_t PtPublicFlags = 0x100;
// The union of the bits above; a new bit must be added here too, or LoadData refuses records that
// carry it.
constexpr uint32_t PtKnown = 0x1FF;
} // namespace

void CEntityPoint::SaveData(CCadStreamWriter& w) const
{
    int64_t mm[3];
    const double xyz[3] = {m_X, m_Y, m_Z};
    uint32_t mask = 0;
    // An mm entry is used below only where its bit was set here. With three whole-millimetre
    // coordinates and all else at default the mask is 0x7, and three integers follow it.
    for (int i = 0; i < 3; ++i)
        if (CadWholeMillimetres(xyz[i], mm[i]))
            mask |= PtXMm << i;
    const uint32_t sym = GetSymbol() ? GetSymbol()->GetEUID() : 0;
    const double rotation = GetSymbolRotation();
    const gcSYMBOLSIZEINMICRONS size = GetSymbolSize();
    mask |= (CadSameBits(rotation, 0.0) ? 0 : PtRotation) | (m_FBUID ? PtFieldBook : 0) | (sym ? PtSymbol : 0) |
            (m_TinVertex ? PtTin : 0) | (CadSameBits(size, kDefaultSymbolSize) ? 0 : PtSize) |
            (m_PublicFlags ? PtPublicFlags : 0);
    w.PutVarU(mask);
    for (int i = 0; i < 3; ++i) {
        if (mask & (PtXMm << i))
            w.PutVarI(mm[i]);
        else
            w.PutF64(xyz[i]);
    }
    if (mask & PtRotation)
        w.PutF64(rotation);
    if (mask & PtFieldBook)
        w.PutVarU(m_FBUID);
    if (mask & PtSymbol)
        w.PutVarU(sym);
    if (mask & PtTin)
        w.PutVarU(m_TinVertex);
    if (mask & PtSize)
        w.PutF32(size);
    if (mask & PtPublicFlags)
        w.PutU8(m_PublicFlags);
}

bool CEntityPoint::LoadData(CCadStreamReader& r)
{
    const uint64_t mask = r.GetVarU();
    // The length of an unknown field cannot be told, so nothing after it could be read.
    if (mask & ~uint64_t(PtKnown))
        return false;
    double* xyz[3] = {&m_X, &m_Y, &m_Z};
    for (int i = 0; i < 3; ++i)
        *xyz[i] = (mask & (PtXMm << i)) ? CadFromMillimetres(r.GetVarI()) : r.GetF64();
    // Defaults go through the setters as well: they clear old values but allocate no side record
    // for a plain point.
    SetSymbolRotation((mask & PtRotation) ? r.GetF64() : 0.0);
    m_FBUID = (mask & PtFieldBook) ? r.GetVarU() : 0;
    const uint64_t sym = (mask & PtSymbol) ? r.GetVarU() : 0;
    const uint64_t tin = (mask & PtTin) ? r.GetVarU() : 0;
    SetSymbolSize((mask & PtSize) ? r.GetF32() : kDefaultSymbolSize);
    m_PublicFlags = (mask & PtPublicFlags) ? r.GetU8() : 0;
    // Both were read as 64-bit numbers; a larger one would be cut by the casts below to the handle
    // of something else.
    if (sym > UINT32_MAX || tin > UINT32_MAX)
        return false;
    m_TinVertex = uint32_t(tin);
    // The lookup happens at once, so the symbol has to be known to the manager before its points
    // are loaded. An EUID of another kind of entity gives no symbol, and the load goes on.
    SetSymbol(sym ? dynamic_cast<CPointSymbol*>(m_Mgr->FindEntityByEUID(uint32_t(sym))) : nullptr);
    return r.Ok();
}
