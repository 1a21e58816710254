/*
 * Keeps a polyline's vertices as a doubly linked list that the polyline owns, and measures, edits,
 * saves and loads it. Additions go through one private insert and removals through one method,
 * which keep the two ends, the count and the neighbour links in step. Vertices may be tied to
 * point entities: removal unties them, and a load only notes the point ids, which ResolveLinks
 * turns into links once the entities can be found. The measuring methods walk the list directly,
 * and the saved record has a fixed size per vertex, so writer and reader must change together.
 */
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadStream.h"
#include "platform/cadengine/EntityPoint.h"

#include <algorithm>
#include <cmath>

CEntityPLine::~CEntityPLine()
{
    // Goes through RemoveVertex rather than freeing the list outright, so that linked points are
    // told to drop their vertices.
    RemoveAllVertex();
}

bool CEntityPLine::FirstVertex(SVertex& v) const
{
    v.FromVertex(m_First);
    return m_First != nullptr;
}

bool CEntityPLine::NextVertex(SVertex& v) const
{
    // A handle that is null or belongs to another polyline ends the walk. The owner is read from
    // the vertex itself, so the handle must not be one already deleted.
    CCadVertex* n = v.hVertex && v.hVertex->Owner == this ? v.hVertex->Next : nullptr;
    v.FromVertex(n);
    return n != nullptr;
}

bool CEntityPLine::NextVertexEx(SVertex& v) const
{
    CCadVertex* cur = v.hVertex && v.hVertex->Owner == this ? v.hVertex : nullptr;
    CCadVertex* n = cur ? cur->Next : nullptr;
    // Wraps from last to first for as long as it is called, so the caller must stop the walk
    // itself. A single vertex does not wrap, as it would only follow itself.
    if (!n && cur && m_Closed && cur == m_Last && m_Count > 1)
        n = m_First;
    v.FromVertex(n);
    return n != nullptr;
}

bool CEntityPLine::PrevVertex(SVertex& v) const
{
    CCadVertex* p = v.hVertex && v.hVertex->Owner == this ? v.hVertex->Prev : nullptr;
    v.FromVertex(p);
    return p != nullptr;
}

bool CEntityPLine::LastVertex(SVertex& v) const
{
    v.FromVertex(m_Last);
    return m_Last != nullptr;
}

int CEntityPLine::GetVertexPosition(const CCadVertex* v) const
{
    // Vertices are removed last first when a polyline is taken apart: answer the ends at once.
    if (v && v == m_Last)
        return m_Count - 1;
    // Any other vertex is counted from the front, at a cost that grows with its position. A null
    // or foreign vertex matches nothing and gives -1.
    int i = 0;
    for (CCadVertex* c = m_First; c; c = c->Next, ++i)
        if (c == v)
            return i;
    return -1;
}

CCadVertex* CEntityPLine::FindVertexByUniqueID(gcUNIQUEID uid) const
{
    if (!uid)
        return nullptr;
    // The end is tried before the walk, so the vertex last appended is found at once.
    if (m_Last && m_Last->UniqueID == uid)
        return m_Last;
    for (CCadVertex* c = m_First; c; c = c->Next)
        if (c->UniqueID == uid)
            return c;
    return nullptr;
}

CCadVertex* CEntityPLine::VertexAt(int pos) const
{
    if (pos < 0 || pos >= m_Count)
        return nullptr;
    if (pos == m_Count - 1)
        return m_Last;
    CCadVertex* c = m_First;
    // Takes pos steps from the first vertex: pos 2 makes two steps and lands on the third.
    while (c && pos--)
        c = c->Next;
    return c;
}

bool CEntityPLine::GetVertexByPosition(int pos, SVertex& v) const
{
    CCadVertex* c = VertexAt(pos);
    v.FromVertex(c);
    return c != nullptr;
}

