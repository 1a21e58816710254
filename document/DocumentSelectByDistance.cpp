// Selecting the points that lie within a distance of a reference entity.

#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/UpdateLock.h"

#include <cmath>

namespace {
// NaN and infinity fail the first test; the second drops finite values too large to be real
// coordinates.
bool UsableCoordinate(double v)
{
    return std::isfinite(v) && std::fabs(v) <= 1e38;
}
} // namespace

// Adds to the current selection and returns how many points within the distance ended up selected.
// The negated test on maximum also turns away NaN.
int CDocument::SelectPointsByDistance(CCadEntity* reference, double maximum)
{
    CCadManager* m = GetCadManager();
    if (!m || !reference || !(maximum > 0))
        return 0;
    int count = 0;
    TUpdateLock lock(m);
    for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::Point); e;
         e = m->NextEntityObjByType(e, EWalkClass::Point)) {
        if (!e->IsVisible() || e->IsHidden())
            continue;
        auto* p = static_cast<CEntityPoint*>(e);
        const double x = p->GetX(), y = p->GetY();
        if (!UsableCoordinate(x) || !UsableCoordinate(y))
            continue;
        // The engine answers a non-finite distance where it cannot measure.
        const double d = CCadManager::EntityDistance(reference, x, y);
        // The sign of the distance is ignored and the limit is included: with a maximum of 5, -5
        // is taken and 5.01 is not.
        if (!std::isfinite(d) || std::fabs(d) > maximum)
            continue;
        p->SetSelected(true, false);
        // Asked back, because only points that really became selected count.
        if (p->ISSelected())
            ++count;
    }
    m->DoRemakeDispListSel();
    return count;
}
