#include "platform/ui/VirtualTreeView.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVarLengthArray>

TVirtualTreeView::TVirtualTreeView(QWidget* parent) : QAbstractItemView(parent)
{
    // As a tree view of top-level rows: moved columns but the first, left-aligned captions, the
    // last column stretched; rows scroll one at a time, columns by the pixel.
    m_Header = new QHeaderView(Qt::Horizontal, this);
    m_Header->setSectionsMovable(true);
    m_Header->setFirstSectionMovable(false);
    m_Header->setStretchLastSection(true);
    m_Header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A resize is one of several while the header lays its sections out: the scroll bars follow
    // once it is done.
    connect(m_Header, &QHeaderView::sectionResized, this, [this] {
        viewport()->update();
        if (!m_GeometriesPending) {
            m_GeometriesPending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_GeometriesPending = false;
                    updateGeometries();
                    viewport()->update();
                },
                Qt::QueuedConnection);
        }
    });
    connect(m_Header, &QHeaderView::sectionMoved, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    connect(m_Header, &QHeaderView::sectionCountChanged, this, [this] {
        m_RowHeight = 0;
        updateGeometries();
        viewport()->update();
    });
    connect(m_Header, &QHeaderView::geometriesChanged, this, &TVirtualTreeView::updateGeometries);
    connect(m_Header, &QHeaderView::sectionHandleDoubleClicked, this, [this](int column) {
        m_Header->resizeSection(
            column, std::max(sizeHintForColumn(column), m_Header->isHidden() ? 0 : m_Header->sectionSizeHint(column)));
    });
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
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
    // The header outlives this part of the view (QWidget deletes it later) and still reports
    // geometry changes while it goes: none may reach this object once it is gone.
    m_Header->disconnect(this);
    if (m_Link) {
        IVTEditLink* link = m_Link;
        m_Link = nullptr;
        link->CancelEdit();
        link->Release();
    }
}

// ---- the grid ----

void TVirtualTreeView::setModel(QAbstractItemModel* model)
{
    QAbstractItemView::setModel(model);
    // The header keeps the selection model its own model gave it: it shows no selection, and
    // sharing the grid's it would ask at each paint whether its columns are wholly selected, a
    // walk of every row per column.
    m_Header->setModel(model);
    // rows gone: the view's base has no overridable hook after a removal
    disconnect(m_RowsRemoved);
    if (model)
        m_RowsRemoved =
            connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent, int start, int) {
                if (!parent.isValid())
                    RowsChanged(start);
            });
    m_RowHeight = 0;
    updateGeometries();
}

int TVirtualTreeView::RowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int TVirtualTreeView::RowHeight() const
{
    if (m_RowHeight > 0 || !model() || RowCount() == 0 || !itemDelegate())
        return m_RowHeight;
    // the tallest size hint of the first row's shown cells
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect.setWidth(-1);
    int height = 0;
    for (int c = 0, n = model()->columnCount(rootIndex()); c < n; ++c) {
        if (m_Header->count() > 0 && m_Header->isSectionHidden(c))
            continue;
        const QModelIndex i = model()->index(0, c, rootIndex());
        if (const QAbstractItemDelegate* d = i.isValid() ? itemDelegateForIndex(i) : nullptr)
            height = std::max(height, d->sizeHint(option, i).height());
    }
    m_RowHeight = height;
    return m_RowHeight;
}

int TVirtualTreeView::RowTop(int row) const
{
    return (row - verticalScrollBar()->value()) * RowHeight();
}

int TVirtualTreeView::RowAt(int y) const
{
    const int h = RowHeight();
    if (h <= 0)
        return -1;
    if (y < 0)
        y -= h - 1;
    const int row = verticalScrollBar()->value() + y / h;
    return row >= 0 && row < RowCount() ? row : -1;
}

int TVirtualTreeView::FirstVisibleRow() const
{
    return RowCount() > 0 && RowHeight() > 0 ? verticalScrollBar()->value() : 0;
}

