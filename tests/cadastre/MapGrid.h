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

#include <cmath>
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

// The survey of an n x n grid of `cell` metres from the origin, in drawing `book`: a point linked
// to the field book on each corner k (code "Sk", UID 5000 + k), placed by turning the corner by
// -20 degrees about the origin and shifting it by (-300, +150); red lines along the middle row
// and the middle column of corners, ending on the survey's points. Returns the point count.
inline int AddTurnedSurvey(CCadManager* m, CDrawing* book, int n, double cell)
{
    const double a = -20.0 * 3.14159265358979323846 / 180.0;
    std::vector<CEntityPoint*> points;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double x = i * cell, y = j * cell;
            auto* p = new CEntityPoint(m);
            p->SetXYZ(x * std::cos(a) - y * std::sin(a) - 300, x * std::sin(a) + y * std::cos(a) + 150, 0);
            p->SetCode(QStringLiteral("S%1").arg(points.size() + 1));
            p->SetFieldBookUID(5000 + points.size() + 1);
            p->AutoCreateEUID();
            p->SetDrawing(book);
            points.push_back(p);
        }
    auto at = [&](int i, int j) { return points[size_t(j) * size_t(n + 1) + size_t(i)]; };
    const int mid = n / 2;
    for (const auto& [first, last] : {std::pair{at(0, mid), at(n, mid)}, std::pair{at(mid, 0), at(mid, n)}}) {
        auto* red = new CEntityPLine(m);
        red->AddVertex(gcVERTEXPOS_LAST, first);
        red->AddVertex(gcVERTEXPOS_LAST, last);
        red->AutoCreateEUID();
        SetParcelLook(red, 1, book);
    }
    return int(points.size());
}
