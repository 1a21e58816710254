#include "platform/ui/VirtualTreeView.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

TVirtualTreeView::TVirtualTreeView(QWidget* parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing is ours (edit links), not the view's delegates.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_EditTimer.setSingleShot(true);
    connect(&m_EditTimer, &QTimer::timeout, this, [this] {
        if (m_PressedOnCurrent.isValid() && m_PressedOnCurrent == currentIndex())
            EditNode(m_PressedOnCurrent.row(), m_PressedOnCurrent.column());
    });
}

TVirtualTreeView::~TVirtualTreeView()
{
    if (m_Link) {
        IVTEditLink* link = m_Link;
        m_Link = nullptr;
        link->CancelEdit();
        link->Release();
    }
}

int TVirtualTreeView::FocusedRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

int TVirtualTreeView::FocusedColumn() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

void TVirtualTreeView::SetFocusedColumn(int column)
{
    const QModelIndex i = currentIndex();
    if (!i.isValid() || !model() || column < 0 || column >= model()->columnCount())
        return;
    selectionModel()->setCurrentIndex(model()->index(i.row(), column), QItemSelectionModel::NoUpdate);
    scrollTo(currentIndex());
    viewport()->update();
}

QList<int> TVirtualTreeView::SelectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange& r : selectionModel()->selection())
        ranges.emplace_back(r.top(), r.bottom());
    std::sort(ranges.begin(), ranges.end());
    int last = -1;
    for (auto [top, bottom] : ranges)
        for (int row = std::max(top, last + 1); row <= bottom; ++row)
            rows.append(last = row);
    return rows;
}

int TVirtualTreeView::SelectedCount() const
{
    if (!selectionModel())
        return 0;
    // ranges of whole rows do not overlap once the selection model merged them
    int n = 0;
    for (const QItemSelectionRange& r : selectionModel()->selection())
        if (r.left() == 0)
            n += r.height();
    return n;
}

QRect TVirtualTreeView::CellRect(int row, int column) const
{
    if (!model())
        return {};
    return visualRect(model()->index(row, column));
}

int TVirtualTreeView::HeaderHeight() const
{
    return header()->isVisible() ? header()->height() : header()->sizeHint().height();
}

bool TVirtualTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // The view's own editing never starts: a click selects, our timer edits.
    return QTreeView::edit(index, trigger, event) && false;
}

bool TVirtualTreeView::EditNode(int row, int column)
{
    m_EditTimer.stop();
    if (m_Link || !model() || row < 0 || row >= model()->rowCount() || column < 0 || column >= model()->columnCount())
        return false;
    if (OnEditing && !OnEditing(row, column))
        return false;
    IVTEditLink* link = OnCreateEditor ? OnCreateEditor(row, column) : nullptr;
    if (!link)
        link = new TVTStringEditLink;
    scrollTo(model()->index(row, column));
    if (!link->PrepareEdit(this, row, column)) {
        link->Release();
        return false;
    }
    m_Link = link;
    m_EditRow = row;
    m_EditColumn = column;
    link->SetBounds(CellRect(row, column));
    if (!link->BeginEdit()) {
        m_Link = nullptr;
        m_EditRow = m_EditColumn = -1;
        link->Release();
        return false;
    }
    return true;
}

void TVirtualTreeView::ClearEditState(IVTEditLink*& link, int& row, int& column)
{
    link = m_Link;
    row = m_EditRow;
    column = m_EditColumn;
    m_Link = nullptr;
    m_EditRow = m_EditColumn = -1;
}

void TVirtualTreeView::EndEditNode()
{
    if (!m_Link || m_Ending)
        return;
    m_Ending = true;
    // The link applies its value while the tree still counts as editing, so that refreshes
    // asked meanwhile wait for the end.
    const bool ok = m_Link->EndEdit();
    m_Ending = false;
    if (!ok)
        return;
    IVTEditLink* link;
    int row, column;
    ClearEditState(link, row, column);
    link->Release();
    if (OnEdited)
        OnEdited(row, column, false);
}

void TVirtualTreeView::CancelEditNode()
{
    if (!m_Link || m_Ending)
        return;
    IVTEditLink* link;
    int row, column;
    ClearEditState(link, row, column);
    link->CancelEdit();
    link->Release();
    if (OnEdited)
        OnEdited(row, column, true);
}

void TVirtualTreeView::EndEditNodeAsync()
{
    QMetaObject::invokeMethod(
        this, [this] { EndEditNode(); }, Qt::QueuedConnection);
}

void TVirtualTreeView::CancelEditNodeAsync()
{
    QMetaObject::invokeMethod(
        this, [this] { CancelEditNode(); }, Qt::QueuedConnection);
}

