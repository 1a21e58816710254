#pragma once
// A tool's rubber-band geometry: what a tracker collects before it becomes entities. The data
// lives here; the CAD views paint it as an overlay over their cached drawing.

#include "platform/geometry/GeoTypes.h"

#include <cstdint>

class CViewObject;
struct SSnapDataRecord;

class CGhostObject {
public:
    explicit CGhostObject(CViewObject* view = nullptr) : m_View(view) {}
    virtual ~CGhostObject() = default;
    CGhostObject(const CGhostObject&) = delete;
    CGhostObject& operator=(const CGhostObject&) = delete;

    CViewObject* GetView() const { return m_View; }
    void SetView(CViewObject* view) { m_View = view; }

    // Bumped by every change, so a view repaints its overlay only when the shape moved.
    uint64_t GetChangeCount() const { return m_Changes; }
    // Tells the ghost that its vertices changed (also called by the owner after a batch of sets).
    virtual void Update() { ++m_Changes; }
    // Snaps p to the ghost's own places by the modes switched on, within snap.ApertureReal and
    // nearer than bestDist (then lowered); kind and elevation tell what. The vertex following the
    // cursor (the last) is not snapped to. False when nothing nearer was found.
    virtual bool Snap(const SSnapDataRecord& snap, double& bestDist, T_POINT2D& p, int32_t& kind,
                      double& elevation) const
    {
        return false;
    }
    // Moves the place that follows the cursor; false when the ghost has none.
    virtual bool FollowCursor(double x, double y) { return false; }

protected:
    void Touch() { ++m_Changes; }

private:
    CViewObject* m_View = nullptr;
    uint64_t m_Changes = 0;
};