int TVirtualTreeView::LastVisibleRow() const
{
    const int h = RowHeight();
    if (h <= 0 || RowCount() == 0)
        return -1;
    return std::min(RowCount() - 1, verticalScrollBar()->value() + (viewport()->height() - 1) / h);
}

QRect TVirtualTreeView::RowsRect(int first, int last) const
{
    return QRect(0, RowTop(first), viewport()->width(), (last - first + 1) * RowHeight());
}

QRect TVirtualTreeView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() || RowHeight() <= 0)
        return {};
    return QRect(m_Header->sectionViewportPosition(index.column()), RowTop(index.row()),
                 m_Header->sectionSize(index.column()), RowHeight());
}

QModelIndex TVirtualTreeView::indexAt(const QPoint& point) const
{
    const int row = RowAt(point.y());
    const int column = m_Header->logicalIndexAt(point.x());
    if (row < 0 || column < 0)
        return {};
    return model()->index(row, column, rootIndex());
}

int TVirtualTreeView::horizontalOffset() const
{
    return m_Header->offset();
}

int TVirtualTreeView::verticalOffset() const
{
    return verticalScrollBar()->value() * RowHeight();
}

bool TVirtualTreeView::isIndexHidden(const QModelIndex& index) const
{
    return m_Header->isSectionHidden(index.column());
}

void TVirtualTreeView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex())
        return;
    updateGeometries();
    const int h = RowHeight();
    if (h <= 0)
        return;
    // vertical, by rows
    int row = index.row();
    const int top = verticalScrollBar()->value();
    const int bottom = top + verticalScrollBar()->pageStep();
    if (hint == EnsureVisible && row >= top && row < bottom) {
        // in sight already
    } else if (hint == PositionAtTop || (hint == EnsureVisible && row < top)) {
        verticalScrollBar()->setValue(row);
    } else {
        // at the bottom, or at the centre leaning to the top: as many rows above as fit
        const int area = viewport()->height();
        int y = hint == PositionAtCenter ? area / 2 + h - 1 : area;
        if (y > h) {
            while (row >= 0) {
                y -= h;
                if (y < 0) {
                    ++row;
                    break;
                }
                --row;
            }
        }
        verticalScrollBar()->setValue(row);
    }
    // horizontal, by pixels
    const int width = viewport()->width();
    const int offset = m_Header->offset();
    const int position = m_Header->sectionPosition(index.column());
    const int cell = m_Header->sectionSize(index.column());
    if (hint == PositionAtCenter) {
        horizontalScrollBar()->setValue(position - ((width - cell) / 2));
    } else if (position - offset < 0 || cell > width) {
        horizontalScrollBar()->setValue(position);
    } else if (position - offset + cell > width) {
        horizontalScrollBar()->setValue(position - width + cell);
    }
}

QModelIndex TVirtualTreeView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int rows = RowCount();
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        // the first row, in the first shown column
        int v = 0;
        while (v < m_Header->count() && m_Header->isSectionHidden(m_Header->logicalIndex(v)))
            ++v;
        if (rows > 0 && v < m_Header->count())
            return model()->index(0, m_Header->logicalIndex(v), rootIndex());
        return {};
    }
    const int h = RowHeight();
    const int row = current.row();
    int to = row;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        to = row > 0 ? row - 1 : row;
        break;
    case MoveDown:
    case MoveNext:
        to = row + 1 < rows ? row + 1 : row;
        break;
    case MovePageUp: {
        // the row a viewport's height above the current one
        const int at = h > 0 ? RowAt(RowTop(row) - viewport()->height()) : -1;
        to = at < 0 ? 0 : at;
        break;
    }
    case MovePageDown: {
        const int at = h > 0 ? RowAt(RowTop(row) + viewport()->height()) : -1;
        to = at < 0 ? rows - 1 : at;
        break;
    }
    case MoveHome:
        to = 0;
        break;
    case MoveEnd:
        to = rows - 1;
        break;
    case MoveLeft:
    case MoveRight: {
        // whole rows are selected: the arrows scroll the columns
        QScrollBar* sb = horizontalScrollBar();
        sb->setValue(sb->value() + (cursorAction == MoveLeft ? -sb->singleStep() : sb->singleStep()));
        updateGeometries();
        viewport()->update();
        return current;
    }
    }
    return to >= 0 && to < rows ? current.sibling(to, current.column()) : current;
}

