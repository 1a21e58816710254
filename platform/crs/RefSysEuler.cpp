/*
 * Builds the matrix from the identity, multiplying one axis turn after another from the left, so
 * that the first turn acts on a point first.
 */
#include "platform/crs/RefSysEuler.h"

#include <cmath>

namespace {

// m = R(axis, angle) m, rotating rows i and j of every column.
void TurnAbout(double* m, char axis, double angle)
{
    // The row pairs follow the cycle X, Y, Z, which keeps the turns right-handed: 90 degrees about
    // Z takes (1, 0) in rows 0 and 1 to (0, 1).
    const int i = axis == 'X' ? 1 : axis == 'Y' ? 2 : 0;
    const int j = axis == 'X' ? 2 : axis == 'Y' ? 0 : 1;
    const double c = std::cos(angle), s = std::sin(angle);
    for (int col = 0; col < 4; ++col) {
        double& ri = m[4 * col + i];
        double& rj = m[4 * col + j];
        const double a = ri, b = rj;
        ri = c * a - s * b;
        rj = s * a + c * b;
    }
}

} // namespace

bool refsysFromEuler(const double* angles, int order, double* m)
{
    static const char* const axes[6] = {"XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"};
    for (int k = 0; k < 16; ++k)
        m[k] = (k % 5 == 0) ? 1.0 : 0.0;
    if (order < REFSYS_EULER_XYZ || order > REFSYS_EULER_ZYX)
        return false;
    for (int k = 0; k < 3; ++k)
        TurnAbout(m, axes[order][k], angles[k]);
    return true;
}
