#pragma once
// A triangle and a triangle side of a mesh as the advanced calculations read them. Objects
// handed out through out arguments carry one reference for the receiver.

#include "platform/geometry/I3dPointGet.h"

struct I3dTriangleSideGet;

struct I3dTriangleGet : IUnknown {
    GEMRA_INTERFACE_ID("{D188F4A5-6EB3-4627-8DC1-26A9A28481B7}");
    virtual const void* GetKey() = 0;
    // k 0-2 the corners, 3 the centroid.
    virtual bool GetVertex(int32_t k, I3dPointGet2** out) = 0;
    // k 0 the side of corners 0-1, 1 of 0-2, 2 of 1-2.
    virtual bool GetSide(int32_t k, I3dTriangleSideGet** out) = 0;
};

struct I3dTriangleSideGet : IUnknown {
    GEMRA_INTERFACE_ID("{44043DB7-4586-42C8-8CF1-845EDD4CCB27}");
    virtual const void* GetKey() = 0;
    virtual bool GetVertex(int32_t k, I3dPointGet2** out) = 0;
    virtual bool GetTriangle(int32_t k, I3dTriangleGet** out) = 0;
};
