#pragma once
// What the list windows share around their tree grids: an edit link that runs callbacks instead
// of showing a control, a drop-down list over the cell, an opaque panel, copying the selected
// rows to the clipboard (HTML, CSV and text), the keys that turn typing into editing, and the
// Page Up / Page Down step kept in a grid's key options.

#include "platform/ui/VirtualTreeView.h"

#include <QComboBox>
#include <QFrame>
#include <QStringList>

#include <functional>

class QPainter;
class QStyleOptionViewItem;

// ---- the callback editor ----

struct VTEditorEndEdit_CallProc_AppParams {
    int Node = -1;
    int Column = -1;
    class TVTCallProcEditor* Editor = nullptr;
    QString* Text1 = nullptr;
    QString* Text2 = nullptr;
    bool MoreFollow = false; // another selected row is reported after this one
};

class TVTCallProcEditor : public IVTEditLink {
public:
    using TBeginCallback = std::function<bool(TVirtualTreeView* tree, VTEditorEndEdit_CallProc_AppParams& p)>;
    using TEndCallback = std::function<void(TVirtualTreeView* tree, VTEditorEndEdit_CallProc_AppParams& p)>;
    TVTCallProcEditor(TBeginCallback begin, TEndCallback end) : m_OnBegin(std::move(begin)), m_OnEnd(std::move(end)) {}
    void SetDisabled(bool disabled) { m_Disabled = disabled; }
    QString Text1, Text2;

    bool BeginEdit() override;
    bool CancelEdit() override { return true; }
    bool EndEdit() override;
    bool PrepareEdit(TVirtualTreeView* tree, int row, int column) override;
    QRect GetBounds() const override { return QRect(0, 0, 1, 1); }
    void ProcessMessage(QEvent*) override {}
    void SetBounds(const QRect&) override {}

private:
    TBeginCallback m_OnBegin;
    TEndCallback m_OnEnd;
    QPointer<TVirtualTreeView> m_Tree;
    int m_Node = -1;
    int m_Column = -1;
    bool m_Disabled = false;
};

// ---- the drop-down list editor ----

class TVTDropDownListEditor;

struct VTEditorEndEdit_DropDownList_Params {
    int Node = -1;
    int Column = -1;
    TVTDropDownListEditor* Editor = nullptr;
    const QStringList* Items = nullptr;
    int ItemIndex = -1;
    QString Text;
    bool MoreFollow = false;
};

struct VTEditorDrawItem_DropDownList_Params {
    int Node = -1;
    int Column = -1;
    TVTDropDownListEditor* Editor = nullptr;
    const QStringList* Items = nullptr;
    int ItemIndex = -1;
    QString ItemText;
    QPainter* Canvas = nullptr;
    bool Selected = false;
    QRect Rect;
};

class TVTDropDownListEditor : public IVTEditLink {
public:
    using TEndCallback = std::function<void(TVirtualTreeView* tree, VTEditorEndEdit_DropDownList_Params& p)>;
    using TDrawItemCallback = std::function<void(TVirtualTreeView* tree, VTEditorDrawItem_DropDownList_Params& p)>;
    // selected: -1 .. count-1 (clamped).
    TVTDropDownListEditor(const QStringList& items, int selected, TEndCallback end, TDrawItemCallback drawItem = {});

    bool BeginEdit() override;
    bool CancelEdit() override;
    bool EndEdit() override;
    bool PrepareEdit(TVirtualTreeView* tree, int row, int column) override;
    QRect GetBounds() const override;
    void ProcessMessage(QEvent*) override {}
    void SetBounds(const QRect& r) override;

    int GetSelectedIndex() const { return m_Selected; }
    const QStringList& GetItems() const { return m_Items; }
    QComboBox* ComboBox() const { return m_Combo; }
    static constexpr int MinWidth = 39;

protected:
    ~TVTDropDownListEditor() override;

private:
    friend class TVTDropDownDelegate;
    void DrawItem(QPainter* painter, const QStyleOptionViewItem& option, int index);

    QStringList m_Items;
    int m_Selected;
    TEndCallback m_OnEnd;
    TDrawItemCallback m_OnDrawItem;
    QPointer<TVirtualTreeView> m_Tree;
    QPointer<QComboBox> m_Combo;
    int m_Node = -1;
    int m_Column = -1;
    bool m_PoppedUp = false;
};

// ---- panel ----

class TOpaquePanel : public QFrame {
public:
    TOpaquePanel(QWidget* owner, TVirtualTreeView* tree);
    TVirtualTreeView* Tree() const { return m_Tree; }

private:
    TVirtualTreeView* m_Tree;
};

// ---- tree utilities ----

// The selected rows, visible columns in their shown order, as HTML, CSV and text on the
// clipboard; nothing without a selection. While a cell is edited the editor copies instead.
void CopyTreeToClipboard(TVirtualTreeView* tree);
// The three texts CopyTreeToClipboard puts on the clipboard.
struct STreeClipboardTexts {
    QString Html, Csv, Text;
};
STreeClipboardTexts TreeSelectionTexts(TVirtualTreeView* tree, const QList<int>& rows);
// The same for any grid: the given rows, the header's visible columns in their shown order.
STreeClipboardTexts ItemViewSelectionTexts(QAbstractItemModel* model, QHeaderView* header, const QList<int>& rows);
// HTML, CSV and text together, as a spreadsheet or a text editor each takes the one it reads.
void PutTextsOnClipboard(const STreeClipboardTexts& texts);

// [KeyActionOptions] pgUpDnRowRowDelta of a grid's key options file; -1 without the file or key.
int LoadTreePageRowDelta(const QString& iniPath);
bool SaveTreePageRowDelta(const QString& iniPath, int value);

// The grids' shared key handling (called before the view handles the key): Tab moves between
// columns, Page Up/Down move rowDelta rows when it is above 0, and typing starts editing the
// focused cell with the key passed on to the editor. letThrough: whether the view should still
// handle the key.
void TreeGridKeyDown(TVirtualTreeView* tree, int& key, Qt::KeyboardModifiers shift, int rowDelta, bool& letThrough,
                     const QString& keyText = QString());
