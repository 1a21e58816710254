/*
 * Runs the project pane: its place and width, the tree's nodes and the commands on the current
 * node. Init must come first, since it stores the configuration that the other methods work from
 * and connects the tree's signals. Each node carries its kind and data in item roles, and a
 * command reads them back through NodeOf and hands them to a callback. Two flags steer renaming:
 * m_filling marks text changes made by the program, m_editing an open in-place editor.
 */
#include "mainwindow/ProjectTreeManager.h"

#include "platform/ini/IniFile.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QScreen>
#include <QTreeWidget>

namespace {

const QString Section = QStringLiteral("ProjectView");
// Roles from Qt::UserRole up are left free by Qt, so they don't clash with an item's text or
// flags.
constexpr int KindRole = Qt::UserRole;
constexpr int DataRole = Qt::UserRole + 1;
constexpr int ImageRole = Qt::UserRole + 2;

} // namespace

// Call it once: a second call would connect the signals again and run each handler twice. The
// handlers capture this, so the manager must live as long as the tree can send signals.
void TProjectTreeManager::Init(const TProjectTreeConfig& config)
{
    m_config = config;
    if (QTreeWidget* tree = m_config.Tree) {
        tree->setHeaderHidden(true);
        // A double click opens the node's window; it neither expands nor collapses the node.
        tree->setExpandsOnDoubleClick(false);
        // Clicks and keys open no editor; RenameSelected starts one by code, which this setting
        // doesn't prevent.
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree,
                         [this](QTreeWidgetItem*, int) { OpenSelected(); });
        QObject::connect(tree, &QTreeWidget::itemChanged, tree,
                         [this](QTreeWidgetItem* item, int column) { ItemChanged(item, column); });
        // The delegate reports the close after the new text has been committed, so ItemChanged
        // still finds the text kept from before the edit.
        QObject::connect(tree->itemDelegate(), &QAbstractItemDelegate::closeEditor, tree,
                         [this] { m_editing = false; });
    }
    LoadSettings();
    HidePane();
}

// Restores side and width, with the left side and DefaultWidth where no settings file is named.
void TProjectTreeManager::LoadSettings()
{
    int side = 0;
    int width = DefaultWidth;
    if (!m_config.SettingsFile.isEmpty()) {
        const TIniFile ini(m_config.SettingsFile);
        side = ini.ReadInteger(Section, QStringLiteral("DockSide"), 0);
        width = ini.ReadInteger(Section, QStringLiteral("OpenedWidth"), DefaultWidth);
    }
    side == 0 ? DockLeft() : DockRight();
    int screen = m_screenWidth;
    // A width set through SetScreenWidth goes before the real screen; with neither there is no
    // upper limit.
    if (screen <= 0 && QGuiApplication::primaryScreen())
        screen = QGuiApplication::primaryScreen()->geometry().width();
    // On a 1920 wide screen a stored 1500 becomes 960 and a stored 60 becomes 100.
    if (width < MinWidth)
        width = MinWidth;
    else if (screen > 0 && width > screen / 2)
        width = screen / 2;
    SetWidth(width);
}

void TProjectTreeManager::SaveSettings()
{
    if (m_config.SettingsFile.isEmpty())
        return;
    QDockWidget* pane = m_config.Pane;
    // Side and width are kept only for a pane that is visible and docked; otherwise 0 and
    // FloatingWidth are written. Save before hiding the pane if its place is to be remembered.
    const bool docked = pane && pane->isVisible() && !pane->isFloating();
    TIniFile ini(m_config.SettingsFile);
    ini.BeginUpdate();
    ini.WriteInteger(Section, QStringLiteral("DockSide"), docked && !IsDockedLeft() ? 1 : 0);
    ini.WriteInteger(Section, QStringLiteral("OpenedWidth"), docked ? pane->width() : int(FloatingWidth));
    ini.EndUpdate();
}

void TProjectTreeManager::SetWidth(int width)
{
    if (!m_config.Pane)
        return;
    m_config.Pane->setProperty("openedWidth", width);
    // A docked pane gets its width from the main window's layout, so the request goes to the host;
    // without a host the pane is resized directly.
    if (m_config.DockHost)
        m_config.DockHost->resizeDocks({m_config.Pane}, {width}, Qt::Horizontal);
    else
        m_config.Pane->resize(width, m_config.Pane->height());
}

void TProjectTreeManager::ShowPane()
{
    if (!m_config.Pane)
        return;
    m_config.Pane->show();
    m_config.Pane->raise();
}

