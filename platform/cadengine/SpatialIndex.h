#pragma once
// The spatial index of a drawing: every entity with usable extents as a float box rounded
// outward, in an R-tree. The manager keeps it in step with the drawing; views cull their redraw
// through it, picking and rectangle selection take their candidates from it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CCadEntity;

// An axis-aligned box in drawing units.
struct SCadBox {
    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    bool Intersects(const SCadBox& o) const
    {
        return MinX <= o.MaxX && o.MinX <= MaxX && MinY <= o.MaxY && o.MinY <= MaxY;
    }
};

// Coordinates beyond this (and NaN) are taken as unusable everywhere in drawing and indexing.
inline constexpr double kCadCoordLimit = 1e45;
bool CadUsableBox(const SCadBox& b);

class CCadSpatialIndex {
public:
    CCadSpatialIndex();
    ~CCadSpatialIndex();
    CCadSpatialIndex(const CCadSpatialIndex&) = delete;
    CCadSpatialIndex& operator=(const CCadSpatialIndex&) = delete;

    void Clear();
    // Builds the tree in one pass from the entities' current extents (packed, for a load).
    void Build(CCadEntity* first);
    // Takes the entity's current extents; false (and not held) when it has none. `old`
    // receives the box it held before, when it was held.
    bool Update(CCadEntity* e, SCadBox* old = nullptr, SCadBox* now = nullptr);
    // Drops the entity; false when it was not held. `old` receives its box.
    bool Remove(CCadEntity* e, SCadBox* old = nullptr);
    size_t Size() const;
    // Calls f for each entity whose box meets the query box; f returns false to stop.
    void Query(const SCadBox& box, const std::function<bool(CCadEntity*)>& f) const;
    // The entities whose box meets the query box, appended to out.
    void Query(const SCadBox& box, std::vector<CCadEntity*>& out) const;
    // The boxes of all held entities joined; false when empty.
    bool Bounds(SCadBox& out) const;

private:
    static void Keep(CCadEntity* e, float x0, float y0, float x1, float y1);
    struct Impl;
    std::unique_ptr<Impl> m;
};
