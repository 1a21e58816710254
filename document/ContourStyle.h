#pragma once
// How the document draws the contour lines it builds: one record for the ordinary lines, one for
// the index lines. Sizes are in metres; the polylines take them in micrometres.

#include "platform/cadengine/CadTypes.h"

// The symbols and the layer are held by EUID: loading a drawing replaces every engine object,
// so a pointer would outlive its object. CDocument resolves them (GetContourPenSymbol and the
// others); an EUID that names nothing, or 0, stands for the manager's selected one at use.
struct SContourStyle {
    int32_t SmoothLevel = 3; // sign: negative fill, 0 none, positive cut
    int32_t SmoothParam = 15;
    uint32_t PenSymbolEUID = 0;
    uint32_t BrushSymbolEUID = 0;
    uint32_t LayerEUID = 0;
    tagCOLORSTRUCT Color = tagCOLORSTRUCT::Palette(7);
    double PenSymbolSize = 0.002;
    double BrushSymbolSize = 0.05;
    double PenThick = 0.0003;
    double BrushThick = 0.0001;
};
