/*
 * Refills a combo box from one of the manager's object lists and sets its current item; each item
 * stores its object as a CBaseEntity pointer cast to void*, the type ComboObject casts back from.
 */
#include "dialogs/CadObjectCombo.h"

#include "platform/cadengine/CadManager.h"

#include <algorithm>
#include <vector>

void FillObjectCombo(QComboBox* box, CCadManager* manager, EObjectList list, const CBaseEntity* selected, bool sorted)
{
    box->clear();
    if (!manager)
        return;
    std::vector<CBaseEntity*> objects;
    for (int i = 0; i < manager->GetObjectCount(list); ++i)
        if (CBaseEntity* o = manager->GetObjectPtr(list, i))
            objects.push_back(o);
    if (sorted)
        std::stable_sort(objects.begin(), objects.end(),
                         [](const CBaseEntity* a, const CBaseEntity* b) { return a->GetName() < b->GetName(); });
    for (CBaseEntity* o : objects) {
        box->addItem(o->GetName(), QVariant::fromValue(static_cast<void*>(o)));
        if (o == selected)
            box->setCurrentIndex(box->count() - 1);
    }
    // Qt makes the first item added to an empty box current, so "nothing chosen" has to be set
    // explicitly.
    if (!selected || std::find(objects.begin(), objects.end(), selected) == objects.end())
        box->setCurrentIndex(-1);
}
