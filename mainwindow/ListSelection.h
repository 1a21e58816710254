#pragma once
// The selection of a live entity list's grid and the drawing's, each following the other: the
// grid's rows take the drawing's selection (one row, or the whole as runs of rows, so selecting
// everything is one range), and a row chosen in the grid selects its entity in the drawing.

#include <utility>
#include <vector>

class CDocument;
class CVirtualListEntity;
class QItemSelectionModel;
class TVirtualListModel;

// One row (row >= 0) or every row (-1) from the drawing. knownRuns: the runs of rows a bulk
// selection left selected, when known (the rows are then not read again).
void SyncGridSelection(QItemSelectionModel* selection, const TVirtualListModel* model, int row,
                       const std::vector<std::pair<size_t, size_t>>* knownRuns = nullptr);
// A row's entity selected (with the document's filter for labels) or unselected (with its
// labels when the filter says so), the CAD manager's updates locked meanwhile.
void SelectEntityOfListRow(CDocument* document, const CVirtualListEntity* list, int row);
void DeselectEntityOfListRow(CDocument* document, const CVirtualListEntity* list, int row);
