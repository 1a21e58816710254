#pragma once
// Rotation matrices from three Euler angles, in the 4x4 column-major layout shared with the
// program's reference-system transform and the 3D solver's result record (element (r, c) is
// value 4c + r).
//
// The three angles (radians, right-handed: a positive angle about Z turns +X toward +Y) turn
// about the fixed axes in the order the code names, the first angle about the first axis and
// applied first: XYZ gives M = Rz(c) Ry(b) Rx(a).

enum : int {
    REFSYS_EULER_XYZ = 0,
    REFSYS_EULER_XZY = 1,
    REFSYS_EULER_YXZ = 2,
    REFSYS_EULER_YZX = 3,
    REFSYS_EULER_ZXY = 4,
    REFSYS_EULER_ZYX = 5,
};

// Fills m (16 doubles) with the rotation, no translation. An unknown order code gives the
// identity and false.
bool refsysFromEuler(const double* angles, int order, double* m);
