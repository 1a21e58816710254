#pragma once
// The project pane: a dockable tree of the project's documents and, under each, its views. The
// manager keeps the pane's side and width in "ProjectView.ini", the node records and in-place
// renaming, and carries out the currdoc commands on the selected node through the callbacks the
// main window supplies; it interprets nothing itself.

#include <QPointer>
#include <QString>

#include <functional>

class QDockWidget;
class QMainWindow;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

struct TProjectTreeConfig {
    QDockWidget* Pane = nullptr;
    QMainWindow* DockHost = nullptr; // its left and right dock areas are the pane's two sites
    QTreeWidget* Tree = nullptr;
    QWidget* ToolbarPanel = nullptr;
    QWidget* RightToolbar = nullptr;
    QString SettingsFile;
    // (kind, data, text) of the selected node; a callback left empty makes its command do
    // nothing and its state false.
    std::function<void(int kind, intptr_t data, const QString& text)> OnOpenNode;
    std::function<bool(int kind, intptr_t data, const QString& text)> OnCanRenameNode;
    std::function<bool(int kind, intptr_t data, QString& text)> OnRenameNode;
    std::function<bool(int kind, intptr_t data, const QString& text)> OnCanDeleteNode;
    std::function<void(int kind, intptr_t data, const QString& text)> OnDeleteNode;
    std::function<bool(int kind, intptr_t data, bool up, const QString& text)> OnCanMoveNode;
    std::function<void(int kind, intptr_t data, bool up, const QString& text)> OnMoveNode;
    std::function<bool()> OnCanSortNodes;
    std::function<void()> OnSortNodes;
    std::function<bool()> OnCanNewSubDocument;
    std::function<void()> OnNewSubDocument;
};

class TProjectTreeManager {
public:
    enum { DefaultWidth = 280, MinWidth = 100, FloatingWidth = 299 };

    void Init(const TProjectTreeConfig& config);
    void LoadSettings();
    void SaveSettings();
    void ShowPane();
    void HidePane();
    bool IsPaneVisible() const;
    void DockLeft();
    void DockRight();
    void ToggleDockSide();
    bool IsDockedLeft() const;

    void Clear();
    void BeginUpdate();
    void EndUpdate();
    QTreeWidgetItem* AddRootNode(const QString& text, int image, int kind, intptr_t data);
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& text, int image, intptr_t data, int kind);
    void ExpandAll();

    bool HasSelection() const;
    bool CanDeleteSelected() const;
    void DeleteSelected();
    void OpenSelected();
    bool CanRenameSelected();
    void RenameSelected();
    bool CanMoveSelected(bool up) const;
    void MoveSelected(bool up);
    bool CanSort() const;
    void SortByName();
    bool CanNewSubDocument() const;
    void NewSubDocument();

    QTreeWidget* Tree() const { return m_config.Tree; }
    // The screen width the pane may take half of; tests set it.
    void SetScreenWidth(int width) { m_screenWidth = width; }

private:
    struct TNode {
        int Kind = 0;
        intptr_t Data = 0;
    };
    QTreeWidgetItem* Selected() const;
    QTreeWidgetItem* InitNode(QTreeWidgetItem* item, const QString& text, int image, int kind, intptr_t data);
    static bool NodeOf(const QTreeWidgetItem* item, TNode& node);
    void ItemChanged(QTreeWidgetItem* item, int column);
    void SetWidth(int width);

    TProjectTreeConfig m_config;
    QString m_textBeforeEdit;
    bool m_editing = false;
    bool m_filling = false;
    int m_screenWidth = 0;
};
