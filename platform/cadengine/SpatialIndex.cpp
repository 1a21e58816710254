/*
 * Holds a drawing's entities in an R-tree of float boxes and answers box queries and overall
 * bounds from it. Extents are checked for usability and rounded outward; the resulting box goes
 * both into the tree and onto the entity, with a flag that marks it as held. Removal finds the
 * tree entry through that stored box, so box, flag and tree must change together. Query boxes are
 * rounded outward too, so a result may include near misses and exact callers must test again.
 */
#include "platform/cadengine/SpatialIndex.h"
#include "platform/cadengine/CadExtentsWalk.h"
#include "platform/cadengine/CadEntity.h"

// Boost 1.74's geometry still reaches a header that it marks deprecated; the note is noise here.
#define BOOST_ALLOW_DEPRECATED_HEADERS
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cmath>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {
using FPoint = bg::model::point<float, 2, bg::cs::cartesian>;
using FBox = bg::model::box<FPoint>;
using Value = std::pair<FBox, CCadEntity*>;
using Tree = bgi::rtree<Value, bgi::rstar<16, 4>>;

// Floats rounded outward, so that the float box always holds the double one.
float Down(double v)
{
    // The conversion goes to the nearest float, which may lie above v. For 0.1 it gives about
    // 0.1000000015, so the next float below, about 0.099999994, is returned.
    float f = float(v);
    return double(f) > v ? std::nextafter(f, -INFINITY) : f;
}
float Up(double v)
{
    float f = float(v);
    return double(f) < v ? std::nextafter(f, INFINITY) : f;
}

FBox ToF(const SCadBox& b)
{
    return FBox(FPoint(Down(b.MinX), Down(b.MinY)), FPoint(Up(b.MaxX), Up(b.MaxY)));
}

bool ExtentsOf(const CCadEntity* e, SCadBox& b)
{
    return e->GetExtents(b.MinX, b.MinY, b.MaxX, b.MaxY) && CadUsableBox(b);
}
} // namespace

bool CadUsableBox(const SCadBox& b)
{
    // The negated comparison also refuses NaN, for which every such comparison is false. A box
    // shrunk to a point passes the order test below.
    for (double v : {b.MinX, b.MinY, b.MaxX, b.MaxY})
        if (!(std::fabs(v) < kCadCoordLimit))
            return false;
    return b.MinX <= b.MaxX && b.MinY <= b.MaxY;
}

struct CCadSpatialIndex::Impl {
    Tree tree;
};

CCadSpatialIndex::CCadSpatialIndex() : m(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because destroying the unique_ptr needs the full type.
CCadSpatialIndex::~CCadSpatialIndex() = default;

// Empties the tree alone; the flags and boxes on the entities stay until Build or Update sets them
// again.
void CCadSpatialIndex::Clear()
{
    m->tree.clear();
}

void CCadSpatialIndex::Keep(CCadEntity* e, float x0, float y0, float x1, float y1)
{
    e->m_IdxBox[0] = x0;
    e->m_IdxBox[1] = y0;
    e->m_IdxBox[2] = x1;
    e->m_IdxBox[3] = y1;
    e->SetFlag(CBaseEntity::FlagIndexed, true);
}

void CCadSpatialIndex::Build(CCadEntity* first)
{
    // One walk for the whole drawing: a group shown by many references is measured once.
    CCadExtentsWalk walk;
    std::vector<Value> values;
    for (CCadEntity* e = first; e; e = e->NextInOrder()) {
        SCadBox b;
        // The extents are read afresh here, so an update still pending for the entity is settled.
        e->SetFlag(CBaseEntity::FlagIdxPending, false);
        if (!ExtentsOf(e, b)) {
            e->SetFlag(CBaseEntity::FlagIndexed, false);
            continue;
        }
        const FBox f = ToF(b);
        Keep(e, f.min_corner().get<0>(), f.min_corner().get<1>(), f.max_corner().get<0>(), f.max_corner().get<1>());
        values.emplace_back(f, e);
    }
    // The range constructor packs the tree: faster to build and to query than inserting.
    m->tree = Tree(values.begin(), values.end());
}

static FBox HeldBox(const CCadEntity* e, const float* b)
{
    return FBox(FPoint(b[0], b[1]), FPoint(b[2], b[3]));
}

static SCadBox ToD(const float* b)
{
    return SCadBox{b[0], b[1], b[2], b[3]};
}

// The stored floats must be exactly those inserted, since the tree looks for an equal value. They
// stay readable after the flag is cleared, which lets old be filled last.
bool CCadSpatialIndex::Remove(CCadEntity* e, SCadBox* old)
{
    if (!e->HasFlag(CBaseEntity::FlagIndexed))
        return false;
    m->tree.remove(Value(HeldBox(e, e->m_IdxBox), e));
    e->SetFlag(CBaseEntity::FlagIndexed, false);
    if (old)
        *old = ToD(e->m_IdxBox);
    return true;
}

bool CCadSpatialIndex::Update(CCadEntity* e, SCadBox* old, SCadBox* now)
{
    SCadBox b;
    const bool has = ExtentsOf(e, b);
    if (has && e->HasFlag(CBaseEntity::FlagIndexed)) {
        FBox f = ToF(b);
        const float nb[4] = {f.min_corner().get<0>(), f.min_corner().get<1>(), f.max_corner().get<0>(),
                             f.max_corner().get<1>()};
        // Compared as floats, so tiny moves leave the tree alone. Near 1,000,000 floats are 0.0625
        // apart: an edge moving from 1000000.01 to 1000000.02 keeps its rounded value. Here now
        // receives the exact box and old the rounded one.
        if (std::equal(nb, nb + 4, e->m_IdxBox)) {
            if (old)
                *old = ToD(e->m_IdxBox);
            if (now)
                *now = b;
            return true; // same box: nothing moves in the tree
        }
    }
    // Also right for an entity not held yet: it does nothing then and leaves old unwritten.
    Remove(e, old);
    if (!has)
        return false;
    const FBox f = ToF(b);
    Keep(e, f.min_corner().get<0>(), f.min_corner().get<1>(), f.max_corner().get<0>(), f.max_corner().get<1>());
    m->tree.insert(Value(f, e));
    if (now)
        *now = b;
    return true;
}

size_t CCadSpatialIndex::Size() const
{
    return m->tree.size();
}

// f must not add or remove entities, because the loop holds iterators into the tree. An unusable
// box calls f for nothing.
void CCadSpatialIndex::Query(const SCadBox& box, const std::function<bool(CCadEntity*)>& f) const
{
    if (!CadUsableBox(box))
        return;
    for (auto it = m->tree.qbegin(bgi::intersects(ToF(box))); it != m->tree.qend(); ++it)
        if (!f(it->second))
            return;
}

// The walk is over before the caller sees the result, so the caller may change the index while
// going through it.
void CCadSpatialIndex::Query(const SCadBox& box, std::vector<CCadEntity*>& out) const
{
    if (!CadUsableBox(box))
        return;
    for (auto it = m->tree.qbegin(bgi::intersects(ToF(box))); it != m->tree.qend(); ++it)
        out.push_back(it->second);
}

// Made of outward-rounded boxes, so it can be slightly larger than the exact extents; out is
// untouched when the tree is empty.
bool CCadSpatialIndex::Bounds(SCadBox& out) const
{
    if (m->tree.empty())
        return false;
    FBox b = m->tree.bounds();
    out = SCadBox{b.min_corner().get<0>(), b.min_corner().get<1>(), b.max_corner().get<0>(), b.max_corner().get<1>()};
    return true;
}
