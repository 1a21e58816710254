/*
 * Measures nested extents with a memory shared by the whole walk. The outermost CCadExtentsWalk on
 * a thread owns the state and publishes it through t_Walk; inner ones join it. Measure and CStep
 * keep the depth and the entities on the way in that state.
 */
#include "platform/cadengine/CadExtentsWalk.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {
struct SKey {
    // The depth belongs to the key because the limit of 64 cuts differently: measured at depth 62,
    // an entity reaches its children at 63 but not theirs at 64.
    const CCadEntity* E;
    int Depth;
    bool operator==(const SKey& o) const { return E == o.E && Depth == o.Depth; }
};
struct SKeyHash {
    size_t operator()(const SKey& k) const
    {
        return std::hash<const void*>()(k.E) ^ (size_t(k.Depth) * 0x9E3779B97F4A7C15ull);
    }
};
} // namespace

struct CCadExtentsWalk::SState {
    struct SMeasured {
        bool Has = false;
        bool Cut = false; // something below was left out past the depth
        double Box[4] = {};
    };
    // By entity and depth: deeper, less of a reference's copies lies within the depth.
    std::unordered_map<SKey, SMeasured, SKeyHash> Seen;
    std::unordered_set<const CCadEntity*> OnWay;
    size_t Steps = 0;
    size_t Cuts = 0;
    int Depth = 0;
};

namespace {
thread_local CCadExtentsWalk::SState* t_Walk = nullptr;
} // namespace

CCadExtentsWalk::CCadExtentsWalk()
{
    if (!t_Walk) {
        m_Own = std::make_unique<SState>();
        t_Walk = m_Own.get();
    }
}

CCadExtentsWalk::~CCadExtentsWalk()
{
    // Only the owner clears the pointer, so it must outlive every walk that joined it.
    if (m_Own)
        t_Walk = nullptr;
}

bool CCadExtentsWalk::InOwnPlace()
{
    return !t_Walk || t_Walk->Depth <= 1;
}

size_t CCadExtentsWalk::CutMark()
{
    return t_Walk ? t_Walk->Cuts : 0;
}

CCadExtentsWalk::CStep::CStep(const CCadEntity* e) : m_E(e)
{
    if (t_Walk) {
        t_Walk->OnWay.insert(e);
        ++t_Walk->Depth;
    }
}

CCadExtentsWalk::CStep::~CStep()
{
    if (t_Walk) {
        t_Walk->OnWay.erase(m_E);
        --t_Walk->Depth;
    }
}

bool CCadExtentsWalk::Measure(const CCadEntity* e, double& a, double& b, double& c, double& d,
                              const Measurer& measure)
{
    // Keeps t_Walk set until the return; without an outer walk, the results are forgotten then.
    CCadExtentsWalk walkScope;
    SState& walk = *t_Walk;
    if (walk.OnWay.count(e))
        return false; // on its own way: a cycle
    if (walk.Depth >= kCadLinkDepth) {
        ++walk.Cuts;
        return false;
    }
    const SKey key{e, walk.Depth};
    if (auto it = walk.Seen.find(key); it != walk.Seen.end()) {
        const SState::SMeasured& m = it->second;
        // A remembered cut counts again, so the enclosing measure is marked cut too and CutMark
        // changes for its caller.
        if (m.Cut)
            ++walk.Cuts;
        a = m.Box[0];
        b = m.Box[1];
        c = m.Box[2];
        d = m.Box[3];
        return m.Has;
    }
    // Only fresh measures use up steps; remembered ones are free.
    if (++walk.Steps > kCadLinkWalkBudget)
        return false;
    const size_t cutsBefore = walk.Cuts;
    walk.OnWay.insert(e);
    ++walk.Depth;
    const bool has = measure(a, b, c, d);
    --walk.Depth;
    walk.OnWay.erase(e);
    SState::SMeasured m;
    m.Has = has;
    m.Cut = walk.Cuts != cutsBefore;
    if (has) {
        m.Box[0] = a;
        m.Box[1] = b;
        m.Box[2] = c;
        m.Box[3] = d;
    }
    walk.Seen[key] = m;
    return has;
}
