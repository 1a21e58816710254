// Hatch, image, correction grid, group, reference and the 3D model shells.
#include "platform/cadengine/ModifyImageParams.h"
#include "platform/raster/RasterImage.h"
#include "platform/cadengine/CadExtentsWalk.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadStream.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/EntityHatch.h"
#include "platform/cadengine/HatchRing.h"
#include "platform/cadengine/SpatialIndex.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityImageCorrRefGrid.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/EntityReference.h"
#include "platform/cadengine/EntityTriangles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace {
struct Box {
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    void Add(double x, double y)
    {
        if (!IsUsableReal(x) || !IsUsableReal(y))
            return;
        if (!any) {
            x0 = x1 = x;
            y0 = y1 = y;
            any = true;
            return;
        }
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    bool Out(double& a, double& b, double& c, double& d) const
    {
        if (any) {
            a = x0;
            b = y0;
            c = x1;
            d = y1;
        }
        return any;
    }
};
} // namespace

// ---- hatch ----
int CEntityHatch::AddPath(gcUNIQUEID id, uint32_t flags, const void*)
{
    m_Paths.push_back({id, flags, {}});
    GeometryChanged();
    return int(m_Paths.size()) - 1;
}

bool CEntityHatch::AddPathVertex(int path, const gcHATCHPATHVERTEX& v)
{
    if (path < 0 || path >= GetPathCount())
        return false;
    m_Paths[path].Vertices.push_back(v);
    GeometryChanged();
    return true;
}

bool CEntityHatch::GetExtents(double& a, double& b, double& c, double& d) const
{
    // Bulged sides reach out to their arcs' quadrant points.
    SCadBox box;
    bool any = false;
    for (auto& p : m_Paths)
        HatchRingBounds(p.Vertices.data(), int(p.Vertices.size()), box, any);
    if (any) {
        a = box.MinX;
        b = box.MinY;
        c = box.MaxX;
        d = box.MaxY;
    }
    return any;
}

void CEntityHatch::SaveData(CCadStreamWriter& w) const
{
    w.PutBool(m_Associative);
    w.PutI32(m_FillMode);
    w.PutU32(uint32_t(m_Paths.size()));
    for (auto& p : m_Paths) {
        w.PutU64(p.ID);
        w.PutU32(p.Flags);
        w.PutU32(uint32_t(p.Vertices.size()));
        for (auto& v : p.Vertices) {
            w.PutF64(v.X);
            w.PutF64(v.Y);
            w.PutF64(v.Bulge);
            w.PutU32(v.Flags);
        }
    }
}

bool CEntityHatch::LoadData(CCadStreamReader& r)
{
    m_Associative = r.GetBool();
    m_FillMode = r.GetI32();
    uint32_t n = r.GetU32();
    if (!r.Ok() || r.Left() / 16 < n)
        return false;
    // Counts are claims until their items arrive: room for those at hand, and no item read
    // past the first read that fails.
    m_Paths.clear();
    m_Paths.reserve(r.Room(n, 16));
    for (uint32_t i = 0; i < n && r.Ok(); ++i) {
        auto& p = m_Paths.emplace_back();
        p.ID = r.GetU64();
        p.Flags = r.GetU32();
        uint32_t nv = r.GetU32();
        if (!r.Ok() || r.Left() / 28 < nv)
            return false;
        p.Vertices.reserve(r.Room(nv, 28));
        for (uint32_t k = 0; k < nv && r.Ok(); ++k) {
            auto& v = p.Vertices.emplace_back();
            v.X = r.GetF64();
            v.Y = r.GetF64();
            v.Bulge = r.GetF64();
            v.Flags = r.GetU32();
        }
    }
    return r.Ok();
}

// ---- image ----
void CEntityImage::GetParamsEx(gcIMAGEPARAMS2* p) const
{
    if (p)
        *p = m_Params;
}

CEntityImage::~CEntityImage()
{
    rasterRelease(m_Params.hImage);
}

