#pragma once
// The walk path of a polyline: one straight element between each two valid vertices in a row, an
// invalid vertex breaking the path, closed when the polyline is closed or ends where it starts.

class CEntityPLine;
class TBrvWalkPath;

// Fills the path (cleared first); false when the polyline gives no element. With interpolate the
// path is then sampled along a curve through its corners.
bool BuildWalkPath(const CEntityPLine* pline, TBrvWalkPath& path, bool interpolate);
