#pragma once
// tsdrvTrimble loaded as a host loads it, and M5 rows laid out column by column.

#include "tests/support/DriverFixture.h"
#include "tests/support/ReadTable.h"

#include <QString>

class TrimbleDriver : public DriverFixture {
protected:
    TrimbleDriver() : DriverFixture("tsdrvTrimble", "trimble", 1040) {}
};

struct TM5Block {
    const char* type = "  ";
    const char* value = "";
    const char* unit = "";
};

// A row of 119 characters: address, block 1 (type and 27 characters of text), blocks 2 to 4 and
// the status character.
inline QByteArray M5Row(int address, const char* type1, const QString& text, TM5Block b2 = {}, TM5Block b3 = {},
                        TM5Block b4 = {}, char status = ' ')
{
    auto block = [](const TM5Block& b) {
        return QStringLiteral("%1 %2 %3")
            .arg(QLatin1String(b.type), -2)
            .arg(QLatin1String(b.value), 14)
            .arg(QLatin1String(b.unit), -4);
    };
    const QString row = QStringLiteral("For M5|Adr %1|%2 %3|%4|%5|%6|%7")
                            .arg(address, 5, 10, QLatin1Char('0'))
                            .arg(QLatin1String(type1), -3)
                            .arg(text, -27)
                            .arg(block(b2), block(b3), block(b4))
                            .arg(QLatin1Char(status));
    return row.toLatin1();
}
// Block 1 text of the models that keep the code in 1-15, the station in 16-21, the point in 22-27.
inline QString M5Text(const char* code, const char* station, const char* point)
{
    return QStringLiteral("%1%2%3")
        .arg(QLatin1String(code), -15)
        .arg(QLatin1String(station), -6)
        .arg(QLatin1String(point), 6);
}
