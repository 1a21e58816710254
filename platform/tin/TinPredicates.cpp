/*
 * Finds the exact sign of the orientation and in-circle determinants for calls that the inline
 * filters leave open. The undecided functions first redo the determinant in plain doubles while
 * watching for rounding, and turn to expansions when a step rounded. There, coordinate differences
 * become one or two components, products and sums are formed without loss, and the sign is read
 * from the largest component. The transformations rely on strict IEEE double arithmetic: a
 * compiler mode that reassociates sums could reduce the tails to zero.
 */
#include "platform/tin/TinPredicates.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tin {
namespace {

// Error-free transformations: a + b and a * b as an exact sum of two doubles.
inline void TwoSum(double a, double b, double& x, double& y)
{
    // Works for either order of magnitudes. With a = 1e16 and b = 1, x rounds to 1e16, bv is 0, av
    // is 1e16 and y recovers the lost 1.
    x = a + b;
    const double bv = x - a;
    const double av = x - bv;
    y = (a - av) + (b - bv);
}

inline void TwoDiff(double a, double b, double& x, double& y)
{
    x = a - b;
    const double bv = a - x;
    const double av = x + bv;
    y = (a - av) + (bv - b);
}

inline void TwoProduct(double a, double b, double& x, double& y)
{
    x = a * b;
    // fma rounds once, after the subtraction, so it returns what x dropped from a * b, exact
    // unless that tail underflows.
    y = std::fma(a, b, -x);
}

// Cheaper than TwoSum but needs |a| >= |b|. With a = 1 and b = 1e16, bv would round to 1e16 as
// well and the tail 1 would be lost.
inline void FastTwoSum(double a, double b, double& x, double& y)
{
    x = a + b;
    const double bv = x - a;
    y = b - bv;
}

// Expansions: arrays of non-overlapping doubles in increasing magnitude whose exact sum is the
// value; zero components are dropped (an empty result is written as one zero).
int ExpansionSum(int elen, const double* e, int flen, const double* f, double* h)
{
    // Both inputs need at least one component, as e[0] and f[0] are read at once. h needs elen +
    // flen entries and must not overlap e or f, since it can fill past components still to be
    // read.
    int ei = 0, fi = 0, hi = 0;
    double Q, Qn, hh;
    // True when e is the smaller in magnitude, ties going either way. For f = -3, e = 2 both tests
    // are false, so e goes first; for f = 1, e = -2 they differ and f goes first.
    auto takeE = [&](double fnow, double enow) { return (fnow > enow) == (fnow > -enow); };
    if (takeE(f[0], e[0]))
        Q = e[ei++];
    else
        Q = f[fi++];
    if (ei < elen && fi < flen) {
        // The merge order makes this component at least as large as Q, as FastTwoSum requires.
        // Later Q may have outgrown the next component, hence TwoSum.
        if (takeE(f[fi], e[ei]))
            FastTwoSum(e[ei++], Q, Qn, hh);
        else
            FastTwoSum(f[fi++], Q, Qn, hh);
        Q = Qn;
        if (hh != 0.0)
            h[hi++] = hh;
        while (ei < elen && fi < flen) {
            if (takeE(f[fi], e[ei]))
                TwoSum(Q, e[ei++], Qn, hh);
            else
                TwoSum(Q, f[fi++], Qn, hh);
            Q = Qn;
            if (hh != 0.0)
                h[hi++] = hh;
        }
    }
    while (ei < elen) {
        TwoSum(Q, e[ei++], Qn, hh);
        Q = Qn;
        if (hh != 0.0)
            h[hi++] = hh;
    }
    while (fi < flen) {
        TwoSum(Q, f[fi++], Qn, hh);
        Q = Qn;
        if (hh != 0.0)
            h[hi++] = hh;
    }
    if (Q != 0.0 || hi == 0)
        h[hi++] = Q;
    return hi;
}

// Scales from the smallest component up, carrying the high part in Q. A component adds at most two
// entries, so h needs 2 * elen.
int ScaleExpansion(int elen, const double* e, double b, double* h)
{
    double Q, hh, p1, p0, sum;
    TwoProduct(e[0], b, Q, hh);
    int hi = 0;
    if (hh != 0.0)
        h[hi++] = hh;
    for (int i = 1; i < elen; ++i) {
        TwoProduct(e[i], b, p1, p0);
        TwoSum(Q, p0, sum, hh);
        if (hh != 0.0)
            h[hi++] = hh;
        FastTwoSum(p1, sum, Q, hh);
        if (hh != 0.0)
            h[hi++] = hh;
    }
    if (Q != 0.0 || hi == 0)
        h[hi++] = Q;
    return hi;
}

// h = e * f; h must hold 2 * elen * flen entries.
int MulExpansion(int elen, const double* e, int flen, const double* f, double* h)
{
    // part limits elen to 32 and acc limits the product to 1024 entries; the largest use here, 16
    // by 16, needs 512. tmp is needed because ExpansionSum cannot write over its input.
    double acc[1024], part[64], tmp[1024];
    int alen = 1;
    acc[0] = 0.0;
    for (int j = 0; j < flen; ++j) {
        const int plen = ScaleExpansion(elen, e, f[j], part);
        alen = ExpansionSum(alen, acc, plen, part, tmp);
        std::copy(tmp, tmp + alen, acc);
    }
    std::copy(acc, acc + alen, h);
    return alen;
}

int SignOf(int len, const double* e)
{
    // Non-overlapping components: the largest non-zero one carries the sign.
    for (int i = len - 1; i >= 0; --i) {
        if (e[i] > 0)
            return 1;
        if (e[i] < 0)
            return -1;
    }
    return 0;
}

// Tail first, then the rounded difference. n is 1 or 2, because Diff stores the rounded part even
// when it is zero.
struct Exp2 {
    double v[2];
    int n;
};

Exp2 Diff(double a, double b)
{
    Exp2 r;
    double x, y;
    TwoDiff(a, b, x, y);
    r.n = 0;
    if (y != 0.0)
        r.v[r.n++] = y;
    r.v[r.n++] = x;
    return r;
}

int Negate(int len, double* e)
{
    for (int i = 0; i < len; ++i)
        e[i] = -e[i];
    return len;
}

// Plain double arithmetic that notes whether any step rounded: when none did, the result is the
// exact value. Grids of survey points (co-circular by the thousand) are decided here cheaply.
struct SCheckedArith {
    // Sticky, and only ever and-ed, so the evaluation order of nested calls does not matter.
    bool exact = true;
    double Sub(double a, double b)
    {
        double x, y;
        TwoDiff(a, b, x, y);
        // tiny differences could make a later product underflow, where its tail is lost
        exact = exact && y == 0.0 && (x == 0.0 || std::fabs(x) > 1e-70);
        return x;
    }
    double Add(double a, double b)
    {
        double x, y;
        TwoSum(a, b, x, y);
        exact = exact && y == 0.0;
        return x;
    }
    double Mul(double a, double b)
    {
        double x, y;
        TwoProduct(a, b, x, y);
        exact = exact && y == 0.0;
        return x;
    }
};

} // namespace

