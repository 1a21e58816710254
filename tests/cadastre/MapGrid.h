#pragma once
// A generated map extract for the cadastre harness and bench: an N x N grid of parcels in
// "EstrattoDiMappa" (codes P1, P2...; corner points coded 1%, 2%...; pen 201, palette colour 3,
// SUP_CENS 100 each), and red lines (palette colour 1, pen 201) in "Proposta".

#include "cadastre/CatastoObject.h"
#include "cadastre/ParcelData.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/PropertyValue.h"

#include <functional>
#include <vector>

inline CDrawing* MakeCadastreDrawing(CCadManager* m, const char* name)
{
    auto* d = new CDrawing(m, 6);
    d->AutoCreateEUID();
    d->SetName(QString::fromLatin1(name));
    return d;
}

// The look of a parcel line: a palette colour and the continuous pen, in the drawing.
inline void SetParcelLook(CCadEntity* e, uint8_t palette, CDrawing* d)
{
    e->SetColor(tagCOLORSTRUCT::Palette(palette));
    e->SetProperty(6, SPropertyValue::FromEUID(gcEUID_PEN_SOLID));
    e->SetDrawing(d);
}

// n x n parcels of `cell` metres from (x0, y0); `jitter` moves each corner (none when empty).
inline void BuildParcelGrid(CCadManager* m, CDrawing* map, int n, double x0, double y0, double cell,
                            const std::function<double()>& jitter = {})
{
    std::vector<CEntityPoint*> corners;
    corners.reserve(size_t(n + 1) * size_t(n + 1));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            auto* p = new CEntityPoint(m);
            const double dx = jitter ? jitter() : 0, dy = jitter ? jitter() : 0;
            p->SetXYZ(x0 + i * cell + dx, y0 + j * cell + dy, 0);
            p->SetCode(QStringLiteral("%1%").arg(corners.size() + 1));
            p->AutoCreateEUID();
            p->SetDrawing(map);
            corners.push_back(p);
        }
    auto corner = [&](int i, int j) { return corners[size_t(j) * size_t(n + 1) + size_t(i)]; };
    SDatiParticellaCatasto data;
    data.SUP_CENS = 100;
    int code = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            auto* parcel = new CEntityPLine(m);
            for (CEntityPoint* p : {corner(i, j), corner(i + 1, j), corner(i + 1, j + 1), corner(i, j + 1)})
                parcel->AddVertex(gcVERTEXPOS_LAST, p);
            parcel->SetClosed(true);
            parcel->SetCode(QStringLiteral("P%1").arg(++code));
            parcel->AutoCreateEUID();
            SetParcelLook(parcel, 3, map);
            SetDatiParticellaCatasto(parcel, &data, true);
        }
}

// A red line from (xa, ya) to (xb, yb) in the proposal.
inline void AddRedLine(CCadManager* m, CDrawing* proposal, double xa, double ya, double xb, double yb)
{
    auto* red = new CEntityPLine(m);
    red->AddVertex(gcVERTEXPOS_LAST, xa, ya, 0);
    red->AddVertex(gcVERTEXPOS_LAST, xb, yb, 0);
    red->AutoCreateEUID();
    SetParcelLook(red, 1, proposal);
}
