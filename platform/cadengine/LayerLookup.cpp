/*
 * Resolves a name in order, blank to layer zero, then an existing layer, then a new one, so a
 * layer is made only when the lookup finds none.
 */
#include "platform/cadengine/LayerLookup.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Layer.h"

CLayer* FindOrCreateLayer(CCadManager* mgr, const QString& name, bool* created)
{
    if (created)
        *created = false;
    if (!mgr)
        return nullptr;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return mgr->GetLayerZero();
    if (CLayer* l = mgr->GetLayerByName(trimmed))
        return l;
    // The constructor already enters the layer in the manager's list, so nothing inserts it here.
    auto* layer = new CLayer(mgr, 5);
    layer->AutoCreateEUID();
    layer->SetName(trimmed);
    layer->SetColor(tagCOLORSTRUCT::Palette(7));
    layer->SetPenThick(100.0f);
    layer->SetVisible(true);
    layer->SetFrozen(false);
    if (created)
        *created = true;
    return layer;
}
