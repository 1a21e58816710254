/*
 * Applies a similarity to points, lengths, angles and images: scale and turn about the pivot, then
 * shift. SetParams stores the values with the sine and cosine that the point methods reuse, and
 * every operation checks validity before it computes. Images and the field book don't use the
 * point formulas but take the parameters as solver records.
 */
#include "transform/rototransl/ParamRotoTraslaObj.h"

#include <cmath>
#include <cstddef>

void CParamRotoTraslaObj::SetParams(const T_POINT2D& pivot, double angle, double scale, double translationX,
                                    double translationY)
{
    m_pivotX = pivot.X;
    m_pivotY = pivot.Y;
    m_angle = angle;
    m_scale = scale;
    m_translationX = translationX;
    m_translationY = translationY;
    // Cached here for the point methods, so the angle must not be changed without these two.
    m_sinAngle = std::sin(angle);
    m_cosAngle = std::cos(angle);
}

void CParamRotoTraslaObj::GetParams(double& angle, T_POINT2D& pivot, double& scale, double& translationX,
                                    double& translationY) const
{
    angle = m_angle;
    pivot = {m_pivotX, m_pivotY};
    scale = m_scale;
    translationX = m_translationX;
    translationY = m_translationY;
}

bool CParamRotoTraslaObj::HasValidParams() const
{
    return IsUsableReal(m_angle) && IsUsableReal(m_pivotX) && IsUsableReal(m_pivotY) && IsUsableReal(m_scale) &&
           IsUsableReal(m_translationX) && IsUsableReal(m_translationY);
}

// The sine and cosine are tested too, because HasValidParams looks only at the stored parameters.
bool CParamRotoTraslaObj::CanApply(double x, double y) const
{
    return HasValidParams() && IsUsableReal(x) && IsUsableReal(y) && IsUsableReal(m_sinAngle) &&
           IsUsableReal(m_cosAngle);
}

void CParamRotoTraslaObj::TransformPoint(const T_POINT2D& in, T_POINT2D& out) const
{
    // The copy comes first so that a refused point passes through unchanged.
    out = in;
    if (!CanApply(in.X, in.Y))
        return;
    // Both differences are taken before out is written, so in and out may be the same point. With
    // pivot (10,10), a quarter turn, scale 2 and translation (5,0), the point (11,10) gives dx 2,
    // dy 0 and the result (15,12).
    const double dx = (in.X - m_pivotX) * m_scale;
    const double dy = m_scale * (in.Y - m_pivotY);
    out.X = m_pivotX + (m_cosAngle * dx - m_sinAngle * dy) + m_translationX;
    out.Y = m_pivotY + (m_cosAngle * dy + m_sinAngle * dx) + m_translationY;
}

void CParamRotoTraslaObj::InverseTransformPoint(const T_POINT2D& in, T_POINT2D& out) const
{
    out = in;
    if (m_scale == 0.0 || !CanApply(in.X, in.Y))
        return;
    // Undoes the steps in reverse: shift off, turn back, then divide by the scale, hence the test
    // for zero above. With the same numbers (15,12) gives ex 0, ey 2 and returns to (11,10).
    const double ex = in.X - m_pivotX - m_translationX;
    const double ey = in.Y - m_pivotY - m_translationY;
    out.X = m_pivotX + (m_cosAngle * ex + m_sinAngle * ey) / m_scale;
    out.Y = m_pivotY + (m_cosAngle * ey - m_sinAngle * ex) / m_scale;
}

double CParamRotoTraslaObj::TransformLength(double length) const
{
    return m_scale != 0.0 && HasValidParams() ? length * m_scale : length;
}

// The sum is not brought back into a single turn.
double CParamRotoTraslaObj::TransformAngle(double angle) const
{
    return m_angle != 0.0 && HasValidParams() ? angle + m_angle : angle;
}

bool CParamRotoTraslaObj::TransformImageParams(gcIMAGEPARAMS2* params) const
{
    // Validity is tested before the record is made, because MakeSolverParams would replace
    // undefined values by neutral ones and the image would be processed anyway.
    if (!params || !HasValidParams())
        return false;
    const TSmartRef<IGfxRotoTrans> solver = NewSolver();
    const GfxRotoTransStreamableCoeffs record = MakeSolverParams();
    if (!solver || solver->SetParameters(&record) != S_OK)
        return false;
    return TransformImageParamsBy(solver.Get(), params);
}

bool CParamRotoTraslaObj::MakeFieldBookRecord(GfxRotoTransStreamableCoeffs& record) const
{
    if (!HasValidParams())
        return false;
    using Rec = GfxRotoTransStreamableCoeffs;
    // Clears what the caller's record held before. On failure above, the record is left untouched.
    record = Rec{};
    record.kind = GFXRT_KIND_CLASSIC_ISOTROPIC;
    // CL_FLAGS counts from the start of the record, so the offset of data is taken off to index
    // the array.
    record.data[Rec::CL_FLAGS - offsetof(Rec, data)] = uint8_t(Rec::CL_FLAG_SCALE);
    record.SetReal(Rec::CL_ANGLE, m_angle);
    record.SetReal(Rec::CL_PIVOTX, m_pivotX);
    record.SetReal(Rec::CL_PIVOTY, m_pivotY);
    record.SetReal(Rec::CL_SCALE, m_scale);
    record.SetReal(Rec::CL_RATIO, 1.0);
    record.SetReal(Rec::CL_TRANSX, m_translationX);
    record.SetReal(Rec::CL_TRANSY, m_translationY);
    return true;
}

GfxRotoTransStreamableCoeffs CParamRotoTraslaObj::MakeSolverParams() const
{
    auto orZero = [](double v) { return IsUsableReal(v, USABLE_LIMIT_DIALOG) ? v : 0.0; };
    const double px = orZero(m_pivotX), py = orZero(m_pivotY), a = orZero(m_angle);
    const double k = IsUsableReal(m_scale, USABLE_LIMIT_DIALOG) ? m_scale : 1.0;
    using Rec = GfxRotoTransStreamableCoeffs;
    Rec r;
    r.kind = GFXRT_KIND_PARAMS;
    r.SetReal(Rec::P0_PIVOTX, px);
    r.SetReal(Rec::P0_PIVOTY, py);
    // Computed from the cleaned angle, not from the cached sine, which is undefined until
    // SetParams has run. Scale and rotation travel together as k sin and k cos.
    r.SetReal(Rec::P0_KSIN, k * std::sin(a));
    r.SetReal(Rec::P0_KCOS, k * std::cos(a));
    // The destination is where the pivot lands: pivot 10 with translation 5 gives 15.
    r.SetReal(Rec::P0_DSTX, px + orZero(m_translationX));
    r.SetReal(Rec::P0_DSTY, py + orZero(m_translationY));
    return r;
}
