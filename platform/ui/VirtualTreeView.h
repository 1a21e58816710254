#pragma once
// The tree grid of the program's list windows: a QTreeView over a flat model whose rows are
// computed when painted, with in-place editing through edit links (IVTEditLink): an edit link is
// prepared for one cell, placed over it, begun, and ended or cancelled - by the user, or
// asynchronously by the link itself. Only the cell being edited has an editor. Editing starts on
// a click in the focused cell after the edit delay, on a double click, or by EditNode.

#include <QLineEdit>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QTreeView>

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

class TVirtualTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TVirtualTreeView(QWidget* parent = nullptr);
    ~TVirtualTreeView() override;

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

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* e) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    void PlaceEditor();
    void ClearEditState(IVTEditLink*& link, int& row, int& column);

    IVTEditLink* m_Link = nullptr;
    int m_EditRow = -1;
    int m_EditColumn = -1;
    int m_EditDelay = 200;
    QTimer m_EditTimer;
    QPersistentModelIndex m_PressedOnCurrent;
    bool m_Ending = false;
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
