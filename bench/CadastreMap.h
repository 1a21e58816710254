#pragma once
// The map of the cadastre benchmarks: about 100,000 parcels in "EstrattoDiMappa" (a jittered
// 316 x 316 grid of 10 m cells near E 500,000 N 5,000,000; coded corner points, pen 201, parcel
// data) and 200 red lines across it in "Proposta". The document answers a field book when one is
// attached (see tests/cadastre/FieldBookHost.h).

#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "tests/cadastre/FieldBookHost.h"
#include "tests/cadastre/MapGrid.h"

#include <random>

namespace cadastre_bench {

constexpr int kGrid = 316; // 316 x 316 = 99,856 parcels
constexpr int kRedLines = 200;
constexpr double kOriginX = 500000, kOriginY = 5000000, kCell = 10;

struct SMap {
    TBookDocument doc{nullptr, nullptr, nullptr, 1};
    CDrawing* extract = nullptr;
    CDrawing* proposal = nullptr;
};

// The map; the red lines only when redLines.
inline void BuildMap(SMap& map, bool redLines = true)
{
    map.doc.CreateCadManager(nullptr);
    CCadManager* m = map.doc.GetCadManager();
    m->LockUpdate();
    map.extract = MakeCadastreDrawing(m, kDrawingEstratto);
    map.proposal = MakeCadastreDrawing(m, kDrawingProposta);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> jitter(-2.0, 2.0);
    BuildParcelGrid(m, map.extract, kGrid, kOriginX, kOriginY, kCell, [&] { return jitter(rng); });
    // Red lines across the middles of rows spread over the map, slightly tilted.
    for (int k = 0; redLines && k < kRedLines; ++k) {
        const double row = (k + 0.5) * kGrid / kRedLines;
        const double y = kOriginY + row * kCell;
        AddRedLine(m, map.proposal, kOriginX - 5, y, kOriginX + kGrid * kCell + 5, y + 0.7);
    }
    m->UnlockUpdate();
}

} // namespace cadastre_bench