// Subtracts by adding the negated right product. For a = (0,0), b = (1,0), c = (0,1) the value is
// 0 - (-1) = 1, counter-clockwise.
int Orient2DExact(double ax, double ay, double bx, double by, double cx, double cy)
{
    const Exp2 acx = Diff(ax, cx), bcy = Diff(by, cy), acy = Diff(ay, cy), bcx = Diff(bx, cx);
    double l[8], r[8], d[16];
    const int ll = MulExpansion(acx.n, acx.v, bcy.n, bcy.v, l);
    int rl = MulExpansion(acy.n, acy.v, bcx.n, bcx.v, r);
    Negate(rl, r);
    const int dl = ExpansionSum(ll, l, rl, r, d);
    return SignOf(dl, d);
}

int predicates_detail::Orient2DUndecided(double ax, double ay, double bx, double by, double cx, double cy, double det,
                                         double detsum)
{
    if (detsum == 0.0 && std::isfinite(det))
        return 0;
    SCheckedArith c;
    const double d = c.Sub(c.Mul(c.Sub(ax, cx), c.Sub(by, cy)), c.Mul(c.Sub(ay, cy), c.Sub(bx, cx)));
    if (c.exact && std::isfinite(d))
        return d > 0 ? 1 : d < 0 ? -1 : 0;
    return Orient2DExact(ax, ay, bx, by, cx, cy);
}