void CEntityImage::SetParamsEx(const gcIMAGEPARAMS2* p)
{
    if (!p)
        return;
    const uint32_t held = m_Params.hImage;
    const gcIMAGEPARAMS2 before = m_Params;
    m_Params = *p;
    m_Params.Size = sizeof(gcIMAGEPARAMS2);
    if (!rasterAddRef(m_Params.hImage))
        m_Params.hImage = 0; // a handle that names no picture is not kept
    rasterRelease(held);
    // The picture's size comes from the picture; without one the entity keeps what it knew.
    gcImageParamsFillSize(m_Params);
    gcIMAGESIZE z = gcImageParamsGetSize(m_Params);
    const gcIMAGESIZE was = gcImageParamsGetSize(before);
    if (z.PixWidth <= 0 || z.PixHeight <= 0) {
        z.PixWidth = was.PixWidth > 0 ? was.PixWidth : m_PixW;
        z.PixHeight = was.PixHeight > 0 ? was.PixHeight : m_PixH;
    }
    if (!(z.PaperWidth > 0) || !(z.PaperHeight > 0)) {
        z.PaperWidth = was.PaperWidth;
        z.PaperHeight = was.PaperHeight;
    }
    gcImageParamsSetSize(m_Params, z);
    m_PixW = z.PixWidth;
    m_PixH = z.PixHeight;
    GeometryChanged();
}

void CEntityImage::SetPixelSize(int w, int h)
{
    m_PixW = w;
    m_PixH = h;
    gcIMAGESIZE z = gcImageParamsGetSize(m_Params);
    z.PixWidth = w;
    z.PixHeight = h;
    gcImageParamsSetSize(m_Params, z);
    GeometryChanged();
}

uint32_t CEntityImage::GetImage() const
{
    return rasterAddRef(m_Params.hImage) ? m_Params.hImage : 0;
}

void CEntityImage::GetParams(double& sx, double& sy, double& angle) const
{
    sx = m_Params.InvScaleX != 0 ? 1.0 / m_Params.InvScaleX : 0;
    sy = m_Params.InvScaleY != 0 ? 1.0 / m_Params.InvScaleY : 0;
    angle = -m_Params.NegRotation;
}

bool CEntityImage::GetExtents(double& a, double& b, double& c, double& d) const
{
    // The corners of the pixel rectangle where the placement puts them, in either mode.
    Box box;
    if (m_Params.Mode == 0)
        box.Add(m_Params.OriginX, m_Params.OriginY); // also when the scales cannot place the pixels
    const double w = m_PixW > 0 ? double(m_PixW) : 0.0, h = m_PixH > 0 ? double(m_PixH) : 0.0;
    for (auto [u, v] : {std::pair{0.0, 0.0}, {w, 0.0}, {w, h}, {0.0, h}}) {
        T_POINT2D p{};
        if (gcImageParamsPoint(m_Params, u, v, p))
            box.Add(p.X, p.Y);
    }
    return box.Out(a, b, c, d);
}

bool CEntityImage::EngineGetProperty(int32_t id, SPropertyValue& out)
{
    switch (id) {
    case gcPROP_IMAGE_DRAWFLAGS:
        out = SPropertyValue::FromInt(int32_t(m_DrawFlags));
        return true;
    case gcPROP_IMAGE_PLACEMENT:
        out = SPropertyValue::FromImageParams(m_Params);
        return true;
    case gcPROP_POSLOCK:
        out = SPropertyValue::FromBool(m_ImgFlags & FlagLocked);
        return true;
    default:
        return CCadEntity::EngineGetProperty(id, out);
    }
}

bool CEntityImage::EngineSetProperty(int32_t id, const SPropertyValue& v)
{
    switch (id) {
    case gcPROP_IMAGE_DRAWFLAGS:
        if (v.Kind != gcPVK_INT)
            return false;
        m_DrawFlags = uint32_t(v.Int);
        return true;
    case gcPROP_IMAGE_PLACEMENT:
        if (v.Kind != gcPVK_IMAGEPARAMS)
            return false;
        SetParamsEx(&v.ImageParams);
        return true;
    case gcPROP_POSLOCK:
        if (v.Kind != gcPVK_BOOL)
            return false;
        m_ImgFlags = v.Bool ? (m_ImgFlags | FlagLocked) : (m_ImgFlags & ~FlagLocked);
        return true;
    default:
        return CCadEntity::EngineSetProperty(id, v);
    }
}

