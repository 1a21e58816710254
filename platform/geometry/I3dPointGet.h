#pragma once
// A 3D point as the advanced calculations read it; a coordinate it does not have answers false
// from its has-query (and 0.0 or -1e100 from its value).

#include "platform/com/Unknown.h"

struct I3dPointGet : IUnknown {
    GEMRA_INTERFACE_ID("{DE991466-616D-4D5A-BC64-FC020D96736D}");
    virtual bool HasX() = 0;
    virtual bool HasY() = 0;
    virtual bool HasZ() = 0;
    virtual double X() = 0;
    virtual double Y() = 0;
    virtual double Z() = 0;
};

// With the key that tells two points of one mesh apart.
struct I3dPointGet2 : I3dPointGet {
    GEMRA_INTERFACE_ID("{1AB5D704-6278-4DC7-A1D4-EC7A69D8BD46}");
    virtual const void* GetKey() = 0;
};
