#pragma once
// The values of a layer that the layer commands set, by value.

#include "platform/cadengine/CadTypes.h"

#include <QString>

struct SLayerState {
    bool Printable = true;
    bool Frozen = false;
    bool Visible = true;
    gcTHICKNESSINMICRONS PenThick = 100.0f;
    tagCOLORSTRUCT Color;
    QString Name;
};
