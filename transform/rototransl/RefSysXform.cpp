/*
 * Holds a 4x4 transformation of column vectors and builds, changes, inverts and applies it. The
 * sixteen values lie column by column, so element (r, c) is m_m[4 * c + r] and the translation
 * sits at 12 to 14. Translating, scaling, rotating and multiplying work from the left, so each new
 * step acts after those already in the matrix and their order matters. Rotations about a free axis
 * go through quaternions with w first. The quick inverses rest on the matrix being rigid.
 */
#include "transform/rototransl/RefSysXform.h"

#include "platform/crs/RefSysEuler.h"

#include <algorithm>
#include <cmath>

namespace {

// Rotation block of a quaternion (need not be normalised; a zero one gives the identity).
void QuaternionRotation(double w, double x, double y, double z, double R[3][3])
{
    const double n = w * w + x * x + y * y + z * z;
    // Dividing by the squared length makes normalising unnecessary. For (1,0,0,1) n is 2 and s is
    // 1, which gives R[0][1] = -1 and R[1][0] = 1: a quarter turn about z.
    const double s = n > 0 ? 2.0 / n : 0.0;
    R[0][0] = 1 - s * (y * y + z * z);
    R[0][1] = s * (x * y - w * z);
    R[0][2] = s * (x * z + w * y);
    R[1][0] = s * (x * y + w * z);
    R[1][1] = 1 - s * (x * x + z * z);
    R[1][2] = s * (y * z - w * x);
    R[2][0] = s * (x * z - w * y);
    R[2][1] = s * (y * z + w * x);
    R[2][2] = 1 - s * (x * x + y * y);
}

} // namespace

CRefSysXform::CRefSysXform()
{
    identity();
}

CRefSysXform::CRefSysXform(const double* m)
{
    *this = m;
}

CRefSysXform::CRefSysXform(const float* m)
{
    *this = m;
}

CRefSysXform::CRefSysXform(const double rot[][3], const double* t)
{
    fromRotTrans(rot, t);
}

// Expects sixteen values in the matrix's own column order; a row-ordered array would come in
// transposed.
CRefSysXform& CRefSysXform::operator=(const double* m)
{
    std::copy(m, m + 16, m_m);
    return *this;
}

CRefSysXform& CRefSysXform::operator=(const float* m)
{
    std::copy(m, m + 16, m_m);
    return *this;
}

void CRefSysXform::identity()
{
    // Indexes 0, 5, 10 and 15 are the diagonal.
    for (int i = 0; i < 16; ++i)
        m_m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

void CRefSysXform::fromRotTrans(const double rot[][3], const double* t)
{
    // Sets the bottom row to 0, 0, 0, 1, which the loops below don't touch.
    identity();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            (*this)(r, c) = rot[r][c];
        (*this)(r, 3) = t[r];
    }
}

// The axes become the first three columns and the origin the fourth. They are copied as given, so
// the result is rigid only if the axes are orthonormal.
void CRefSysXform::fromFrame(const CRefSysXformPoint& ax, const CRefSysXformPoint& ay, const CRefSysXformPoint& az,
                             CRefSysXformPoint& origin)
{
    const CRefSysXformPoint* cols[4] = {&ax, &ay, &az, &origin};
    for (int c = 0; c < 4; ++c) {
        m_m[4 * c] = cols[c]->x;
        m_m[4 * c + 1] = cols[c]->y;
        m_m[4 * c + 2] = cols[c]->z;
        m_m[4 * c + 3] = c == 3 ? 1.0 : 0.0;
    }
}

void CRefSysXform::fromQuaternion(const double* q, double tx, double ty, double tz)
{
    double R[3][3];
    QuaternionRotation(q[0], q[1], q[2], q[3], R);
    const double t[3] = {tx, ty, tz};
    fromRotTrans(R, t);
}

void CRefSysXform::fromQuaternion(const float* q, float tx, float ty, float tz)
{
    const double d[4] = {q[0], q[1], q[2], q[3]};
    fromQuaternion(d, tx, ty, tz);
}

void CRefSysXform::fromEuler(double a, double b, double c, int order)
{
    const double angles[3] = {a, b, c};
    fromEuler(angles, order);
}

// The order codes and conventions are the reference-system library's.
void CRefSysXform::fromEuler(const double* angles, int order)
{
    refsysFromEuler(angles, order, m_m);
}

// Compares exactly, with no tolerance: a matrix turned forth and back may fail through rounding
// alone.
bool CRefSysXform::isIdentity() const
{
    for (int i = 0; i < 16; ++i)
        if (m_m[i] != ((i % 5 == 0) ? 1.0 : 0.0))
            return false;
    return true;
}

