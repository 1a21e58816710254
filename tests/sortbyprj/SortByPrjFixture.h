#pragma once
// A drawing for the sort-by-projection tests: a polyline and points with comments.

#include <QString>

#include <vector>

class CCadManager;
class CEntityPLine;
class CEntityPoint;

struct SPtSpec {
    double X, Y, Z;
    QString Code;
    QString Comment;
};

CEntityPLine* AddPLine(CCadManager& m, const std::vector<std::vector<double>>& xyz);
CEntityPoint* AddPoint(CCadManager& m, const SPtSpec& p);
// A kerb along the X axis from 0 to 100 with elevations 10 to 11, and points scattered along it
// out of order; everything selected (the polyline first).
void BuildKerb(CCadManager& m, std::vector<CEntityPoint*>* points = nullptr);
