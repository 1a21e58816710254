#pragma once
// The plug-in interfaces of a manager's drawing symbols, and back: kept by the manager's plug-in
// face, one per symbol, of the symbol's kind's id (IGCADPointSymbol, IGCADPenSymbol or
// IGCADBrushSymbol).

class CCadManager;
class CCadSymbol;
struct IGCADSymbol;

// Null for a null manager or symbol.
IGCADSymbol* GetSymbolInterface(CCadManager* manager, const CCadSymbol* symbol);
// The symbol an interface handed out by GetSymbolInterface names while it exists; null for any
// other pointer, which is never read.
CCadSymbol* GetCadSymbolObject(CCadManager* manager, const void* symbolInterface);
