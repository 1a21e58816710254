#pragma once
// A dynamic constraint: an element of the drawing (or of the running tool's ghost) that the user
// acquired by resting the pointer on it. While held it pulls pointer positions onto construction
// lines derived from it (perpendicular, tangent, parallel, extension).

#include "platform/geometry/GeoTypes.h"

#include <cstdint>

class CDinamicConstraint {
public:
    CDinamicConstraint() = default;
    virtual ~CDinamicConstraint() = default;
    // The two points that define the constraint's own line; false when it has none.
    virtual bool GetSegment(T_POINT2D& first, T_POINT2D& second) const { return false; }
    // Each answers the point p is pulled to and, in dist2, the squared distance from p to it; when
    // the construction does not apply: p itself and the largest double.
    virtual T_POINT2D Ortho(const T_POINT2D& ref, const T_POINT2D& p, double& dist2) const = 0;
    virtual T_POINT2D Tangent(const T_POINT2D& ref, const T_POINT2D& p, double& dist2) const = 0;
    virtual T_POINT2D Parallel(const T_POINT2D& ref, const T_POINT2D& p, double& dist2) const = 0;
    virtual T_POINT2D Extension(const T_POINT2D& p, double& dist2) const = 0;

    const T_POINT2D& GetAcquisitionPoint() const { return m_Acquired; }
    void SetAcquisitionPoint(const T_POINT2D& p) { m_Acquired = p; }
    bool GetCharacteristicPoints() const { return m_CharPoints; }
    void SetCharacteristicPoints(bool on) { m_CharPoints = on; }
    double GetCaptureDistance() const { return m_Capture; }
    void SetCaptureDistance(double squared) { m_Capture = squared; }
    uint32_t GetEntityId() const { return m_EntityId; }

    // The pointer is within the capture distance of the acquisition point.
    bool IsNear(const T_POINT2D& p) const;
    bool IsSameSegment(const T_POINT2D& a, const T_POINT2D& b) const;

protected:
    explicit CDinamicConstraint(uint32_t entityId) : m_EntityId(entityId) {}

    T_POINT2D m_Acquired;
    double m_Capture = 0; // squared
    bool m_CharPoints = false;
    uint32_t m_EntityId = 0; // 0 for a segment of a tool's ghost
};

// Plane helpers the constraints and their manager share.
namespace dyncon {
// A line through a point along a direction; unusable when the direction is null.
struct SLine {
    T_POINT2D P;
    double DX = 0, DY = 0;
};
bool LineThrough(const T_POINT2D& a, const T_POINT2D& b, SLine& out);
SLine Perpendicular(const SLine& l, const T_POINT2D& through);
T_POINT2D Project(const SLine& l, const T_POINT2D& p);
bool Intersect(const SLine& a, const SLine& b, T_POINT2D& out);
double Dist2(const T_POINT2D& a, const T_POINT2D& b);
// Surveying azimuth from a to b (from north, clockwise) in 0..2*pi.
double Azimuth(const T_POINT2D& a, const T_POINT2D& b);
double Normalize2Pi(double a);
T_POINT2D Polar(const T_POINT2D& o, double azimuth, double distance);
} // namespace dyncon
