#pragma once
// A triangle mesh as the advanced calculations read it: counts, elements by index (ascending
// requests are cheap), extents.

#include "platform/geometry/I3dTriangleGet.h"

struct I3dMeshGet : IUnknown {
    GEMRA_INTERFACE_ID("{E6C02370-B33B-471F-8251-E616301E1E4F}");
    virtual int32_t GetPointCount() = 0;
    virtual int32_t GetSideCount() = 0;
    virtual int32_t GetTriangleCount() = 0;
    virtual bool GetPoint(int32_t index, I3dPointGet2** out) = 0;
    virtual bool GetSide(int32_t index, I3dTriangleSideGet** out) = 0;
    virtual bool GetTriangle(int32_t index, I3dTriangleGet** out) = 0;
    // min X, min Y, max X, max Y.
    virtual bool GetExtents(double* extents) = 0;
    virtual bool GetZRange(double* minZ, double* maxZ) = 0;
};

struct I3dMeshGetEx : I3dMeshGet {
    GEMRA_INTERFACE_ID("{663C9321-B6A9-4758-9168-EFBBE5E88E22}");
    virtual bool QueryPlanPoint(double x, double y, double* z) = 0;
    virtual int32_t Reserved() = 0;
};
