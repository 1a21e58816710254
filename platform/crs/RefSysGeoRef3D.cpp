/*
 * Fits a scale, a rotation and a translation to weighted point couples, and applies such a result
 * to single points. Solve resets the stored result to an identity marked as failed, and Fit clears
 * that mark as its last step, so an early return there means no result. The applier takes its own
 * copy of the matrix and depends on the solver no further.
 */
#include "platform/crs/RefSysGeoRef3D.h"

#include "platform/crs/RefSysEuler.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kUndefined = -1e100;

bool Usable(const SGeoRef3DCouple& c)
{
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(c.src[i]) || !std::isfinite(c.dst[i]) || c.src[i] == kUndefined || c.dst[i] == kUndefined)
            return false;
    return std::isfinite(c.weight) && c.weight > 0;
}

// Rotations about X, Y, Z whose product Rz Ry Rx is r.
Eigen::Vector3d EulerXYZ(const Eigen::Matrix3d& r)
{
    // The hypotenuse is the size of cos b and never negative, so b lies between -90 and 90
    // degrees. Near those ends both atan2 arguments for a and c vanish, which is why a is set to 0
    // there.
    const double cb = std::hypot(r(0, 0), r(1, 0));
    const double b = std::atan2(-r(2, 0), cb);
    if (cb < 1e-9) // gimbal lock: only the difference (or sum) of a and c is fixed; put it in c
        return {0.0, b, std::atan2(-r(0, 1), r(1, 1))};
    return {std::atan2(r(2, 1), r(2, 2)), b, std::atan2(r(1, 0), r(0, 0))};
}

class TGeoRef3D final : public TComObject<CRefSysGeoRef3D> {
public:
    void SetMode(int mode) override { m_Mode = mode; }
    void ClearCouples() override { m_Couples.clear(); }
    void AddCouple(const SGeoRef3DCouple* couple) override
    {
        if (couple)
            m_Couples.push_back(*couple);
    }
    int GetCoupleCount() const override { return static_cast<int>(m_Couples.size()); }
    bool GetCouple(int index, SGeoRef3DCouple* out) const override
    {
        if (!out || index < 0 || index >= GetCoupleCount())
            return false;
        *out = m_Couples[size_t(index)];
        return true;
    }
    bool SetCouple(int index, const SGeoRef3DCouple* couple) override
    {
        if (!couple || index < 0 || index >= GetCoupleCount())
            return false;
        m_Couples[size_t(index)] = *couple;
        return true;
    }
    bool DeleteCouple(int index) override
    {
        if (index < 0 || index >= GetCoupleCount())
            return false;
        m_Couples.erase(m_Couples.begin() + index);
        return true;
    }
    const SGeoRef3DResult* Solve() override
    {
        // The same object is filled again on each call, so a pointer from an earlier Solve shows
        // the new values.
        m_Result = SGeoRef3DResult();
        m_Result.kind = 1;
        if (m_Mode == 1 || m_Mode == 2)
            Fit();
        return &m_Result;
    }

private:
    // Weighted least-squares similarity in closed form: centroids, cross-covariance, its SVD with
    // the reflection removed, then the scale from the singular values.
    void Fit()
    {
        std::vector<const SGeoRef3DCouple*> used;
        double wsum = 0;
        for (const SGeoRef3DCouple& c : m_Couples)
            if (Usable(c)) {
                used.push_back(&c);
                wsum += c.weight;
            }
        // Weights that are finite one by one can still add up to infinity, which would spoil the
        // means.
        if (used.size() < 3 || !(wsum > 0) || !std::isfinite(wsum))
            return;
        Eigen::Vector3d ms = Eigen::Vector3d::Zero(), md = Eigen::Vector3d::Zero();
        for (const SGeoRef3DCouple* c : used) {
            ms += c->weight * Eigen::Vector3d(c->src);
            md += c->weight * Eigen::Vector3d(c->dst);
        }
        ms /= wsum;
        md /= wsum;
        Eigen::Matrix3d cross = Eigen::Matrix3d::Zero(), covS = Eigen::Matrix3d::Zero(),
                        covD = Eigen::Matrix3d::Zero();
        double varS = 0;
        for (const SGeoRef3DCouple* c : used) {
            const Eigen::Vector3d s = Eigen::Vector3d(c->src) - ms, d = Eigen::Vector3d(c->dst) - md;
            // Destination times source transposed makes U times V transposed turn source
            // directions into destination ones; the opposite order would give the inverse
            // rotation.
            cross += c->weight * d * s.transpose();
            covS += c->weight * s * s.transpose();
            covD += c->weight * d * d.transpose();
            varS += c->weight * s.squaredNorm();
        }
        cross /= wsum;
        covS /= wsum;
        covD /= wsum;
        varS /= wsum;
        // The comparison is negated so that NaN is refused too, as are sources that all coincide.
        if (!cross.allFinite() || !(varS > 0))
            return;
        // Points on one line leave the rotation about that line free.
        for (const Eigen::Matrix3d* cov : {&covS, &covD}) {
            // The second singular value measures the spread across the main direction. Points in a
            // plane pass, since only their third value is 0; points on a line fail.
            const Eigen::Vector3d sv = Eigen::JacobiSVD<Eigen::Matrix3d>(*cov).singularValues();
            if (!(sv(0) > 0) || sv(1) <= sv(0) * 1e-12)
                return;
        }
        Eigen::JacobiSVD<Eigen::Matrix3d> svd(cross, Eigen::ComputeFullU | Eigen::ComputeFullV);
        Eigen::Vector3d sign(1, 1, 1);
        // A negative product means that the best orthogonal fit would mirror the points. Singular
        // values come in falling order, so turning the sign of the last one gives up the least.
        if (svd.matrixU().determinant() * svd.matrixV().determinant() < 0)
            sign(2) = -1;
        const Eigen::Matrix3d rot = svd.matrixU() * sign.asDiagonal() * svd.matrixV().transpose();
        // If the destinations are the sources doubled, the singular values add up to 2 * varS and
        // the scale is 2.
        const double scale = svd.singularValues().dot(sign) / varS;
        // The translation is what remains once the source centroid has been turned and scaled, so
        // that it lands on the destination centroid.
        const Eigen::Vector3d t = md - scale * rot * ms;
        const Eigen::Vector3d angles = EulerXYZ(rot);
        if (!rot.allFinite() || !std::isfinite(scale) || !(scale > 0) || !t.allFinite() || !angles.allFinite())
            return;
        // Rows 0 to 2 of the first three columns are filled; the bottom row keeps the 0, 0, 0, 1
        // of the reset result.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                m_Result.matrix[4 * c + r] = scale * rot(r, c);
        for (int r = 0; r < 3; ++r) {
            m_Result.matrix[12 + r] = t(r);
            m_Result.values[r] = t(r);
            m_Result.values[3 + r] = angles(r);
        }
        m_Result.values[6] = scale;
        m_Result.error = 0;
    }