// Shared end of both AddVertex forms. The vertex must come with no Next, since appending does not
// reset it and the list would run on past its last vertex.
CCadVertex* CEntityPLine::Insert(int position, CCadVertex* v)
{
    v->Owner = this;
    // A null here means append: it comes from a position past the end, from a negative one other
    // than gcVERTEXPOS_FIRST, or from an empty list. With three vertices, position 1 puts the new
    // one between the first and second, and position 3 puts it last.
    CCadVertex* before = position == gcVERTEXPOS_FIRST ? m_First : (position >= 0 ? VertexAt(position) : nullptr);
    if (before) {
        v->Next = before;
        v->Prev = before->Prev;
        (before->Prev ? before->Prev->Next : m_First) = v;
        before->Prev = v;
    } else {
        v->Prev = m_Last;
        (m_Last ? m_Last->Next : m_First) = v;
        m_Last = v;
    }
    ++m_Count;
    if (m_Mgr && !m_Mgr->IsLoading()) // a loaded vertex brings its own id
        v->UniqueID = m_Mgr->NewUniqueID();
    GeometryChanged();
    return v;
}

CCadVertex* CEntityPLine::AddVertex(int position, CEntityPoint* point)
{
    if (!point)
        return nullptr;
    auto* v = new CCadVertex;
    // The point is tied to the vertex before it joins the list, so the change reported by Insert
    // already finds the link in place.
    point->LinkVertex(v);
    return Insert(position, v);
}

CCadVertex* CEntityPLine::AddVertex(int position, double x, double y, double z)
{
    auto* v = new CCadVertex;
    v->X = x;
    v->Y = y;
    v->Z = z;
    return Insert(position, v);
}

bool CEntityPLine::RemoveVertex(CCadVertex* v)
{
    // The owner check keeps a vertex of another polyline from being cut out of its list while this
    // one's count and ends are altered.
    if (!v || v->Owner != this)
        return false;
    // The point must let go before the delete below, or it would keep a pointer to freed memory.
    if (v->Point)
        v->Point->UnlinkVertex(v);
    (v->Prev ? v->Prev->Next : m_First) = v->Next;
    (v->Next ? v->Next->Prev : m_Last) = v->Prev;
    --m_Count;
    delete v;
    GeometryChanged();
    return true;
}

void CEntityPLine::RemoveAllVertex()
{
    // RemoveVertex moves m_First on to the next vertex, which ends this loop. Taking the head
    // needs no search.
    while (m_First)
        RemoveVertex(m_First);
}

void CEntityPLine::InvertVertexOrder()
{
    for (CCadVertex* c = m_First; c;) {
        // The next vertex is saved first, because after the swap c->Next leads backwards. Only
        // links change, so vertex handles, ids and data stay with their vertices.
        CCadVertex* next = c->Next;
        std::swap(c->Next, c->Prev);
        c = next;
    }
    std::swap(m_First, m_Last);
}

double CEntityPLine::GetArea() const
{
    if (m_Count < 3)
        return 0;
    double a = 0;
    for (CCadVertex* c = m_First; c; c = c->Next) {
        // The last vertex is paired with the first whether or not the polyline is closed. For
        // (0,0), (4,0), (4,3) the cross products are 0, 12 and 0, giving an area of 6.
        CCadVertex* n = c->Next ? c->Next : m_First;
        a += c->GetX() * n->GetY() - n->GetX() * c->GetY();
    }
    return std::fabs(a) / 2;
}

double CEntityPLine::GetPerimetro() const
{
    double l = 0;
    for (CCadVertex* c = m_First; c && c->Next; c = c->Next)
        l += std::hypot(c->Next->GetX() - c->GetX(), c->Next->GetY() - c->GetY());
    // With two vertices the closing segment would run back over the only one there is and double
    // the length, so it is left out.
    if (m_Closed && m_Count > 2)
        l += std::hypot(m_First->GetX() - m_Last->GetX(), m_First->GetY() - m_Last->GetY());
    return l;
}