void CEntityImage::SaveData(CCadStreamWriter& w) const
{
    gcIMAGEPARAMS2 p = m_Params;
    p.hImage = 0; // a handle means nothing in another session
    w.Put(p);
    w.PutString(m_FileName);
    w.PutBlob(m_Transparency);
    w.PutU32(m_ImgFlags);
    w.PutU32(m_DrawFlags);
    w.PutI32(m_PixW);
    w.PutI32(m_PixH);
    w.PutU8(m_Display);
}

bool CEntityImage::LoadData(CCadStreamReader& r)
{
    rasterRelease(m_Params.hImage);
    m_Params = r.Get<gcIMAGEPARAMS2>();
    m_Params.Size = sizeof(gcIMAGEPARAMS2);
    m_Params.hImage = 0; // the picture is read again from its file
    m_FileName = r.GetString();
    m_Transparency = r.GetBlob();
    m_ImgFlags = r.GetU32();
    m_DrawFlags = r.GetU32();
    m_PixW = r.GetI32();
    m_PixH = r.GetI32();
    m_Display = r.GetU8();
    gcIMAGESIZE z = gcImageParamsGetSize(m_Params);
    if (z.PixWidth <= 0 || z.PixHeight <= 0) {
        z.PixWidth = m_PixW;
        z.PixHeight = m_PixH;
        gcImageParamsSetSize(m_Params, z);
    }
    return r.Ok();
}

// ---- correction grid ----
void CEntityImageCorrRefGrid::Resize(int rows, int cols)
{
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    if (rows == m_Rows && cols == m_Cols)
        return;
    std::vector<T_POINT2D> pts(size_t(rows) * size_t(cols));
    // A grid with four corners keeps them and re-lays every other vertex between them: a
    // vertex kept by its row and column would sit in the wrong place of the new mesh.
    const bool relay = m_Rows >= 2 && m_Cols >= 2 && rows >= 2 && cols >= 2;
    if (relay) {
        pts[0] = m_Points[0];
        pts[size_t(cols) - 1] = m_Points[size_t(m_Cols) - 1];
        pts[size_t(rows - 1) * cols] = m_Points[size_t(m_Rows - 1) * m_Cols];
        pts[size_t(rows) * cols - 1] = m_Points[size_t(m_Rows) * m_Cols - 1];
    } else {
        for (int r = 0; r < std::min(rows, m_Rows); ++r)
            for (int c = 0; c < std::min(cols, m_Cols); ++c)
                pts[size_t(r) * cols + c] = m_Points[size_t(r) * m_Cols + c];
    }
    m_Rows = rows;
    m_Cols = cols;
    m_Points = std::move(pts);
    if (relay)
        Rebuild();
    else
        GeometryChanged();
}

bool CEntityImageCorrRefGrid::GetGridPtCoordsByRC(int row, int col, T_POINT2D& p) const
{
    if (row < 0 || col < 0 || row >= m_Rows || col >= m_Cols)
        return false;
    p = m_Points[size_t(row) * m_Cols + col];
    return true;
}

bool CEntityImageCorrRefGrid::SetGridPtCoordsByRC(int row, int col, const T_POINT2D& p)
{
    if (row < 0 || col < 0 || row >= m_Rows || col >= m_Cols)
        return false;
    m_Points[size_t(row) * m_Cols + col] = p;
    GeometryChanged();
    return true;
}

bool CEntityImageCorrRefGrid::GetGridPt(int i, T_POINT2D& p) const
{
    if (i < 0 || i >= GetGridPtCount())
        return false;
    p = m_Points[i];
    return true;
}

bool CEntityImageCorrRefGrid::SetGridPt(int i, const T_POINT2D& p)
{
    if (i < 0 || i >= GetGridPtCount())
        return false;
    m_Points[i] = p;
    GeometryChanged();
    return true;
}

