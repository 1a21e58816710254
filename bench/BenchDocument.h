#pragma once
// A drawing for the command-state benches: a new project document of the given size, one entity
// in ten a polyline, the rest points, with every selectEvery-th entity (from selectFrom) selected.

#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/PrjToken.h"
#include "mainwindow/MainForm.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"

inline CDocument* MakeBenchDocument(TMainForm& w, int entities, int selectEvery, int selectFrom)
{
    SPrjToken* token =
        w.GetProject(true)->New(2, QStringLiteral("D%1").arg(entities), true, false, QStringLiteral("Grafica"));
    CCadManager* cad = token->Document->GetCadManager();
    cad->LockUpdate();
    for (int i = 0; i < entities; ++i) {
        CCadEntity* e = i % 10 == 0 ? static_cast<CCadEntity*>(new CEntityPLine(cad)) : new CEntityPoint(cad);
        if (i % selectEvery == selectFrom)
            cad->SelectOneEntity(e);
    }
    cad->UnlockUpdate();
    return token->Document;
}
