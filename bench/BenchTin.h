#pragma once
// A triangulated rolling ground for the benches: random points over a kilometre square near
// E 500,000 N 5,000,000, heights a gentle wave of ±20 m about 200 m, from the real engine.
#include "platform/com/SmartRef.h"
#include "platform/tin/ITrgManager.h"

#include <cmath>
#include <random>

inline TSmartRef<ITrgManager> MakeRollingTin(int points, uint64_t seed)
{
    TSmartRef<ITrgManager> m;
    GetTDIObject(m.Put());
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> d(0, 1000);
    for (int i = 0; i < points; ++i) {
        STrgInputVertex v;
        v.x = 500000 + d(rng), v.y = 5000000 + d(rng);
        v.z = 200 + 20 * std::sin((v.x - 500000) / 90) * std::cos((v.y - 5000000) / 70);
        m->AddVertex(&v);
    }
    m->Triangulate(nullptr, nullptr);
    return m;
}
