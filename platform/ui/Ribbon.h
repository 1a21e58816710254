#pragma once
// A small ribbon over QActions: tabs of named groups holding large and small tool buttons,
// galleries (a collapsed drop-down of item groups with titled separators and sub-menus), large
// toggles with a drop-down arrow and embedded widgets; a quick access bar, the application
// button with its menu, and collapsing of the tab groups. Object names are the component names,
// so windows and tests find every piece by name. Modules add groups and items after the window
// is built.

#include <QFrame>
#include <QPointer>
#include <QToolButton>

class QAction;
class QBoxLayout;
class QGridLayout;
class QLabel;
class QListWidget;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolBar;
class QVBoxLayout;

// A drop-down of grouped items, shown collapsed as a large button with its caption.
class TRibbonGallery : public QToolButton {
    Q_OBJECT
public:
    TRibbonGallery(const QString& name, const QString& caption, QWidget* parent = nullptr);
    QMenu* Menu() const { return m_menu; }
    void AddItem(QAction* action);
    // A dividing line between item groups (none before the first item).
    void AddGroupBreak();
    // A separator that carries a title; returns the action that shows it.
    QAction* AddTitledSeparator(const QString& name, const QString& caption);
    QMenu* AddSubMenu(const QString& name, const QString& caption);
    void SetCaption(const QString& caption);

Q_SIGNALS:
    void DropDownOpened();
    void DropDownClosed();

private:
    QMenu* m_menu;
};

// One group of a ribbon tab: a named bar whose items sit in columns above its caption.
class TRibbonGroup : public QFrame {
    Q_OBJECT
public:
    TRibbonGroup(const QString& name, const QString& caption, QWidget* parent = nullptr);
    QToolButton* AddLargeButton(QAction* action);
    QToolButton* AddSmallButton(QAction* action);
    TRibbonGallery* AddGallery(const QString& name, const QString& caption);
    // A large toggle on the action whose arrow opens the menu.
    QToolButton* AddSplitButton(QAction* action, QMenu* menu, const QString& name);
    void AddWidget(QWidget* widget);
    void SetCaption(const QString& caption);
    QString Caption() const;
    // The items in their order (buttons and widgets).
    QList<QWidget*> Items() const { return m_items; }
    // The item starts a new section of the group (a column of its own).
    void SetBeginsSection(QWidget* item, bool begins);
    bool BeginsSection(const QWidget* item) const { return item && item->property("ribbonBeginSection").toBool(); }
    // Moves an item to the end (module items are added before it otherwise).
    void MoveToEnd(QWidget* item);

private:
    void Relayout();
    void Append(QWidget* item);
    void Place(QWidget* item);
    QWidget* m_body;
    QLabel* m_caption;
    QList<QWidget*> m_items;
    int m_column = 0, m_row = 0; // where the next item goes
};

class TRibbonTab : public QWidget {
    Q_OBJECT
public:
    TRibbonTab(const QString& name, QWidget* parent = nullptr);
    TRibbonGroup* AddGroup(const QString& name, const QString& caption);
    QList<TRibbonGroup*> Groups() const { return m_groups; }
    // Groups that are not hidden.
    int VisibleGroupCount() const;

private:
    QBoxLayout* m_layout;
    QList<TRibbonGroup*> m_groups;
};

// The popup of the application button: large items with descriptions on the left, an extra pane
// (header and a list of items) on the right, buttons at the foot.
class TApplicationMenu : public QFrame {
    Q_OBJECT
public:
    explicit TApplicationMenu(const QString& name, QWidget* parent = nullptr);
    QToolButton* AddItem(QAction* action);
    QToolButton* AddSubMenuItem(QMenu* menu, const QString& name, const QString& caption);
    void AddSeparator();
    QToolButton* AddFooterButton(QAction* action);
    void SetExtraPaneHeader(const QString& header);
    QString ExtraPaneHeader() const;
    QListWidget* ExtraPane() const { return m_extraPane; }
    void Popup(const QPoint& at);

Q_SIGNALS:
    void ExtraPaneItemClicked(int index);

private:
    QVBoxLayout* m_items;
    QBoxLayout* m_footer;
    QLabel* m_header;
    QListWidget* m_extraPane;
};

class TRibbon : public QFrame {
    Q_OBJECT
public:
    explicit TRibbon(const QString& name, QWidget* parent = nullptr);
    TRibbonTab* AddTab(const QString& name, const QString& caption);
    // A tab inserted at that position of the tab order (clamped to the tabs there are).
    TRibbonTab* InsertTab(int index, const QString& name, const QString& caption);
    TRibbonTab* FindTab(const QString& name) const;
    QList<TRibbonTab*> Tabs() const { return m_tabs; }
    void SetTabCaption(TRibbonTab* tab, const QString& caption);
    void SetTabVisible(TRibbonTab* tab, bool visible);
    bool IsTabVisible(TRibbonTab* tab) const;
    void SetActiveTab(TRibbonTab* tab);
    TRibbonTab* ActiveTab() const;
    // Collapsed: only the tab captions show; a click on a tab opens it until the next click.
    void SetCollapsed(bool collapsed);
    bool IsCollapsed() const { return m_collapsed; }
    // The colour scheme the ribbon draws with: a ribbon skin's name or "Blue", "White",
    // "Colorful". A name without colours of its own is kept and changes no colour.
    void SetColorSchemeName(const QString& name);
    QString ColorSchemeName() const { return m_colorScheme; }
    // The ribbon's style number (0 2007, 1 2010, 2 2013, 3 2016); the designed look is 2013.
    void SetStyle(int style) { m_style = style; }
    int Style() const { return m_style; }
    QTabBar* TabBar() const { return m_tabBar; }
    QToolBar* QuickAccessBar() const { return m_quickAccess; }
    QToolButton* ApplicationButton() const { return m_appButton; }
    TApplicationMenu* ApplicationMenu() const { return m_appMenu; }

Q_SIGNALS:
    void CollapsedChanged(bool collapsed);

private:
    QToolButton* m_appButton;
    TApplicationMenu* m_appMenu;
    QToolBar* m_quickAccess;
    QTabBar* m_tabBar;
    QStackedWidget* m_pages;
    QList<TRibbonTab*> m_tabs;
    bool m_collapsed = false;
    QString m_colorScheme;
    int m_style = 2;
    QColor m_tabText, m_activeTabText;
    void PaintTabTexts();
};
