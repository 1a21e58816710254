#pragma once
// Extents of groups and references measured in one walk: each is measured once (a reference asks
// its entity five times: for the box, and for the node of each of four corners), one met again on
// its own way is a cycle and measures nothing, and past a depth and a number of steps nothing more
// is measured. A walk started while another lives on the same thread joins it, so that one
// entity's paint or an index build measures a group once however many references show it.

#include <cstddef>
#include <functional>
#include <memory>

class CCadEntity;

// Steps a walk over groups and references takes at most: past them a crafted drawing (ten
// references of a group of ten references, and so on) would take hours, so the walk stops there
// and keeps what it has.
constexpr size_t kCadLinkWalkBudget = size_t(1) << 21;
// Copies (groups and references shown through references) one entity may stand for: a paint
// draws no more of them, and a drawing holding more is told to be damaged.
constexpr size_t kCadCopyBudget = size_t(1) << 16;

class CCadExtentsWalk {
public:
    CCadExtentsWalk();
    ~CCadExtentsWalk();
    CCadExtentsWalk(const CCadExtentsWalk&) = delete;
    CCadExtentsWalk& operator=(const CCadExtentsWalk&) = delete;

    using Measurer = std::function<bool(double&, double&, double&, double&)>;
    // The extents of a group or reference, measured by `measure` unless this thread's walk has
    // them already; false when it has no extents, is on its own way, or the walk is spent.
    static bool Measure(const CCadEntity* e, double& a, double& b, double& c, double& d, const Measurer& measure);

    struct SState; // the measured entities, steps and depth of one walk

private:
    std::unique_ptr<SState> m_Own; // null when joined to a walk already running
};
