/*
 * Builds a tabbed command bar whose buttons mirror QActions: the ribbon makes tabs, a tab makes
 * groups, and a group lays its items out in a three-row grid. The page stack, the tab bar and
 * m_tabs are parallel lists, so one index names the same tab in all three. When the tab bar's
 * current index changes, the ribbon turns the page and repaints the caption colours. Place tells
 * kinds of items apart by the dynamic properties ribbonLarge and ribbonBeginSection, so these must
 * be set before an item is laid out. The application menu is a separate popup that hides itself
 * once a command is chosen.
 */
#include "platform/ui/Ribbon.h"

#include "platform/ui/Skins.h"

#include <algorithm>

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QWidgetAction>

namespace {

constexpr int LargeIcon = 32;
constexpr int SmallIcon = 16;
constexpr int SmallRows = 3;

// A text colour of the scheme, for active and inactive windows only: setting it for every group
// would give disabled commands the enabled text. Disabled text lies halfway to its background,
// so that it reads as disabled on light and dark schemes alike.
void SetTextColor(QPalette& p, QPalette::ColorRole role, const QColor& text, const QColor& background)
{
    p.setColor(QPalette::Active, role, text);
    p.setColor(QPalette::Inactive, role, text);
    // The average is taken per channel with integer division: text 0x262626 on 0xFFFFFF gives (38
    // + 255) / 2 = 146 in each channel, a mid grey.
    p.setColor(QPalette::Disabled, role,
               QColor((text.red() + background.red()) / 2, (text.green() + background.green()) / 2,
                      (text.blue() + background.blue()) / 2));
}

// Shared by the groups and the application menu. The default action supplies text, icon and
// enabled state and is triggered by a click, so callers change the action, not the button. The
// object name is derived once, so the action must have its name before it gets here.
QToolButton* MakeButton(QAction* action, bool large, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setDefaultAction(action);
    b->setObjectName(action->objectName() + QStringLiteral("_btn"));
    b->setAutoRaise(true);
    b->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    b->setIconSize(QSize(large ? LargeIcon : SmallIcon, large ? LargeIcon : SmallIcon));
    // TRibbonGroup::Place reads this mark to choose between a whole column and a single cell.
    b->setProperty("ribbonLarge", large);
    // A large button spans all rows of the grid, so it must be allowed to grow to that height.
    if (large)
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return b;
}

} // namespace

// ---- gallery ---------------------------------------------------------------------------------

TRibbonGallery::TRibbonGallery(const QString& name, const QString& caption, QWidget* parent)
    : QToolButton(parent), m_menu(new QMenu(this))
{
    setObjectName(name);
    m_menu->setObjectName(name + QStringLiteral("_menu"));
    // setMenu does not transfer ownership; the menu goes with the gallery because it was created
    // as its child.
    setMenu(m_menu);
    // The gallery has no command of its own, so a press anywhere on it opens the menu.
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(LargeIcon, LargeIcon));
    setAutoRaise(true);
    setProperty("ribbonLarge", true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    SetCaption(caption);
    // aboutToShow comes before the menu appears, so a slot on DropDownOpened can still fill or
    // update the items.
    connect(m_menu, &QMenu::aboutToShow, this, &TRibbonGallery::DropDownOpened);
    connect(m_menu, &QMenu::aboutToHide, this, &TRibbonGallery::DropDownClosed);
}

void TRibbonGallery::SetCaption(const QString& caption)
{
    setText(caption);
    setToolTip(caption);
}

// The menu shows the action without owning it, so the caller's side has to keep the action alive.
void TRibbonGallery::AddItem(QAction* action)
{
    m_menu->addAction(action);
}

void TRibbonGallery::AddGroupBreak()
{
    if (!m_menu->actions().isEmpty())
        m_menu->addSeparator();
}

QAction* TRibbonGallery::AddTitledSeparator(const QString& name, const QString& caption)
{
    // A section is a separator action with a text; whether the text is drawn depends on the widget
    // style.
    QAction* s = m_menu->addSection(caption);
    s->setObjectName(name);
    return s;
}

