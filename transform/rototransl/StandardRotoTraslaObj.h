#pragma once
// A roto-translation estimated from point couples by the 2D solver (IGfxRotoTrans), or loaded
// with a solved parameter record.

#include "platform/geometry/RotoTransSolver.h"
#include "transform/rototransl/RotoTraslaBaseObj.h"
#include "transform/rototransl/RotoTraslaCouple.h"

#include <QString>

#include <vector>

class CStandardRotoTraslaObj : public CRotoTraslaBaseObj {
public:
    CStandardRotoTraslaObj();

    void TransformPoint(const T_POINT2D& in, T_POINT2D& out) const override;
    void InverseTransformPoint(const T_POINT2D& in, T_POINT2D& out) const override;
    // Length of the image of a segment (0, 0)-(L/sqrt 2, L/sqrt 2).
    double TransformLength(double length) const override;
    double TransformAngle(double angle) const override;
    bool TransformImageParams(gcIMAGEPARAMS2* params) const override;
    // The image of the origin.
    double GetTranslationX() const override;
    double GetTranslationY() const override;

    virtual bool Reserved() { return false; }
    // Kind 14 without scale, else 16 when anisotropic, else 15.
    virtual bool ComputeClassic(bool withScale, bool anisotropic);

    int GetCoupleCount() const { return static_cast<int>(m_couples.size()); }
    // Throws std::out_of_range for an index outside 0..count-1.
    SRotoTraslaCouple& GetCouple(int index);
    const SRotoTraslaCouple& GetCouple(int index) const;
    SRotoTraslaCouple* AddCouple(const SRotoTraslaCouple& couple);
    void DeleteCouple(int index);
    void Clear() { m_couples.clear(); }

    // Estimates a kind from the used couples and stores every couple's residuals; false (and
    // every residual undefined) when nothing can be estimated. A used couple that lacks a
    // coordinate is left out of the estimation.
    bool Compute(int kind);
    bool IsComputed() const;
    bool IsAnisotropic() const;
    double GetResidualErrorE() const;
    double GetResidualErrorN() const;
    // Both refuse a null record or one whose size word is not 308.
    bool GetSolverParams(GfxRotoTransStreamableCoeffs* params) const;
    bool SetSolverParams(const GfxRotoTransStreamableCoeffs* params);
    // The solver's own record; false while nothing is solved.
    bool MakeFieldBookRecord(GfxRotoTransStreamableCoeffs& record) const override;
    // At least one couple, and every couple (used or not) has its four coordinates.
    bool AreCouplesComplete() const;

    // Couple-list files (".rtp", ".igr"). A failed load keeps the couples held before it.
    bool LoadCoupleList(const QString& path);
    bool SaveCoupleList(const QString& path) const;

    IGfxRotoTrans* Solver() const { return m_solver.Get(); }

private:
    void MarkResidualsUndefined();

    std::vector<SRotoTraslaCouple> m_couples;
    TSmartRef<IGfxRotoTrans> m_solver;
};
