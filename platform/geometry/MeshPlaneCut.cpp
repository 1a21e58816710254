#include "platform/geometry/MeshPlaneCut.h"

#include "platform/geometry/I3dMeshCornersGet.h"

#include "platform/numbers/RealValue.h"

#include <cmath>
#include <tuple>
#include <unordered_map>
#include <vector>

bool SMeshCutPoint::operator==(const SMeshCutPoint& o) const
{
    return x == o.x && y == o.y && z == o.z;
}

bool SMeshCutPoint::operator<(const SMeshCutPoint& o) const
{
    return std::tie(x, y, z) < std::tie(o.x, o.y, o.z);
}

namespace {
using SP3 = SMeshCutPoint;

struct SP3Hash {
    size_t operator()(const SP3& p) const
    {
        const auto h = [](double v) { return std::hash<double>()(v == 0 ? 0.0 : v); };
        return h(p.x) * 1000003u ^ h(p.y) * 10007u ^ h(p.z);
    }
};

// The plane's crossing of the side a-b, computed from the side's ends in one order whichever
// triangle asks, so that neighbours get the same bits.
SP3 Crossing(SP3 a, double fa, SP3 b, double fb)
{
    if (b < a)
        std::swap(a, b), std::swap(fa, fb);
    const double t = fa / (fa - fb);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

bool ReadCorner(I3dTriangleGet* t, int k, SP3& p)
{
    I3dPointGet2* v = nullptr;
    if (!t->GetVertex(k, &v) || !v)
        return false;
    const bool ok = v->HasX() && v->HasY() && v->HasZ();
    p = {v->X(), v->Y(), v->Z()};
    v->Release();
    return ok && IsUsableReal(p.x) && IsUsableReal(p.y) && IsUsableReal(p.z);
}

// Triangle i's corners, through the mesh's by-value read when it has one, else through its
// objects; false when the triangle is missing or a corner is not usable.
bool ReadTriangle(I3dMeshGet* mesh, I3dMeshCornersGet* corners, int32_t i, SP3 c[3])
{
    if (corners) {
        double xyz[9];
        bool has[3] = {false, false, false};
        if (!corners->GetTriangleCorners(i, xyz, has))
            return false;
        for (int k = 0; k < 3; ++k) {
            c[k] = {xyz[3 * k], xyz[3 * k + 1], xyz[3 * k + 2]};
            if (!has[k] || !IsUsableReal(c[k].x) || !IsUsableReal(c[k].y) || !IsUsableReal(c[k].z))
                return false;
        }
        return true;
    }
    I3dTriangleGet* t = nullptr;
    if (!mesh->GetTriangle(i, &t) || !t)
        return false;
    const bool ok = ReadCorner(t, 0, c[0]) && ReadCorner(t, 1, c[1]) && ReadCorner(t, 2, c[2]);
    t->Release();
    return ok;
}

bool Cancelled(IWorkInProgress* progress, int32_t percent)
{
    if (!progress)
        return false;
    progress->SetPercent(percent);
    bool cancelled = false;
    return progress->IsCancelled(&cancelled) && cancelled;
}
} // namespace

int32_t lcVolumeMeshVsPlane(I3dMeshGet* mesh, const T_PLANE& plane, const uint32_t options[6], const void* reserved,
                            I3dContourLineSet* sink, IWorkInProgress* progress)
{
    if (!mesh || !options || reserved || !std::isfinite(plane.A) || !std::isfinite(plane.B) ||
        !std::isfinite(plane.C) || !std::isfinite(plane.D) || (plane.A == 0 && plane.B == 0 && plane.C == 0))
        return LC_MVP_BAD_INPUT;

    // One piece per triangle the plane crosses: a corner on the plane counts as above it, so a
    // triangle has no crossed side or exactly two.
    std::vector<SP3> ends; // piece i: ends[2i], ends[2i+1]
    // A large model read through an object per triangle and corner spends most of its time on
    // them: the by-value read, where the mesh has it, gives the same corners.
    I3dMeshCornersGet* corners = nullptr;
    if (FAILED(mesh->QueryInterface(I3dMeshCornersGet::iid, reinterpret_cast<void**>(&corners))))
        corners = nullptr;
    struct SRelease {
        I3dMeshCornersGet* p;
        ~SRelease()
        {
            if (p)
                p->Release();
        }
    } holdCorners{corners};
    const int32_t n = mesh->GetTriangleCount();
    for (int32_t i = 0; i < n; ++i) {
        if (i % 8192 == 0 && Cancelled(progress, int32_t(int64_t(i) * 90 / (n > 0 ? n : 1))))
            return LC_MVP_CANCELLED;
        SP3 c[3];
        if (ReadTriangle(mesh, corners, i, c))
            lcPlaneCutTriangle(plane, c, ends);
    }
    const int32_t lines = lcChainPlaneCutPieces(ends, options[1] & LC_MVP_JOINED,
                                                (options[0] & LC_MVP_LINES) ? sink : nullptr);
    if (Cancelled(progress, 100))
        return LC_MVP_CANCELLED;
    return lines;
}

void lcPlaneCutTriangle(const T_PLANE& plane, const SMeshCutPoint c[3], std::vector<SMeshCutPoint>& ends)
{
    double f[3];
    for (int k = 0; k < 3; ++k)
        f[k] = plane.A * c[k].x + plane.B * c[k].y + plane.C * c[k].z + plane.D;
    SP3 cross[2];
    int m = 0;
    for (int k = 0; k < 3; ++k) {
        const int j = (k + 1) % 3;
        if ((f[k] >= 0) != (f[j] >= 0) && m < 2)
            cross[m++] = Crossing(c[k], f[k], c[j], f[j]);
    }
    if (m == 2 && !(cross[0] == cross[1])) {
        ends.push_back(cross[0]);
        ends.push_back(cross[1]);
    }
}

int32_t lcChainPlaneCutPieces(const std::vector<SMeshCutPoint>& ends, bool joined, I3dContourLineSet* sink)
{
    const size_t pieces = ends.size() / 2;
    const bool out = sink != nullptr;
    int32_t lines = 0;
    auto emit = [&](const std::vector<SP3>& line, bool closed) {
        ++lines;
        if (!out)
            return;
        sink->BeginLine();
        for (const SP3& p : line)
            sink->AddPoint(p.x, p.y, p.z);
        sink->EndLine(closed);
    };
    if (!joined) {
        for (size_t i = 0; i < pieces; ++i)
            emit({ends[2 * i], ends[2 * i + 1]}, false);
        return lines;
    }

    // Chaining: each crossing point joins at most two pieces on a proper mesh; a third is left
    // to start a line of its own.
    std::unordered_map<SP3, std::vector<uint32_t>, SP3Hash> at;
    at.reserve(ends.size());
    for (uint32_t e = 0; e < ends.size(); ++e)
        at[ends[e]].push_back(e);
    std::vector<bool> used(pieces, false);
    auto walk = [&](uint32_t startEnd) {
        std::vector<SP3> line;
        uint32_t e = startEnd;
        line.push_back(ends[e]);
        for (;;) {
            const uint32_t piece = e / 2;
            used[piece] = true;
            const uint32_t other = e ^ 1u;
            line.push_back(ends[other]);
            uint32_t next = UINT32_MAX;
            for (uint32_t cand : at[ends[other]])
                if (!used[cand / 2]) {
                    next = cand;
                    break;
                }
            if (next == UINT32_MAX)
                break;
            e = next;
        }
        const bool closed = line.size() > 3 && line.front() == line.back();
        if (closed)
            line.pop_back();
        emit(line, closed);
    };
    // Open lines first, from their free ends; then what is left forms rings.
    for (uint32_t e = 0; e < ends.size(); ++e)
        if (!used[e / 2] && at[ends[e]].size() == 1)
            walk(e);
    for (uint32_t e = 0; e < ends.size(); e += 2)
        if (!used[e / 2])
            walk(e);
    return lines;
}
