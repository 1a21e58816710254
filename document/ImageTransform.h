#pragma once
// The mode-0 placement of a raster image that a solved point-pair transformation gives: the
// transformation (the solver a CStandardRotoTraslaObj holds) carries the image's pixel corners
// (v up from the lower-left corner).

#include "platform/geometry/GeoTypes.h"

namespace KImgMgr {
struct ILImage;
}
struct IGfxRotoTrans;

// centre = T(W/2, H/2); rotation = direction angle of T(0,0) -> T(W,0); each factor = the
// image's size on paper along that side / the drawing length of the transformed side (the
// reciprocal of its scale). Kind 8, and 15 (the isotropic classic kind), take the mean of the two
// factors.
// Without image or transform, or for a kind that does not place an image this way, the defaults
// stay: centre (0, 0), rotation 0, factors 100.
void ComputeImageTransformFromRotoTrasla(KImgMgr::ILImage* image, IGfxRotoTrans* transform,
                                         T_POINT2D& centre, double& rotation, double& factorY, double& factorX);
