#pragma once
// What the zoomed detail is made of: the area of the drawing, where and how large the detail is
// drawn, its clipping, frames and link line.

#include "platform/cadengine/CadTypes.h"

class CGCadView;
class CLayer;

struct SZoomedDetailParams {
    CGCadView* View = nullptr;
    CLayer* Layer = nullptr; // none: the manager's selected layer
    int32_t ClipKind = 1;    // 0 none, 1 rectangle, 2 circle
    bool LinkLine = true;
    bool SourceFrame = true; // the frame that highlights the area
    tagCOLORSTRUCT FrameColor = tagCOLORSTRUCT::Palette(7);
    tagCOLORSTRUCT LinkColor = tagCOLORSTRUCT::Palette(7);
    double FrameThick = 0.0001; // metres
    double LinkThick = 0.0001;
    double ScaleX = 1, ScaleY = 1;
    double X = 0, Y = 0;   // where the detail is centred
    double X1 = 0, Y1 = 0; // two opposite corners of the area
    double X2 = 0, Y2 = 0;
};