QMenu* TRibbonGallery::AddSubMenu(const QString& name, const QString& caption)
{
    QMenu* sub = m_menu->addMenu(caption);
    sub->setObjectName(name);
    return sub;
}

// ---- group -----------------------------------------------------------------------------------

TRibbonGroup::TRibbonGroup(const QString& name, const QString& caption, QWidget* parent)
    : QFrame(parent), m_body(new QWidget(this)), m_caption(new QLabel(caption, this))
{
    setObjectName(name);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Plain);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 1);
    v->setSpacing(1);
    // Relayout and Place cast the body's layout to QGridLayout, so no other kind of layout may be
    // installed here.
    auto* grid = new QGridLayout(m_body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    v->addWidget(m_body, 1);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setObjectName(name + QStringLiteral("_caption"));
    v->addWidget(m_caption);
}

QToolButton* TRibbonGroup::AddLargeButton(QAction* action)
{
    QToolButton* b = MakeButton(action, true, m_body);
    Append(b);
    return b;
}

QToolButton* TRibbonGroup::AddSmallButton(QAction* action)
{
    QToolButton* b = MakeButton(action, false, m_body);
    Append(b);
    return b;
}

// The whole group is laid out again because a break shifts the items behind it too. With small
// items A, B, C, marking B leaves A in column 0 and puts B and C in rows 0 and 1 of column 1.
void TRibbonGroup::SetBeginsSection(QWidget* item, bool begins)
{
    if (!item)
        return;
    item->setProperty("ribbonBeginSection", begins);
    Relayout();
}

TRibbonGallery* TRibbonGroup::AddGallery(const QString& name, const QString& caption)
{
    auto* g = new TRibbonGallery(name, caption, m_body);
    Append(g);
    return g;
}

// The given name replaces the one MakeButton derives from the action. The button does not take
// ownership of the menu, which must outlive its use here.
QToolButton* TRibbonGroup::AddSplitButton(QAction* action, QMenu* menu, const QString& name)
{
    QToolButton* b = MakeButton(action, true, m_body);
    b->setObjectName(name);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::MenuButtonPopup);
    Append(b);
    return b;
}

// Takes over the widget by making it a child of the group's body; it must not be null. It is
// marked as not large, so it shares a column with small buttons.
void TRibbonGroup::AddWidget(QWidget* widget)
{
    widget->setParent(m_body);
    widget->setProperty("ribbonLarge", false);
    Append(widget);
}

void TRibbonGroup::SetCaption(const QString& caption)
{
    m_caption->setText(caption);
}

QString TRibbonGroup::Caption() const
{
    return m_caption->text();
}

// An item that is not in this group is ignored. The item keeps its section mark, which then
// applies at the new position.
void TRibbonGroup::MoveToEnd(QWidget* item)
{
    if (m_items.removeOne(item)) {
        m_items << item;
        Relayout();
    }
}

// Recomputes every cell from m_items, whose order alone decides the layout. It is needed whenever
// the order or a section mark changes, since a cell depends on all the items before it.
void TRibbonGroup::Relayout()
{
    auto* grid = static_cast<QGridLayout*>(m_body->layout());
    while (QLayoutItem* item = grid->takeAt(0))
        delete item; // the item only, not its widget
    // The grid is empty now, so the placing position has to start over as well; otherwise the
    // items would land to the right of their old columns.
    m_column = m_row = 0;
    for (QWidget* w : m_items)
        Place(w);
}

// m_items keeps plain pointers, so an appended widget has to live as long as the group lays it
// out.
void TRibbonGroup::Append(QWidget* w)
{
    // A new last item goes where a layout of all the items from the start would put it.
    m_items << w;
    Place(w);
}

