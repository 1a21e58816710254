#include "SampleDrawing.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/EntityHatch.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityImageCorrRefGrid.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityReference.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/PenSymbol.h"

#include <cmath>

namespace cadsample {
void Build(CCadManager& m)
{
    m.LockUpdate();
    // The frame of the extents.
    auto* frame = new CEntityPLine(&m);
    for (auto [x, y] : {std::pair{0.0, 0.0}, {1000.0, 0.0}, {1000.0, 600.0}, {0.0, 600.0}})
        frame->AddVertex(gcVERTEXPOS_LAST, x, y, 0);
    frame->SetClosed(true);
    // Survey points with codes.
    for (int i = 0; i < 12; ++i) {
        auto* p = new CEntityPoint(&m);
        p->SetXYZ(80 + 70.0 * i, 80 + 25.0 * (i % 3), 100 + i);
        p->SetCode(QString::number(100 + i));
        p->SetColor(tagCOLORSTRUCT::Palette(5));
    }
    // A parcel on its points' vertices, and a dashed boundary.
    auto* parcel = new CEntityPLine(&m);
    for (auto [x, y] : {std::pair{450.0, 250.0}, {650.0, 230.0}, {700.0, 380.0}, {480.0, 420.0}})
        parcel->AddVertex(gcVERTEXPOS_LAST, x, y, 0);
    parcel->SetClosed(true);
    parcel->SetColor(tagCOLORSTRUCT::Palette(12));
    parcel->SetPenThick(500);
    auto* dashed = new CEntityPLine(&m);
    dashed->AddVertex(gcVERTEXPOS_LAST, 50, 200, 0);
    dashed->AddVertex(gcVERTEXPOS_LAST, 400, 200, 0);
    dashed->SetPenSymbol(static_cast<CPenSymbol*>(m.FindEntityByEUID(gcEUID_PEN_DASHED)));
    // Arcs and a circle.
    SVertex c;
    c.X = 820;
    c.Y = 470;
    c.Z = 0;
    auto* circle = new CEntityArc(&m);
    circle->MakeBy_Angle(c, 60, 0, 0, false, true);
    circle->SetColor(tagCOLORSTRUCT::Palette(3));
    auto* arc = new CEntityArc(&m);
    c.X = 820;
    c.Y = 200;
    arc->MakeBy_Angle(c, 80, 0.2, 2.6, false, false);
    arc->SetColor(tagCOLORSTRUCT::Palette(6));
    // Texts, one turned.
    auto* title = new CEntityText(&m);
    title->SetText("GemraStudio sample");
    title->SetFontSize(20000);
    title->SetXYZ(60, 520, 0);
    auto* turned = new CEntityText(&m);
    turned->SetText("Via Roma");
    turned->SetFontSize(12000);
    turned->SetXYZ(500, 300, 0);
    turned->SetEscapement(300);
    turned->SetColor(tagCOLORSTRUCT::Palette(14));
    // The solid red hatch: a tenth of the extents.
    auto* hatch = new CEntityHatch(&m);
    hatch->AddPath(0, 0);
    for (auto [x, y] :
         {std::pair{kHatchX0, kHatchY0}, {kHatchX1, kHatchY0}, {kHatchX1, kHatchY1}, {kHatchX0, kHatchY1}})
        hatch->AddPathVertex(0, {x, y, 0, 0});
    hatch->SetColor(tagCOLORSTRUCT::Palette(1));
    // A group of two points.
    auto* group = new CEntityGroup(&m);
    for (double x : {410.0, 430.0}) {
        auto* p = new CEntityPoint(&m);
        p->SetXYZ(x, 300, 0);
        group->AddEntity(p);
    }
    // A reference to the parcel, smaller and turned.
    auto* ref = new CEntityReference(&m);
    parcel->SetNodeCoords(0, 0, 0); // the reference maps the origin onto its insertion point
    ref->SetReferenced(parcel, false);
    ref->SetInsertionPoint(-300, 450, 0);
    ref->SetScale(0.5, 0.5);
    ref->SetRotation(-0.3);
    // An image whose picture is not at hand (its frame, crossed) and a correction grid.
    auto* img = new CEntityImage(&m);
    gcIMAGEPARAMS2 prm;
    prm.OriginX = 340;
    prm.OriginY = 505;
    prm.InvScaleX = prm.InvScaleY = 1.0; // a metre a pixel
    img->SetParamsEx(&prm);
    img->SetPixelSize(100, 80);
    auto* grid = new CEntityImageCorrRefGrid(&m);
    grid->SetRowCount(3);
    grid->SetColCount(3);
    grid->SetGridPt(0, {460, 470});
    grid->SetGridPt(2, {600, 470});
    grid->SetGridPt(6, {460, 580});
    grid->SetGridPt(8, {600, 580});
    grid->Rebuild();
    m.UnlockUpdate();
}
} // namespace cadsample
