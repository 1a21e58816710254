#pragma once
// What the advanced merge of two TINs is told by its dialog: where the result goes (a new model
// with its name, layer, colour, thickness and mode, or the base model) and the colours and
// switches the engine's merge takes.

#include "platform/cadengine/CadTypes.h"

#include <QByteArray>

#include <cstdint>

struct sMergeTrgParams {
    bool newModel = false;
    QByteArray name;
    QByteArray layer;
    tagCOLORSTRUCT color;
    double penThick = 0.0004;
    int32_t mode = 31;
    tagCOLORSTRUCT secondColor;
    tagCOLORSTRUCT thirdColor;
    bool flag1 = false;
    bool flag2 = false;
};
