/*
 * Keeps a list of weighted point couples and passes the used, complete ones to a 2D solver, whose
 * solution answers the transformation queries. Compute refills the solver from the list on each
 * run and writes the residuals back into the list; SetSolverParams loads a ready solution and
 * leaves the couples alone. Editing the list does not reach the solver, so the transformation
 * changes only with the next Compute or SetSolverParams. Without a solver, points come back
 * unchanged.
 */
#include "transform/rototransl/StandardRotoTraslaObj.h"

#include <QtGlobal>

#include <cmath>
#include <stdexcept>

// Without a solver the object stays usable: it transforms nothing and IsComputed is false.
CStandardRotoTraslaObj::CStandardRotoTraslaObj() : m_solver(NewSolver()) {}

SRotoTraslaCouple& CStandardRotoTraslaObj::GetCouple(int index)
{
    if (index < 0 || index >= GetCoupleCount())
        throw std::out_of_range("couple index out of range");
    return m_couples[static_cast<size_t>(index)];
}

const SRotoTraslaCouple& CStandardRotoTraslaObj::GetCouple(int index) const
{
    return const_cast<CStandardRotoTraslaObj*>(this)->GetCouple(index);
}

// The returned pointer refers into the vector, so it holds only until couples are next added,
// deleted or cleared.
SRotoTraslaCouple* CStandardRotoTraslaObj::AddCouple(const SRotoTraslaCouple& couple)
{
    m_couples.push_back(couple);
    return &m_couples.back();
}

void CStandardRotoTraslaObj::DeleteCouple(int index)
{
    if (index >= 0 && index < GetCoupleCount())
        m_couples.erase(m_couples.begin() + index);
}

void CStandardRotoTraslaObj::MarkResidualsUndefined()
{
    for (auto& c : m_couples)
        c.residE = c.residN = c.residual = UNDEFINED_REAL;
}

bool CStandardRotoTraslaObj::Compute(int kind)
{
    if (!m_solver) {
        MarkResidualsUndefined();
        return false;
    }
    m_solver->Clear();
    // A couple still being typed (a coordinate missing) never takes part, whatever its flag.
    int used = 0;
    for (const auto& c : m_couples)
        used += c.IsUsed() && c.IsComplete();
    if (used == 0) {
        MarkResidualsUndefined();
        return false;
    }
    m_solver->SetKind(static_cast<uint32_t>(kind));
    for (const auto& c : m_couples) {
        if (!c.IsUsed() || !c.IsComplete())
            continue;
        GfxRotoTransCouple r;
        r.srcX = c.srcX;
        r.srcY = c.srcY;
        r.dstX = c.dstX;
        r.dstY = c.dstY;
        r.weight = c.weight;
        m_solver->AddCouple(&r);
    }
    if (m_solver->Solve() != S_OK) {
        MarkResidualsUndefined();
        return false;
    }
    // Unused couples get residuals too, so their fit can be judged. A source landing on (103, 54)
    // with destination (100, 50) gives residE 3, residN 4 and residual 5. When a difference is not
    // usable only the length is set undefined; residE and residN keep the raw differences.
    for (auto& c : m_couples) {
        T_POINT2D in{c.srcX, c.srcY}, out{};
        m_solver->Transform(&in, &out);
        c.residE = out.X - c.dstX;
        c.residN = out.Y - c.dstY;
        if (IsUsableReal(c.residE, USABLE_LIMIT_DIALOG) && IsUsableReal(c.residN, USABLE_LIMIT_DIALOG))
            c.residual = std::sqrt(c.residE * c.residE + c.residN * c.residN);
        else
            c.residual = UNDEFINED_REAL;
    }
    return true;
}

// Without scale the anisotropic flag has no effect.
bool CStandardRotoTraslaObj::ComputeClassic(bool withScale, bool anisotropic)
{
    if (!withScale)
        return Compute(GFXRT_KIND_CLASSIC_RIGID);
    return Compute(anisotropic ? GFXRT_KIND_CLASSIC_ANISOTROPIC : GFXRT_KIND_CLASSIC_ISOTROPIC);
}

bool CStandardRotoTraslaObj::IsComputed() const
{
    return m_solver && m_solver->IsSolved() == S_OK;
}