// Expects a rotation, possibly multiplied as a whole by a positive M(3, 3). The branch taken keeps
// the square root well away from zero, since its result is divided by.
void CRefSysXform::toQuaternion(double* q) const
{
    const CRefSysXform& M = *this;
    double w, v[3];
    const double trace = M(0, 0) + M(1, 1) + M(2, 2);
    if (trace >= 0) {
        // For a plain rotation r is twice w: the identity has trace 3, so r is 2 and w is 1.
        const double r = std::sqrt(trace + M(3, 3));
        const double f = 0.5 / r;
        w = r / 2;
        v[0] = (M(2, 1) - M(1, 2)) * f;
        v[1] = (M(0, 2) - M(2, 0)) * f;
        v[2] = (M(1, 0) - M(0, 1)) * f;
    } else {
        // Picks the largest diagonal element. A half turn about z has the diagonal -1, -1, 1 and
        // trace -1, so i becomes 2, r is 2, v[2] is 1 and w is 0.
        int i = M(1, 1) > M(0, 0) ? 1 : 0;
        if (M(2, 2) > M(i, i))
            i = 2;
        // j and k follow i cyclically, which keeps the sign of w right in the differences below.
        const int j = (i + 1) % 3, k = (j + 1) % 3;
        const double r = std::sqrt(M(i, i) - (M(j, j) + M(k, k)) + M(3, 3));
        const double f = 0.5 / r;
        v[i] = r / 2;
        v[j] = (M(j, i) + M(i, j)) * f;
        v[k] = (M(k, i) + M(i, k)) * f;
        w = (M(k, j) - M(j, k)) * f;
    }
    q[0] = w;
    q[1] = v[0];
    q[2] = v[1];
    q[3] = v[2];
    if (M(3, 3) != 1.0) {
        // Takes out the common factor: four times the identity gives r = 4 and w = 2, and the
        // factor 1/2 brings w back to 1.
        const double s = 1.0 / std::sqrt(M(3, 3));
        for (int n = 0; n < 4; ++n)
            q[n] *= s;
    }
}

void CRefSysXform::toQuaternion(float* q) const
{
    double d[4];
    toQuaternion(d);
    std::copy(d, d + 4, q);
}