void CEntityImageCorrRefGrid::Rebuild()
{
    if (m_Rows < 2 || m_Cols < 2)
        return;
    const T_POINT2D a = m_Points[0], b = m_Points[m_Cols - 1], c = m_Points[size_t(m_Rows - 1) * m_Cols],
                    d = m_Points[size_t(m_Rows) * m_Cols - 1];
    for (int r = 0; r < m_Rows; ++r) {
        const double v = double(r) / (m_Rows - 1);
        for (int k = 0; k < m_Cols; ++k) {
            const double u = double(k) / (m_Cols - 1);
            T_POINT2D& p = m_Points[size_t(r) * m_Cols + k];
            p.X = (1 - v) * ((1 - u) * a.X + u * b.X) + v * ((1 - u) * c.X + u * d.X);
            p.Y = (1 - v) * ((1 - u) * a.Y + u * b.Y) + v * ((1 - u) * c.Y + u * d.Y);
        }
    }
    GeometryChanged();
}

bool CEntityImageCorrRefGrid::GetExtents(double& a, double& b, double& c, double& d) const
{
    Box box;
    for (auto& p : m_Points)
        box.Add(p.X, p.Y);
    return box.Out(a, b, c, d);
}

void CEntityImageCorrRefGrid::SaveData(CCadStreamWriter& w) const
{
    w.PutI32(m_Rows);
    w.PutI32(m_Cols);
    w.PutBytes(m_Points.data(), m_Points.size() * sizeof(T_POINT2D));
}

bool CEntityImageCorrRefGrid::LoadData(CCadStreamReader& r)
{
    const int32_t rows = r.GetI32(), cols = r.GetI32();
    if (!r.Ok() || rows < 0 || cols < 0 || (cols && r.Left() / sizeof(T_POINT2D) / size_t(cols) < size_t(rows)))
        return false;
    m_Rows = rows;
    m_Cols = cols;
    m_Points.resize(size_t(rows) * size_t(cols));
    return r.GetBytes(m_Points.data(), m_Points.size() * sizeof(T_POINT2D));
}

// ---- walks over groups and references ----
namespace {
// The entities a group or reference shows (members, or the referenced entity).
template <class Visit>
void ForEachLink(const CCadEntity* e, Visit visit)
{
    if (e->GetObjectID() == ECadObjType::Group) {
        auto* g = static_cast<const CEntityGroup*>(e);
        for (CCadEntity* m = g->FirstEntity(); m; m = g->NextEntity(m))
            visit(m);
    } else if (e->GetObjectID() == ECadObjType::Reference) {
        if (CCadEntity* src = static_cast<const CEntityReference*>(e)->GetReferenced())
            visit(src);
    }
}

bool IsLinking(const CCadEntity* e)
{
    return e->GetObjectID() == ECadObjType::Group || e->GetObjectID() == ECadObjType::Reference;
}
} // namespace

namespace {
// The first entity a group or reference shows (a member, or the referenced entity), and the one
// after `cur`; null past the last.
const CCadEntity* FirstLink(const CCadEntity* e)
{
    if (e->GetObjectID() == ECadObjType::Group)
        return static_cast<const CEntityGroup*>(e)->FirstEntity();
    return static_cast<const CEntityReference*>(e)->GetReferenced();
}
const CCadEntity* NextLink(const CCadEntity* e, const CCadEntity* cur)
{
    return e->GetObjectID() == ECadObjType::Group ? static_cast<const CEntityGroup*>(e)->NextEntity(cur) : nullptr;
}

// What a walk down from an entity through group members and referenced entities finds: whether
// it reaches `to`, and whether the groups and references one in another from it down, itself
// included, come to more than `room` (a link back onto the walk's own way adds none: it is drawn
// once, as the load's count of faults takes it). The walk stops at the first of the two it
// finds. Past its budget it answers both: a link is refused rather than made on a guess.
struct SLinkWalk {
    bool Reaches = false;
    bool Deeper = false;
};
SLinkWalk WalkDown(const CCadEntity* from, const CCadEntity* to, int room)
{
    SLinkWalk out;
    if (from == to) {
        out.Reaches = true;
        return out;
    }
    if (!IsLinking(from))
        return out; // no level of its own: drawn where what holds it is
    if (room < 1) {
        out.Deeper = true;
        return out;
    }
    struct SFrame {
        const CCadEntity* E;
        const CCadEntity* Next; // the next entity it shows, to be walked
        int Below;              // the most levels under it found so far
    };
    std::unordered_map<const CCadEntity*, int> levels; // of the entities walked; -1 while open
    std::vector<SFrame> stack;
    levels.emplace(from, -1);
    stack.push_back({from, FirstLink(from), 0});
    size_t steps = 0;
    while (!stack.empty()) {
        SFrame& f = stack.back();
        const CCadEntity* n = f.Next;
        if (!n) {
            const int closed = f.Below + 1;
            levels[f.E] = closed;
            stack.pop_back();
            if (!stack.empty())
                stack.back().Below = std::max(stack.back().Below, closed);
            continue;
        }
        f.Next = NextLink(f.E, n);
        if (n == to) {
            out.Reaches = true;
            return out;
        }
        if (!IsLinking(n))
            continue;
        if (const auto it = levels.find(n); it != levels.end()) {
            if (it->second < 0)
                continue; // back on its own way
            f.Below = std::max(f.Below, it->second);
            if (int(stack.size()) + it->second > room) {
                out.Deeper = true;
                return out;
            }
            continue;
        }
        if (++steps > kCadLinkWalkBudget) {
            out.Reaches = out.Deeper = true;
            return out;
        }
        if (int(stack.size()) + 1 > room) {
            out.Deeper = true;
            return out;
        }
        levels.emplace(n, -1);
        stack.push_back({n, FirstLink(n), 0}); // f may move: not used past here
    }
    return out;
}
} // namespace

