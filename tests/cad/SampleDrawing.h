#pragma once
// The drawing the CAD render tests and the cad_host demonstration show: every kind of entity on
// 0..1000 x 0..600, among them a hatch filled solid in palette red over a tenth of the extents.

class CCadManager;

namespace cadsample {
// The red hatch's rectangle.
inline constexpr double kHatchX0 = 80, kHatchY0 = 250, kHatchX1 = 380, kHatchY1 = 450;
void Build(CCadManager& m);
} // namespace cadsample