void TVirtualTreeView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel() || rect.isNull() || !model())
        return;
    const int rows = RowCount();
    const int columns = model()->columnCount(rootIndex());
    if (rows == 0 || columns == 0)
        return;
    // the rows between the rectangle's top and bottom; beyond the rows, the first or the last
    int top = RowAt(std::min(rect.top(), rect.bottom()));
    int bottom = RowAt(std::max(rect.top(), rect.bottom()));
    if (top < 0)
        top = 0;
    if (bottom < 0)
        bottom = rows - 1;
    if (top > bottom)
        return;
    const QItemSelection selection(model()->index(top, 0, rootIndex()),
                                   model()->index(bottom, columns - 1, rootIndex()));
    selectionModel()->select(selection, command | QItemSelectionModel::Rows);
}

QRegion TVirtualTreeView::visualRegionForSelection(const QItemSelection& selection) const
{
    // only what shows: a selection of a million rows off screen costs nothing
    const int first = FirstVisibleRow(), last = LastVisibleRow();
    QRegion region;
    for (const QItemSelectionRange& r : selection) {
        if (!r.isValid() || r.parent() != rootIndex())
            continue;
        const int top = std::max(r.top(), first), bottom = std::min(r.bottom(), last);
        if (top <= bottom)
            region += RowsRect(top, bottom);
    }
    return region;
}

QModelIndexList TVirtualTreeView::selectedIndexes() const
{
    QModelIndexList out;
    if (!selectionModel())
        return out;
    for (const QModelIndex& i : selectionModel()->selectedIndexes())
        if (!isIndexHidden(i) && i.parent() == rootIndex())
            out.append(i);
    return out;
}

void TVirtualTreeView::updateGeometries()
{
    // the header above the rows, as tall as it asks
    int height = 0;
    if (!m_Header->isHidden())
        height =
            std::min(std::max(m_Header->minimumHeight(), m_Header->sizeHint().height()), m_Header->maximumHeight());
    setViewportMargins(0, height, 0, 0);
    const QRect vg = viewport()->geometry();
    m_Header->setGeometry(vg.left(), vg.top() - height, vg.width(), height);
    QMetaObject::invokeMethod(m_Header, "updateGeometries");

    // rows: a step is a row, a page the whole rows that fit
    const QSize size = viewport()->size().isValid() ? viewport()->size() : QSize(0, 0);
    const int rows = RowCount();
    const int h = RowHeight();
    int inView = h > 0 ? size.height() / h : rows;
    if (rows > 0)
        inView = std::max(1, inView);
    verticalScrollBar()->setRange(0, rows - inView);
    verticalScrollBar()->setPageStep(inView);
    verticalScrollBar()->setSingleStep(1);

    // columns: by the pixel
    int columnsInView = 0;
    for (int width = 0, v = m_Header->count() - 1; v >= 0; --v) {
        width += m_Header->sectionSize(m_Header->logicalIndex(v));
        if (width > size.width())
            break;
        ++columnsInView;
    }
    if (m_Header->count() > 0)
        columnsInView = std::max(1, columnsInView);
    QSize viewSize = size;
    const int length = m_Header->length();
    const QSize maxSize = maximumViewportSize();
    if (maxSize.width() >= length && verticalScrollBar()->maximum() <= 0)
        viewSize = maxSize;
    horizontalScrollBar()->setPageStep(viewSize.width());
    horizontalScrollBar()->setRange(0, std::max(length - viewSize.width(), 0));
    horizontalScrollBar()->setSingleStep(std::max(viewSize.width() / (columnsInView + 1), 2));
    QAbstractItemView::updateGeometries();
}

