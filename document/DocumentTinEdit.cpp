// Editing the triangles of a TIN one by one. These edits go straight to the triangulation
// manager and are not undo steps, so each one that changes the model marks the document changed:
// otherwise closing would not offer to save them.

#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/com/SmartRef.h"

#include <cmath>

namespace {
constexpr double kVertexTolerance = 1e-6;

TSmartRef<ITrgManager> ManagerOf(CEntityTriangles* tin)
{
    return tin ? TSmartRef<ITrgManager>::Adopt(tin->GetTRGManagerObject()) : TSmartRef<ITrgManager>();
}

bool UsableElevation(double z)
{
    return std::isfinite(z) && std::fabs(z) <= 1e45;
}
} // namespace

void CDocument::TinModelEdited(CEntityTriangles* tin)
{
    SetModifiedFlag();
    if (tin)
        tin->Invalidate();
    if (CCadManager* m = GetCadManager())
        m->DoRemakeDispList();
}

uint32_t CDocument::TinTakeVertex(CEntityTriangles* tin, double x, double y, double z)
{
    const TSmartRef<ITrgManager> trg = ManagerOf(tin);
    if (!trg)
        return 0;
    STrgVertex rec;
    rec.x = x;
    rec.y = y;
    rec.z = z;
    if (const uint32_t h = trg->FindVertex(x, y, kVertexTolerance)) {
        // An existing vertex takes the clicked elevation only when the click had one.
        if (UsableElevation(z)) {
            STrgVertex old;
            if (trg->GetVertex(h, &old) >= 0) {
                rec.color = old.color;
                rec.x = old.x;
                rec.y = old.y;
            }
            if (trg->SetVertex(h, &rec) >= 0 && old.z != z)
                TinModelEdited(tin);
        }
        return h;
    }
    STrgInputVertex in;
    in.x = x;
    in.y = y;
    in.z = z;
    const uint32_t h = trg->AddVertex(&in);
    if (h)
        TinModelEdited(tin);
    return h;
}

bool CDocument::TinAddTriangle(CEntityTriangles* tin, uint32_t v1, uint32_t v2, uint32_t v3)
{
    const TSmartRef<ITrgManager> trg = ManagerOf(tin);
    if (!trg)
        return false;
    STrgTriangle rec;
    rec.color = 0;
    rec.vertex[0] = v1;
    rec.vertex[1] = v2;
    rec.vertex[2] = v3;
    if (trg->AddTriangle(&rec, 1) < 0)
        return false;
    TinModelEdited(tin);
    return true;
}

bool CDocument::TinDeleteTriangle(CEntityTriangles* tin, uint32_t triangle)
{
    const TSmartRef<ITrgManager> trg = ManagerOf(tin);
    if (!trg || trg->DeleteTriangle(triangle) < 0)
        return false;
    TinModelEdited(tin);
    return true;
}

bool CDocument::TinSwapSide(CEntityTriangles* tin, uint32_t side)
{
    const TSmartRef<ITrgManager> trg = ManagerOf(tin);
    if (!trg || trg->SwapSide(side) < 0)
        return false;
    TinModelEdited(tin);
    return true;
}

bool CDocument::TinSetTriangleColor(CEntityTriangles* tin, uint32_t triangle, uint32_t color)
{
    const TSmartRef<ITrgManager> trg = ManagerOf(tin);
    if (!trg || trg->SetTriangleColor(triangle, color) < 0)
        return false;
    TinModelEdited(tin);
    return true;
}
