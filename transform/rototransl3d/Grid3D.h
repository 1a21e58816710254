#pragma once
// What the 3D roto-translation grids share: the number kinds of X, Y, Z and the row height.

#include "platform/numbers/NumUnits.h"

class QWidget;

inline constexpr int kGrid3DAxisKinds[3] = {NUM_KIND_EAST, NUM_KIND_NORTH, NUM_KIND_ELEVATION};

// The larger of the heights a combo box and an edit box need with the grid's font, so that an
// in-place editor fits its row.
int Grid3DRowHeight(const QWidget* grid);
