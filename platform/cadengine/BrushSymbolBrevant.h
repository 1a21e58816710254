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
    // Definition kind of a fill made from a named pattern of the hatch registry.
    static constexpr int32_t kHatchPatternKind = 22;
    bool IsHatchPattern() const { return GetDefinitionKind() == kHatchPatternKind; }
    // The registry pattern the symbol names (its definition); empty for other fills.
    QString GetHatchPatternName() const
    {
        return IsHatchPattern() ? QString::fromUtf8(GetDefinition()) : QString();
    }
    void SetHatchPatternName(const QString& name)
    {
        SetDefinitionKind(kHatchPatternKind);
        SetDefinition(name.toUtf8());
    }
};
