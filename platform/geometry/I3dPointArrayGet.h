#pragma once
// A run of 3D points (a polyline's vertices) as the advanced calculations read it. A point handed
// out carries one reference for the receiver.

#include "platform/geometry/I3dPointGet.h"

struct I3dPointArrayGet : IUnknown {
    GEMRA_INTERFACE_ID("{DBBD1753-B793-4083-8877-0CA6E100577E}");
    virtual int32_t GetCount() = 0;
    // False, with nothing handed out, for an index outside 0 .. count - 1.
    virtual bool GetPoint(int32_t index, I3dPointGet** out) = 0;
};
