#pragma once
// A drawing symbol as add-on modules see it: each kind has its own interface id (point, pen and
// brush symbols), all with the operations below. Like the entity interface it names the symbol
// by EUID and finds it again on every call, so an interface kept past the symbol's deletion
// answers E_FAIL (0 for the plain values). Not reference counted: the CAD manager keeps it as
// long as itself. Plug-ins compile against this header alone.

#include "platform/com/Unknown.h"
#include "platform/strings/WideStr.h"

#include <cstdint>

struct IGCADSymbol : IUnknown {
    virtual uint32_t IGetEUID() = 0;
    // 3 point symbol, 4 pen symbol, 5 brush symbol; 0 when the symbol is gone.
    virtual int32_t IGetObjectID() = 0;
    virtual HRESULT IGetName(CLWideStr* name) = 0;
    // The engine's 32-bit identifier kept in the symbol.
    virtual uint32_t IGetSymbolID() = 0;

protected:
    ~IGCADSymbol() = default;
};

struct IGCADPointSymbol : IGCADSymbol {
    GEMRA_INTERFACE_ID("{809E8B5C-DE54-46B9-9035-39918B504172}");

protected:
    ~IGCADPointSymbol() = default;
};

struct IGCADPenSymbol : IGCADSymbol {
    GEMRA_INTERFACE_ID("{C7CC57A8-3D65-493A-839E-70CA36D1176D}");

protected:
    ~IGCADPenSymbol() = default;
};

struct IGCADBrushSymbol : IGCADSymbol {
    GEMRA_INTERFACE_ID("{F69A4B29-F5A4-4DB4-B25F-62740AB2AB40}");

protected:
    ~IGCADBrushSymbol() = default;
};