void TVirtualTreeView::reset()
{
    QAbstractItemView::reset();
    m_RowHeight = 0;
    updateGeometries();
    viewport()->update();
}

void TVirtualTreeView::doItemsLayout()
{
    m_RowHeight = 0;
    QAbstractItemView::doItemsLayout();
}

void TVirtualTreeView::RowsChanged(int start)
{
    if (start == 0)
        m_RowHeight = 0; // the first row sets the height
    updateGeometries();
    // Rows below the screen change nothing on it; rows from the screen's first on move up or
    // down, and the space below the last row may change.
    const int first = FirstVisibleRow();
    if (start <= first)
        viewport()->update();
    else if (const int h = RowHeight(); h > 0 && start <= first + viewport()->height() / h)
        viewport()->update(QRect(0, RowTop(start), viewport()->width(), viewport()->height() - RowTop(start)));
}

void TVirtualTreeView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    if (!parent.isValid())
        RowsChanged(start);
}

void TVirtualTreeView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>&)
{
    // the changed rows on screen only (the base would measure every changed cell)
    if (!isVisible() || !topLeft.isValid() || !bottomRight.isValid())
        return;
    const int top = std::max(topLeft.row(), FirstVisibleRow());
    const int bottom = std::min(bottomRight.row(), LastVisibleRow());
    if (top <= bottom)
        viewport()->update(RowsRect(top, bottom));
}

void TVirtualTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // the focus shows over the whole row
    if (previous.isValid() && previous.model() == model())
        viewport()->update(RowsRect(previous.row(), previous.row()));
    if (current.isValid())
        viewport()->update(RowsRect(current.row(), current.row()));
}

int TVirtualTreeView::sizeHintForColumn(int column) const
{
    // the rows on screen: the widest of them
    if (!model() || column < 0 || m_Header->isSectionHidden(column))
        return -1;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int width = -1;
    for (int row = FirstVisibleRow(), last = LastVisibleRow(); row <= last; ++row) {
        const QModelIndex i = model()->index(row, column, rootIndex());
        if (const QAbstractItemDelegate* d = i.isValid() ? itemDelegateForIndex(i) : nullptr)
            width = std::max(width, d->sizeHint(option, i).width());
    }
    return width;
}

void TVirtualTreeView::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        m_RowHeight = 0;
    QAbstractItemView::changeEvent(e);
}

void TVirtualTreeView::paintEvent(QPaintEvent* e)
{
    QPainter painter(viewport());
    const int h = RowHeight();
    if (!model() || h <= 0 || m_Header->count() == 0 || !itemDelegate())
        return;
    const QRect area = e->region().boundingRect();
    // the columns the area crosses, in their shown order
    int start = m_Header->visualIndexAt(area.left());
    int end = m_Header->visualIndexAt(area.right());
    start = start < 0 ? 0 : start;
    end = end < 0 ? m_Header->count() - 1 : end;
    if (start > end)
        std::swap(start, end);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // the in-progress part of a drag merged in, once for the whole paint
    const QItemSelection selection = selectionModel() ? selectionModel()->selection() : QItemSelection();
    const int first = std::max(FirstVisibleRow(), RowAt(area.top()) < 0 ? FirstVisibleRow() : RowAt(area.top()));
    const int last = std::min(LastVisibleRow(), RowAt(area.bottom()) < 0 ? LastVisibleRow() : RowAt(area.bottom()));
    for (int row = first; row <= last; ++row) {
        option.rect = QRect(-m_Header->offset(), RowTop(row), m_Header->length(), h);
        DrawRow(&painter, option, selection, row, start, end);
    }
}

