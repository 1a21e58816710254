/*
 * Symbol class for pens: it passes the pen symbol list to its base and reports the type that
 * DrawSymbolItem checks before casting.
 */
#pragma once
#include "platform/cadengine/CadSymbol.h"

class CPenSymbol : public CCadSymbol {
public:
    // (step count, manager, reserved 0, kind 3)
    CPenSymbol(CSymbolStepCount* steps, CCadManager* mgr, int reserved = 0, int kind = 3)
        : CCadSymbol(mgr, EObjectList::PenSymbols)
    {
    }
    ECadObjType GetObjectID() const override { return ECadObjType::PenSymbol; }
};
