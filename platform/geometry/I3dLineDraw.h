#pragma once
// Where the advanced calculations draw the segments they compute. Not counted: its user makes
// and deletes it, and its IUnknown slots do nothing.

#include "platform/com/Unknown.h"

struct I3dLineDraw : IUnknown {
    GEMRA_INTERFACE_ID("{CE3DDC30-0E24-42C2-A069-D6ACEE40C24A}");
    // Operation 1: 25 words of arguments, unused; answers 0.
    virtual int32_t Reserved(const uint32_t (&args)[25]) = 0;
    // One segment; the low four bits of flags are its kind.
    virtual bool DrawLine(double x1, double y1, double z1, double x2, double y2, double z2, uint32_t flags) = 0;
};
