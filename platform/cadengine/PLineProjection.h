#pragma once
// Chainage along a polyline: the projection of a plan point (chainage, offset, foot) and the
// polyline's elevation at a chainage. A projector takes the vertices once, so that many points
// can be projected on one polyline without walking its vertex chain again.
//
// Rules: the foot is the nearest point of the polyline, the lower chainage winning a tie; a
// point whose nearest point is an end of an open polyline is projected on the end segment
// extended, so points past the ends keep their order (chainages below the start or above the
// end). The offset is negative left of the polyline's direction. Vertices without usable plan
// coordinates are left out; segments of no length count for nothing.

#include <vector>

class CEntityPLine;

struct SPLineProjection {
    double Chainage = -1e100;
    double Offset = -1e100;
    double FootX = -1e100;
    double FootY = -1e100;
};

class CPLineProjector {
public:
    // startChainage: the chainage of the first vertex.
    CPLineProjector(const CEntityPLine& pline, double startChainage);

    // At least one segment of positive length.
    bool IsValid() const { return m_FirstSeg >= 0; }
    // False (out untouched) for an unusable point or a polyline without length.
    bool Project(double x, double y, SPLineProjection& out) const;
    // Elevation at a chainage, linear between the two vertices around it (along the end
    // segments extended beyond the ends of an open polyline); undefined when either of them has
    // no usable elevation, or for an unusable chainage.
    double QuotaByProg(double chainage) const;
    // Plan length.
    double GetLength() const;
    // The point at a chainage (clamped to the polyline's range), moved by the offset square to
    // the segment it lies on (positive right). False when the projector is not valid or the
    // chainage is unusable.
    bool PointAt(double chainage, double offset, double& x, double& y) const;

private:
    struct SNode {
        double X, Y, Z, Prog;
    };
    double SegQuota(int seg, double chainage) const;

    std::vector<SNode> m_N; // a closed polyline repeats its first vertex at the end
    bool m_Closed = false;
    int m_FirstSeg = -1; // first and last segments of positive length
    int m_LastSeg = -1;
};
