#pragma once
// The outline of one hatch path in drawing units. A vertex's bulge bends the side to the next
// vertex (the last vertex's, the closing side) into an arc: the tangent of a quarter of the
// arc's included angle, positive counterclockwise. Drawing, picking and extents all take the
// arcs from here.

#include "platform/cadengine/CadTypes.h"

#include <QImage>
#include <QPolygonF>
#include <QRect>

#include <vector>

struct SCadBox;

// The path's corners with each bulged side replaced by chords that stray at most `tolerance`
// from its arc (tolerance 0: a ten-thousandth of the arc's radius). Vertices that are not
// usable coordinates are left out, as the sides through them.
void HatchRingPoints(const gcHATCHPATHVERTEX* v, int count, double tolerance, std::vector<T_POINT2D>& out);

// Grows `box` (started empty by the caller with `any` false) by the path, arcs to their
// outermost points; false when the path had no usable vertex.
bool HatchRingBounds(const gcHATCHPATHVERTEX* v, int count, SCadBox& box, bool& any);

class CCadEntity;
// The outline of a boundary entity as a hatch path: a polyline's vertices, a full circle as two
// half circles. False (nothing) for other entities and for a polyline without three vertices.
bool HatchPathFromEntity(const CCadEntity* e, std::vector<gcHATCHPATHVERTEX>& out);

// The rings that bound what a hatch of the given fill mode covers, filled odd-even, from its
// paths' rings (pixels or drawing units alike):
// 0 the paths alternate where they overlap (the rings themselves); 1 only what exactly one path
// covers; 2 only what every path covers; 3 what two or more paths cover; 4 the union of the
// paths; 5 the first path less the others. Another mode draws as 0.
std::vector<QPolygonF> HatchFillModeRings(const std::vector<QPolygonF>& rings, int mode);

// The area a hatch of the given fill mode covers and the length of that area's outline, from its
// paths' rings (each ring odd-even on its own, combined as HatchFillModeRings combines them). The
// work grows with the sides and with the crossings of the rings; false, with nothing measured,
// when they cross one another or themselves so often that it would pass `budget` steps beyond
// those the sides take anyway.
bool HatchCoveredMeasures(const std::vector<QPolygonF>& rings, int mode, double& area, double& perimeter,
                          size_t budget = 10'000'000);

// The pixel rows a fill of the rings must walk within `clip`: each side counts the rows it
// crosses. A plain outline crosses each row a few times; one that crosses itself over and over
// (a star of long spikes) crosses it thousands of times, where a general path fill slows down
// past any use.
double HatchRowCrossings(const std::vector<QPolygonF>& rings, const QRect& clip);

// Which pixels of `clip` a hatch of the given fill mode covers, its rings in pixels: a pixel is
// covered when its centre is, each ring odd-even on its own and the rings combined by the mode as
// HatchFillModeRings combines them. An Alpha8 picture of the clip's size, 255 where covered (null
// when there is no memory for it). The work grows with the rows the sides cross and the clip's
// pixels (once for up to 64 rings in modes 1 to 5), never with the crossings of the outlines
// with one another.
QImage HatchCoverageMask(const std::vector<QPolygonF>& rings, int mode, const QRect& clip);
