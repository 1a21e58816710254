#pragma once
// The tree grid of the program's list windows: a flat grid of rows of one height under a header
// of columns, over a model whose rows are computed when painted, with in-place editing through
// edit links (IVTEditLink): an edit link is prepared for one cell, placed over it, begun, and
// ended or cancelled - by the user, or asynchronously by the link itself. Only the cell being
// edited has an editor. Editing starts on a click in the focused cell after the edit delay, on a
// double click, or by EditNode.
//
// Built for a million rows: nothing is kept per row. A row's place is its number times the row
// height, so rows coming or going, a change, a selection or a scroll cost the rows on screen,
// never all the rows. It looks and behaves as a tree view of top-level rows that selects whole
// rows and shows the focus over the whole row.

#include <QAbstractItemView>
#include <QItemSelection>
#include <QLineEdit>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>

class QEvent;
class TVirtualTreeView;

// One in-place editor. Reference counted: it starts at 1 and deletes itself when Release brings
// the count to 0. Rows stand for the tree's nodes.
class IVTEditLink {
public:
    IVTEditLink() = default;
    IVTEditLink(const IVTEditLink&) = delete;
    IVTEditLink& operator=(const IVTEditLink&) = delete;
    int AddRef() { return ++m_Refs; }
    int Release()
    {
        const int n = --m_Refs;
        if (n == 0)
            delete this;
        return n;
    }
    virtual bool BeginEdit() = 0;
    virtual bool CancelEdit() = 0;
    virtual bool EndEdit() = 0;
    virtual bool PrepareEdit(TVirtualTreeView* tree, int row, int column) = 0;
    virtual QRect GetBounds() const = 0;
    virtual void ProcessMessage(QEvent* e) = 0;
    virtual void SetBounds(const QRect& r) = 0;

protected:
    virtual ~IVTEditLink() = default;

private:
    int m_Refs = 1;
};

class QHeaderView;

class TVirtualTreeView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit TVirtualTreeView(QWidget* parent = nullptr);
    ~TVirtualTreeView() override;

    // The column header; it has a selection model of its own, never the grid's.
    QHeaderView* header() const { return m_Header; }
    // The height of every row: the tallest size hint of the first row's shown cells.
    int RowHeight() const;
    // The rows on screen, whole or in part (first > last when none).
    int FirstVisibleRow() const;
    int LastVisibleRow() const;

    // QAbstractItemView
    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void reset() override;
    void doItemsLayout() override;
    int sizeHintForColumn(int column) const override;

    // ---- editing ----
    std::function<bool(int row, int column)> OnEditing;              // may the cell be edited?
    std::function<IVTEditLink*(int row, int column)> OnCreateEditor; // null: the text editor
    std::function<void(int row, int column, const QString& text)> OnNewText;
    std::function<void(int row, int column, bool cancelled)> OnEdited;
    // Key presses before the view handles them; answer true when the key was taken.
    std::function<bool(QKeyEvent* e)> OnKeyAction;

    bool EditNode(int row, int column);
    bool IsEditing() const { return m_Link != nullptr; }
    int EditRow() const { return m_EditRow; }
    int EditColumn() const { return m_EditColumn; }
    IVTEditLink* EditLink() const { return m_Link; }
    // End (accept) or cancel the edit now, or once the present event is over.
    void EndEditNode();
    void CancelEditNode();
    void EndEditNodeAsync();
    void CancelEditNodeAsync();
    int GetEditDelay() const { return m_EditDelay; }
    void SetEditDelay(int ms) { m_EditDelay = ms; }

    // ---- rows and columns ----
    int FocusedRow() const;
    int FocusedColumn() const;
    void SetFocusedColumn(int column);
    // The selected rows from the first.
    QList<int> SelectedRows() const;
    int SelectedCount() const;
    // The rectangle of a cell in the viewport.
    QRect CellRect(int row, int column) const;
    // The height of the header, the measure of the drop-down editors.
    int HeaderHeight() const;

    // ---- check boxes ----
    // A row's check box is its cell in the check column when the model makes that cell
    // user-checkable; the model holds the state (Qt::CheckStateRole), the view draws it, and a
    // click in the box or Space on the focused box changes it through SetCheckState.
    std::function<bool(int row, Qt::CheckState state)> OnChecking; // may the row take it?
    std::function<void(int row, Qt::CheckState state)> OnChecked;
    int CheckColumn() const { return m_CheckColumn; }
    void SetCheckColumn(int column) { m_CheckColumn = column; }
    bool HasCheckBox(int row) const;
    Qt::CheckState CheckState(int row) const;
    // As the user changes it: asks OnChecking, writes the model, tells OnChecked. False when
    // the row has no box, was refused or the model kept its state.
    bool SetCheckState(int row, Qt::CheckState state);
    // The box of a row in the viewport; empty without one.
    QRect CheckBoxRect(int row) const;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    QModelIndexList selectedIndexes() const override;
    void updateGeometries() override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* e) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    void PlaceEditor();
    void ClearEditState(IVTEditLink*& link, int& row, int& column);
    int RowCount() const;
    // The row at a viewport height, -1 outside the rows; the height of a row's top.
    int RowAt(int y) const;
    int RowTop(int row) const;
    // The viewport rectangle of rows first..last across every column.
    QRect RowsRect(int first, int last) const;
    void DrawRow(QPainter* painter, const QStyleOptionViewItem& option, const QItemSelection& selection, int row,
                 int firstVisual, int lastVisual) const;
    void RowsChanged(int start);

    QHeaderView* m_Header = nullptr;
    mutable int m_RowHeight = 0; // 0: measured when next asked
    bool m_GeometriesPending = false;
    QMetaObject::Connection m_RowsRemoved;

    IVTEditLink* m_Link = nullptr;
    int m_EditRow = -1;
    int m_EditColumn = -1;
    int m_EditDelay = 200;
    QTimer m_EditTimer;
    QPersistentModelIndex m_PressedOnCurrent;
    bool m_Ending = false;
    int m_CheckColumn = 0;
    int m_CheckPressed = -1; // the row whose box the mouse went down in
};

// The plain text editor: a line edit over the cell; Enter accepts, Escape cancels, leaving it
// accepts. Accepting hands the text to the tree's OnNewText.
class TVTStringEditLink : public IVTEditLink {
public:
    TVTStringEditLink() = default;
    bool BeginEdit() override;
    bool CancelEdit() override;
    bool EndEdit() override;
    bool PrepareEdit(TVirtualTreeView* tree, int row, int column) override;
    QRect GetBounds() const override;
    void ProcessMessage(QEvent*) override {}
    void SetBounds(const QRect& r) override;
    QLineEdit* Editor() const { return m_Edit; }

protected:
    ~TVTStringEditLink() override;

private:
    QPointer<TVirtualTreeView> m_Tree;
    QPointer<QLineEdit> m_Edit;
    int m_Row = -1;
    int m_Column = -1;
};