void TVirtualTreeView::DrawRow(QPainter* painter, const QStyleOptionViewItem& option, const QItemSelection& selection,
                               int row, int firstVisual, int lastVisual) const
{
    QStyleOptionViewItem opt = option;
    const QStyle::State state = opt.state;
    const int y = option.rect.y();
    const int height = option.rect.height();
    const QModelIndex current = currentIndex();
    const bool enabled = state & QStyle::State_Enabled;
    const bool focused = hasFocus();
    // the selected columns of the row, from the ranges that hold it
    QVarLengthArray<std::pair<int, int>, 8> spans;
    for (const QItemSelectionRange& r : selection)
        if (r.top() <= row && row <= r.bottom() && r.parent() == rootIndex())
            spans.append({r.left(), r.right()});
    auto isSelected = [&](int column) {
        for (auto [left, right] : spans)
            if (left <= column && column <= right)
                return true;
        return false;
    };
    // the focus frame goes over the whole row, the current cell painted or not
    const bool currentRowHasFocus = focused && current.isValid() && current.row() == row;
    opt.showDecorationSelected = true;

    // the shown columns the area crosses, and the shown ones just outside it (for each cell's
    // place in the row)
    const int count = m_Header->count();
    int before = -1, after = -1;
    for (int v = firstVisual - 1; v >= 0 && before < 0; --v)
        if (!m_Header->isSectionHidden(m_Header->logicalIndex(v)))
            before = m_Header->logicalIndex(v);
    QVarLengthArray<int, 64> columns;
    for (int v = firstVisual; v < count; ++v) {
        const int logical = m_Header->logicalIndex(v);
        if (m_Header->isSectionHidden(logical))
            continue;
        if (v > lastVisual) {
            after = logical;
            break;
        }
        columns.append(logical);
    }
    for (int k = 0; k < columns.size(); ++k) {
        const int section = columns[k];
        const QModelIndex index = model()->index(row, section, rootIndex());
        if (!index.isValid())
            continue;
        const int next = k + 1 < columns.size() ? columns[k + 1] : after;
        const int previous = k > 0 ? columns[k - 1] : before;
        if (count == 1 || (next == 0 && previous == -1) || (section == 0 && next == -1))
            opt.viewItemPosition = QStyleOptionViewItem::OnlyOne;
        else if (section == 0 || (next != 0 && previous == -1))
            opt.viewItemPosition = QStyleOptionViewItem::Beginning;
        else if (next == 0 || next == -1)
            opt.viewItemPosition = QStyleOptionViewItem::End;
        else
            opt.viewItemPosition = QStyleOptionViewItem::Middle;
        opt.state = state;
        if (!spans.isEmpty() && isSelected(section) && (index.flags() & Qt::ItemIsSelectable))
            opt.state |= QStyle::State_Selected;
        if (enabled) {
            QPalette::ColorGroup cg;
            if (!(index.flags() & Qt::ItemIsEnabled)) {
                opt.state &= ~QStyle::State_Enabled;
                cg = QPalette::Disabled;
            } else {
                cg = (opt.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
            }
            opt.palette.setCurrentColorGroup(cg);
        }
        const int position = m_Header->sectionViewportPosition(section);
        const int width = m_Header->sectionSize(section);
        // the row's own background (alternate colours), under the cell's
        const QStyle::State kept = opt.state;
        opt.state &= ~QStyle::State_Selected;
        opt.rect.setRect(position, y, width, height);
        style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &opt, painter, this);
        opt.state = kept;
        itemDelegateForIndex(index)->paint(painter, opt, index);
    }
    if (currentRowHasFocus) {
        QStyleOptionFocusRect o;
        o.QStyleOption::operator=(option);
        o.state |= QStyle::State_KeyboardFocusChange;
        const QPalette::ColorGroup cg = (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        o.backgroundColor = option.palette.color(cg, isSelected(0) ? QPalette::Highlight : QPalette::Window);
        const QRect focusRect(-m_Header->offset(), y, m_Header->length(), height);
        o.rect = style()->visualRect(layoutDirection(), viewport()->rect(), focusRect);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, painter);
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
    // The view's own editing never starts: a click selects, our timer edits. Check boxes are
    // ours too: the delegate must not toggle them a second time.
    if (index.isValid() && (index.flags() & Qt::ItemIsUserCheckable))
        return false;
    return QAbstractItemView::edit(index, trigger, event) && false;
}

// ---- check boxes ----

bool TVirtualTreeView::HasCheckBox(int row) const
{
    if (!model() || row < 0 || row >= RowCount() || m_CheckColumn < 0 || m_CheckColumn >= model()->columnCount())
        return false;
    const QModelIndex i = model()->index(row, m_CheckColumn, rootIndex());
    return (i.flags() & Qt::ItemIsUserCheckable) && i.data(Qt::CheckStateRole).isValid();
}

Qt::CheckState TVirtualTreeView::CheckState(int row) const
{
    if (!HasCheckBox(row))
        return Qt::Unchecked;
    return Qt::CheckState(model()->index(row, m_CheckColumn, rootIndex()).data(Qt::CheckStateRole).toInt());
}

bool TVirtualTreeView::SetCheckState(int row, Qt::CheckState state)
{
    if (!HasCheckBox(row) || CheckState(row) == state)
        return false;
    if (OnChecking && !OnChecking(row, state))
        return false;
    const QModelIndex i = model()->index(row, m_CheckColumn, rootIndex());
    if (!model()->setData(i, int(state), Qt::CheckStateRole) || CheckState(row) != state)
        return false;
    viewport()->update(visualRect(i));
    if (OnChecked)
        OnChecked(row, state);
    return true;
}

QRect TVirtualTreeView::CheckBoxRect(int row) const
{
    if (!HasCheckBox(row) || m_Header->isSectionHidden(m_CheckColumn))
        return {};
    const QModelIndex i = model()->index(row, m_CheckColumn, rootIndex());
    // Laid out as the delegate lays the cell out when it paints it.
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    opt.rect = visualRect(i);
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    opt.checkState = CheckState(row);
    if (const QVariant text = i.data(Qt::DisplayRole); text.isValid()) {
        opt.features |= QStyleOptionViewItem::HasDisplay;
        opt.text = text.toString();
    }
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, this);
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
    // dx in pixels (the header follows), dy in rows
    if (dx) {
        const int old = m_Header->offset();
        m_Header->setOffset(horizontalScrollBar()->value());
        dx = isRightToLeft() ? m_Header->offset() - old : old - m_Header->offset();
    }
    const int h = RowHeight();
    if (h > 0 && std::abs(dy) <= viewport()->height() / h)
        viewport()->scroll(dx, dy * h);
    else if (dx || dy)
        viewport()->update();
    PlaceEditor();
}

