// CRefSysXform: composition order, quaternions both ways, rigid inverse and rigidity measure.

#include "transform/rototransl/RefSysXform.h"

#include "platform/crs/RefSysEuler.h"
#include "platform/numbers/RealValue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Pushes one point through unproject and compares each coordinate on its own. A tolerance of 0
// demands exact values, which suits matrices built without sine or cosine; the default 1e-12
// leaves room for the rounding of turns.
void ExpectPoint(const CRefSysXform& m, CRefSysXformPoint in, CRefSysXformPoint want, double tol = 1e-12)
{
    const CRefSysXformPoint got = m.unproject(in.x, in.y, in.z);
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

TEST(RefSysXform, IdentityAndStorageOrder)
{
    CRefSysXform m;
    EXPECT_TRUE(m.isIdentity());
    ExpectPoint(m, {1, 2, 3}, {1, 2, 3}, 0);
    m.translate(1, 0, 0);
    EXPECT_FALSE(m.isIdentity());
    // Column-major: the translation is values 12, 13, 14.
    const double* v = m;
    EXPECT_EQ(v[12], 1);
    EXPECT_EQ(m(0, 3), 1);
    double t[3];
    m.getTranslation(t);
    EXPECT_EQ(t[0], 1);
    double copy[16];
    // Index 13 is column 3, row 1, so overwriting it in the copy sets the Y translation to 5 while
    // X keeps the 1 from translate.
    std::copy(v, v + 16, copy);
    copy[13] = 5;
    const CRefSysXform c(copy);
    ExpectPoint(c, {0, 0, 0}, {1, 5, 0}, 0);
    // Read by columns, this is a diagonal of 2 with a translation of (1, 1, 1), so each coordinate
    // of (1, 1, 1) becomes 2 * 1 + 1 = 3.
    const float f[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
    CRefSysXform fm;
    fm = f;
    ExpectPoint(fm, {1, 1, 1}, {3, 3, 3}, 0);
}

TEST(RefSysXform, ModifiersApplyAfterWhatIsHeld)
{
    CRefSysXform r;
    r.rotZ(PIGRE / 2);
    ExpectPoint(r, {1, 0, 0}, {0, 1, 0});
    // The same two modifiers in both orders: in a the origin moves to (1, 0, 0) and is then turned
    // to (0, 1, 0); in b the turn leaves the origin in place and only the shift shows.
    CRefSysXform a;
    a.translate(1, 0, 0);
    a.rotZ(PIGRE / 2);
    ExpectPoint(a, {0, 0, 0}, {0, 1, 0});
    CRefSysXform b;
    b.rotZ(PIGRE / 2);
    b.translate(1, 0, 0);
    ExpectPoint(b, {0, 0, 0}, {1, 0, 0});
    // Right-handed turns about each axis, and *= with b applied after.
    CRefSysXform x, y;
    x.rotX(PIGRE / 2);
    ExpectPoint(x, {0, 1, 0}, {0, 0, 1});
    y.rotY(PIGRE / 2);
    ExpectPoint(y, {0, 0, 1}, {1, 0, 0});
    CRefSysXform s;
    s.scale(2, 3, 4);
    // Traced for (1, 1, 1): the scale gives (2, 3, 4), the translation in a gives (3, 3, 4), and
    // its quarter turn gives (-3, 3, 4).
    s *= a;
    ExpectPoint(s, {1, 1, 1}, {-3, 3, 4});
    // rot about an axis through a point keeps the point.
    CRefSysXform p;
    p.rot(0.7, 1, 2, 3, 10, 20, 30);
    ExpectPoint(p, {10, 20, 30}, {10, 20, 30}, 1e-12);
    CRefSysXform q;
    // The axis has length 5, yet the turn is still exactly 90 degrees: the length of the axis must
    // not affect the angle.
    q.rot(PIGRE / 2, 0, 0, 5);
    ExpectPoint(q, {1, 0, 0}, {0, 1, 0});
}

TEST(RefSysXform, Quaternions)
{
    // The scalar part comes first. A quaternion of length 2 must be normalised to give the
    // identity, and the all-zero one, which has no direction to normalise, must give the identity
    // too.
    for (const double* q : {static_cast<const double*>((const double[4]){2, 0, 0, 0}), static_cast<const double*>((const double[4]){0, 0, 0, 0})}) {
        CRefSysXform m;
        m.fromQuaternion(q, 0, 0, 0);
        EXPECT_TRUE(m.isIdentity());
    }
    CRefSysXform x;
    // The rotation part has diagonal 1, -1, -1, so the scalar part is 0 and cannot be divided by.
    // The sign of the X part is free, hence the fabs below.
    x.rotX(PIGRE); // trace < 0
    double q[4];
    x.toQuaternion(q);
    EXPECT_NEAR(q[0], 0, 1e-12);
    EXPECT_NEAR(std::fabs(q[1]), 1, 1e-12);
    EXPECT_NEAR(q[2], 0, 1e-12);
    EXPECT_NEAR(q[3], 0, 1e-12);
    // Round trip of an arbitrary rotation through both branches.
    for (double a : {0.3, 2.9}) {
        CRefSysXform m;
        // The trace of a rotation is 1 + 2 * cos(a): about 2.91 for 0.3 and -0.94 for 2.9, so the
        // two angles fall on either side of zero.
        m.rot(a, 1, -2, 0.5);
        m.translate(4, 5, 6);
        double r[4];
        m.toQuaternion(r);
        CRefSysXform n;
        n.fromQuaternion(r, 4, 5, 6);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(static_cast<const double*>(m)[i], static_cast<const double*>(n)[i], 1e-12) << a << " " << i;
        // Angle and axis give the same rotation back (q and -q are one rotation).
        double angle, ax, ay, az;
        m.get_rot(angle, ax, ay, az);
        EXPECT_NEAR(std::sqrt(ax * ax + ay * ay + az * az), 1, 1e-12);
        // The ratio is compared because it stays -2 whether the axis comes back as given or
        // negated together with its angle.
        EXPECT_NEAR(ay / ax, -2, 1e-12);
        CRefSysXform g;
        g.rot(angle, ax, ay, az);
        g.translate(4, 5, 6);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(static_cast<const double*>(m)[i], static_cast<const double*>(g)[i], 1e-12) << a << " " << i;
    }
    double angle, ax, ay, az;
    CRefSysXform().get_rot(angle, ax, ay, az);
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(az, 1);
    // addQuaternion with a translation: rotate, then translate.
    CRefSysXform m;
    // The square root of 0.5 is both the cosine and the sine of 45 degrees, so (s, 0, 0, s) is a
    // 90 degree turn about Z. (1, 0, 0) turns to (0, 1, 0) and then moves by (1, 2, 3).
    const double s = std::sqrt(0.5);
    const double v[7] = {s, 0, 0, s, 1, 2, 3};
    m.addQuaternion(v, 7);
    ExpectPoint(m, {1, 0, 0}, {1, 3, 3});
}

TEST(RefSysXform, RigidInverseAndRigidity)
{
    CRefSysXform m;
    m.rot(1.1, 0.2, 0.3, -1);
    m.translate(100, -50, 7);
    EXPECT_NEAR(m.test_rigidity(), 0, 1e-14);
    CRefSysXform inv = m;
    inv.fast_invert();
    CRefSysXform both = m;
    both *= inv;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(static_cast<const double*>(both)[i], i % 5 == 0 ? 1 : 0, 1e-12);
    const double p[3] = {3, 4, 5};
    double img[3], back[3];
    m.apply(p, img);
    m.apply_inv(img, back);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(back[i], p[i], 1e-12);
    // Normals turn without moving.
    double n[3];
    const double ez[3] = {0, 0, 1};
    m.apply_nrm(ez, n);
    EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1, 1e-12);
    double col[3];
    m.get_e(2, col);
    EXPECT_NEAR(n[0], col[0], 1e-15);

    CRefSysXform s;
    s.scale(2, 2, 2);
    // A uniform scale keeps the axes perpendicular but still measures 3, so the measure reacts to
    // axis lengths as well as to angles.
    EXPECT_DOUBLE_EQ(s.test_rigidity(), 3);
    // enforce_rigidity brings a slightly skewed matrix back to a rotation.
    CRefSysXform k = m;
    // One entry skews the axes and the other spoils the bottom row, which in a rigid matrix is 0,
    // 0, 0, 1. The translation must survive the repair, as the removeTranslation check shows.
    k(0, 1) += 1e-4;
    k(3, 0) = 0.5;
    k.enforce_rigidity();
    EXPECT_LT(k.test_rigidity(), 1e-12);
    double t[3];
    k.removeTranslation(t);
    EXPECT_NEAR(t[0], m(0, 3), 1e-12);
    EXPECT_EQ(k(0, 3), 0);
}

TEST(RefSysXform, PerspectiveDivideAndUnprojectFast)
{
    CRefSysXform m;
    // With z = -1 the divisor is 2, so (2, 4, -1) becomes (1, 2, -0.5).
    m(3, 2) = -1; // w = -z + 1
    const double p[3] = {2, 4, -1};
    double out[3];
    m.apply(p, out);
    EXPECT_DOUBLE_EQ(out[0], 1);
    EXPECT_DOUBLE_EQ(out[2], -0.5);
    m(0, 0) = 2;
    m(0, 3) = 1;
    m(1, 1) = 3;
    m(1, 3) = -1;
    m(2, 2) = 99; // not read
    // x is (2 * 1 + 1) / 2 = 1.5 and y is (3 * 1 - 1) / 2 = 1. z is only divided, -1 / 2 = -0.5.
    const CRefSysXformPoint f = m.unproject_fast(1, 1, -1);
    EXPECT_DOUBLE_EQ(f.x, 1.5);
    EXPECT_DOUBLE_EQ(f.y, 1);
    EXPECT_DOUBLE_EQ(f.z, -0.5);
    // Euler forwarding: the three-value form equals the array form.
    CRefSysXform e1, e2;
    e1.fromEuler(0.1, 0.2, 0.3, 5);
    const double a[3] = {0.1, 0.2, 0.3};
    e2.fromEuler(a, 5);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(static_cast<const double*>(e1)[i], static_cast<const double*>(e2)[i]);
    // fromRotTrans and fromFrame agree on the same axes.
    const double rot[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    const double tr[3] = {7, 8, 9};
    const CRefSysXform rt(rot, tr);
    CRefSysXformPoint origin{7, 8, 9};
    CRefSysXform fr;
    // The axes are the columns of rot, not its rows: the first column reads 0, 1, 0 downwards.
    fr.fromFrame({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, origin);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(static_cast<const double*>(rt)[i], static_cast<const double*>(fr)[i]);
}

TEST(RefSysXform, EulerAnglesComposeAsTheAxisTurnsInOrder)
{
    // The reference-system library's order codes read as the class's own turns, each applied
    // after the one before; the matrix held before is replaced.
    CRefSysXform e, turns;
    e.translate(5, 6, 7);
    e.fromEuler(0.2, -0.4, 0.9, REFSYS_EULER_YZX);
    turns.rotY(0.2);
    turns.rotZ(-0.4);
    turns.rotX(0.9);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(static_cast<const double*>(e)[i], static_cast<const double*>(turns)[i], 1e-15) << i;
    // An order code of 9 leaves the identity instead of keeping the matrix from the call before.
    e.fromEuler(0.2, -0.4, 0.9, 9);
    EXPECT_TRUE(e.isIdentity());
}

} // namespace