// Sums lift times minor over a, b, c in cyclic order. For a = (1,0), b = (0,1), c = (-1,0), d =
// (0,0) the lifts are 1 and the minors 1, 0, 1, so the sum is 2: inside.
int InCircleExact(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    const Exp2 adx = Diff(ax, dx), ady = Diff(ay, dy), bdx = Diff(bx, dx), bdy = Diff(by, dy), cdx = Diff(cx, dx),
               cdy = Diff(cy, dy);
    // lift_i = x_i^2 + y_i^2; minor_ij = x_i y_j - x_j y_i
    auto lift = [](const Exp2& x, const Exp2& y, double* out) {
        double xx[8], yy[8];
        const int xl = MulExpansion(x.n, x.v, x.n, x.v, xx);
        const int yl = MulExpansion(y.n, y.v, y.n, y.v, yy);
        return ExpansionSum(xl, xx, yl, yy, out);
    };
    auto minor = [](const Exp2& xi, const Exp2& yj, const Exp2& xj, const Exp2& yi, double* out) {
        double p[8], q[8];
        const int pl = MulExpansion(xi.n, xi.v, yj.n, yj.v, p);
        int ql = MulExpansion(xj.n, xj.v, yi.n, yi.v, q);
        Negate(ql, q);
        return ExpansionSum(pl, p, ql, q, out);
    };
    double la[16], lb[16], lc[16], mbc[16], mca[16], mab[16];
    const int lal = lift(adx, ady, la), lbl = lift(bdx, bdy, lb), lcl = lift(cdx, cdy, lc);
    const int bcl = minor(bdx, cdy, cdx, bdy, mbc), cal = minor(cdx, ady, adx, cdy, mca),
              abl = minor(adx, bdy, bdx, ady, mab);
    // Sizes follow the worst case: 2 * 16 * 16 = 512 per product, then 1024 and 1536 for the sums.
    double ta[512], tb[512], tc[512], s1[1024], s2[1536];
    const int tal = MulExpansion(lal, la, bcl, mbc, ta);
    const int tbl = MulExpansion(lbl, lb, cal, mca, tb);
    const int tcl = MulExpansion(lcl, lc, abl, mab, tc);
    const int s1l = ExpansionSum(tal, ta, tbl, tb, s1);
    const int s2l = ExpansionSum(s1l, s1, tcl, tc, s2);
    return SignOf(s2l, s2);
}

int predicates_detail::InCircleUndecided(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                                         double dy)
{
    SCheckedArith k;
    const double ex = k.Sub(ax, dx), fx = k.Sub(bx, dx), gx = k.Sub(cx, dx);
    const double ey = k.Sub(ay, dy), fy = k.Sub(by, dy), gy = k.Sub(cy, dy);
    // Once a difference has rounded, the rest cannot prove anything. On the unit square (0,0),
    // (1,0), (1,1), (0,1) nothing rounds and d = 1 - 2 + 1 = 0, so co-circular corners end here.
    if (k.exact) {
        const double la = k.Add(k.Mul(ex, ex), k.Mul(ey, ey)), lb = k.Add(k.Mul(fx, fx), k.Mul(fy, fy)),
                     lc = k.Add(k.Mul(gx, gx), k.Mul(gy, gy));
        const double mbc = k.Sub(k.Mul(fx, gy), k.Mul(gx, fy)), mca = k.Sub(k.Mul(gx, ey), k.Mul(ex, gy)),
                     mab = k.Sub(k.Mul(ex, fy), k.Mul(fx, ey));
        const double d = k.Add(k.Add(k.Mul(la, mbc), k.Mul(lb, mca)), k.Mul(lc, mab));
        if (k.exact && std::isfinite(d))
            return d > 0 ? 1 : d < 0 ? -1 : 0;
    }
    return InCircleExact(ax, ay, bx, by, cx, cy, dx, dy);
}

} // namespace tin
