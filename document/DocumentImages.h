#pragma once
// The document's raster image operations, each one undo step: placing an image from a file, from
// a solved point-pair transformation (the solver a CStandardRotoTraslaObj holds) or by a new
// georeference; unlocking; the correction grid of a four-corner ghost; scaling a text or an
// image by two factors.

#include <QString>

#include <cstdint>

class CCadEntity;
class CDocument;
class CEntityImage;
class CGhostPLine;
struct gcIMAGEPARAMS2;
struct IGfxRotoTrans;
namespace KImgMgr {
struct ILImage;
}

// A new image from a file and a placement (size field 140), at the bottom of the drawing order;
// the last image of the drawing, or none for a missing argument. With fitView the main view
// shows the image whole.
CEntityImage* CreateImageEntity(CDocument* doc, const QString& path, const gcIMAGEPARAMS2& params,
                                uint32_t imageFlags, bool fitView);
// The correction grid (4 x 4) of the ghost's four corners; nothing for another vertex count.
// The grid made, or null.
CCadEntity* CreateImageCorrRefGrid(CDocument* doc, CGhostPLine* ghost);
// A text's font size by the larger factor; an image placed by its own scales (mode 0) by the two
// factors along its sides; anything else, nothing.
void ScaleTextOrImage(CDocument* doc, CCadEntity* e, double factor1, double factor2);
// A new image placed by a solved transformation (kinds 8, 13, 15, 16, 20, 17), created selected;
// nothing for another kind. imageFlags: the image's flags word (0 from the georeferencing).
void CreateGeoreferencedImage(CDocument* doc, const QString& path, KImgMgr::ILImage* image, int32_t imageFlags,
                              IGfxRotoTrans* transform);
// The first selected image placed by the transformation; the similarity kinds leave it locked,
// the affine kind keeps its lock as it was.
void GeoreferenceSelectedImage(CDocument* doc, IGfxRotoTrans* transform);
// Clears the position lock of the selected images (no step when none was locked).
void UnlockSelectedImages(CDocument* doc);