// Between calls m_row stays within 0 to 2, and m_row 0 means that m_column is still empty. Small,
// small, large, small give: row 0 and row 1 of column 0, then all of column 1, then row 0 of
// column 2.
void TRibbonGroup::Place(QWidget* w)
{
    // Large items take a column of their own; small ones stack three to a column.
    auto* grid = static_cast<QGridLayout*>(m_body->layout());
    // With m_row at 0 the item already starts a fresh column; moving on regardless would leave an
    // empty one.
    if (w->property("ribbonBeginSection").toBool() && m_row > 0) {
        ++m_column;
        m_row = 0;
    }
    if (w->property("ribbonLarge").toBool()) {
        // A partly filled column is closed first, as the large item needs all three rows.
        if (m_row > 0) {
            ++m_column;
            m_row = 0;
        }
        grid->addWidget(w, 0, m_column++, SmallRows, 1);
    } else {
        grid->addWidget(w, m_row, m_column);
        // The third small item fills the column, so the next item starts at the top of the
        // following one.
        if (++m_row == SmallRows) {
            m_row = 0;
            ++m_column;
        }
    }
}

// ---- tab -------------------------------------------------------------------------------------

TRibbonTab::TRibbonTab(const QString& name, QWidget* parent) : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    setObjectName(name);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(3);
    // The stretch stays the last layout entry and takes up the spare width, which keeps the groups
    // packed to the left.
    m_layout->addStretch(1);
}

TRibbonGroup* TRibbonTab::AddGroup(const QString& name, const QString& caption)
{
    auto* g = new TRibbonGroup(name, caption, this);
    // Inserts just before the closing stretch: with only the stretch present count() is 1, so the
    // first group goes to index 0.
    m_layout->insertWidget(m_layout->count() - 1, g);
    m_groups << g;
    return g;
}

int TRibbonTab::VisibleGroupCount() const
{
    // isHidden is asked rather than isVisible because groups on a page that is not in front are
    // not visible, yet still count.
    return int(std::count_if(m_groups.begin(), m_groups.end(), [](TRibbonGroup* g) { return !g->isHidden(); }));
}

// ---- application menu ------------------------------------------------------------------------

TApplicationMenu::TApplicationMenu(const QString& name, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_header(new QLabel(this)), m_extraPane(new QListWidget(this))
{
    // The Qt::Popup flag makes this a window of its own despite its parent, so it is placed in
    // global coordinates and closes on a click outside it.
    setObjectName(name);
    setFrameShape(QFrame::StyledPanel);
    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns, 1);
    m_items = new QVBoxLayout;
    m_items->setSpacing(1);
    m_items->addStretch(1); // items go before it
    columns->addLayout(m_items);
    auto* pane = new QVBoxLayout;
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    m_header->setObjectName(name + QStringLiteral("_header"));
    pane->addWidget(m_header);
    m_extraPane->setObjectName(name + QStringLiteral("_extraPane"));
    m_extraPane->setMinimumWidth(360);
    pane->addWidget(m_extraPane, 1);
    columns->addLayout(pane, 1);
    m_footer = new QHBoxLayout;
    // The leading stretch pushes the footer buttons to the right edge, in the order they are
    // added.
    m_footer->addStretch(1);
    outer->addLayout(m_footer);
    connect(m_extraPane, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The row is read before the menu hides and the signal goes out, because a slot may change
        // the list and delete the item. Hiding first also takes the popup away before a slot opens
        // a dialog.
        const int index = m_extraPane->row(item);
        hide();
        Q_EMIT ExtraPaneItemClicked(index);
    });
}

QToolButton* TApplicationMenu::AddItem(QAction* action)
{
    QToolButton* b = MakeButton(action, false, this);
    // Menu entries want the text beside the icon, as MakeButton sets for small buttons, but with
    // the large icon size.
    b->setIconSize(QSize(LargeIcon, LargeIcon));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumWidth(200);
    // The click triggers the default action as well; this connection only closes the popup.
    connect(b, &QToolButton::clicked, this, &QWidget::hide);
    m_items->insertWidget(m_items->count() - 1, b);
    return b;
}

QToolButton* TApplicationMenu::AddSubMenuItem(QMenu* menu, const QString& name, const QString& caption)
{
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(caption);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setIconSize(QSize(LargeIcon, LargeIcon));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The button itself merely opens the submenu, so the popup closes when an action in that menu
    // is triggered, not on the button's click.
    connect(menu, &QMenu::triggered, this, &QWidget::hide);
    m_items->insertWidget(m_items->count() - 1, b);
    return b;
}