bool CStandardRotoTraslaObj::IsAnisotropic() const
{
    if (!m_solver)
        return false;
    switch (m_solver->GetKind()) {
    case 8: case 11: case 14: case 15:
        return false;
    case 13: case 16: case 17: case 18: case 20:
        return true;
    // A kind outside both lists is logged and treated as isotropic.
    default:
        qWarning("CStandardRotoTraslaObj::IsAnisotropic: unexpected calculation kind %u", m_solver->GetKind());
        return false;
    }
}

double CStandardRotoTraslaObj::GetResidualErrorE() const
{
    // The solver delivers both errors in one call; the preset value is what the caller gets when
    // there is no solver.
    double e = UNDEFINED_REAL, n = UNDEFINED_REAL;
    if (m_solver)
        m_solver->GetResidualErrors(&e, &n);
    return e;
}

double CStandardRotoTraslaObj::GetResidualErrorN() const
{
    double e = UNDEFINED_REAL, n = UNDEFINED_REAL;
    if (m_solver)
        m_solver->GetResidualErrors(&e, &n);
    return n;
}

bool CStandardRotoTraslaObj::GetSolverParams(GfxRotoTransStreamableCoeffs* params) const
{
    if (!params || params->size != sizeof(GfxRotoTransStreamableCoeffs) || !m_solver)
        return false;
    return m_solver->GetParameters(params) == S_OK;
}

bool CStandardRotoTraslaObj::MakeFieldBookRecord(GfxRotoTransStreamableCoeffs& record) const
{
    // Starting from a fresh record drops the caller's old contents; GetSolverParams then checks
    // the size word that the default initialiser leaves.
    record = GfxRotoTransStreamableCoeffs{};
    return IsComputed() && GetSolverParams(&record);
}

bool CStandardRotoTraslaObj::SetSolverParams(const GfxRotoTransStreamableCoeffs* params)
{
    if (!params || params->size != sizeof(GfxRotoTransStreamableCoeffs) || !m_solver)
        return false;
    return m_solver->SetParameters(params) == S_OK;
}

bool CStandardRotoTraslaObj::AreCouplesComplete() const
{
    if (m_couples.empty())
        return false;
    for (const auto& c : m_couples)
        if (!c.IsComplete())
            return false;
    return true;
}

void CStandardRotoTraslaObj::TransformPoint(const T_POINT2D& in, T_POINT2D& out) const
{
    // Presetting the output makes this the identity when there is no solver.
    out = in;
    if (m_solver)
        m_solver->Transform(&in, &out);
}

void CStandardRotoTraslaObj::InverseTransformPoint(const T_POINT2D& in, T_POINT2D& out) const
{
    out = in;
    if (m_solver)
        m_solver->InverseTransform(&in, &out);
}

double CStandardRotoTraslaObj::TransformLength(double length) const
{
    // The test segment runs along the diagonal so that both axis scales count: length 10 gives h =
    // 7.071, and scales 1 and 3 give hypot(7.071, 21.213) = 22.36. Subtracting the two image
    // points cancels the translation.
    const double h = length / std::sqrt(2.0);
    const T_POINT2D in[2] = {{0, 0}, {h, h}};
    T_POINT2D out[2] = {in[0], in[1]};
    if (m_solver)
        m_solver->TransformPoints(in, out, 2);
    return std::hypot(out[1].X - out[0].X, out[1].Y - out[0].Y);
}

double CStandardRotoTraslaObj::TransformAngle(double angle) const
{
    // The sum is not brought back into one turn.
    return angle + (m_solver ? m_solver->GetRotation() : 0.0);
}

bool CStandardRotoTraslaObj::TransformImageParams(gcIMAGEPARAMS2* params) const
{
    return TransformImageParamsBy(m_solver.Get(), params);
}

double CStandardRotoTraslaObj::GetTranslationX() const
{
    T_POINT2D o{};
    TransformPoint({0, 0}, o);
    return o.X;
}

double CStandardRotoTraslaObj::GetTranslationY() const
{
    T_POINT2D o{};
    TransformPoint({0, 0}, o);
    return o.Y;
}