void TVirtualTreeView::resizeEvent(QResizeEvent* e)
{
    QAbstractItemView::resizeEvent(e);
    PlaceEditor();
}

void TVirtualTreeView::mousePressEvent(QMouseEvent* e)
{
    m_EditTimer.stop();
    const QModelIndex at = indexAt(e->position().toPoint());
    // A press in a check box toggles it when released there; it never starts an edit.
    m_CheckPressed = -1;
    if (e->button() == Qt::LeftButton && at.isValid() && at.column() == m_CheckColumn &&
        CheckBoxRect(at.row()).contains(e->position().toPoint())) {
        m_CheckPressed = at.row();
        if (m_Link)
            EndEditNode();
        m_PressedOnCurrent = QPersistentModelIndex();
        QAbstractItemView::mousePressEvent(e);
        return;
    }
    // A click in the cell that already has the focus edits it, after the delay.
    m_PressedOnCurrent = (e->button() == Qt::LeftButton && e->modifiers() == Qt::NoModifier && at.isValid() &&
                          at == currentIndex() && selectionModel()->isRowSelected(at.row(), QModelIndex()))
                             ? QPersistentModelIndex(at)
                             : QPersistentModelIndex();
    if (m_Link)
        EndEditNode();
    QAbstractItemView::mousePressEvent(e);
}