void TApplicationMenu::AddSeparator()
{
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    m_items->insertWidget(m_items->count() - 1, line);
}

QToolButton* TApplicationMenu::AddFooterButton(QAction* action)
{
    auto* b = new QToolButton(this);
    b->setDefaultAction(action);
    b->setObjectName(action->objectName() + QStringLiteral("_footer"));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(b, &QToolButton::clicked, this, &QWidget::hide);
    m_footer->addWidget(b);
    return b;
}

void TApplicationMenu::SetExtraPaneHeader(const QString& header)
{
    m_header->setText(header);
}

QString TApplicationMenu::ExtraPaneHeader() const
{
    return m_header->text();
}

// Takes global coordinates. The size is adjusted first, since items may have been added after the
// last showing.
void TApplicationMenu::Popup(const QPoint& at)
{
    adjustSize();
    move(at);
    show();
    raise();
}

// ---- ribbon ----------------------------------------------------------------------------------

TRibbon::TRibbon(const QString& name, QWidget* parent)
    : QFrame(parent), m_appButton(new QToolButton(this)),
      m_appMenu(new TApplicationMenu(name + QStringLiteral("_ApplicationMenu"), this)),
      m_quickAccess(new QToolBar(this)), m_tabBar(new QTabBar(this)), m_pages(new QStackedWidget(this))
{
    setObjectName(name);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    m_appButton->setObjectName(name + QStringLiteral("_ApplicationButton"));
    m_appButton->setText(QStringLiteral("File"));
    m_appButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    top->addWidget(m_appButton);
    m_quickAccess->setObjectName(name + QStringLiteral("_QuickAccess"));
    m_quickAccess->setIconSize(QSize(SmallIcon, SmallIcon));
    top->addWidget(m_quickAccess);
    top->addWidget(m_tabBar, 1);
    v->addLayout(top);
    m_tabBar->setObjectName(name + QStringLiteral("_TabBar"));
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    m_pages->setObjectName(name + QStringLiteral("_Pages"));
    m_pages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A fixed height keeps the ribbon from jumping when tabs change; collapsing works by hiding
    // the whole stack.
    m_pages->setFixedHeight(104);
    v->addWidget(m_pages);
    // The position is worked out at each click, as the window may have moved since the last one.
    connect(m_appButton, &QToolButton::clicked, this,
            [this] { m_appMenu->Popup(m_appButton->mapToGlobal(QPoint(0, m_appButton->height()))); });
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int i) {
        // The index is -1 when the tab bar has no current tab, and then the page stays as it is.
        if (i >= 0 && i < m_pages->count())
            m_pages->setCurrentIndex(i);
        PaintTabTexts();
    });
    connect(m_tabBar, &QTabBar::tabBarDoubleClicked, this, [this](int) { SetCollapsed(!m_collapsed); });
    // While collapsed, a click shows or hides the pages without touching m_collapsed, so the
    // ribbon still counts as collapsed while they are open.
    connect(m_tabBar, &QTabBar::tabBarClicked, this, [this](int) {
        if (m_collapsed)
            m_pages->setVisible(!m_pages->isVisible());
    });
}

TRibbonTab* TRibbon::AddTab(const QString& name, const QString& caption)
{
    // The page goes in before its tab: adding the first tab makes it current at once, and the
    // currentChanged handler must already find a page at that index.
    auto* tab = new TRibbonTab(name, m_pages);
    m_pages->addWidget(tab);
    m_tabBar->addTab(caption);
    PaintTabTexts();
    m_tabs << tab;
    return tab;
}

TRibbonTab* TRibbon::InsertTab(int index, const QString& name, const QString& caption)
{
    // Clamping keeps the three parallel lists in step. With three tabs, -1 becomes 0 and 9 becomes
    // 3, which appends.
    index = std::clamp(index, 0, int(m_tabs.size()));
    auto* tab = new TRibbonTab(name, m_pages);
    m_pages->insertWidget(index, tab);
    m_tabBar->insertTab(index, caption);
    PaintTabTexts();
    m_tabs.insert(index, tab);
    return tab;
}

