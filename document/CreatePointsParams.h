#pragma once
// The options of turning the selected entities into survey points (CDocument::
// CreatePointsOnSelection), passed by value. It holds pointers, so its layout is our own.

#include "platform/cadengine/CadTypes.h"

#include <cstdint>

struct I3DModel;
class CPointSymbol;
class CLayer;

struct SCreatePointsParams {
    bool CharPoints = true; // polyline vertices, arc ends and middle, circle quadrants, texts
    bool Center = false;    // polyline centroid, arc centre
    bool ByStep = false;
    bool EqualParts = false;
    int32_t PartCount = 0;
    double Step = 1.0;
    int32_t ElevationMode = 1; // 1 from the entity, 2 fixed, 3 from the terrain model
    double FixedElevation = 0.0;
    I3DModel* Model = nullptr;
    double SymbolSize = 0.002;
    CPointSymbol* Symbol = nullptr;
    tagCOLORSTRUCT Color = tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER);
    double OverlapDistance = 0.001; // a point nearer than this counts as already there
    CLayer* Layer = nullptr;
    bool LinkOnly = false; // link vertices to existing points, never make points
};
