#pragma once
// Mixes two colours channel by channel: percent is the share of target in the result (values
// outside 0..100 extrapolate and clamp). System colours blend as their present RGB value; the
// result is always a plain RGB value.

#include "platform/ui/VclColors.h"

TColor BlendColors(TColor base, TColor target, int percent);
