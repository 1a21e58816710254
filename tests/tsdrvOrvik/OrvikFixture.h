#pragma once
// tsdrvOrvik loaded as a host loads it, and GSI16 rows written word by word.

#include "tests/support/DriverFixture.h"

#include <string>

class OrvikDriver : public DriverFixture {
protected:
    OrvikDriver() : DriverFixture("tsdrvOrvik", "orvik", 1040) {}
};

// One GSI16 word: index, four information characters, '+', the data right-aligned in 16 places
// with '0's in front, and a blank.
inline std::string GsiWord(int index, const char* info, const std::string& data)
{
    std::string d = data.size() < 16 ? std::string(16 - data.size(), '0') + data : data;
    char head[8];
    std::snprintf(head, sizeof head, "%02d%s+", index, info);
    return head + d + " ";
}
// Word 11 (or 41) with its block number.
inline std::string GsiName(int index, int block, const std::string& text)
{
    char info[8];
    std::snprintf(info, sizeof info, "%04d", block);
    return GsiWord(index, info, text);
}
// A text word of a code row, or a remark.
inline std::string GsiText(int index, const std::string& text)
{
    return GsiWord(index, "....", text);
}
// Angles in 1e-5 gon, lengths in tenths of a millimetre.
inline std::string GsiAngle(int index, double gon)
{
    return GsiWord(index, ".102", std::to_string(int64_t(gon * 1e5 + 0.5)));
}
inline std::string GsiLength(int index, double metres)
{
    return GsiWord(index, "..06", std::to_string(int64_t(metres * 1e4 + 0.5)));
}
inline QByteArray GsiRows(std::initializer_list<std::string> rows)
{
    QByteArray out;
    for (const std::string& r : rows)
        out += QByteArray::fromStdString("*" + r + "\r\n");
    return out;
}