bool CadEntityLeadsTo(const CCadEntity* from, const CCadEntity* to)
{
    if (!from || !to)
        return false;
    return WalkDown(from, to, std::numeric_limits<int>::max()).Reaches;
}

bool CadNestsTooDeep(const CCadEntity* e, int level)
{
    return e && WalkDown(e, nullptr, kCadLinkDepth - level).Deeper;
}

size_t CadCountLinkFaults(const CCadManager& m)
{
    if (m.GetEntityCountByType(ECadObjType::Group) == 0 && m.GetEntityCountByType(ECadObjType::Reference) == 0)
        return 0; // no walk of a big drawing without links
    std::vector<const CCadEntity*> entities;
    size_t faults = 0;
    for (CCadEntity* e = m.FirstEntityObj(); e; e = e->NextInOrder())
        if (IsLinking(e)) {
            entities.push_back(e);
            if (e->GetObjectID() == ECadObjType::Group)
                faults += size_t(static_cast<const CEntityGroup*>(e)->GetUnplacedCount());
        }
    // One depth-first pass over all links: an entity met again while still open closes a cycle;
    // the copies of groups and references an entity stands for (itself, plus those of its
    // members and of its referenced entity) add up once per entity, saturated at the walk budget;
    // one that stands for more than a paint draws is at fault, and so is one whose links go
    // deeper than the paint and the extents follow them.
    enum : uint8_t { Open, Closed };
    struct SNode {
        uint8_t State = Open;
        int Levels = 1; // groups and references one in another from this one down, itself included
        size_t Copies = 1;
    };
    auto below = [](SNode& parent, const SNode& child) {
        parent.Levels = std::max(parent.Levels, std::min(child.Levels, kCadLinkDepth) + 1);
    };
    std::unordered_map<const CCadEntity*, SNode> nodes;
    struct SFrame {
        const CCadEntity* E;
        std::vector<const CCadEntity*> Next;
        size_t At = 0;
    };
    std::vector<SFrame> stack;
    auto open = [&](const CCadEntity* e) {
        nodes.emplace(e, SNode{});
        SFrame f{e, {}, 0};
        ForEachLink(e, [&](const CCadEntity* n) {
            if (IsLinking(n)) // a plain member is drawn once per copy of what holds it
                f.Next.push_back(n);
        });
        stack.push_back(std::move(f));
    };
    for (const CCadEntity* root : entities) {
        if (nodes.count(root))
            continue;
        open(root);
        while (!stack.empty()) {
            SFrame& f = stack.back();
            if (f.At == f.Next.size()) {
                SNode& node = nodes[f.E];
                node.State = Closed;
                if (node.Copies >= kCadCopyBudget)
                    ++faults;
                if (node.Levels > kCadLinkDepth)
                    ++faults;
                const SNode closed = node;
                stack.pop_back();
                if (!stack.empty()) {
                    SNode& parent = nodes[stack.back().E];
                    parent.Copies = std::min(kCadLinkWalkBudget, parent.Copies + closed.Copies);
                    below(parent, closed);
                }
                continue;
            }
            const CCadEntity* n = f.Next[f.At++];
            auto it = nodes.find(n);
            if (it == nodes.end()) {
                open(n); // f may move: not used past here
                continue;
            }
            if (it->second.State == Open) {
                ++faults; // back on its own way
                continue;
            }
            SNode& self = nodes[f.E];
            self.Copies = std::min(kCadLinkWalkBudget, self.Copies + it->second.Copies);
            below(self, it->second);
        }
    }
    return faults;
}

