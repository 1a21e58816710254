// A drawing symbol made from the selected entities: a point, line or fill symbol under the name
// the user types. The drawing itself does not change, so no undo step is made.

#include "document/Document.h"

#include "app/core/LangSupport.h"
#include "document/DocumentAsk.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/cadengine/SymbolStepCount.h"
#include "platform/strings/StripString.h"

#include <memory>

bool CDocument::CreateSymbolFromSelection()
{
    CCadManager* m = GetCadManager();
    const auto& ask = DocumentAskHooks().AskNewSymbol;
    if (!m || !ask)
        return false;
    QString name = LoadLangString(10002);
    int kind = 0;
    if (!ask(name, kind))
        return false;
    name = brvStripStringW(name, 99, false, QStringLiteral("_."));
    if (name.isEmpty())
        return false; // the dialog refuses such a name; a hook that does not gets nothing
    const T_POINT2D origin{0, 0};
    auto steps = std::make_unique<CSymbolStepCount>();
    m->MakeSymbolBySelEntity(steps.get(), origin);
    CCadSymbol* symbol = nullptr;
    switch (kind) {
    case 1:
        symbol = new CPenSymbol(steps.get(), m, 0, 3);
        break;
    case 2:
        symbol = new CBrushSymbolBrevant(steps.get(), m, 0, 4);
        break;
    default:
        symbol = new CPointSymbol(steps.get(), m, 0, 2);
        break;
    }
    symbol->AutoCreateEUID();
    symbol->SetName(name);
    m->MakeSymbolBySelEntity(symbol, origin);
    // The symbol is saved with the drawing: closing must not lose it silently.
    SetModifiedFlag();
    return true;
}
