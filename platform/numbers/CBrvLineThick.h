#pragma once
// Line thickness field: a distance field of quantity 2 (metres in the value).

#include "platform/numbers/CBrvDist.h"
#include "platform/numbers/NumUnits.h"

class CBrvLineThick : public CBrvDist {
public:
    CBrvLineThick(QLineEdit* control, double* value) : CBrvDist(control, value, NUM_KIND_THICK) {}
};