// ---- group ----
CEntityGroup::~CEntityGroup()
{
    for (CCadEntity* e = m_First; e;) {
        SEntityExtra& x = e->Extra();
        CCadEntity* next = x.GroupNext;
        x.Group = nullptr;
        x.GroupPrev = x.GroupNext = nullptr;
        e = next;
    }
}

void CEntityGroup::Link(CCadEntity* e, CCadEntity* before)
{
    SEntityExtra& x = e->Extra();
    x.Group = this;
    x.GroupNext = before;
    x.GroupPrev = before ? before->Extra().GroupPrev : m_Last;
    (x.GroupPrev ? x.GroupPrev->Extra().GroupNext : m_First) = e;
    (before ? before->Extra().GroupPrev : m_Last) = e;
    ++m_Count;
}

int CEntityGroup::GetLevel() const
{
    int level = 1;
    for (const CEntityGroup* g = GetEntityGroup(); g && level <= kCadLinkDepth; g = g->GetEntityGroup())
        ++level;
    return level;
}

bool CEntityGroup::CanHold(const CCadEntity* e) const
{
    if (!e || e == this || e->GetEntityGroup())
        return false;
    const SLinkWalk walk = WalkDown(e, this, kCadLinkDepth - GetLevel());
    return !walk.Reaches && !walk.Deeper;
}

bool CEntityGroup::AddEntity(CCadEntity* e)
{
    if (!CanHold(e))
        return false;
    Link(e, nullptr);
    GeometryChanged();
    return true;
}

bool CEntityGroup::DelEntity(CCadEntity* e)
{
    if (!e || e->GetEntityGroup() != this)
        return false;
    SEntityExtra& x = e->Extra();
    (x.GroupPrev ? x.GroupPrev->Extra().GroupNext : m_First) = x.GroupNext;
    (x.GroupNext ? x.GroupNext->Extra().GroupPrev : m_Last) = x.GroupPrev;
    x.Group = nullptr;
    x.GroupPrev = x.GroupNext = nullptr;
    --m_Count;
    GeometryChanged();
    return true;
}

bool CEntityGroup::InsertEntity(int position, CCadEntity* e)
{
    if (!CanHold(e))
        return false;
    CCadEntity* before = position < 0 ? nullptr : m_First;
    for (int i = 0; before && i < position; ++i)
        before = before->Extra().GroupNext;
    Link(e, before);
    return true;
}

int CEntityGroup::GetEntityPosition(const CCadEntity* e) const
{
    if (!e || e->GetEntityGroup() != this)
        return -1;
    int at = 0;
    for (const CCadEntity* m = m_First; m && m != e; m = m->ExtraOrNull()->GroupNext)
        ++at;
    return at;
}

CCadEntity* CEntityGroup::NextEntity(const CCadEntity* e) const
{
    return e && e->GetEntityGroup() == this ? e->ExtraOrNull()->GroupNext : nullptr;
}

bool CEntityGroup::GetExtents(double& a, double& b, double& c, double& d) const
{
    return CCadExtentsWalk::Measure(this, a, b, c, d, [this](double& a, double& b, double& c, double& d) {
        Box box;
        for (CCadEntity* e = m_First; e; e = NextEntity(e)) {
            double x0, y0, x1, y1;
            if (e->GetExtents(x0, y0, x1, y1)) {
                box.Add(x0, y0);
                box.Add(x1, y1);
            }
        }
        return box.Out(a, b, c, d);
    });
}

