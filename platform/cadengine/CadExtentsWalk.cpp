#include "platform/cadengine/CadExtentsWalk.h"

#include <unordered_map>

struct CCadExtentsWalk::SState {
    struct SMeasured {
        bool Done = false;
        bool Has = false;
        double Box[4] = {};
    };
    std::unordered_map<const CCadEntity*, SMeasured> Seen;
    size_t Steps = 0;
    int Depth = 0;
};

namespace {
thread_local CCadExtentsWalk::SState* t_Walk = nullptr;
constexpr int kWalkDepth = 64; // nested groups and references measured, at most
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
    if (m_Own)
        t_Walk = nullptr;
}

bool CCadExtentsWalk::Measure(const CCadEntity* e, double& a, double& b, double& c, double& d,
                              const Measurer& measure)
{
    CCadExtentsWalk walkScope;
    SState& walk = *t_Walk;
    if (auto it = walk.Seen.find(e); it != walk.Seen.end()) {
        if (!it->second.Done)
            return false; // on its own way: a cycle
        a = it->second.Box[0];
        b = it->second.Box[1];
        c = it->second.Box[2];
        d = it->second.Box[3];
        return it->second.Has;
    }
    if (walk.Depth >= kWalkDepth || ++walk.Steps > kCadLinkWalkBudget)
        return false;
    walk.Seen.emplace(e, SState::SMeasured{});
    ++walk.Depth;
    const bool has = measure(a, b, c, d);
    --walk.Depth;
    SState::SMeasured& m = walk.Seen[e]; // the map may have grown meanwhile
    m.Done = true;
    m.Has = has;
    if (has) {
        m.Box[0] = a;
        m.Box[1] = b;
        m.Box[2] = c;
        m.Box[3] = d;
    }
    return has;
}
