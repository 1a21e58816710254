/*
 * Reads the selected state of a list's entities into a grid's selection model, and in the other
 * direction changes that state for the entity of one row. Work on a single row first compares the
 * two sides and does nothing when they agree, so a change that comes back from the other side
 * stops there.
 */
#include "mainwindow/ListSelection.h"

#include "document/Document.h"
#include "mainwindow/VirtualListModel.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityText.h"

#include <QItemSelectionModel>

void SyncGridSelection(QItemSelectionModel* sm, const TVirtualListModel* model, int row,
                       const std::vector<std::pair<size_t, size_t>>* knownRuns)
{
    const CVirtualListEntity* list = model->List();
    const int columns = model->columnCount();
    if (!list || columns == 0)
        return;
    if (row >= 0) {
        const CCadEntity* e = list->GetItem(row);
        const bool want = e && e->ISSelected();
        if (want != sm->isRowSelected(row, QModelIndex()))
            sm->select(model->index(row, 0), (want ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                                 QItemSelectionModel::Rows);
        return;
    }
    QItemSelection sel;
    auto add = [&](int first, int last) {
        sel.append(QItemSelectionRange(model->index(first, 0), model->index(last, columns - 1)));
    };
    if (knownRuns) {
        // Both ends of a run are included. An empty vector leaves no row selected.
        for (auto [first, last] : *knownRuns)
            add(int(first), int(last));
        sm->select(sel, QItemSelectionModel::ClearAndSelect);
        return;
    }
    const int n = list->GetCount();
    CCadEntity* const* rows = list->Items().data();
    auto selected = [rows](int i) { return rows[i] && rows[i]->ISSelected(); };
    // Neighbouring selected rows become one range: rows 2, 3, 4 and 7 give 2-4 and 7-7. A null
    // entity ends a run.
    for (int i = 0; i < n;) {
        if (!selected(i)) {
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < n && selected(j))
            ++j;
        add(i, j - 1);
        i = j;
    }
    // Replaces the old selection in one step; without any range it just empties it.
    sm->select(sel, QItemSelectionModel::ClearAndSelect);
}

void SelectEntityOfListRow(CDocument* document, const CVirtualListEntity* list, int row)
{
    CCadManager* m = document && list ? document->GetCadManager() : nullptr;
    if (!m)
        return;
    CCadEntity* e = list->GetItem(row);
    if (!e || e->ISSelected())
        return;
    // Lock and unlock must stay paired, so no return may come between them.
    m->LockUpdate();
    m->SelectOneEntity(e, EPickMask::All, document->SelFilter().Switches[5]);
    m->UnlockUpdate();
}

void DeselectEntityOfListRow(CDocument* document, const CVirtualListEntity* list, int row)
{
    CCadManager* m = document && list ? document->GetCadManager() : nullptr;
    if (!m)
        return;
    CCadEntity* e = list->GetItem(row);
    if (!e || !e->ISSelected())
        return;
    m->LockUpdate();
    e->SetSelected(false);
    // With the switch off the labels keep the state they have.
    if (document->SelFilter().Switches[5])
        for (CEntityText* t = e->GetFirstLabel(); t; t = e->GetNextLabel(t))
            t->SetSelected(false);
    m->UnlockUpdate();
}