void CEntityGroup::SaveData(CCadStreamWriter& w) const
{
    w.PutU32(uint32_t(m_Count));
    for (CCadEntity* e = m_First; e; e = NextEntity(e))
        w.PutU32(e->GetEUID());
}

bool CEntityGroup::LoadData(CCadStreamReader& r)
{
    uint32_t n = r.GetU32();
    if (!r.Ok() || r.Left() / 4 < n)
        return false;
    m_Pending.clear();
    m_Pending.reserve(r.Room(n, 4));
    for (uint32_t i = 0; i < n && r.Ok(); ++i)
        m_Pending.push_back(r.GetU32());
    return r.Ok();
}

void CEntityGroup::ResolveLinks()
{
    m_Unplaced = 0;
    for (uint32_t euid : m_Pending)
        if (!AddEntity(dynamic_cast<CCadEntity*>(m_Mgr->FindEntityByEUID(euid))))
            ++m_Unplaced;
    m_Pending.clear();
}

// ---- reference ----
CCadEntity* CEntityReference::GetReferenced() const
{
    return m_Mgr && m_Referenced ? dynamic_cast<CCadEntity*>(m_Mgr->FindEntityByEUID(m_Referenced)) : nullptr;
}

bool CEntityReference::SetReferenced(CCadEntity* e, bool abs)
{
    if (e && CadEntityLeadsTo(e, this))
        return false;
    // The reference is a level of its own, under the groups that hold it: what it shows must fit
    // below that, as a group's new member must.
    int level = 1;
    for (const CEntityGroup* g = GetEntityGroup(); g && level <= kCadLinkDepth; g = g->GetEntityGroup())
        ++level;
    if (e && CadNestsTooDeep(e, level))
        return false;
    m_Referenced = e ? e->AutoCreateEUID() : 0;
    m_Abs = abs;
    m_NodeMapped = false;
    m_NodeX = m_NodeY = 0;
    double x, y, z;
    if (e && e->GetNodeCoords(x, y, z) && IsUsableReal(x) && IsUsableReal(y)) {
        m_NodeMapped = true;
        m_NodeX = x;
        m_NodeY = y;
    }
    GeometryChanged();
    return true;
}

void CEntityReference::GetMappedNode(double& x, double& y) const
{
    x = m_NodeX;
    y = m_NodeY;
    if (!m_NodeMapped || m_Abs)
        return;
    CCadEntity* src = GetReferenced();
    double nx, ny, nz;
    if (src && src != this && src->GetNodeCoords(nx, ny, nz) && IsUsableReal(nx) && IsUsableReal(ny)) {
        x = nx;
        y = ny;
    }
}

CEntityPLine* CEntityReference::GetPLineClipping() const
{
    return m_Mgr && m_Clip ? dynamic_cast<CEntityPLine*>(m_Mgr->FindEntityByEUID(m_Clip)) : nullptr;
}

void CEntityReference::SetPLineClipping(CEntityPLine* p)
{
    m_Clip = p ? p->AutoCreateEUID() : 0;
    GeometryChanged();
}

void CEntityReference::MapPoint(double x, double y, double& ox, double& oy) const
{
    double nx, ny;
    GetMappedNode(nx, ny);
    const double ca = std::cos(m_Rot), sa = std::sin(m_Rot), sx = (x - nx) * m_SX, sy = (y - ny) * m_SY;
    ox = m_X + sx * ca - sy * sa;
    oy = m_Y + sx * sa + sy * ca;
}

bool CEntityReference::GetExtents(double& a, double& b, double& c, double& d) const
{
    if (!IsUsableReal(m_X) || !IsUsableReal(m_Y))
        return false;
    return CCadExtentsWalk::Measure(this, a, b, c, d, [this](double& a, double& b, double& c, double& d) {
        // A reference whose entity cannot be measured (gone, or leading back here) has no extents
        // beyond its insertion, where it can be picked in its own place; shown through another,
        // it draws nothing and has none. One whose copy lies past the depth draws nothing either.
        CCadEntity* src = GetReferenced();
        double x0, y0, x1, y1;
        const size_t cuts = CCadExtentsWalk::CutMark();
        const bool has = src && src != this && src->GetExtents(x0, y0, x1, y1);
        if (!has || !std::isfinite(m_SX) || !std::isfinite(m_SY) || !std::isfinite(m_Rot)) {
            if (!CCadExtentsWalk::InOwnPlace() || (!has && CCadExtentsWalk::CutMark() != cuts))
                return false;
            a = c = m_X;
            b = d = m_Y;
            return true;
        }
        Box box;
        for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
            double ox, oy;
            MapPoint(x, y, ox, oy);
            box.Add(ox, oy);
        }
        return box.Out(a, b, c, d);
    });
}