    int m_Mode = 2;
    std::vector<SGeoRef3DCouple> m_Couples;
    SGeoRef3DResult m_Result;
};

class TGeoRef3DApplier final : public TComObject<CRefSysGeoRef3DApplier> {
public:
    bool Init(const SGeoRef3DResult* result) override
    {
        // A refused record also switches off an applier that was valid before.
        m_Valid = result && result->error == 0;
        if (m_Valid)
            std::copy(std::begin(result->matrix), std::end(result->matrix), m_Matrix);
        return m_Valid;
    }
    bool Apply(const double in[3], double out[3]) const override
    {
        if (!m_Valid) {
            for (int r = 0; r < 3; ++r)
                out[r] = in[r];
            return false;
        }
        // The sums go to a temporary first, so in and out may be the same array; writing out[0]
        // directly would change the input of the next rows.
        double v[3];
        for (int r = 0; r < 3; ++r)
            v[r] = m_Matrix[r] * in[0] + m_Matrix[4 + r] * in[1] + m_Matrix[8 + r] * in[2] + m_Matrix[12 + r];
        for (int r = 0; r < 3; ++r)
            out[r] = v[r];
        return true;
    }

private:
    bool m_Valid = false;
    double m_Matrix[16] = {};
};

} // namespace

HRESULT refsysAllocGeoRef3D(CRefSysGeoRef3D** out)
{
    if (!out)
        return E_POINTER;
    *out = new TGeoRef3D();
    return S_OK;
}

HRESULT refsysAllocGeoRef3DApplier(CRefSysGeoRef3DApplier** out)
{
    if (!out)
        return E_POINTER;
    *out = new TGeoRef3DApplier();
    return S_OK;
}
