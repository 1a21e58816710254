#pragma once
// The undefined real and the tests every layer uses on reals: never compare with -1e100 by hand.

#include <cmath>

// Marks a missing coordinate, chainage, residual or elevation.
inline constexpr double UNDEFINED_REAL = -1e100;
// Marks differing values of several entities in property dialogs.
inline constexpr double DIFFERING_REAL = -1e101;
// Magnitude limits of a usable value: geometry and the engine, dialogs and reports.
inline constexpr double USABLE_LIMIT_GEOMETRY = 1e45;
inline constexpr double USABLE_LIMIT_DIALOG = 1e38;

inline bool IsUndefinedReal(double v)
{
    return v == UNDEFINED_REAL;
}
// NaN or the undefined real.
inline bool numRealIsNAN(double v)
{
    return std::isnan(v) || v == UNDEFINED_REAL;
}
// False for NaN, the infinities and the undefined real.
inline bool numRealIsFinite(double v)
{
    return std::isfinite(v) && v != UNDEFINED_REAL;
}
// Finite and within the limit (the undefined real never is).
inline bool IsUsableReal(double v, double limit = USABLE_LIMIT_GEOMETRY)
{
    return std::isfinite(v) && std::fabs(v) <= limit;
}

inline constexpr double PIGRE = 3.14159265358979323846;
inline constexpr double PIGRE2 = 6.283185307179586; // 2*pi as the double the program compares with

// The angle brought into [0, 2*pi); a non-finite angle is given back unchanged.
double angRound0_2PIGRE(double angle);
