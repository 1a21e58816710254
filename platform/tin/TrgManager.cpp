/*
 * Puts a handle-based COM interface over one triangulation mesh: arguments are checked, handles
 * are turned into mesh indices, and the work is passed to m_Mesh. Handle 0 means none; vertex
 * handles equal the mesh's vertex numbers, while triangle and side handles are the index plus one.
 * Records carry a size set by the caller, which decides whether they are accepted and, for some,
 * how many fields are filled. Operations on two managers reach straight into the other's mesh, so
 * both must be of the class defined here.
 */
#include "platform/com/SmartRef.h"
#include "platform/tin/ITrgManager.h"
#include "platform/tin/TinMesh.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using tin::CTinMesh;
using tin::kNone;

// Carries the outlines that Merge hands out. There is no reference count: Release deletes the
// object, so it must be created with new and released exactly once.
class CTrgPolylineList final : public ITrgPolylineList {
public:
    std::vector<std::vector<tin::SVertex>> m_Lines;
    uint32_t GetCount() const override { return uint32_t(m_Lines.size()); }
    uint32_t GetVertexCount(uint32_t l) const override { return l < m_Lines.size() ? uint32_t(m_Lines[l].size()) : 0; }
    // x, y and z may each be null when not wanted. An index out of range returns false and leaves
    // them untouched.
    bool GetVertex(uint32_t l, uint32_t i, double* x, double* y, double* z) const override
    {
        if (l >= m_Lines.size() || i >= m_Lines[l].size())
            return false;
        const tin::SVertex& v = m_Lines[l][i];
        if (x)
            *x = v.x;
        if (y)
            *y = v.y;
        if (z)
            *z = v.z;
        return true;
    }
    void Release() override { delete this; }
};

class CTrgManager final : public TComObject<ITrgManager> {
public:
    CTinMesh m_Mesh;

