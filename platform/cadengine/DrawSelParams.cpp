/*
 * Applies a move, rotation, scaling, mirroring or point-pair fit to points, angles, distances and
 * image placements. Affine reduces the operation to x' = a x + b y + c and y' = d x + e y + f,
 * which both the point and the image calculations use. Angles and distances are derived straight
 * from the operation, so a change to a case in Affine must be matched there. Heights change only
 * in a move.
 */
#include "platform/cadengine/DrawSelParams.h"

#include "platform/cadengine/I3DModel.h"
#include "platform/cadengine/ModifyImageParams.h"
#include "platform/com/Unknown.h"
#include "platform/geometry/RotoTransSolver.h"
#include "platform/numbers/RealValue.h"

#include <cmath>
#include <cstring>

void SDrawSelParams::Affine(double& a, double& b, double& c, double& d, double& e, double& f) const
{
    // Starts from the identity, so an operation not listed below leaves everything in place.
    a = e = 1.0;
    b = c = d = f = 0.0;
    switch (Operation) {
    case Move:
        c = MoveX;
        f = MoveY;
        break;
    case Rotate: {
        const double cs = std::cos(Angle), sn = std::sin(Angle);
        a = cs;
        b = -sn;
        d = sn;
        e = cs;
        // The offsets keep (X1, Y1) fixed. A quarter turn about (10, 0) gives c = 10 and f = -10,
        // taking (12, 0) to (10, 2).
        c = X1 - cs * X1 + sn * Y1;
        f = Y1 - sn * X1 - cs * Y1;
        break;
    }
    case Scale:
        a = ScaleX;
        e = ScaleY;
        // Keeps the base point fixed: factor 2 about X1 = 5 gives c = -5, so x = 8 becomes 11.
        c = X1 - ScaleX * X1;
        f = Y1 - ScaleY * Y1;
        break;
    case Mirror: {
        const double t = std::atan2(Y2 - Y1, X2 - X1);
        // Doubling the angle makes the order of the two points irrelevant, as a half turn of t
        // becomes a full one.
        const double cs = std::cos(2 * t), sn = std::sin(2 * t);
        // Reflection about the line through (X1, Y1) at angle t.
        a = cs;
        b = sn;
        d = sn;
        e = -cs;
        c = X1 - cs * X1 - sn * Y1;
        f = Y1 - sn * X1 + cs * Y1;
        break;
    }
    case PointPairs: {
        // The first point to the origin, the second onto the east axis.
        const double t = -std::atan2(Y2 - Y1, X2 - X1);
        const double cs = std::cos(t), sn = std::sin(t);
        a = cs;
        b = -sn;
        d = sn;
        e = cs;
        // The turn comes first, so the offset is minus the turned first point. With (2, 3) and (2,
        // 7), c = -3 and f = 2: the first lands on (0, 0), the second on (4, 0), its distance
        // kept.
        c = -(cs * X1 - sn * Y1);
        f = -(sn * X1 + cs * Y1);
        break;
    }
    default:
        break;
    }
}

void SDrawSelParams::CALCULATE(double& x, double& y, double& z) const
{
    double a, b, c, d, e, f;
    Affine(a, b, c, d, e, f);
    // Both results need the old x and y, so these are overwritten only at the end.
    const double nx = a * x + b * y + c;
    const double ny = d * x + e * y + f;
    if (Operation == Move) {
        switch (Variant) {
        case SetZ:
            z = Elevation;
            break;
        case AddZ:
            // A point without a usable height stays without one instead of getting a height from
            // the shift alone.
            if (IsUsableReal(z))
                z += Elevation;
            break;
        case ModelZ:
            if (Model) {
                // The model is asked at the moved position; where it has no usable height the old
                // z stays.
                const double mz = Model->I3DModel_GetElevation(nx, ny);
                if (IsUsableReal(mz))
                    z = mz;
            }
            break;
        default:
            break;
        }
    }
    x = nx;
    y = ny;
}

