// A symbol from the selected entities: polylines, arcs and points as drawing steps in the
// symbol's square, the selection's extents centred on the symbol's origin.
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadSymbol.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/SymbolStepCount.h"
#include "platform/cadengine/SymbolSteps.h"

#include <algorithm>
#include <cmath>

namespace {
// A point of the selection is drawn as a small ring.
constexpr double kPointRing = 0.05;

// Maps drawing coordinates into the symbol's square: take off the centre, scale, then add the
// symbol's origin. For extents of 10..30 by 0..10 the centre is (20, 5) and the factor 0.1, so x =
// 30 lands at 1 + OX.
struct SSymbolPlace {
    double CX = 0, CY = 0, Factor = 1, OX = 0, OY = 0;
    double X(double x) const { return (x - CX) * Factor + OX; }
    double Y(double y) const { return (y - CY) * Factor + OY; }
};

// Entities with unusable coordinates add no steps, and a group is not opened: it falls to the
// default case.
void AddEntitySteps(const CCadEntity* e, const SSymbolPlace& at, CSymbolSteps& steps)
{
    switch (e->GetObjectID()) {
    case ECadObjType::PLine: {
        auto* p = static_cast<const CEntityPLine*>(e);
        std::vector<double> xy;
        SVertex v;
        // A vertex that is skipped leaves no gap here: its two neighbours are joined directly.
        for (bool ok = p->FirstVertex(v); ok; ok = p->NextVertex(v))
            if (IsUsableReal(v.X) && IsUsableReal(v.Y)) {
                xy.push_back(at.X(v.X));
                xy.push_back(at.Y(v.Y));
            }
        // Six values are three vertices, the least that make a polygon. A closed line with fewer
        // is drawn by the open segments below.
        if (p->IsClosed() && xy.size() >= 6) {
            steps.AddPolygon(xy, false);
            return;
        }
        for (size_t i = 2; i + 1 < xy.size(); i += 2)
            steps.AddLine(xy[i - 2], xy[i - 1], xy[i], xy[i + 1]);
        return;
    }
    case ECadObjType::Arc: {
        auto* a = static_cast<const CEntityArc*>(e);
        double cx, cy;
        a->GetCenter(cx, cy);
        // A length takes the factor alone, not the offset. The test is written as !(r > 0) so that
        // a NaN radius is refused too.
        const double r = a->GetRay() * at.Factor;
        if (!IsUsableReal(cx) || !IsUsableReal(cy) || !(r > 0) || !std::isfinite(r))
            return;
        double a0 = 0, a1 = 360;
        if (!a->IsCircle()) {
            // Steps run counter-clockwise; an inverted arc runs the other way.
            const double from = a->GetInvert() ? a->GetBeta() : a->GetAlfa();
            a0 = std::fmod(from * 180.0 / M_PI, 360.0);
            // fmod keeps the sign of its input, so -90 becomes 270. The end is start plus sweep
            // and may pass 360: from 270 with a sweep of 180 it is 450.
            if (a0 < 0)
                a0 += 360.0;
            a1 = a0 + a->GetSweep() * 180.0 / M_PI;
        }
        steps.AddArc(at.X(cx), at.Y(cy), r, a0, a1);
        return;
    }
    case ECadObjType::Point: {
        double x, y, z;
        static_cast<const CEntityPoint*>(e)->GetXYZ(x, y, z);
        // The ring's radius is in symbol units and is not scaled, so a point looks the same
        // whatever the selection's size.
        if (IsUsableReal(x) && IsUsableReal(y))
            steps.AddArc(at.X(x), at.Y(y), kPointRing, 0, 360);
        return;
    }
    default:
        return; // texts, images and the rest have no steps
    }
}
} // namespace

// Two passes over the selection: the first gathers the extents, since the scale must be known
// before the second can place a single step.
bool CCadManager::SelectionSymbolSteps(const T_POINT2D& origin, CSymbolSteps& steps) const
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (CCadEntity* e = FirstSelectEntityObj(); e; e = NextSelectEntityObj(e)) {
        double a, b, c, d;
        if (!e->GetExtents(a, b, c, d))
            continue;
        x0 = any ? std::min(x0, a) : a;
        y0 = any ? std::min(y0, b) : b;
        x1 = any ? std::max(x1, c) : c;
        y1 = any ? std::max(y1, d) : d;
        any = true;
    }
    if (!any)
        return false;
    SSymbolPlace at;
    at.CX = (x0 + x1) * 0.5;
    at.CY = (y0 + y1) * 0.5;
    // Half the larger side becomes one unit: a selection 20 wide and 10 high gives half = 10, so x
    // runs -1..1 and y -0.5..0.5 about the origin.
    const double half = std::max(x1 - x0, y1 - y0) * 0.5;
    // The larger side fills the square; a single point stays at the origin unscaled.
    at.Factor = half > 0 && std::isfinite(half) ? 1.0 / half : 1.0;
    at.OX = origin.X;
    at.OY = origin.Y;
    for (CCadEntity* e = FirstSelectEntityObj(); e; e = NextSelectEntityObj(e)) {
        AddEntitySteps(e, at, steps);
        // Checked after a whole entity is added, so one long polyline can take the list past
        // MaxSteps. Both callers cut the surplus.
        if (int(steps.Steps().size()) >= CSymbolSteps::MaxSteps)
            break;
    }
    return !steps.IsEmpty();
}

int CCadManager::MakeSymbolBySelEntity(CSymbolStepCount* count, const T_POINT2D& origin) const
{
    CSymbolSteps steps;
    // The result can be ignored: when nothing is drawn the list stays empty and the count is 0.
    SelectionSymbolSteps(origin, steps);
    const int n = std::min(int(steps.Steps().size()), CSymbolSteps::MaxSteps);
    if (count)
        count->Add(n);
    return n;
}

int CCadManager::MakeSymbolBySelEntity(CCadSymbol* symbol, const T_POINT2D& origin) const
{
    if (!symbol)
        return 0;
    CSymbolSteps steps;
    if (!SelectionSymbolSteps(origin, steps)) {
        // Nothing to draw: the symbol shows the default cross.
        symbol->SetDefinition(QByteArray());
        return 0;
    }
    // The first MaxSteps steps are added again to a new list, by kind: 'L' with four values, 'A'
    // with five, and the others as polygons, filled for 'F'.
    if (int(steps.Steps().size()) > CSymbolSteps::MaxSteps) {
        CSymbolSteps cut;
        for (int i = 0; i < CSymbolSteps::MaxSteps; ++i) {
            const auto& s = steps.Steps()[size_t(i)];
            if (s.Kind == 'L')
                cut.AddLine(s.Values[0], s.Values[1], s.Values[2], s.Values[3]);
            else if (s.Kind == 'A')
                cut.AddArc(s.Values[0], s.Values[1], s.Values[2], s.Values[3], s.Values[4]);
            else
                cut.AddPolygon(s.Values, s.Kind == 'F');
        }
        steps = std::move(cut);
    }
    symbol->SetDefinition(steps.Format());
    return int(steps.Steps().size());
}