void TProjectTreeManager::HidePane()
{
    if (m_config.Pane)
        m_config.Pane->hide();
}

bool TProjectTreeManager::IsPaneVisible() const
{
    return m_config.Pane && m_config.Pane->isVisible();
}

bool TProjectTreeManager::IsDockedLeft() const
{
    return m_config.Pane && m_config.DockHost &&
           m_config.DockHost->dockWidgetArea(m_config.Pane) == Qt::LeftDockWidgetArea;
}

void TProjectTreeManager::DockLeft()
{
    if (!m_config.Pane || !m_config.DockHost || IsDockedLeft())
        return;
    // Docking and the change of floating state must not bring up a hidden pane, as when Init loads
    // the settings, so visibility is put back afterwards.
    const bool visible = m_config.Pane->isVisible();
    m_config.DockHost->addDockWidget(Qt::LeftDockWidgetArea, m_config.Pane);
    m_config.Pane->setFloating(false);
    m_config.Pane->setVisible(visible);
    // The tool bar sits on the inner side, next to the drawing.
    if (m_config.ToolbarPanel)
        m_config.ToolbarPanel->setLayoutDirection(Qt::RightToLeft);
}

void TProjectTreeManager::DockRight()
{
    // Not the same as testing IsDockedLeft: a pane that is in no dock area yet must still be
    // added.
    if (!m_config.Pane || !m_config.DockHost ||
        m_config.DockHost->dockWidgetArea(m_config.Pane) == Qt::RightDockWidgetArea)
        return;
    const bool visible = m_config.Pane->isVisible();
    m_config.DockHost->addDockWidget(Qt::RightDockWidgetArea, m_config.Pane);
    m_config.Pane->setFloating(false);
    m_config.Pane->setVisible(visible);
    if (m_config.ToolbarPanel)
        m_config.ToolbarPanel->setLayoutDirection(Qt::LeftToRight);
}

void TProjectTreeManager::ToggleDockSide()
{
    // A pane in neither area goes to the left.
    IsDockedLeft() ? DockRight() : DockLeft();
}

// ---- building --------------------------------------------------------------------------------

void TProjectTreeManager::Clear()
{
    if (m_config.Tree)
        m_config.Tree->clear();
}

// Stops repainting and makes ItemChanged ignore changes until EndUpdate. The flag is no counter:
// with nested pairs the first EndUpdate ends the whole update.
void TProjectTreeManager::BeginUpdate()
{
    m_filling = true;
    if (m_config.Tree)
        m_config.Tree->setUpdatesEnabled(false);
}

void TProjectTreeManager::EndUpdate()
{
    if (m_config.Tree)
        m_config.Tree->setUpdatesEnabled(true);
    m_filling = false;
}

QTreeWidgetItem* TProjectTreeManager::AddRootNode(const QString& text, int image, int kind, intptr_t data)
{
    return m_config.Tree ? InitNode(new QTreeWidgetItem(m_config.Tree), text, image, kind, data) : nullptr;
}

// Here data comes before kind, while AddRootNode takes kind before data. Both are integers, so
// swapped arguments compile without an error.
QTreeWidgetItem* TProjectTreeManager::AddNode(QTreeWidgetItem* parent, const QString& text, int image, intptr_t data,
                                              int kind)
{
    return parent ? InitNode(new QTreeWidgetItem(parent), text, image, kind, data) : nullptr;
}

QTreeWidgetItem* TProjectTreeManager::InitNode(QTreeWidgetItem* item, const QString& text, int image, int kind,
                                               intptr_t data)
{
    // The item already belongs to the tree, so each setter below sends itemChanged. The old flag
    // is put back rather than cleared, so a node added between BeginUpdate and EndUpdate doesn't
    // end the update.
    const bool filling = m_filling;
    m_filling = true; // setting the text is no rename
    item->setText(0, text);
    item->setData(0, KindRole, kind);
    item->setData(0, DataRole, qlonglong(data));
    item->setData(0, ImageRole, image);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_filling = filling;
    return item;
}

void TProjectTreeManager::ExpandAll()
{
    if (!m_config.Tree)
        return;
    // Repainting is switched on again at the end whatever it was before, so call this after
    // EndUpdate and not inside the pair.
    m_config.Tree->setUpdatesEnabled(false);
    m_config.Tree->expandAll();
    m_config.Tree->setUpdatesEnabled(true);
}

// ---- commands of the selected node -----------------------------------------------------------

QTreeWidgetItem* TProjectTreeManager::Selected() const
{
    return m_config.Tree ? m_config.Tree->currentItem() : nullptr;
}