void CRefSysXform::get_rot(double& angle, double& x, double& y, double& z) const
{
    double q[4];
    toQuaternion(q);
    const double L = std::sqrt(q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Without a rotation there is no axis, so z is given with angle 0 instead of dividing by zero.
    if (L == 0) {
        angle = 0;
        x = y = 0;
        z = 1;
        return;
    }
    // Rounding can push w just past 1, where acos would give NaN.
    angle = 2 * std::acos(std::clamp(q[0], -1.0, 1.0));
    x = q[1] / L;
    y = q[2] / L;
    z = q[3] / L;
}

void CRefSysXform::getTranslation(double* t) const
{
    std::copy(m_m + 12, m_m + 15, t);
}

void CRefSysXform::getTranslation(float* t) const
{
    std::copy(m_m + 12, m_m + 15, t);
}

// Copies the top three elements of column i: 0 to 2 give the axes, 3 the translation.
void CRefSysXform::get_e(int i, double* v) const
{
    std::copy(m_m + 4 * i, m_m + 4 * i + 3, v);
}

// Gives the largest deviation from a rigid matrix among the bottom row, the column lengths and the
// right angles between columns. Lengths are compared squared, so a uniform scale of 2 gives 3. A
// mirrored matrix also gives 0, as handedness is not tested.
double CRefSysXform::test_rigidity() const
{
    const CRefSysXform& M = *this;
    auto dot = [&](int a, int b) { return M(0, a) * M(0, b) + M(1, a) * M(1, b) + M(2, a) * M(2, b); };
    const double d[10] = {std::fabs(M(3, 0)),     std::fabs(M(3, 1)),     std::fabs(M(3, 2)), std::fabs(M(3, 3) - 1),
                          std::fabs(dot(0, 0) - 1), std::fabs(dot(1, 1) - 1), std::fabs(dot(2, 2) - 1),
                          std::fabs(dot(0, 1)),     std::fabs(dot(0, 2)),     std::fabs(dot(1, 2))};
    return *std::max_element(d, d + 10);
}

void CRefSysXform::translate(double dx, double dy, double dz)
{
    for (int c = 0; c < 4; ++c) {
        // Weighting by the bottom row makes this a true product from the left. With a bottom row
        // of 0, 0, 0, 1 only the last column changes.
        const double w = (*this)(3, c);
        (*this)(0, c) += dx * w;
        (*this)(1, c) += dy * w;
        (*this)(2, c) += dz * w;
    }
}

void CRefSysXform::translate(const double* d)
{
    translate(d[0], d[1], d[2]);
}

void CRefSysXform::translate(const float* d)
{
    translate(d[0], d[1], d[2]);
}

void CRefSysXform::removeTranslation()
{
    m_m[12] = m_m[13] = m_m[14] = 0;
}

void CRefSysXform::removeTranslation(double* t)
{
    // Must be read before it is zeroed.
    getTranslation(t);
    removeTranslation();
}

void CRefSysXform::removeTranslation(float* t)
{
    getTranslation(t);
    removeTranslation();
}

// Scales whole rows, so a translation already present is scaled too: (1,2,3) becomes (2,4,6) with
// factors of 2.
void CRefSysXform::scale(double sx, double sy, double sz)
{
    for (int c = 0; c < 4; ++c) {
        (*this)(0, c) *= sx;
        (*this)(1, c) *= sy;
        (*this)(2, c) *= sz;
    }
}

void CRefSysXform::scale(const double* s)
{
    scale(s[0], s[1], s[2]);
}

void CRefSysXform::scale(const float* s)
{
    scale(s[0], s[1], s[2]);
}

namespace {
// Rows a and b become (c ra - s rb, s ra + c rb).
void TurnRows(CRefSysXform& M, int a, int b, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    for (int col = 0; col < 4; ++col) {
        // Both old values are kept, since the second row still needs ra after the first is
        // overwritten. A quarter turn by rotZ takes a translation of (1,0) to (0,1).
        const double ra = M(a, col), rb = M(b, col);
        M(a, col) = c * ra - s * rb;
        M(b, col) = s * ra + c * rb;
    }
}
} // namespace

void CRefSysXform::rotX(double a)
{
    TurnRows(*this, 1, 2, a);
}

void CRefSysXform::rotY(double a)
{
    TurnRows(*this, 2, 0, a); // row0 = c r0 + s r2, row2 = -s r0 + c r2
}

void CRefSysXform::rotZ(double a)
{
    TurnRows(*this, 0, 1, a);
}

// The axis may have any length but zero, as it is divided by L.
void CRefSysXform::rot(double a, double x, double y, double z)
{
    const double L = std::sqrt(x * x + y * y + z * z);
    const double s = std::sin(a / 2) / L;
    rotQ(std::cos(a / 2), s * x, s * y, s * z);
}

void CRefSysXform::rot(double a, double x, double y, double z, double px, double py, double pz)
{
    const double L = std::sqrt(x * x + y * y + z * z);
    const double s = std::sin(a / 2) / L;
    const double q[4] = {std::cos(a / 2), s * x, s * y, s * z};
    CRefSysXform Q;
    Q.fromQuaternion(q, 0, 0, 0);
    const double p[3] = {px, py, pz};
    // The translation p - Rp keeps the point p fixed. For a half turn about z through (1,0,0), Rp
    // is (-1,0,0), so the translation is (2,0,0) and p maps to itself.
    for (int r = 0; r < 3; ++r)
        Q(r, 3) = p[r] - (Q(r, 0) * px + Q(r, 1) * py + Q(r, 2) * pz);
    PreMultiply(Q);
}

void CRefSysXform::rotQ(double w, double x, double y, double z)
{
    const double q[4] = {w, x, y, z};
    CRefSysXform Q;
    Q.fromQuaternion(q, 0, 0, 0);
    PreMultiply(Q);
}

// The rotation also turns the translation already in the matrix, while the new one is added
// afterwards and stays unturned.
void CRefSysXform::addQuaternion(double w, double x, double y, double z, double tx, double ty, double tz)
{
    rotQ(w, x, y, z);
    translate(tx, ty, tz);
}

void CRefSysXform::addQuaternion(const double* v, int n)
{
    // Four values are read in every case, and the last three only when n is 7.
    rotQ(v[0], v[1], v[2], v[3]);
    if (n == 7)
        translate(v[4], v[5], v[6]);
}

void CRefSysXform::addQuaternion(const float* v, int n)
{
    double d[7] = {};
    // Copies no more than n promises, so an array of four floats is not read past its end.
    std::copy(v, v + (n == 7 ? 7 : 4), d);
    addQuaternion(d, n);
}

// The result is b times this matrix, not this times b as the operator suggests: b acts last.
CRefSysXform& CRefSysXform::operator*=(const CRefSysXform& b)
{
    PreMultiply(b);
    return *this;
}

void CRefSysXform::PreMultiply(const CRefSysXform& b)
{
    // Built aside because the old elements are needed until the end, which also lets a matrix be
    // multiplied by itself.
    double out[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += b(r, k) * (*this)(k, c);
            out[4 * c + r] = s;
        }
    std::copy(out, out + 16, m_m);
}

// Right only for a rigid matrix, where the transposed rotation is its inverse; scale or shear
// would give a wrong result. A quarter turn about z with translation (1,0,0) gets the new
// translation (0,1,0).
void CRefSysXform::fast_invert()
{
    CRefSysXform& M = *this;
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c)
            std::swap(M(r, c), M(c, r));
    const double t[3] = {M(0, 3), M(1, 3), M(2, 3)};
    for (int r = 0; r < 3; ++r)
        M(r, 3) = -(M(r, 0) * t[0] + M(r, 1) * t[1] + M(r, 2) * t[2]);
}