TRibbonTab* TRibbon::FindTab(const QString& name) const
{
    for (TRibbonTab* t : m_tabs)
        if (t->objectName() == name)
            return t;
    return nullptr;
}

void TRibbon::SetTabCaption(TRibbonTab* tab, const QString& caption)
{
    if (const int i = int(m_tabs.indexOf(tab)); i >= 0)
        m_tabBar->setTabText(i, caption);
}

// A hidden tab keeps its place in the bar, in m_pages and in m_tabs, so the shared indexes remain
// valid. A tab of another ribbon is ignored.
void TRibbon::SetTabVisible(TRibbonTab* tab, bool visible)
{
    if (const int i = int(m_tabs.indexOf(tab)); i >= 0)
        m_tabBar->setTabVisible(i, visible);
}

bool TRibbon::IsTabVisible(TRibbonTab* tab) const
{
    const int i = int(m_tabs.indexOf(tab));
    return i >= 0 && m_tabBar->isTabVisible(i);
}

void TRibbon::SetActiveTab(TRibbonTab* tab)
{
    if (const int i = int(m_tabs.indexOf(tab)); i >= 0)
        m_tabBar->setCurrentIndex(i);
}

TRibbonTab* TRibbon::ActiveTab() const
{
    const int i = m_tabBar->currentIndex();
    // The upper bound matters during AddTab: the first tab becomes current before it is in m_tabs,
    // so a slot asking at that moment gets null.
    return i >= 0 && i < m_tabs.size() ? m_tabs[i] : nullptr;
}

// An unchanged state returns early, so CollapsedChanged is emitted only for real changes, and
// pages opened by a click stay open.
void TRibbon::SetCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    m_pages->setVisible(!collapsed);
    Q_EMIT CollapsedChanged(collapsed);
}

void TRibbon::SetColorSchemeName(const QString& name)
{
    m_colorScheme = name;
    TRibbonColors c;
    if (!RibbonColorScheme(name, c))
        return;
    // The band carries the application button, the quick access bar and the tabs; the pages
    // hand their colours down to the groups, also to those modules add later.
    QPalette band = palette();
    band.setColor(QPalette::Window, c.TabBand);
    SetTextColor(band, QPalette::WindowText, c.TabText, c.TabBand);
    SetTextColor(band, QPalette::ButtonText, c.TabText, c.TabBand);
    setPalette(band);
    setAutoFillBackground(true);
    // Read after the ribbon's own palette is set, since the band colours pass down to its children
    // and are then overridden here.
    QPalette tabs = m_tabBar->palette();
    tabs.setColor(QPalette::Window, c.ActiveTab);
    tabs.setColor(QPalette::Button, c.TabBand);
    SetTextColor(tabs, QPalette::WindowText, c.TabText, c.TabBand);
    SetTextColor(tabs, QPalette::ButtonText, c.TabText, c.TabBand);
    m_tabBar->setPalette(tabs);
    QPalette page = m_pages->palette();
    page.setColor(QPalette::Window, c.Page);
    page.setColor(QPalette::Button, c.Page);
    SetTextColor(page, QPalette::WindowText, c.GroupCaption, c.Page);
    SetTextColor(page, QPalette::ButtonText, c.PageText, c.Page);
    // These roles are the ones frames are commonly drawn with, so they colour the outline of the
    // groups.
    for (QPalette::ColorRole r : {QPalette::Mid, QPalette::Dark, QPalette::Shadow})
        page.setColor(r, c.GroupFrame);
    m_pages->setPalette(page);
    m_pages->setAutoFillBackground(true);
    m_tabText = c.TabText;
    m_activeTabText = c.ActiveTabText;
    PaintTabTexts();
}

void TRibbon::PaintTabTexts()
{
    // Until a known scheme has been applied there is no colour to set, and the captions keep those
    // of the palette.
    if (!m_tabText.isValid())
        return;
    // Text colours are stored per tab, so this runs after each change of scheme, current tab or
    // number of tabs.
    for (int i = 0; i < m_tabBar->count(); ++i)
        m_tabBar->setTabTextColor(i, i == m_tabBar->currentIndex() ? m_activeTabText : m_tabText);
}
