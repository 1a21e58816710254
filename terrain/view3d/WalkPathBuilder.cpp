/*
 * Turns the polyline's vertices into straight elements in one pass, then decides on closing from
 * the first and last vertex alone. The path is cleared before the arguments are checked, so a
 * refused polyline leaves it empty. Sampling along a curve comes last, on the finished elements.
 */
#include "terrain/view3d/WalkPathBuilder.h"

#include "platform/cadengine/EntityPLine.h"
#include "platform/scene3d/TBrvWalkPath.h"
#include "terrain/view3d/TView3DObject.h"

#include <vector>

bool BuildWalkPath(const CEntityPLine* pline, TBrvWalkPath& path, bool interpolate)
{
    path.Clear();
    if (!pline || pline->GetObjectID() != ECadObjType::PLine || pline->GetVertexCount() < 2)
        return false;
    struct P {
        double x, y, z;
        bool valid;
    };
    std::vector<P> v;
    SVertex sv;
    for (bool ok = pline->FirstVertex(sv); ok; ok = pline->NextVertex(sv))
        v.push_back({sv.X, sv.Y, sv.Z,
                     TView3DObject::IsValidCoord(sv.X) && TView3DObject::IsValidCoord(sv.Y) &&
                         TView3DObject::IsValidCoord(sv.Z)});
    auto straight = [&path](const P& a, const P& b) {
        TBrvWalkPathElem e;
        e.MakeStraight(a.x, a.y, a.z, b.x, b.y, b.z);
        path.AddElem(e);
    };
    const P* prev = nullptr;
    for (const P& p : v) {
        if (!p.valid) {
            prev = nullptr; // a new run starts after the invalid vertex
            continue;
        }
        if (prev)
            straight(*prev, p);
        // Points into v, which no longer grows, so the address stays good.
        prev = &p;
    }
    bool closed = false;
    const P& first = v.front();
    const P& last = v.back();
    if (last.valid && first.valid) {
        const double dx = first.x - last.x, dy = first.y - last.y, dz = first.z - last.z;
        const double d2 = dx * dx + dy * dy + dz * dz;
        // Ends less than 0.1 apart (0.01 squared) count as meeting; a wider gap gets its own
        // element.
        closed = pline->IsClosed() || d2 < 0.01;
        if (closed && d2 > 0.01)
            straight(last, first);
    }
    if (path.GetElemCount() == 0)
        return false;
    // A closed polyline of two vertices gives one element out and one back: 2, so not marked
    // closed.
    path.SetClosed(closed && path.GetElemCount() > 2);
    path.Reset(true);
    if (interpolate)
        path.ConvertToBSpline();
    return true;
}
