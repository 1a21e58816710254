#include "platform/cadengine/BulkSelection.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityText.h"

int SelectEntities(CCadManager* manager, CCadEntity* const* items, size_t count, EBulkSelect how, EPickMask filter,
                   bool withLabels)
{
    if (!manager)
        return 0;
    int changed = 0;
    for (size_t i = 0; i < count; ++i) {
        CCadEntity* e = items[i];
        if (!e || e->GetCadManager() != manager || !PickMaskHas(filter, PickMaskOfType(e->GetObjectID())))
            continue;
        const bool on = how == EBulkSelect::Select || (how == EBulkSelect::Invert && !e->ISSelected());
        if (e->ISSelected() != on) {
            e->SetSelected(on, false); // announced once, below
            ++changed;
        }
        if (withLabels)
            for (CEntityText* t = e->GetFirstLabel(); t; t = e->GetNextLabel(t))
                if (t->ISSelected() != on) {
                    t->SetSelected(on, false);
                    ++changed;
                }
    }
    if (changed)
        manager->Notify(gcNOTIFY_SELECTION_CHANGED);
    return changed;
}