double CEntityPLine::GetPerimetro3D() const
{
    auto seg = [](const CCadVertex* a, const CCadVertex* b) {
        // A segment with an unusable elevation at either end counts by its plan length. A plan
        // step of 3 and 4 with a rise of 12 measures 13, or 5 when one elevation is missing.
        double dz = IsUsableReal(a->GetZ()) && IsUsableReal(b->GetZ()) ? b->GetZ() - a->GetZ() : 0.0;
        return std::sqrt(std::pow(b->GetX() - a->GetX(), 2) + std::pow(b->GetY() - a->GetY(), 2) + dz * dz);
    };
    double l = 0;
    for (CCadVertex* c = m_First; c && c->Next; c = c->Next)
        l += seg(c, c->Next);
    if (m_Closed && m_Count > 2)
        l += seg(m_Last, m_First);
    return l;
}

double CEntityPLine::GetQuotaMassima() const
{
    double m = UNDEFINED_REAL;
    // While m is still undefined the first usable elevation is taken as it stands; after that only
    // a higher one replaces it. With no usable elevation the result stays undefined.
    for (CCadVertex* c = m_First; c; c = c->Next)
        if (IsUsableReal(c->GetZ()) && (!IsUsableReal(m) || c->GetZ() > m))
            m = c->GetZ();
    return m;
}

double CEntityPLine::GetQuotaMinima() const
{
    double m = UNDEFINED_REAL;
    for (CCadVertex* c = m_First; c; c = c->Next)
        if (IsUsableReal(c->GetZ()) && (!IsUsableReal(m) || c->GetZ() < m))
            m = c->GetZ();
    return m;
}

bool CEntityPLine::CheckAllVerticesAreValid(bool planimetric, bool elevation) const
{
    // An empty polyline passes, as no vertex fails the test.
    for (CCadVertex* c = m_First; c; c = c->Next) {
        if (planimetric && !(IsUsableReal(c->GetX()) && IsUsableReal(c->GetY())))
            return false;
        if (elevation && !IsUsableReal(c->GetZ()))
            return false;
    }
    return true;
}

