#pragma once
// Engine colours in test expectations: equal as the engine compares them.

#include "platform/cadengine/CadTypes.h"

inline bool operator==(const tagCOLORSTRUCT& a, const tagCOLORSTRUCT& b)
{
    return CMP_GC_COLOR(a, b);
}
