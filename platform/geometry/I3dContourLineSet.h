#pragma once
// Where the advanced calculations put the 3D lines they compute, one line after another.

#include "platform/com/Unknown.h"

struct I3dContourLineSet : IUnknown {
    GEMRA_INTERFACE_ID("{40659E2B-352D-495D-8759-1EC1F4234EEC}");
    virtual bool BeginLine() = 0;
    virtual bool AddPoint(double x, double y, double z) = 0;
    virtual bool EndLine(bool closed) = 0;
};
