#pragma once
// The pieces that turn loose lines into a network that a planar graph can be built from, shared
// by parcel processing and by closed polygons from selected lines:
// - the segment walk of a polyline and the colour and thickness of a segment (its end vertex's,
//   with the polyline's own standing in for "as entity" and 0);
// - the colour letter of a vertex ("R", "V", "N" by its dominant screen colour component), and red
//   segments;
// - which polylines parcel processing uses (IsProcessablePolyline);
// - three collectors of the points where one segment S-E is crossed by other polylines, ordered
//   from S. The caller empties the output list; a collector only appends and reorders. The end
//   point comes before the start point in every call.
//
// Candidate polylines are found through the drawing's spatial index and visited in the drawing
// order, so the result is the one a walk over every polyline would give. Segments with an
// unusable vertex (undefined, NaN, beyond 1e45) are skipped.

#include "platform/cadengine/CadTypes.h"
#include "platform/cadengine/SVertex.h"
#include "platform/geometry/GeoTypes.h"

#include <functional>
#include <vector>

class CCadManager;
class CCadEntity;
class CAuxDataKey;
class CDrawing;
class CEntityPLine;
class CGrafoObject;
class CGhostPLine;

using TPointList = std::vector<T_POINT3D>;

// Calls f(start, end) for each segment, the closing one of a closed polyline included, in order;
// f returns false to stop. A polyline without a second vertex has no segment.
void WalkPLineSegments(const CEntityPLine* pline, const std::function<bool(const SVertex& a, const SVertex& b)>& f);

// The colour and thickness (micrometres) a segment ending at `end` is drawn with.
tagCOLORSTRUCT SegmentColor(const CEntityPLine* pline, const SVertex& end);
gcTHICKNESSINMICRONS SegmentThickness(const CEntityPLine* pline, const SVertex& end);

// "R", "V" or "N" for a vertex colour record of the polyline: kind 255 takes the polyline's
// colour, then kind 254 its layer's, and a palette index the palette's screen colour.
QChar ColorLetter(const CCadEntity* pline, const tagCOLORSTRUCT& vertexColor);
bool IsRedSegment(const CEntityPLine* pline, const SVertex& end);

// Continuous or no pen symbol, and parcel data that does not say "do not process".
bool IsProcessablePolyline(const CCadEntity* entity);
// The same with the manager's key of that flag looked up beforehand (null: no entity has it).
bool IsProcessablePolyline(const CCadEntity* entity, CAuxDataKey* key);
CAuxDataKey* ProcessFlagKey(CCadManager* m);

// The crossings of S-E with the processable polylines of `drawing`; a crossing within 0.001 of an
// end of either segment is not one.
void CollectCrossingPoints(CCadManager* m, CDrawing* drawing, TPointList& out, const T_POINT3D& e, const T_POINT3D& s);
// S, the crossings with the red segments of the processable polylines of `drawing`, then E.
void CollectRedLineSplitPoints(CCadManager* m, CDrawing* drawing, TPointList& out, const T_POINT3D& e,
                               const T_POINT3D& s);
// S, the crossings with every selected polyline (the split one included), then E. A crossing
// takes the crossing line's interpolated elevation, or S-E's own when that one is undefined or
// `keepOwnElevation` is set (contour lines keep their height).
void CollectSelectionSplitPoints(CCadManager* m, TPointList& out, bool keepOwnElevation, const T_POINT3D& e,
                                 const T_POINT3D& s);

// A segment's thickness as the second attribute of a graph edge, and back.
uint32_t ThicknessToEdgeAttr(gcTHICKNESSINMICRONS thick);
gcTHICKNESSINMICRONS EdgeAttrToThickness(uint32_t attr);
// The ghost takes one vertex per node of the face, with the colour and thickness of the edge that
// reaches it and the EUID of its point; a last vertex repeating the first within 0.0001 is dropped.
void FaceToGhost(CGrafoObject& graph, int face, CGhostPLine& ghost);