bool CEntityPLine::GetExtents(double& minX, double& minY, double& maxX, double& maxY) const
{
    bool any = false;
    for (CCadVertex* c = m_First; c; c = c->Next) {
        double x = c->GetX(), y = c->GetY();
        if (!IsUsableReal(x) || !IsUsableReal(y))
            continue;
        // The first usable vertex sets all four limits, so the caller's values are never mixed in.
        // With none, the outputs are left as they were and the answer is false.
        if (!any) {
            minX = maxX = x;
            minY = maxY = y;
            any = true;
        } else {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    return any;
}

bool CEntityPLine::EngineGetProperty(int32_t id, SPropertyValue& out)
{
    switch (id) {
    case gcPROP_PLINE_CLOSED:
        out = SPropertyValue::FromBool(m_Closed);
        return true;
    case gcPROP_PLINE_USEINTIN:
        out = SPropertyValue::FromBool(m_TinFlags & 1);
        return true;
    case gcPROP_PLINE_CONSTRAINT:
        out = SPropertyValue::FromBool(m_TinFlags & 2);
        return true;
    case gcPROP_PLINE_HOLE:
        out = SPropertyValue::FromBool(m_TinFlags & 4);
        return true;
    case gcPROP_PLINE_PERIMETER:
        out = SPropertyValue::FromBool(m_TinFlags & 8);
        return true;
    case gcPROP_PLINE_CONTOUR:
        out = SPropertyValue::FromBool(m_TinFlags & 16);
        return true;
    case gcPROP_PLINE_SMOOTH:
        out = SPropertyValue::FromInt(m_Smooth);
        return true;
    case gcPROP_PLINE_EXTRUSIONTYPE:
        out = SPropertyValue::FromInt(m_ExtrusionType);
        return true;
    case gcPROP_PLINE_EXTRUSIONVALUE:
        out = SPropertyValue::FromDouble(m_ExtrusionValue);
        return true;
    case gcPROP_PLINE_ENDSYMBOLS:
        out = SPropertyValue::FromInt(int32_t(m_EndSymbols));
        return true;
    case gcPROP_PLINE_ENDSYMBOLSIZE:
        out = SPropertyValue::FromDouble(m_EndSymbolSize);
        return true;
    default:
        return CCadEntity::EngineGetProperty(id, out);
    }
}

bool CEntityPLine::EngineSetProperty(int32_t id, const SPropertyValue& v)
{
    // The same bits are read one by one in EngineGetProperty, so a flag added here needs its case
    // there too.
    static const std::pair<int32_t, uint8_t> tinBits[] = {{gcPROP_PLINE_USEINTIN, 1},
                                                          {gcPROP_PLINE_CONSTRAINT, 2},
                                                          {gcPROP_PLINE_HOLE, 4},
                                                          {gcPROP_PLINE_PERIMETER, 8},
                                                          {gcPROP_PLINE_CONTOUR, 16}};
    for (auto [pid, bit] : tinBits) {
        if (pid == id) {
            if (v.Kind != gcPVK_BOOL)
                return false;
            // Only the one bit changes: from flags 5, clearing the hole bit 4 leaves 1. The kind
            // is checked first, so a refused value alters nothing.
            m_TinFlags = v.Bool ? (m_TinFlags | bit) : (m_TinFlags & ~bit);
            return true;
        }
    }
    switch (id) {
    case gcPROP_PLINE_CLOSED:
        if (v.Kind != gcPVK_BOOL)
            return false;
        m_Closed = v.Bool;
        return true;
    case gcPROP_PLINE_SMOOTH:
        if (v.Kind != gcPVK_INT || std::abs(v.Int) > 4)
            return false;
        m_Smooth = v.Int;
        return true;
    case gcPROP_PLINE_EXTRUSIONTYPE:
        if (v.Kind != gcPVK_INT || v.Int < 0 || v.Int > 2)
            return false;
        m_ExtrusionType = v.Int;
        return true;
    case gcPROP_PLINE_ENDSYMBOLS:
        if (v.Kind != gcPVK_INT)
            return false;
        m_EndSymbols = uint32_t(v.Int);
        return true;
    case gcPROP_PLINE_EXTRUSIONVALUE:
    case gcPROP_PLINE_ENDSYMBOLSIZE:
        // Both properties arrive as doubles, but the symbol size is kept as a float and may read
        // back slightly rounded.
        if (v.Kind != gcPVK_DOUBLE)
            return false;
        if (id == gcPROP_PLINE_EXTRUSIONVALUE)
            m_ExtrusionValue = v.Double;
        else
            m_EndSymbolSize = float(v.Double);
        return true;
    default:
        return CCadEntity::EngineSetProperty(id, v);
    }
}

namespace {
// What SaveData writes before the vertices, and for each vertex.
constexpr uint64_t kPLineHeadBytes = 42;
// Adds up the writes in SaveData's loop: three coordinates of 8, the point id 4, the unique id 8,
// then colour, thickness and two data words of 4 each, 52 in all. LoadData has its own copy of
// this number, and a field added to a vertex must change both.
constexpr uint64_t kPLineVertexBytes = 52;
} // namespace

void CEntityPLine::SaveData(CCadStreamWriter& w) const
{
    // The length is known before the vertices are written: a line of millions of them goes on
    // to the stream while it is written instead of being held whole in memory first.
    w.FixRecordLength(kPLineHeadBytes + kPLineVertexBytes * uint64_t(m_Count));
    // One bit each, in the order LoadData tests them: a polyline that is closed and CDL, but no
    // guide line, writes 1 + 4 = 5.
    w.PutU8(uint8_t(m_Closed | m_GuideLine << 1 | m_CDL << 2));
    w.PutU8(m_TinFlags);
    w.PutBytes(m_DisplayFlags, 4);
    w.PutI32(m_Smooth);
    w.PutI32(m_ExtrusionType);
    w.PutF64(m_ExtrusionValue);
    w.PutU32(m_EndSymbols);
    w.PutF32(m_EndSymbolSize);
    w.PutU64(m_IsoSource);
    w.PutU32(uint32_t(m_Count));
    for (CCadVertex* c = m_First; c; c = c->Next) {
        w.PutF64(c->GetX());
        w.PutF64(c->GetY());
        w.PutF64(c->GetZ());
        // The link is saved as the point's entity id, 0 for a vertex without a point, because a
        // pointer means nothing after a load.
        w.PutU32(c->Point ? c->Point->GetEUID() : 0);
        w.PutU64(c->UniqueID);
        w.PutU32(c->Color.Packed());
        w.PutF32(c->Thick);
        w.PutU32(c->Data1);
        w.PutU32(c->Data2);
        w.Drain(); // a record whose length is fixed goes on while it is written
    }
}

bool CEntityPLine::LoadData(CCadStreamReader& r)
{
    uint8_t f = r.GetU8();
    m_Closed = f & 1;
    m_GuideLine = f & 2;
    m_CDL = f & 4;
    m_TinFlags = r.GetU8();
    r.GetBytes(m_DisplayFlags, 4);
    m_Smooth = r.GetI32();
    m_ExtrusionType = r.GetI32();
    m_ExtrusionValue = r.GetF64();
    m_EndSymbols = r.GetU32();
    m_EndSymbolSize = r.GetF32();
    m_IsoSource = r.GetU64();
    const uint32_t n = r.GetU32();
    constexpr size_t kVertexBytes = 52;
    // Dividing avoids a product that could overflow for a huge count. With 103 bytes left only one
    // whole vertex fits, so a count of 2 is refused before any vertex is made.
    if (!r.Ok() || r.Left() / kVertexBytes < n)
        return false;
    // The count is a claim until the vertices arrive: a line read in pieces stops at the first
    // read that fails, and has room made only for the vertices at hand.
    m_PendingPointEUIDs.clear();
    m_PendingPointEUIDs.reserve(r.Room(n, kVertexBytes));
    for (uint32_t i = 0; i < n && r.Ok(); ++i) {
        double x = r.GetF64(), y = r.GetF64(), z = r.GetF64();
        CCadVertex* v = AddVertex(gcVERTEXPOS_LAST, x, y, z);
        // One id is kept for each vertex, in list order, because ResolveLinks pairs them by
        // position alone.
        m_PendingPointEUIDs.push_back(r.GetU32());
        // Set after AddVertex, so the stored id replaces whatever the insert left there; the
        // manager is then told of it below.
        v->UniqueID = r.GetU64();
        v->Color = tagCOLORSTRUCT::FromPacked(r.GetU32());
        v->Thick = r.GetF32();
        v->Data1 = r.GetU32();
        v->Data2 = r.GetU32();
        if (m_Mgr)
            m_Mgr->NoteUniqueID(v->UniqueID);
    }
    return r.Ok();
}

void CEntityPLine::ResolveLinks()
{
    size_t i = 0;
    // Runs after the load, with the vertices still in their loaded order: one added in front or
    // removed in between would shift the later links. An id that does not lead to a point entity
    // leaves its vertex unlinked.
    for (CCadVertex* c = m_First; c && i < m_PendingPointEUIDs.size(); c = c->Next, ++i)
        if (auto* p = dynamic_cast<CEntityPoint*>(m_Mgr->FindEntityByEUID(m_PendingPointEUIDs[i])))
            p->LinkVertex(c);
    m_PendingPointEUIDs.clear();
    // Clearing alone keeps the memory, which for a long line is 4 bytes a vertex, so the room is
    // given back as well.
    m_PendingPointEUIDs.shrink_to_fit();
}