    uint32_t GetVertexCount() override { return m_Mesh.VertexCount(); }
    uint32_t GetSideCount() override { return m_Mesh.SideCount(); }
    uint32_t GetTriangleCount() override { return m_Mesh.TriangleCount(); }
    uint32_t FirstVertex() override { return m_Mesh.VertexCount() ? 1 : 0; }
    // Vertex handles run from 1 to the count, so the walk just counts up; the last handle, 0 and
    // anything out of range give 0.
    uint32_t NextVertex(uint32_t h) override { return h >= 1 && h < m_Mesh.VertexCount() ? h + 1 : 0; }
    uint32_t FirstSide() override { return NextSide(0); }
    uint32_t NextSide(uint32_t h) override
    {
        // Starting at k = h means starting one past the half-edge that h names, and h = 0 starts
        // at the first. A side between two triangles has a half-edge in each; reporting only the
        // canonical one visits it once.
        const uint32_t n = 3 * m_Mesh.TriangleSlots();
        for (uint32_t k = h; k < n; ++k) // handle k + 1 is half-edge k
            if (m_Mesh.IsCanonicalSide(k))
                return k + 1;
        return 0;
    }
    uint32_t FirstTriangle() override { return NextTriangle(0); }
    uint32_t NextTriangle(uint32_t h) override
    {
        // Slots that are not alive are skipped, so handles can have gaps and may exceed
        // GetTriangleCount.
        for (uint32_t t = h; t < m_Mesh.TriangleSlots(); ++t)
            if (m_Mesh.TriangleAlive(t))
                return t + 1;
        return 0;
    }
    HRESULT GetVertex(uint32_t h, STrgVertex* rec) override
    {
        // The caller must set size before the call; a record under 32 bytes is refused before
        // anything is written to it.
        if (!rec || rec->size < 32 || !m_Mesh.ValidVertex(h))
            return E_INVALIDARG;
        const tin::SVertex& v = m_Mesh.Vertex(h);
        rec->color = m_Mesh.VertexColor(h);
        rec->x = v.x;
        rec->y = v.y;
        rec->z = v.z;
        return S_OK;
    }
    HRESULT SetVertex(uint32_t h, const STrgVertex* rec) override
    {
        // Position must be finite and below 1e40 in magnitude; otherwise the vertex is left as it
        // was.
        if (!rec || rec->size < 32 || !m_Mesh.ValidVertex(h) || !std::isfinite(rec->x) || !std::isfinite(rec->y) ||
            std::fabs(rec->x) >= 1e40 || std::fabs(rec->y) >= 1e40)
            return E_INVALIDARG;
        tin::SVertex& v = m_Mesh.MutableVertex(h);
        v.x = rec->x;
        v.y = rec->y;
        // An unusable Z is not refused but stored as the single value kUndefinedZ, so a vertex may
        // lack an elevation but not a position.
        v.z = std::isfinite(rec->z) && tin::IsDefinedZ(rec->z) ? rec->z : tin::kUndefinedZ;
        if (rec->color != m_Mesh.VertexColor(h))
            m_Mesh.SetVertexColor(h, rec->color);
        return S_OK;
    }
    HRESULT GetSide(uint32_t h, STrgSide* rec) override
    {
        if (!rec || rec->size < 28 || h == 0 || !m_Mesh.IsCanonicalSide(h - 1))
            return E_INVALIDARG;
        // Half-edge i of a triangle lies opposite corner i. Handle 8 is half-edge 7, so t = 2 and
        // i = 1: the side joins corners 2 and 0 of the triangle with handle 3.
        const uint32_t he = h - 1, t = he / 3, i = he % 3;
        rec->vertex[0] = m_Mesh.Corner(t, (i + 1) % 3);
        rec->vertex[1] = m_Mesh.Corner(t, (i + 2) % 3);
        rec->triangle[0] = t + 1;
        // Neighbor answers with a half-edge index in the triangle across, so dividing by 3 gives
        // its slot. A side on the hull reports 0 as its second triangle.
        const uint32_t n = m_Mesh.Neighbor(t, int(i));
        rec->triangle[1] = n == kNone ? 0 : n / 3 + 1;
        rec->reserved[0] = rec->reserved[1] = 0;
        // A 28-byte record is still accepted and has no room for this field, so it is written only
        // when size covers it.
        if (rec->size >= 32)
            rec->constrained = m_Mesh.EdgeConstrained(t, int(i)) ? 1 : 0;
        return S_OK;
    }
    // Gives both triangles of a side the same handle: that of its own half-edge when canonical,
    // else that of the twin across. A hull side has no twin, so its own half-edge must be the
    // canonical one.
    uint32_t SideHandle(uint32_t t, int i)
    {
        const uint32_t n = m_Mesh.Neighbor(t, i);
        const uint32_t he = 3 * t + i;
        return (m_Mesh.IsCanonicalSide(he) ? he : n) + 1;
    }
    HRESULT GetTriangle(uint32_t h, STrgTriangle* rec) override
    {
        if (!rec || rec->size < 32 || h == 0 || !m_Mesh.TriangleAlive(h - 1))
            return E_INVALIDARG;
        const uint32_t t = h - 1;
        rec->color = m_Mesh.TriangleColor(t);
        for (int i = 0; i < 3; ++i) {
            rec->vertex[i] = m_Mesh.Corner(t, i);
            rec->side[i] = SideHandle(t, i);
        }
        // Normals are filled only for the full record; a shorter one of at least 32 bytes gets
        // colour, vertices and sides. side[i] lies opposite vertex[i].
        if (rec->size >= sizeof(STrgTriangle)) {
            double n[3];
            FaceNormal(t, n);
            for (int k = 0; k < 3; ++k)
                rec->faceNormal[k] = n[k];
            for (int i = 0; i < 3; ++i)
                VertexNormal(t, i, rec->vertexNormal[i]);
        }
        return S_OK;
    }
    // Unit normal of a triangle. One corner without elevation makes the slope meaningless, so the
    // face then counts as level, with the normal pointing straight up.
    void FaceNormal(uint32_t t, double* n)
    {
        const tin::SVertex &a = m_Mesh.Vertex(m_Mesh.Corner(t, 0)), &b = m_Mesh.Vertex(m_Mesh.Corner(t, 1)),
                           &c = m_Mesh.Vertex(m_Mesh.Corner(t, 2));
        if (!tin::IsDefinedZ(a.z) || !tin::IsDefinedZ(b.z) || !tin::IsDefinedZ(c.z)) {
            n[0] = n[1] = 0;
            n[2] = 1;
            return;
        }
        // Cross product of the two edges from a, with positive z for corners counter-clockwise in
        // plan. For (0,0,0), (1,0,0), (0,1,1) it is (0, -1, 1), scaled to about (0, -0.707,
        // 0.707).
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        n[0] = uy * vz - uz * vy;
        n[1] = uz * vx - ux * vz;
        n[2] = ux * vy - uy * vx;
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A triangle without area has length 0; it gets the upward normal instead of a division by
        // zero.
        for (int k = 0; k < 3; ++k)
            n[k] = l > 0 ? n[k] / l : (k == 2 ? 1.0 : 0.0);
    }
    // Mean of the face normals around the corner, each face once: the star is walked one way,
    // and the other way only when the first walk met the hull before coming round.
    void VertexNormal(uint32_t t, int corner, double* out)
    {
        const uint32_t v = m_Mesh.Corner(t, corner);
        // The face normals summed here have unit length, so a sliver weighs as much as a large
        // triangle.
        double sum[3] = {0, 0, 0};
        auto addFace = [&](uint32_t tt) {
            double n[3];
            FaceNormal(tt, n);
            for (int k = 0; k < 3; ++k)
                sum[k] += n[k];
        };
        bool round = false;
        for (int dir = 0; dir < 2 && !round; ++dir) {
            uint32_t cur = t;
            // Bounds the walk to 256 triangles each way, so neighbour links that never lead back
            // to t cannot hang the call.
            for (int guard = 0; guard < 256; ++guard) {
                // The second walk starts at t again, whose normal the first one has already added.
                if (dir == 0 || cur != t)
                    addFace(cur);
                int i = 0;
                // Needs no bound: each step crosses a side ending at v, so every triangle reached
                // has v as a corner.
                while (m_Mesh.Corner(cur, i) != v)
                    ++i;
                // The sides opposite corners i + 1 and i + 2 are the two that meet at v; each
                // direction keeps to one of them and so turns about v.
                const uint32_t n = m_Mesh.Neighbor(cur, dir == 0 ? (i + 1) % 3 : (i + 2) % 3);
                if (n == kNone)
                    break;
                // Back at the start, the star is closed and complete. Setting round stops the
                // other walk, which would count the same faces twice.
                if (n / 3 == t) {
                    round = true;
                    break;
                }
                cur = n / 3;
            }
        }
        const double l = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        for (int k = 0; k < 3; ++k)
            out[k] = l > 0 ? sum[k] / l : (k == 2 ? 1.0 : 0.0);
    }
    HRESULT SetTriangleColor(uint32_t h, uint32_t color) override
    {
        if (h == 0 || !m_Mesh.TriangleAlive(h - 1))
            return E_INVALIDARG;
        m_Mesh.SetTriangleColor(h - 1, color);
        return S_OK;
    }
    // Unlike the getters, input records must match their size exactly. A refused record yields
    // handle 0, which is never a vertex.
    uint32_t AddVertex(const STrgInputVertex* rec) override
    {
        if (!rec || rec->size != sizeof(STrgInputVertex))
            return 0;
        return m_Mesh.AddVertex(rec->x, rec->y, rec->z);
    }
    void AddVertices(const STrgInputVertex* recs, uint32_t count, uint32_t* handles) override
    {
        // Records of another size are refused one by one, as AddVertex refuses them; the rest go
        // in together, in their order, so that the mesh can take them by its sorted path.
        std::vector<tin::SVertex> pts;
        // Position in recs of each accepted record, to carry handles back. If the second of three
        // is refused, at is {0, 2} and got[1] goes to handles[2].
        std::vector<uint32_t> at;
        pts.reserve(count);
        at.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            // Set before the size test so that a refused record reads as 0; handles needs count
            // entries.
            handles[i] = 0;
            if (recs[i].size != sizeof(STrgInputVertex))
                continue;
            pts.push_back({recs[i].x, recs[i].y, recs[i].z});
            at.push_back(i);
        }
        std::vector<uint32_t> got(pts.size());
        m_Mesh.AddVertices(pts.data(), pts.size(), got.data());
        for (size_t k = 0; k < at.size(); ++k)
            handles[at[k]] = got[k];
    }
    uint32_t AddBreakline(const STrgBreakline* rec) override
    {
        if (!rec || rec->size != sizeof(STrgBreakline))
            return 0;
        return m_Mesh.AddBreakline(int(rec->kind));
    }
    HRESULT AddBreaklineVertex(uint32_t bl, uint32_t v) override
    {
        return m_Mesh.AddBreaklineVertex(bl, v) ? S_OK : E_INVALIDARG;
    }
    HRESULT SetOption(int32_t id, int32_t value) override
    {
        // Guards the fixed range of ids 0 to 15 used to index the option array; the getters answer
        // 0 outside it.
        if (id < 0 || id >= 16)
            return E_INVALIDARG;
        m_Mesh.m_IntOptions[id] = value;
        return S_OK;
    }
    int32_t GetIntOption(int32_t id) override { return id >= 0 && id < 16 ? m_Mesh.m_IntOptions[id] : 0; }
    HRESULT SetValue(int32_t id, double value) override
    {
        if (id < 0 || id >= 16 || !std::isfinite(value))
            return E_INVALIDARG;
        m_Mesh.m_RealOptions[id] = value;
        return S_OK;
    }
    double GetRealOption(int32_t id) override { return id >= 0 && id < 16 ? m_Mesh.m_RealOptions[id] : 0.0; }

    HRESULT Triangulate(IProgressInterface* progress, void*) override
    {
        std::vector<std::string> report;
        // Stays empty without a progress object. Otherwise the mesh's percentage is passed on, and
        // the flag that SetPercent may set is returned as the wish to stop.
        tin::StopCallback stop;
        if (progress)
            stop = [progress](int pct) {
                bool s = false;
                progress->SetPercent(pct, &s);
                return s;
            };
        const tin::ETriangulateResult r = m_Mesh.Triangulate(stop, &report);
        // Kept for GetTriangulationStats and stored before the switch, so stopped and unsuccessful
        // runs are recorded as well.
        m_LastResult = uint32_t(r);
        if (progress)
            for (const std::string& line : report) {
                // Widens char by char, which is right for ASCII text. Lines go out with kind 4
                // after success and 3 otherwise.
                const std::u16string u(line.begin(), line.end());
                progress->AddReportLine(r == tin::ETriangulateResult::Ok ? 4 : 3, u.c_str());
            }
        switch (r) {
        case tin::ETriangulateResult::Ok:
            return S_OK;
        case tin::ETriangulateResult::Stopped:
            return E_ABORT;
        default:
            // S_FALSE passes the SUCCEEDED test, so a caller must compare with S_OK to know that
            // the triangulation went through.
            return S_FALSE;
        }
    }
    HRESULT GetTriangulationStats(STrgStats* rec) override
    {
        if (!rec || rec->size != sizeof(STrgStats))
            return E_INVALIDARG;
        const tin::STinStats& s = m_Mesh.Stats();
        rec->inputVertices = s.inputVertices;
        rec->merged = s.merged;
        rec->crossings = s.crossings;
        rec->openPerimeters = s.openClosedKinds;
        rec->unresolved = s.unresolved;
        rec->maxMergeDZ = s.maxMergeDZ;
        rec->maxCrossingDZ = s.maxCrossingDZ;
        rec->result = m_LastResult;
        return S_OK;
    }
    HRESULT Section(int32_t count, const STrgSectionPoint* points, ICalcVertexInterface* out) override
    {
        if (count < 1 || !points || !out)
            return E_INVALIDARG;
        std::vector<tin::SVertex> line;
        // The whole line is checked before the mesh is asked, so a bad point returns an error with
        // nothing sent to out.
        for (int32_t i = 0; i < count; ++i) {
            if (points[i].size != sizeof(STrgSectionPoint) || !std::isfinite(points[i].x) ||
                !std::isfinite(points[i].y))
                return E_INVALIDARG;
            line.push_back({points[i].x, points[i].y, points[i].z});
        }
        std::vector<tin::SVertex> res;
        m_Mesh.Section(line, res);
        for (const tin::SVertex& v : res)
            out->AddVertex(v.x, v.y, v.z);
        return S_OK;
    }
    // z is set to the undefined value before the coordinates are checked, so it holds something
    // definite after a failure too. A point where the mesh has no elevation gives E_FAIL.
    HRESULT QueryPlanPoint(double x, double y, double* z) override
    {
        if (!z)
            return E_POINTER;
        *z = tin::kUndefinedZ;
        if (!std::isfinite(x) || !std::isfinite(y))
            return E_INVALIDARG;
        *z = m_Mesh.ElevationAt(x, y);
        return tin::IsDefinedZ(*z) ? S_OK : E_FAIL;
    }
    static CTrgManager* Own(ITrgManager* m)
    {
        // only managers of this engine can be combined; a foreign one is refused
        return m ? dynamic_cast<CTrgManager*>(m) : nullptr;
    }
    // Copying onto itself is refused. The last result travels with the mesh, so the target's
    // statistics report the outcome of the copied triangulation.
    HRESULT CopyTo(uint32_t, ITrgManager* target) override
    {
        CTrgManager* t = Own(target);
        if (!t || t == this)
            return E_INVALIDARG;
        t->m_Mesh.CopyFrom(m_Mesh);
        t->m_LastResult = m_LastResult;
        return S_OK;
    }
    HRESULT MergeInside(uint32_t, ITrgManager* other, int32_t count, const STrgBoundaryVertex* boundary) override
    {
        CTrgManager* o = Own(other);
        if (!o || o == this || count < 3 || !boundary)
            return E_INVALIDARG;
        // At least three points are needed to enclose an area. They are all checked and collected
        // first, so a bad one is refused before the mesh is changed.
        std::vector<tin::SVertex> b;
        for (int32_t i = 0; i < count; ++i) {
            if (boundary[i].size != sizeof(STrgBoundaryVertex) || !std::isfinite(boundary[i].x) ||
                !std::isfinite(boundary[i].y))
                return E_INVALIDARG;
            b.push_back({boundary[i].x, boundary[i].y, boundary[i].z});
        }
        return m_Mesh.MergeInside(o->m_Mesh, b) ? S_OK : E_FAIL;
    }
    HRESULT Merge(STrgMergeRequest* req, IProgressInterface*) override
    {
        if (!req || req->size != sizeof(STrgMergeRequest))
            return E_INVALIDARG;
        CTrgManager* o = Own(req->other);
        if (!o || o == this)
            return E_INVALIDARG;
        // The merge runs on a copy in a new manager, so this one keeps its mesh. The smart
        // reference lets go of the copy on an early return.
        TSmartRef<ITrgManager> result;
        if (FAILED(GetTDIObject(result.Put())))
            return E_OUTOFMEMORY;
        CTrgManager* r = Own(result.Get());
        r->m_Mesh.CopyFrom(m_Mesh);
        auto* lines = new CTrgPolylineList;
        // Colour index 0 in the request stands for no colour, which the mesh expresses as
        // kNoColor.
        const uint32_t c1 = req->firstColorIndex ? req->firstColorIndex : tin::kNoColor;
        const uint32_t c2 = req->secondColorIndex ? req->secondColorIndex : tin::kNoColor;
        if (!r->m_Mesh.MergeWith(o->m_Mesh, c1, c2, &lines->m_Lines)) {
            // The list is a plain pointer with no smart reference, so the failure path has to
            // release it by hand.
            lines->Release();
            return E_FAIL;
        }
        // The request is filled only on success. Both objects now belong to the caller, who has to
        // release each of them.
        req->result = result.Detach();
        req->outlines = lines;
        return S_OK;
    }
    uint32_t FindVertex(double x, double y, double tol) override
    {
        // A NaN tolerance fails the comparison as well, so it finds nothing, like a negative one.
        return std::isfinite(x) && std::isfinite(y) && tol >= 0 ? m_Mesh.FindVertex(x, y, tol) : 0;
    }
    HRESULT AddTriangle(const STrgTriangle* rec, uint32_t) override
    {
        // vertex[] takes vertex handles as they are; the record's colour, sides and normals are
        // not read.
        if (!rec || rec->size < 32)
            return E_INVALIDARG;
        return m_Mesh.AddTriangle(rec->vertex[0], rec->vertex[1], rec->vertex[2]) ? S_OK : E_FAIL;
    }
    // Testing h first keeps handle 0 from wrapping round to the largest index in h - 1; SwapSide
    // does the same.
    HRESULT DeleteTriangle(uint32_t h) override { return h && m_Mesh.DeleteTriangle(h - 1) ? S_OK : E_INVALIDARG; }
    HRESULT SwapSide(uint32_t h) override { return h && m_Mesh.SwapSide(h - 1) ? S_OK : E_FAIL; }
    HRESULT GetExtents(double* minX, double* minY, double* minZ, double* maxX, double* maxY, double* maxZ) override
    {
        double a, b, c, d, e, f;
        if (!m_Mesh.Extents(a, b, c, d, e, f))
            return E_FAIL;
        // Pairs each output with its value so that null pointers, allowed for extents the caller
        // does not want, are skipped in one place.
        for (auto [p, v] : {std::pair{minX, a}, {minY, b}, {minZ, c}, {maxX, d}, {maxY, e}, {maxZ, f}})
            if (p)
                *p = v;
        return S_OK;
    }
    HRESULT CalcAreas(double* a2, double* a3) override
    {
        double x, y;
        m_Mesh.Areas(x, y);
        if (a2)
            *a2 = x;
        if (a3)
            *a3 = y;
        return S_OK;
    }
    HRESULT Save(std::vector<uint8_t>* out) override
    {
        if (!out)
            return E_POINTER;
        m_Mesh.Save(*out);
        return S_OK;
    }
    HRESULT Load(const uint8_t* data, size_t size, std::u16string* error) override
    {
        // The mesh explains a failure in plain chars, widened one by one for the caller; error may
        // be null.
        std::string why;
        if (m_Mesh.Load(data, size, &why))
            return S_OK;
        if (error)
            *error = std::u16string(why.begin(), why.end());
        return STG_E_DOCFILECORRUPT;
    }
    tin::CTinMesh* Mesh() override { return &m_Mesh; }

private:
    // Numeric ETriangulateResult of the last run, 0 before the first; CopyTo overwrites it in the
    // target.
    uint32_t m_LastResult = 0;
};

} // namespace

// Creates an empty manager. Merge obtains its result object here too, which is why its cast back
// to CTrgManager succeeds.
HRESULT GetTDIObject(ITrgManager** out)
{
    if (!out)
        return E_POINTER;
    *out = new CTrgManager;
    return S_OK;
}
