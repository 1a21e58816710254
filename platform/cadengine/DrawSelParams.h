#pragma once
// How an interactive tool or a document operation transforms the selection: the operation, its
// parameters, and the calculations that give each entity its new geometry.

#include "platform/cadengine/CadTypes.h"

#include <cstdint>

struct I3DModel;

struct SDrawSelParams {
    enum EOperation : int32_t { Move = 1, Rotate = 2, Scale = 3, Mirror = 4, PointPairs = 5 };
    // Elevation rules of a move (the variant).
    enum EElevation : int32_t { KeepZ = 0, SetZ = 1, AddZ = 2, ModelZ = 3 };

    int32_t Operation = 0;
    int32_t Variant = 0;
    double MoveX = 0.0;
    double MoveY = 0.0;
    double Angle = 0.0; // radians, counter-clockwise
    double X1 = 0.0;    // rotation or scale centre; first point of a mirror axis or of point pairs
    double Y1 = 0.0;
    double X2 = 0.0; // second point of a mirror axis or of point pairs
    double Y2 = 0.0;
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    double Reserved[6] = {}; // room the engine keeps for its own use
    double Elevation = 0.0;
    I3DModel* Model = nullptr; // elevation rule 3; not owned

    // The new position of a point; Z follows the elevation rule of a move and is kept otherwise.
    void CALCULATE(double& x, double& y, double& z) const;
    // The new direction of an angle (radians).
    double CALCULATE_ANG(double angle) const;
    // The new length of a distance, and of the two scale factors of a reference.
    double CALCULATE_DIST(double d) const;
    double CALCULATE_DIST_X(double d) const;
    double CALCULATE_DIST_Y(double d) const;
    // The new placement of a raster image; false when it did not change (or cannot be carried).
    bool CALCULATE_IMAGEPARAMS(gcIMAGEPARAMS2& params) const;

private:
    // The plane part as x' = a x + b y + c, y' = d x + e y + f.
    void Affine(double& a, double& b, double& c, double& d, double& e, double& f) const;
};
static_assert(sizeof(SDrawSelParams) == 144, "the record keeps its designed size");
