#pragma once
// A couple with its coordinates and weight, unbound, residuals undefined.

#include "transform/rototransl/RotoTraslaCouple.h"

inline SRotoTraslaCouple Couple(double sx, double sy, double dx, double dy, double w = 1.0)
{
    SRotoTraslaCouple c;
    c.srcX = sx;
    c.srcY = sy;
    c.dstX = dx;
    c.dstY = dy;
    c.weight = w;
    return c;
}