// Reads the record InitNode stored. A null item or one without a kind gives false and leaves node
// as it was, which makes the commands do nothing.
bool TProjectTreeManager::NodeOf(const QTreeWidgetItem* item, TNode& node)
{
    if (!item || !item->data(0, KindRole).isValid())
        return false;
    node.Kind = item->data(0, KindRole).toInt();
    node.Data = intptr_t(item->data(0, DataRole).toLongLong());
    return true;
}

bool TProjectTreeManager::HasSelection() const
{
    return Selected() != nullptr;
}

bool TProjectTreeManager::CanDeleteSelected() const
{
    TNode n;
    QTreeWidgetItem* item = Selected();
    // The order matters: NodeOf fills n and rejects a null item before the callback reads either.
    return m_config.OnCanDeleteNode && NodeOf(item, n) && m_config.OnCanDeleteNode(n.Kind, n.Data, item->text(0));
}

void TProjectTreeManager::DeleteSelected()
{
    TNode n;
    QTreeWidgetItem* item = Selected();
    if (m_config.OnDeleteNode && NodeOf(item, n))
        m_config.OnDeleteNode(n.Kind, n.Data, item->text(0));
}

void TProjectTreeManager::OpenSelected()
{
    TNode n;
    QTreeWidgetItem* item = Selected();
    if (m_config.OnOpenNode && NodeOf(item, n))
        m_config.OnOpenNode(n.Kind, n.Data, item->text(0));
}

// More than a query: it also keeps the current text, which ItemChanged puts back when a rename is
// refused. While the editor is open the kept text is left alone, so asking for the command's state
// during an edit doesn't lose it.
bool TProjectTreeManager::CanRenameSelected()
{
    QTreeWidgetItem* item = Selected();
    if (!item)
        return false;
    if (!m_editing)
        m_textBeforeEdit.clear();
    TNode n;
    if (!m_config.OnCanRenameNode || !NodeOf(item, n))
        return false;
    const bool ok = m_config.OnCanRenameNode(n.Kind, n.Data, item->text(0));
    if (ok && !m_editing)
        m_textBeforeEdit = item->text(0);
    return ok;
}

void TProjectTreeManager::RenameSelected()
{
    // Besides the permission this call stores the old text, so it must come before m_editing is
    // set. Its success also proves that the tree and the current item exist.
    if (!CanRenameSelected())
        return;
    m_editing = true;
    m_config.Tree->editItem(Selected(), 0);
}

void TProjectTreeManager::ItemChanged(QTreeWidgetItem* item, int column)
{
    // Only an edit of the current node's first column counts as a rename, not text set by the
    // program.
    if (m_filling || column != 0 || item != Selected())
        return;
    TNode n;
    if (!m_config.OnRenameNode || !NodeOf(item, n))
        return;
    QString text = item->text(0);
    // The callback may alter text, and the altered name is what the node then shows. It must leave
    // the node in the tree, because the item is written to below. If it refuses a change from A to
    // B, the node shows A again.
    const bool ok = m_config.OnRenameNode(n.Kind, n.Data, text);
    m_filling = true; // the text set back below is no edit
    item->setText(0, ok ? text : m_textBeforeEdit);
    m_filling = false;
}

// The direction goes to the callback unchanged, and the order of the nodes is not looked at here;
// MoveSelected likewise leaves the reordering to its callback.
bool TProjectTreeManager::CanMoveSelected(bool up) const
{
    TNode n;
    QTreeWidgetItem* item = Selected();
    return m_config.OnCanMoveNode && NodeOf(item, n) && m_config.OnCanMoveNode(n.Kind, n.Data, up, item->text(0));
}

void TProjectTreeManager::MoveSelected(bool up)
{
    TNode n;
    QTreeWidgetItem* item = Selected();
    if (m_config.OnMoveNode && NodeOf(item, n))
        m_config.OnMoveNode(n.Kind, n.Data, up, item->text(0));
}

// Sorting and new subdocuments concern no single node, so their callbacks get no arguments and no
// selection is needed.
bool TProjectTreeManager::CanSort() const
{
    return m_config.OnCanSortNodes && m_config.OnCanSortNodes();
}

void TProjectTreeManager::SortByName()
{
    if (m_config.OnSortNodes)
        m_config.OnSortNodes();
}

bool TProjectTreeManager::CanNewSubDocument() const
{
    return m_config.OnCanNewSubDocument && m_config.OnCanNewSubDocument();
}

void TProjectTreeManager::NewSubDocument()
{
    if (m_config.OnNewSubDocument)
        m_config.OnNewSubDocument();
}
