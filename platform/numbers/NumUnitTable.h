#pragma once
// Inside the number layer: the distance unit table behind NumUnits.h.

#include <cstdint>
#include <span>

struct DistUnitEntry {
    int16_t code;
    double num; // metres in one unit = num / den
    double den;
    const char16_t* symbol;
};

std::span<const DistUnitEntry> DistUnitTable(int system);
const DistUnitEntry* FindDistUnit(int system, int code);
