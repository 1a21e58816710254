#pragma once
// A square root that never raises: the root of |x|, the undefined real (-1e100) for an infinite,
// not-a-number or out-of-range (beyond ±1e38) argument.

double SafeSqrt(double x);