double SDrawSelParams::CALCULATE_ANG(double angle) const
{
    switch (Operation) {
    case Rotate:
        return angle + Angle;
    case Mirror:
        // Reflection of a direction: a line at 45 degrees turns angle 0 into 90. Angles are in
        // radians and results are not brought back into one turn.
        return 2 * std::atan2(Y2 - Y1, X2 - X1) - angle;
    case PointPairs:
        return angle - std::atan2(Y2 - Y1, X2 - X1);
    default:
        return angle;
    }
}

double SDrawSelParams::CALCULATE_DIST(double d) const
{
    // The size of the X factor alone, so a length keeps its sign: with ScaleX = -2, 5 becomes 10,
    // where CALCULATE_DIST_X gives -10.
    return Operation == Scale ? d * std::fabs(ScaleX) : d;
}

double SDrawSelParams::CALCULATE_DIST_X(double d) const
{
    return Operation == Scale ? d * ScaleX : d;
}

double SDrawSelParams::CALCULATE_DIST_Y(double d) const
{
    return Operation == Scale ? d * ScaleY : d;
}

namespace {
// The record's plane transformation in the form the image re-placement takes.
class CAffineRotoTrans final : public TComObject<IGfxRotoTrans> {
public:
    explicit CAffineRotoTrans(const double (&k)[6]) { std::memcpy(m_K, k, sizeof m_K); }
    HRESULT Clear() override { return E_NOTIMPL; }
    HRESULT SetKind(uint32_t) override { return E_NOTIMPL; }
    HRESULT AddCouple(const GfxRotoTransCouple*) override { return E_NOTIMPL; }
    // The coefficients are fixed at construction, so there is nothing to solve, and the calls that
    // would change them are not implemented.
    HRESULT Solve() override { return S_OK; }
    HRESULT Transform(const T_POINT2D* in, T_POINT2D* out) override { return TransformPoints(in, out, 1); }
    HRESULT InverseTransform(const T_POINT2D*, T_POINT2D*) override { return E_NOTIMPL; }
    HRESULT TransformPoints(const T_POINT2D* in, T_POINT2D* out, int count) override
    {
        if (!in || !out || count < 0)
            return E_POINTER;
        for (int i = 0; i < count; ++i) {
            // Copied first so that in and out may be the same array; otherwise the new X would
            // enter the sum for Y.
            const T_POINT2D p = in[i];
            out[i].X = m_K[0] * p.X + m_K[1] * p.Y + m_K[2];
            out[i].Y = m_K[3] * p.X + m_K[4] * p.Y + m_K[5];
        }
        return S_OK;
    }
    // The direction in which the X axis ends up, from coefficients a and d.
    double GetRotation() override { return std::atan2(m_K[3], m_K[0]); }
    HRESULT GetResidualErrors(double*, double*) override { return E_NOTIMPL; }
    HRESULT IsSolved() override { return S_OK; }
    uint32_t GetKind() override { return 0; }
    HRESULT GetParameters(GfxRotoTransStreamableCoeffs*) override { return E_NOTIMPL; }
    HRESULT SetParameters(const GfxRotoTransStreamableCoeffs*) override { return E_NOTIMPL; }

private:
    double m_K[6];
};
} // namespace

bool SDrawSelParams::CALCULATE_IMAGEPARAMS(gcIMAGEPARAMS2& params) const
{
    double k[6];
    Affine(k[0], k[1], k[2], k[3], k[4], k[5]);
    // Exact comparison is enough to catch a zero move or an unlisted operation; a near-identity
    // goes on to the byte comparison below.
    if (k[0] == 1.0 && k[1] == 0.0 && k[2] == 0.0 && k[3] == 0.0 && k[4] == 1.0 && k[5] == 0.0)
        return false;
    // Held here so that the transformation outlives the call that uses it.
    auto t = TSmartRef<CAffineRotoTrans>::Adopt(new CAffineRotoTrans(k));
    gcIMAGEPARAMSXFORM xform;
    xform.RotoTrans = t.Get();
    // The result goes into a copy, so params stays untouched when the call fails.
    gcIMAGEPARAMS2 out = params;
    if (FAILED(gcModifyImageParams2(&params, &xform, &out)))
        return false;
    // True is answered only when the placement's bytes really changed.
    if (std::memcmp(&out, &params, sizeof out) == 0)
        return false;
    params = out;
    return true;
}