void TVirtualTreeView::PlaceEditor()
{
    if (m_Link)
        m_Link->SetBounds(CellRect(m_EditRow, m_EditColumn));
}

void TVirtualTreeView::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    PlaceEditor();
}

void TVirtualTreeView::resizeEvent(QResizeEvent* e)
{
    QTreeView::resizeEvent(e);
    PlaceEditor();
}

void TVirtualTreeView::mousePressEvent(QMouseEvent* e)
{
    m_EditTimer.stop();
    const QModelIndex at = indexAt(e->position().toPoint());
    // A click in the cell that already has the focus edits it, after the delay.
    m_PressedOnCurrent = (e->button() == Qt::LeftButton && e->modifiers() == Qt::NoModifier && at.isValid() &&
                          at == currentIndex() && selectionModel()->isRowSelected(at.row(), QModelIndex()))
                             ? QPersistentModelIndex(at)
                             : QPersistentModelIndex();
    if (m_Link)
        EndEditNode();
    QTreeView::mousePressEvent(e);
}

void TVirtualTreeView::mouseReleaseEvent(QMouseEvent* e)
{
    QTreeView::mouseReleaseEvent(e);
    if (m_PressedOnCurrent.isValid() && indexAt(e->position().toPoint()) == m_PressedOnCurrent)
        m_EditTimer.start(m_EditDelay);
}

void TVirtualTreeView::mouseDoubleClickEvent(QMouseEvent* e)
{
    m_EditTimer.stop();
    const QModelIndex at = indexAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && at.isValid()) {
        setCurrentIndex(at);
        EditNode(at.row(), at.column());
        return;
    }
    QTreeView::mouseDoubleClickEvent(e);
}

void TVirtualTreeView::keyPressEvent(QKeyEvent* e)
{
    m_EditTimer.stop();
    if (OnKeyAction && OnKeyAction(e))
        return;
    if (e->key() == Qt::Key_F2 && e->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
        EditNode(currentIndex().row(), currentIndex().column());
        return;
    }
    QTreeView::keyPressEvent(e);
}

// ---- the text editor ----

TVTStringEditLink::~TVTStringEditLink()
{
    if (m_Edit)
        m_Edit->deleteLater();
}

bool TVTStringEditLink::PrepareEdit(TVirtualTreeView* tree, int row, int column)
{
    if (!tree || !tree->model())
        return false;
    m_Tree = tree;
    m_Row = row;
    m_Column = column;
    m_Edit = new QLineEdit(tree->viewport());
    m_Edit->setObjectName(QStringLiteral("VTStringEditor"));
    m_Edit->setFrame(false);
    m_Edit->hide();
    m_Edit->setText(tree->model()->index(row, column).data(Qt::EditRole).toString());
    m_Edit->setAlignment(Qt::Alignment(tree->model()->index(row, column).data(Qt::TextAlignmentRole).toInt()) &
                         Qt::AlignHorizontal_Mask);
    QObject::connect(m_Edit, &QLineEdit::returnPressed, tree, [t = m_Tree] {
        if (t)
            t->EndEditNodeAsync();
    });
    // Escape cancels (the key never reaches the window behind); leaving the editor accepts.
    struct TEscape : QObject {
        QPointer<TVirtualTreeView> tree;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
                if (tree)
                    tree->CancelEditNodeAsync();
                return true;
            }
            if (e->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
                e->accept();
                return true;
            }
            if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason &&
                tree && tree->IsEditing())
                tree->EndEditNodeAsync();
            return false;
        }
    };
    auto* esc = new TEscape;
    esc->setParent(m_Edit);
    esc->tree = tree;
    m_Edit->installEventFilter(esc);
    return true;
}

bool TVTStringEditLink::BeginEdit()
{
    if (!m_Edit)
        return false;
    m_Edit->show();
    m_Edit->setFocus();
    m_Edit->selectAll();
    return true;
}

bool TVTStringEditLink::CancelEdit()
{
    if (m_Edit) {
        m_Edit->hide();
        if (m_Tree)
            m_Tree->setFocus();
    }
    return true;
}

bool TVTStringEditLink::EndEdit()
{
    if (m_Edit && m_Tree && m_Tree->OnNewText)
        m_Tree->OnNewText(m_Row, m_Column, m_Edit->text());
    if (m_Edit)
        m_Edit->hide();
    if (m_Tree) {
        m_Tree->viewport()->update();
        m_Tree->setFocus();
    }
    return true;
}

QRect TVTStringEditLink::GetBounds() const
{
    return m_Edit ? m_Edit->geometry() : QRect();
}

void TVTStringEditLink::SetBounds(const QRect& r)
{
    if (m_Edit)
        m_Edit->setGeometry(r);
}
