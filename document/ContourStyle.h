#pragma once
// How the document draws the contour lines it builds: one record for the ordinary lines, one for
// the index lines. Sizes are in metres; the polylines take them in micrometres.

#include "platform/cadengine/CadTypes.h"

class CPenSymbol;
class CBrushSymbolBrevant;
class CLayer;

struct SContourStyle {
    int32_t SmoothLevel = 3; // sign: negative fill, 0 none, positive cut
    int32_t SmoothParam = 15;
    CPenSymbol* PenSymbol = nullptr;         // null: the manager's selected one at use
    CBrushSymbolBrevant* BrushSymbol = nullptr;
    CLayer* Layer = nullptr;                 // null: the manager's selected one at use
    tagCOLORSTRUCT Color = tagCOLORSTRUCT::Palette(7);
    double PenSymbolSize = 0.002;
    double BrushSymbolSize = 0.05;
    double PenThick = 0.0003;
    double BrushThick = 0.0001;
};
