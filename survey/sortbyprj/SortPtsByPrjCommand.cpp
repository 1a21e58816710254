/*
 * Turns the current selection into rows, runs a modal dialog on them and, if asked, leaves just
 * the points over the limits selected. The rows live only for this call and refer to points they
 * don't own.
 */
#include "survey/sortbyprj/SortPtsByPrjCommand.h"

#include "cad/CadWindowBase.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/UpdateLock.h"
#include "survey/sortbyprj/DlgSortPointsByProjection.h"

#include <memory>

bool RunSortPointsByProjection(CDocument* doc, TCadWindowBase* window, QWidget* owner)
{
    CCadManager* m = doc ? doc->GetCadManager() : nullptr;
    if (!m || m->GetSelPLineCount() < 1 || m->GetSelPointCount() < 1)
        return false;
    // The first vector owns the rows; the second holds plain pointers that can be reordered
    // without touching ownership. Both must outlive the dialog, which is given the address of the
    // second.
    std::vector<std::unique_ptr<SSortPtsByPrjRow>> owned;
    std::vector<SSortPtsByPrjRow*> rows;
    TDlgSortPointsByProjectionParams params;
    params.pDoc = doc;
    params.pCadManager = m;
    params.pCadWindow = window;
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e)) {
        if (e->GetObjectID() == ECadObjType::PLine) {
            if (!params.pPLine)
                params.pPLine = static_cast<CEntityPLine*>(e);
            continue;
        }
        if (e->GetObjectID() != ECadObjType::Point)
            continue;
        auto row = std::make_unique<SSortPtsByPrjRow>();
        row->point = static_cast<CEntityPoint*>(e);
        // Taken before the push, so it counts points alone, from 0, and skips polylines.
        row->SelPos = int32_t(rows.size());
        row->point->GetXYZ(row->X, row->Y, row->Z);
        rows.push_back(row.get());
        owned.push_back(std::move(row));
    }
    params.pPoints = &rows;
    TDlgSortPointsByProjection dlg(owner ? owner : window, &params);
    const bool ok = dlg.exec() == QDialog::Accepted;
    if (ok && dlg.SelectBadPointsOnExit()) {
        // The old selection must go first, or points within the limits would stay selected. The
        // loop reads the rows, so it doesn't depend on that selection.
        m->UnselectAllEntity();
        TUpdateLock lock(m);
        for (SSortPtsByPrjRow* r : rows)
            if (!dlg.CheckRowLimits(*r).Ok())
                m->SelectOneEntity(r->point);
    }
    return ok;
}
