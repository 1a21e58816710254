#pragma once
// The installed tsdrvTopcon and the fixtures of tests/data/topcon.

#include "tests/support/DriverFixture.h"
#include "tests/support/ReadTable.h"

class Topcon : public DriverFixture {
protected:
    Topcon() : DriverFixture("tsdrvTopcon", "topcon") {}
};

// A GTS-6 "?" measurement record: slope distance and horizontal distance in millimetres, angles A
// and B in ten-thousandths of the unit of the angle letter.
inline std::string Gts6Slope(int sd, int a, int b, int hd, char distanceLetter = 'm', char angleLetter = 'g')
{
    char t[64];
    std::snprintf(t, sizeof t, " ?%09d%c%07d%08d%c%09d", sd, distanceLetter, a, b, angleLetter, hd);
    return t;
}
