#include "platform/numbers/RealValue.h"

double angRound0_2PIGRE(double angle)
{
    if (!std::isfinite(angle))
        return angle;
    double a = std::fmod(angle, PIGRE2);
    if (a < 0)
        a += PIGRE2;
    if (a >= PIGRE2) // -tiny + 2*pi rounds up to 2*pi
        a = 0;
    return a;
}
