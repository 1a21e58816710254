#pragma once
// The installed tsdrvTopcon and the fixtures of tests/data/topcon.

#include "tests/support/DriverFixture.h"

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

// The names of stations, observations or known points, joined by ','.
inline std::string JsonNames(const QJsonArray& objects)
{
    QStringList names;
    for (const QJsonValue& o : objects)
        names << NameOf(o.toObject());
    return names.join(',').toStdString();
}
