#pragma once
// tsdrvOthers loaded as a host loads it.

#include "tests/support/DriverFixture.h"

#include <QByteArray>

#include <initializer_list>
#include <utility>

class OthersDriver : public DriverFixture {
protected:
    OthersDriver() : DriverFixture("tsdrvOthers", "others", 1040) {}
};

// A Zeiss row: each text placed at its first column.
inline QByteArray ZeissRow(std::initializer_list<std::pair<int, const char*>> fields)
{
    QByteArray row;
    for (const auto& [column, text] : fields) {
        if (row.size() < column - 1)
            row += QByteArray(column - 1 - row.size(), ' ');
        row += text;
    }
    return row + "\r\n";
}
