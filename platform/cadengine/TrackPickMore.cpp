// The picks of a chainage on a line and of a TIN triangle.
#include "platform/cadengine/CadEntity.h"
#include "platform/cadengine/TrackGetOneTriangle.h"
#include "platform/cadengine/TrackGetProgressiva.h"
#include "platform/tin/ITrgManager.h"
#include "platform/tin/TinMesh.h"

#include <cmath>

// ---- chainage ----

CTrackGetProgressiva::CTrackGetProgressiva(CDocumentBase* doc, CGCadView* view)
    : CTrackerBase(doc, view, TRK_KIND_WORKING, TRK_TYPE_PICK, -2)
{
    m_SelFlags = 4 | 8; // lines and arcs
}

void CTrackGetProgressiva::Start()
{
    CTrackerBase::Start();
    m_Entity = nullptr;
    // -1e100 marks both values as not taken; End overwrites them only when a pick succeeds.
    m_Chainage = m_Offset = -1e100;
}

uint32_t CTrackGetProgressiva::GetEntityEUID() const
{
    return m_Entity ? m_Entity->GetEUID() : 0;
}

// The results go through locals first, so a miss leaves the fields as they were. A miss also
// returns before Finish.
bool CTrackGetProgressiva::End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    CCadEntity* e = PickEntity(real.X, real.Y);
    double chainage, offset;
    if (!e || !e->AbsToStr(real.X, real.Y, chainage, offset))
        return false;
    m_Entity = e;
    m_Chainage = chainage;
    m_Offset = offset;
    Finish(false);
    return true;
}

// ---- one triangle ----

CTrackGetOneTriangle::CTrackGetOneTriangle(CDocumentBase* doc, CGCadView* view)
    : CTrackerBase(doc, view, TRK_KIND_WORKING, TRK_TYPE_PICK, -2)
{
}

CTrackGetOneTriangle::~CTrackGetOneTriangle()
{
    SetTrgManager(nullptr);
}

void CTrackGetOneTriangle::SetTrgManager(ITrgManager* manager)
{
    // AddRef comes before Release, so setting the manager already held can't drop its last
    // reference in between.
    if (manager)
        manager->AddRef();
    if (m_Manager)
        m_Manager->Release();
    m_Manager = manager;
}

void CTrackGetOneTriangle::Start()
{
    CTrackerBase::Start();
    m_Triangle = 0;
}

uint32_t CTrackGetOneTriangle::TriangleAt(ITrgManager* manager, double x, double y)
{
    if (!manager || !std::isfinite(x) || !std::isfinite(y))
        return 0;
    STrgTriangle rec;
    // A point is inside when the three cross products share a sign, so either winding works; a
    // zero (on an edge) counts as inside. For (0,0), (4,0), (0,4) the point (1,1) gives 4, 8, 4,
    // while (3,3) gives 12, -8, 12 and is out.
    auto contains = [&](uint32_t h) {
        if (manager->GetTriangle(h, &rec) < 0)
            return false;
        STrgVertex v[3];
        for (int i = 0; i < 3; ++i)
            if (manager->GetVertex(rec.vertex[i], &v[i]) < 0)
                return false;
        auto side = [&](const STrgVertex& a, const STrgVertex& b) {
            return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        };
        const double s0 = side(v[0], v[1]), s1 = side(v[1], v[2]), s2 = side(v[2], v[0]);
        return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    };
    // The mesh's own index finds it at once; its triangle t is handle t + 1.
    if (tin::CTinMesh* mesh = manager->Mesh()) {
        // Only the triangle index is wanted here, not the elevation. It is tested again with
        // contains, and a miss is final: the walk below runs only without a mesh.
        uint32_t t = tin::kNone;
        mesh->ElevationAt(x, y, &t);
        if (t != tin::kNone && contains(t + 1))
            return t + 1;
        return 0;
    }
    // On a shared edge the first triangle in the manager's order wins.
    for (uint32_t h = manager->FirstTriangle(); h; h = manager->NextTriangle(h))
        if (contains(h))
            return h;
    return 0;
}

bool CTrackGetOneTriangle::End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    // Unlike the chainage pick, this finishes even off the surface, with 0 as the triangle.
    m_Triangle = TriangleAt(m_Manager, real.X, real.Y);
    Finish(false);
    return true;
}
