/*
 * Lets an owner paint the items of a combo box and take clicks on them before the list acts. The
 * delegate on the list view and paintEvent on the closed box both go through OnDrawItem, and both
 * fall back to Qt's drawing while it is unset. Clicks reach the owner through an event filter on
 * the list's viewport. showPopup and hidePopup keep the dropped flag, which RedrawItem reads to
 * choose between the list and the box.
 */
#include "platform/ui/BrvComboBox.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {
class TOwnerDrawDelegate : public QStyledItemDelegate {
public:
    explicit TOwnerDrawDelegate(TBrvComboBox* box) : QStyledItemDelegate(box), m_Box(box) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!m_Box->OnDrawItem) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        // Saved and restored around the callback, so a pen, font or clip the owner sets does not
        // carry over to the next item.
        p->save();
        m_Box->OnDrawItem(*p, index.row(), option.rect, option.state & QStyle::State_Selected);
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Only the height is replaced; the width stays as Qt measured it.
        s.setHeight(m_Box->GetItemHeight());
        return s;
    }

private:
    TBrvComboBox* m_Box;
};
} // namespace

TBrvComboBox::TBrvComboBox(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new TOwnerDrawDelegate(this));
    view()->viewport()->installEventFilter(this);
}

void TBrvComboBox::SetItemHeight(int h)
{
    m_ItemHeight = h > 0 ? h : 1;
}

int TBrvComboBox::CursorClientX() const
{
    return mapFromGlobal(QCursor::pos()).x();
}

void TBrvComboBox::RedrawItem(int index)
{
    if (m_Dropped && index >= 0)
        view()->update(model()->index(index, modelColumn(), rootModelIndex()));
    else
        update();
}

void TBrvComboBox::showPopup()
{
    m_Dropped = true;
    QComboBox::showPopup();
}

void TBrvComboBox::hidePopup()
{
    m_Dropped = false;
    QComboBox::hidePopup();
}

void TBrvComboBox::paintEvent(QPaintEvent* e)
{
    if (!OnDrawItem) {
        QComboBox::paintEvent(e);
        return;
    }
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect r = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() >= 0) {
        p.save();
        p.setClipRect(r);
        // Passed as not selected, and clipped to the edit field so the owner cannot paint over the
        // arrow button.
        OnDrawItem(p, currentIndex(), r, false);
        p.restore();
    }
}

bool TBrvComboBox::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == view()->viewport() && OnItemClick &&
        (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonPress)) {
        auto* me = static_cast<QMouseEvent*>(e);
        const QModelIndex idx = view()->indexAt(me->position().toPoint());
        if (idx.isValid()) {
            if (e->type() == QEvent::MouseButtonPress)
                return true; // the release decides
            bool ordinary = false;
            // The callback gets x from the item's left edge: a click at viewport x 30 on an item
            // that starts at 4 gives 26.
            const int x = me->position().toPoint().x() - view()->visualRect(idx).left();
            OnItemClick(idx.row(), x, ordinary);
            if (!ordinary)
                return true; // keeps the list open and the choice as it was
        }
    }
    return QComboBox::eventFilter(watched, e);
}
