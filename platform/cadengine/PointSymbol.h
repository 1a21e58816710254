/*
 * Files a symbol under the point-symbol list through its base class and reports the matching
 * object type.
 */
#pragma once
#include "platform/cadengine/CadSymbol.h"

class CPointSymbol : public CCadSymbol {
public:
    // (step count, manager, reserved 0, kind 2)
    CPointSymbol(CSymbolStepCount* steps, CCadManager* mgr, int reserved = 0, int kind = 2)
        : CCadSymbol(mgr, EObjectList::PointSymbols)
    {
    }
    ECadObjType GetObjectID() const override { return ECadObjType::PointSymbol; }
};
