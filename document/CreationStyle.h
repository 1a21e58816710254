#pragma once
// The look a new entity takes from the CAD manager's current choices: pen and brush symbols,
// layer, thicknesses, symbol sizes and the default colour. For any creation record that has
// those fields.
#include "document/CmdEntity/EntitySnapshot.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"

template <class TParams> void TakeCurrentStyle(TParams& p, CCadManager* m)
{
    p.PenSymbol = EuidOrZero(m->GetPenSymbolSelected());
    p.BrushSymbol = EuidOrZero(m->GetBrushSymbolSelected());
    p.Layer = EuidOrZero(m->GetLayerSelected());
    p.PenThick = m->Defaults.PenThick;
    p.BrushThick = m->Defaults.BrushThick;
    p.PenSymbolSize = m->Defaults.PenSymbolSize;
    p.BrushSymbolSize = m->Defaults.BrushSymbolSize;
    p.Color = m->GetDefaultColor();
}