bool CEntityReference::GetReferencePoint(double& x, double& y, double& z) const
{
    GetInsertionPoint(x, y, z);
    return IsUsableReal(m_X) && IsUsableReal(m_Y);
}

bool CEntityReference::EngineGetProperty(int32_t id, SPropertyValue& out)
{
    switch (id) {
    case gcPROP_REF_X:
        out = SPropertyValue::FromDouble(m_X);
        return true;
    case gcPROP_REF_Y:
        out = SPropertyValue::FromDouble(m_Y);
        return true;
    case gcPROP_REF_Z:
        out = SPropertyValue::FromDouble(m_Z);
        return true;
    case gcPROP_REF_ROTATION:
        out = SPropertyValue::FromDouble(m_Rot);
        return true;
    case gcPROP_REF_SCALEX:
        out = SPropertyValue::FromDouble(m_SX);
        return true;
    case gcPROP_REF_SCALEY:
        out = SPropertyValue::FromDouble(m_SY);
        return true;
    case gcPROP_REF_CLIPPING:
        out = SPropertyValue::FromEUID(GetPLineClipping() ? m_Clip : 0);
        return true;
    default:
        return CCadEntity::EngineGetProperty(id, out);
    }
}

bool CEntityReference::EngineSetProperty(int32_t id, const SPropertyValue& v)
{
    double* target = nullptr;
    switch (id) {
    case gcPROP_REF_X:
        target = &m_X;
        break;
    case gcPROP_REF_Y:
        target = &m_Y;
        break;
    case gcPROP_REF_Z:
        target = &m_Z;
        break;
    case gcPROP_REF_ROTATION:
        target = &m_Rot;
        break;
    case gcPROP_REF_SCALEX:
        target = &m_SX;
        break;
    case gcPROP_REF_SCALEY:
        target = &m_SY;
        break;
    case gcPROP_REF_CLIPPING: {
        if (v.Kind != gcPVK_EUID)
            return false;
        auto* p = v.EUID && m_Mgr ? dynamic_cast<CEntityPLine*>(m_Mgr->FindEntityByEUID(v.EUID)) : nullptr;
        if (v.EUID && !p)
            return false;
        m_Clip = v.EUID;
        return true;
    }
    default:
        return CCadEntity::EngineSetProperty(id, v);
    }
    if (v.Kind != gcPVK_DOUBLE)
        return false;
    *target = v.Double;
    return true;
}

void CEntityReference::SaveData(CCadStreamWriter& w) const
{
    w.PutU32(m_Referenced);
    w.PutU32(m_Clip);
    w.PutBool(m_Abs);
    for (double d : {m_X, m_Y, m_Z, m_SX, m_SY, m_Rot})
        w.PutF64(d);
    w.PutBool(m_NodeMapped);
    w.PutF64(m_NodeX);
    w.PutF64(m_NodeY);
}

bool CEntityReference::LoadData(CCadStreamReader& r)
{
    m_Referenced = r.GetU32();
    m_Clip = r.GetU32();
    m_Abs = r.GetBool();
    for (double* d : {&m_X, &m_Y, &m_Z, &m_SX, &m_SY, &m_Rot})
        *d = r.GetF64();
    // Drawings from before nodes end here: their references map the origin.
    m_NodeMapped = false;
    m_NodeX = m_NodeY = 0;
    if (r.Ok() && r.Left() >= 17) {
        m_NodeMapped = r.GetBool();
        m_NodeX = r.GetF64();
        m_NodeY = r.GetF64();
    }
    return r.Ok();
}
