/*
 * Finds or makes a named drawing layer, colours it when it is new, and compares two elevations
 * with a margin for rounding.
 */
#include "survey/sortbyprj/SortPtsByPrjLayers.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/LayerLookup.h"

#include <cmath>

CLayer* GetOrCreateLayer(CCadManager* m, const QString& name, bool* created)
{
    return FindOrCreateLayer(m, name, created);
}

CLayer* GetOrCreateColouredLayer(CCadManager* m, const QString& name, QRgb rgb)
{
    bool created = false;
    CLayer* layer = GetOrCreateLayer(m, name, &created);
    if (layer && created) {
        const CGCadPalette& palette = m->GetPalette();
        // An empty palette gives -1, and both -1 and an index above 255 fall back to the plain RGB
        // colour.
        const int index = palette.GetPalCount() > 0 ? palette.GetColorIndexNearest(rgb) : -1;
        layer->SetColor(index >= 0 && index < 256
                            ? tagCOLORSTRUCT::Palette(uint8_t(index))
                            : tagCOLORSTRUCT::Rgb(uint8_t(qRed(rgb)), uint8_t(qGreen(rgb)), uint8_t(qBlue(rgb))));
    }
    return layer;
}

bool ZDiffBelowThreshold(double n, double m)
{
    // For M = 0.90 the bar lies at 0.899999999: 0.8999999999999999 is not below it, 0.89 is.
    return n < m - 1e-9 * std::max(1.0, std::fabs(m));
}