void TVirtualTreeView::mouseReleaseEvent(QMouseEvent* e)
{
    QAbstractItemView::mouseReleaseEvent(e);
    if (const int row = std::exchange(m_CheckPressed, -1); row >= 0 && e->button() == Qt::LeftButton) {
        if (CheckBoxRect(row).contains(e->position().toPoint()))
            SetCheckState(row, CheckState(row) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return;
    }
    if (m_PressedOnCurrent.isValid() && indexAt(e->position().toPoint()) == m_PressedOnCurrent)
        m_EditTimer.start(m_EditDelay);
}

void TVirtualTreeView::mouseDoubleClickEvent(QMouseEvent* e)
{
    m_EditTimer.stop();
    const QModelIndex at = indexAt(e->position().toPoint());
    // A double click in a check box is a second click on it, no edit.
    if (e->button() == Qt::LeftButton && at.isValid() && at.column() == m_CheckColumn &&
        CheckBoxRect(at.row()).contains(e->position().toPoint())) {
        m_CheckPressed = at.row();
        return;
    }
    if (e->button() == Qt::LeftButton && at.isValid()) {
        setCurrentIndex(at);
        EditNode(at.row(), at.column());
        return;
    }
    QAbstractItemView::mouseDoubleClickEvent(e);
}

void TVirtualTreeView::keyPressEvent(QKeyEvent* e)
{
    m_EditTimer.stop();
    // Space on the focused check box toggles it.
    if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier && !m_Link && currentIndex().isValid() &&
        currentIndex().column() == m_CheckColumn && HasCheckBox(currentIndex().row())) {
        const int row = currentIndex().row();
        SetCheckState(row, CheckState(row) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return;
    }
    if (OnKeyAction && OnKeyAction(e))
        return;
    if (e->key() == Qt::Key_F2 && e->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
        EditNode(currentIndex().row(), currentIndex().column());
        return;
    }
    QAbstractItemView::keyPressEvent(e);
}

// Tab never reaches keyPressEvent: the widget hands it to the focus chain first, which in a
// dialog moves to the next button. A grid whose key action takes Tab moves between its cells
// instead; a Tab typed in the cell editor comes here as well, and accepts the edit first.
bool TVirtualTreeView::focusNextPrevChild(bool next)
{
    if (OnKeyAction && isVisible() && isEnabled()) {
        m_EditTimer.stop(); // a key, as any other: a click's pending edit does not open after it
        if (m_Link) {
            EndEditNode();
            if (m_Link) // a value the cell refuses keeps its editor open
                return true;
        }
        QKeyEvent tab(QEvent::KeyPress, next ? Qt::Key_Tab : Qt::Key_Backtab,
                      next ? Qt::NoModifier : Qt::ShiftModifier);
        if (OnKeyAction(&tab)) {
            if (!hasFocus())
                setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QAbstractItemView::focusNextPrevChild(next);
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
    // Escape cancels, Enter accepts; neither key reaches the window behind (a dialog would take
    // Enter as its default button and close before the typed value is applied). Leaving the
    // editor accepts.
    struct TEscape : QObject {
        QPointer<TVirtualTreeView> tree;
        static bool Taken(int key) { return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter; }
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && Taken(static_cast<QKeyEvent*>(e)->key())) {
                if (tree)
                    static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape ? tree->CancelEditNodeAsync()
                                                                        : tree->EndEditNodeAsync();
                return true;
            }
            if (e->type() == QEvent::ShortcutOverride && Taken(static_cast<QKeyEvent*>(e)->key())) {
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