void CRefSysXform::enforce_rigidity()
{
    CRefSysXform& M = *this;
    // The bottom row is reset first, because toQuaternion takes M(3, 3) into account.
    M(3, 0) = M(3, 1) = M(3, 2) = 0;
    M(3, 3) = 1;
    double q[4];
    toQuaternion(q);
    // The translation goes by value, so it survives the reset to identity inside. Rebuilding from
    // the quaternion gives orthonormal axes.
    fromQuaternion(q, M(0, 3), M(1, 3), M(2, 3));
}

void CRefSysXform::apply(const double* in, double* out) const
{
    const CRefSysXform& M = *this;
    // Copied first, so in and out may be the same array.
    const double x = in[0], y = in[1], z = in[2];
    const double w = x * M(3, 0) + y * M(3, 1) + z * M(3, 2) + M(3, 3);
    for (int r = 0; r < 3; ++r)
        out[r] = (x * M(r, 0) + y * M(r, 1) + z * M(r, 2) + M(r, 3)) / w;
}

void CRefSysXform::apply(const float* in, float* out) const
{
    const double d[3] = {in[0], in[1], in[2]};
    double o[3];
    apply(d, o);
    std::copy(o, o + 3, out);
}

// Takes the translation off and multiplies by the transposed rotation, so it holds only for a
// rigid matrix. The bottom row is not used.
void CRefSysXform::apply_inv(const double* in, double* out) const
{
    const CRefSysXform& M = *this;
    const double d[3] = {in[0] - M(0, 3), in[1] - M(1, 3), in[2] - M(2, 3)};
    for (int c = 0; c < 3; ++c)
        out[c] = M(0, c) * d[0] + M(1, c) * d[1] + M(2, c) * d[2];
}

void CRefSysXform::apply_inv(const float* in, float* out) const
{
    const double d[3] = {in[0], in[1], in[2]};
    double o[3];
    apply_inv(d, o);
    std::copy(o, o + 3, out);
}

void CRefSysXform::apply_nrm(const double* in, double* out) const
{
    const CRefSysXform& M = *this;
    const double x = in[0], y = in[1], z = in[2];
    const double w = x * M(3, 0) + y * M(3, 1) + z * M(3, 2) + M(3, 3);
    // The translation column is left out, so a direction is turned but not shifted.
    for (int r = 0; r < 3; ++r)
        out[r] = (x * M(r, 0) + y * M(r, 1) + z * M(r, 2)) / w;
}

void CRefSysXform::apply_nrm(const float* in, float* out) const
{
    const double d[3] = {in[0], in[1], in[2]};
    double o[3];
    apply_nrm(d, o);
    std::copy(o, o + 3, out);
}

CRefSysXformPoint CRefSysXform::unproject(double x, double y, double z) const
{
    const double in[3] = {x, y, z};
    double o[3];
    apply(in, o);
    return {o[0], o[1], o[2]};
}

// Reads just six elements, and its z result is always -1 / w. It agrees with unproject when the
// elements it skips are zero, apart from M(2, 3), which must be -1.
CRefSysXformPoint CRefSysXform::unproject_fast(double x, double y, double z) const
{
    const CRefSysXform& M = *this;
    const double w = z * M(3, 2) + M(3, 3);
    return {(x * M(0, 0) + M(0, 3)) / w, (y * M(1, 1) + M(1, 3)) / w, -1 / w};
}
