/*
 * One walk brings each accepted entity, and its labels when asked, to the wanted state without a
 * notice, counting real changes as it goes. A nonzero count then causes the single notice at the
 * end. The same walk can collect the runs of selected items, so even skipped items are looked at
 * for the runs.
 */
#include "platform/cadengine/BulkSelection.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityText.h"

int SelectEntities(CCadManager* manager, CCadEntity* const* items, size_t count, EBulkSelect how, EPickMask filter,
                   bool withLabels, std::vector<std::pair<size_t, size_t>>* selectedRuns)
{
    if (selectedRuns)
        selectedRuns->clear();
    if (!manager)
        return 0;
    int changed = 0;
    // The index count is never a valid item, so it can stand for no open run. With items 2 to 4
    // selected and 5 not, the run opens at 2 and endRun(5) stores (2, 4).
    size_t runStart = count; // none open
    auto endRun = [&](size_t end) {
        if (selectedRuns && runStart < end)
            selectedRuns->emplace_back(runStart, end - 1);
        runStart = count;
    };
    const bool everyType = filter == EPickMask::All; // no type to ask for
    for (size_t i = 0; i < count; ++i) {
        CCadEntity* e = items[i];
        if (!e || e->GetCadManager() != manager ||
            (!everyType && !PickMaskHas(filter, PickMaskOfType(e->GetObjectID())))) {
            if (selectedRuns) {
                // A skipped item keeps its state, but if selected it still extends the run.
                if (e && e->ISSelected()) {
                    if (runStart == count)
                        runStart = i;
                } else {
                    endRun(i);
                }
            }
            continue;
        }
        const bool was = e->ISSelected();
        const bool on = how == EBulkSelect::Select || (how == EBulkSelect::Invert && !was);
        if (was != on) {
            e->SetSelected(on, false); // announced once, below
            ++changed;
        }
        if (withLabels)
            for (CEntityText* t = e->GetFirstLabel(); t; t = e->GetNextLabel(t))
                if (t->ISSelected() != on) {
                    t->SetSelected(on, false);
                    ++changed;
                }
        if (selectedRuns) {
            if (on) {
                if (runStart == count)
                    runStart = i;
            } else {
                endRun(i);
            }
        }
    }
    endRun(count);
    if (changed)
        manager->Notify(gcNOTIFY_SELECTION_CHANGED);
    return changed;
}
