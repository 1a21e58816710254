#pragma once
// The plane-geometry point record (X grows east, Y north).

struct T_POINT2D {
    double X;
    double Y;
};
