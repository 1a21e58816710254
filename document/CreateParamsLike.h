#pragma once
// Create parameters of a new polyline or arc that looks like an existing one: name, symbols,
// layer, thicknesses, sizes, colour and shape settings. The caller sets the code and tag; the new
// entity is created selected.

#include "document/CmdEntity/CUCmd_Arc_Base.h"
#include "document/CmdEntity/CUCmd_PLine_Base.h"

class CEntityArc;
class CEntityPLine;

// Only the look and shape settings of `source` (name, symbols, layer, thicknesses, sizes,
// colour, smoothing, vertex drawing, TIN flags), into parameters the caller has begun.
void TakePLineLook(CUCmd_PLine_CreateEntity_Params& r, const CEntityPLine* source);
CUCmd_PLine_CreateEntity_Params PLineCreateParamsLike(CCadManager* m, const CEntityPLine* source);
// With the source's defining vertices, mode and angles.
CUCmd_Arc_CreateEntity_Params ArcCreateParamsLike(CCadManager* m, const CEntityArc* source);
