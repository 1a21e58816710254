#pragma once
// A polyline's vertices as 3D points for the advanced calculations. The engine draws polylines
// through their vertices (it has no smoothed drawn form), so the points are the vertices, in
// order. Counted from 0; the last release deletes it. Lives only during one calculation.

#include "document/ZeroCounted.h"
#include "platform/geometry/I3dPointArrayGet.h"

#include <vector>

class CCadManager;
class CCadVertex;
class CEntityPLine;

class C3dPointArray final : public TZeroCounted<I3dPointArrayGet> {
public:
    C3dPointArray(CCadManager* manager, CEntityPLine* pline);

    int32_t GetCount() override { return int32_t(m_Vertices.size()); }
    // A new C3dPointGet with one reference; false for an index outside the array.
    bool GetPoint(int32_t index, I3dPointGet** out) override;

private:
    ~C3dPointArray() override = default;
    CCadManager* m_Manager;
    CEntityPLine* m_PLine;
    std::vector<CCadVertex*> m_Vertices;
};
