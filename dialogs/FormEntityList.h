#pragma once
// The entity list of one document ("Lista figure"): an MDI child whose grid shows the drawing's
// entities of the chosen kinds, one row each, live - rows come and go with the entities, the
// grid's selection and the drawing's follow each other - with up to fifteen columns chosen,
// ordered and sized by the user and kept in section "LISTA_FIGURE" of the main ini file.

#include "mainwindow/AttachableForm.h"

#include <QColor>

#include <memory>
#include <utility>
#include <vector>

class CCadEntity;
class CColumnManager;
class CDocument;
class CVirtualListEntity;
class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class TBrvDrawGrid;
class TEntityListModel;
class TVirtualListModel;
class TVirtualTreeView;

struct TFormEntityListParams {
    CDocument* Document = nullptr;
    intptr_t Reserved1 = 0;
    intptr_t Reserved2 = 0;
};

class TFormEntityList : public TAttachableForm {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 15;
    static constexpr int KindCount = 11;
    // The entity type of each kind switch (0: none for it).
    static const int KindTypes[KindCount];

    TFormEntityList(QWidget* owner, const TFormEntityListParams& params);
    ~TFormEntityList() override;

    CDocument* GetDocument() const { return m_Document; }
    CVirtualListEntity* GetList() const { return m_List; }
    CColumnManager* Columns() const { return m_Columns.get(); }
    bool* Kinds() { return m_Kinds; }

    // Empties the list's kinds, adds the chosen ones and reloads.
    void Refilter();
    // The visible column ids in their order, as the grid shows them.
    std::vector<int> VisibleColumnIds() const;
    void ApplyColumns();

    // ---- cells ----
    QString CellText(int row, int columnId) const;
    // The swatch colour of column 6 and the tint of a row (invalid: none).
    QColor CellColour(int row) const;
    QColor RowTint(int row) const;
    QString StatusText() const;
    void UpdateStatusLine();

    // ---- sorting ----
    void SortByColumnId(int id); // a header press on a column's sort area
    void CancelSort();           // "Annulla ordinamento"
    int GetSortColumnId() const { return m_SortColumnId; }
    bool IsSortAscending() const { return m_SortAscending; }
    void HideColumnById(int id);

    // ---- selection and commands ----
    void EscapeCommand();
    void DeleteSelected();
    void CustomizeGrid(); // "Personalizza griglia..."
    void SaveLayout();

    void UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked) override;
    bool ExecuteCommand(TCommandInvokePath* path, int32_t id, intptr_t parameter) override;

    TVirtualTreeView* DGLista = nullptr;
    // The grid's model: the live list's rows, a column per visible column id.
    TVirtualListModel* Model() const;
    QStatusBar* TBXSBarFigure = nullptr;
    QLabel* StatusPanel = nullptr;
    QAction* ActionCadOrder = nullptr;
    QAction* ActionDeleteSel = nullptr;
    QAction* ActionPersonalizzaGriglia = nullptr;
    QAction* ActionEditProperty = nullptr;
    QAction* ActionUndo = nullptr;
    QAction* ActionRedo = nullptr;
    QAction* ActionSelectAll = nullptr;
    QAction* ActionUnselectAll = nullptr;
    QAction* ActionInvertSelection = nullptr;
    QAction* ActionVertexList = nullptr;
    QMenu* PopupMenu = nullptr;

protected:
    bool HandleMessage(TMessage& msg) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CreateActions();
    void RefreshRows();
    void GridSelectionChanged(const class QItemSelection& selected, const class QItemSelection& deselected);
    void PlaceSortGlyph();
    bool InSortArea(int section, int x) const;

    CDocument* m_Document = nullptr;
    CVirtualListEntity* m_List = nullptr;
    TEntityListModel* m_Model = nullptr;
    // The layout the column manager keeps (widths of the visible columns); never shown.
    TBrvDrawGrid* m_LayoutGrid = nullptr;
    std::unique_ptr<CColumnManager> m_Columns;
    bool m_Kinds[KindCount];
    int m_SortColumnId = -1;
    bool m_SortAscending = true;
    bool m_Updating = false;
    bool m_Mirroring = false;
    bool m_SelectionDirty = false;
};

// The main window's opening of a document's entity list: one window per document, kept by the
// document's entity-list token; an open one is shown.
TFormEntityList* OpenEntityList(QWidget* mainForm, class CB3DProject* project, CDocument* document);
