#pragma once
// An owner-drawn combo box: every item, in the list and in the closed box, is painted by the
// owner's draw callback at a fixed item height, and a click on an item of the dropped-down list
// is first offered to the owner's item-click callback, which may keep the list open (icons inside
// items that switch something without choosing the item).

#include <QComboBox>

#include <functional>

class TBrvComboBox : public QComboBox {
public:
    explicit TBrvComboBox(QWidget* parent = nullptr);

    // (painter, index, item rectangle, selected)
    using TDrawItem = std::function<void(QPainter&, int, const QRect&, bool)>;
    // (index, x inside the item, ordinary selection): the callback sets the flag to let the
    // click choose the item as usual; otherwise the list stays open and nothing is chosen.
    using TItemClick = std::function<void(int, int, bool&)>;

    TDrawItem OnDrawItem;
    TItemClick OnItemClick;

    void SetItemHeight(int h);
    int GetItemHeight() const { return m_ItemHeight; }
    bool IsDroppedDown() const { return m_Dropped; }
    // The pointer's x in the box's client coordinates.
    int CursorClientX() const;
    // Repaints one item of the open list (or the whole box when closed).
    void RedrawItem(int index);

    void showPopup() override;
    void hidePopup() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    int m_ItemHeight = 17;
    bool m_Dropped = false;
};
