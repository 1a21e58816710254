#pragma once
// The build parameters of an arc as the arc commands keep them: the build mode, the defining
// vertices with their points (by EUID) and unique ids, and the derived values some modes need.

#include "platform/cadengine/SVertex.h"

class CCadManager;
class CEntityArc;

struct TArcBuildParams {
    int32_t Mode = 6;
    SVertex Vertex[3]; // coordinates, colour and thickness; no vertex object or point kept
    uint32_t PointEUID[3] = {};
    gcUNIQUEID VertexUID[3] = {};
    bool Circle = false;
    double Radius = 1.0;
    double StartAngle = 0.0;
    double EndAngle = 3.14159265358979323846;
    bool Invert = false;

    // Reads what the mode uses, as the arc stands.
    void Read(const CEntityArc* arc);
    // Builds the arc's geometry from the kept values; a point that no longer resolves leaves its
    // vertex free at the kept coordinates. The vertices get their kept unique ids back, or the
    // new ones are kept. False for an unknown mode or a degenerate geometry.
    bool Apply(CEntityArc* arc, const CCadManager* mgr);
};
