#pragma once
#include "platform/cadengine/CadSymbol.h"

class CBrushSymbolBrevant : public CCadSymbol {
public:
    // (step count, manager, reserved 0, kind 4)
    CBrushSymbolBrevant(CSymbolStepCount* steps, CCadManager* mgr, int reserved = 0, int kind = 4)
        : CCadSymbol(mgr, EObjectList::BrushSymbols)
    {
    }
    ECadObjType GetObjectID() const override { return ECadObjType::BrushSymbol; }
};
