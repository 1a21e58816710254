#pragma once
// Point, straight-line and plane records of the plane-geometry layer.
// X grows to the east, Y to the north, Z is the elevation.

struct T_POINT2D {
    double X = 0;
    double Y = 0;
};

typedef struct tagT_POINT3D {
    double X = 0;
    double Y = 0;
    double Z = 0;
} T_POINT3D;

// A directed straight line, read only through the lc* functions: a point of the line and the direction
// angle (radians, counter-clockwise from east). Kept as a point rather than as a constant term of
// a*x + b*y + c = 0, so lines far from the origin (survey coordinates) lose no digits.
struct T_STRAIGHTLINE {
    double X0 = 0;
    double Y0 = 0;
    double Angle = 0;
};

// A plane, read only through the lc* functions: A*x + B*y + C*z + D = 0.
struct T_PLANE {
    double A = 0;
    double B = 0;
    double C = 0;
    double D = 0;
};

static_assert(sizeof(T_POINT2D) == 16 && sizeof(T_POINT3D) == 24);
static_assert(sizeof(T_STRAIGHTLINE) == 24 && sizeof(T_PLANE) == 32);
