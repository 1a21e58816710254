#pragma once
// What the three symbol kinds share: a drawing definition kept for the symbol device.
#include "platform/cadengine/CadListObject.h"
#include "platform/cadengine/SymbolStepCount.h"

#include <QByteArray>

class CCadSymbol : public CCadListObject {
public:
    CCadSymbol(CCadManager* mgr, EObjectList list) : CCadListObject(mgr, list) {}
    // Kind of drawing definition (brush kind 22 = named hatch pattern, 41 swaps size/scale).
    int32_t GetDefinitionKind() const { return m_DefKind; }
    void SetDefinitionKind(int32_t k) { m_DefKind = k; }
    // The drawing definition as the symbol device keeps it; opaque to the engine.
    const QByteArray& GetDefinition() const { return m_Definition; }
    void SetDefinition(const QByteArray& d) { m_Definition = d; }
    uint32_t GetSymbolID() const { return m_SymbolID; }
    void SetSymbolID(uint32_t id) { m_SymbolID = id; }

    void SaveData(CCadStreamWriter& w) const override;
    bool LoadData(CCadStreamReader& r) override;

private:
    int32_t m_DefKind = 0;
    uint32_t m_SymbolID = 0;
    QByteArray m_Definition;
};
