#pragma once
// Extents of groups and references measured in one walk: each is measured once at each depth (a
// reference asks its entity five times: for the box, and for the node of each of four corners),
// one met again on its own way is a cycle and measures nothing, and past the depth and a number
// of steps nothing more is measured. A walk started while another lives on the same thread joins
// it, so that one entity's paint or an index build measures a group once however many
// references show it. The paint walks the same way (it steps into each group and reference it
// shows), so what it measures on its way (a group's node) is what the extents measure there.

#include <cstddef>
#include <functional>
#include <memory>

class CCadEntity;

// Groups and references shown one in another, at most: the paint draws, the extents measure and
// a pick finds what lies within this many of them, and a drawing holding more is told to be
// damaged. A reference in its own place is the first; a group in its own place shows nothing
// through itself (its members stand in their own places) and is the first only when highlighted.
constexpr int kCadLinkDepth = 64;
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
    // them already at this depth; false when it has no extents, is on its own way, lies past the
    // depth, or the walk is spent.
    static bool Measure(const CCadEntity* e, double& a, double& b, double& c, double& d, const Measurer& measure);
    // Inside a measure: whether the entity measured stands in its own place (not shown through
    // another group or reference).
    static bool InOwnPlace();
    // Inside a measure: a mark of what was left out past the depth so far; one that changed
    // across a call tells that the call lost something to the depth.
    static size_t CutMark();

    // One step of a paint into a group or reference it shows (a walk must live): the depth and
    // the way the measures taken meanwhile see.
    class CStep {
    public:
        explicit CStep(const CCadEntity* e);
        ~CStep();
        CStep(const CStep&) = delete;
        CStep& operator=(const CStep&) = delete;

    private:
        const CCadEntity* m_E;
    };

    struct SState; // the measured entities, steps and depth of one walk

private:
    std::unique_ptr<SState> m_Own; // null when joined to a walk already running
};
