#pragma once
// The document's 3D roto-translation of the selected points.

class CDocument;
struct SGeoRef3DResult;

// The selected points (and only points) carried by a fitted 3D similarity, as one undo step
// named by message 3031; nothing without an undo list, a CAD manager or a valid record.
void ApplyGeoRef3DToSelectedPoints(CDocument* document, const SGeoRef3DResult* result);
