#pragma once
// What the attribute, image-reference and vertex list dialogs share: an editable grid whose
// selection lives in the dialog's own records (so it survives refills), typing that starts the
// editor, the select/copy popup, and running either as a modal dialog or embedded as a page of
// the property dialog. A busy flag keeps the grid's handlers quiet while rows are rebuilt.

#include "dialogs/GridColumnLayout.h"

#include <QDialog>
#include <QString>

#include <vector>

class IVTEditLink;
class QAction;
class QMenu;
class QPushButton;
class QVBoxLayout;
class TListDlgModel;
class TVirtualTreeView;

class TEntityListDlgBase : public QDialog {
    Q_OBJECT
public:
    ~TEntityListDlgBase() override;

    void SetupGrid();
    // The columns from the layout of the header table: the standalone or the embedded one.
    void BuildColumns();
    // Writes the header table's widths to the layout; false when the file could not be written.
    bool SaveGridLayout();
    const TGridColumnLayout& Layout() const { return m_Layout; }
    void FillRows();
    virtual void UpdateButtons() = 0;
    // Shows the list and its buttons on a page of the host; the OK/Cancel strip stays behind.
    void Embed(QWidget* host, QWidget* parent);
    QWidget* Host() const { return m_Host; }
    // Embedded: takes the list and its buttons off the host's page, before the dialog goes.
    void ReleasePanel();
    bool IsBusy() const { return m_Busy; }

    // Accepts a cell still being edited, so an OK pressed meanwhile applies what was typed.
    void EndCellEdit();
    void SelectAllRows();
    void UnselectAllRows();
    void InvertSelection();
    void CopyRows();

    QWidget* BottomPanel;
    TVirtualTreeView* Grid;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QMenu* PopupMenu;
    QAction *actSelectAll, *actUnselectAll, *actInvertSelection, *actCopy;

    // The dialog's records as the grid shows them.
    virtual int RecordCount() const = 0;
    virtual bool RecordSelected(int i) const = 0;
    virtual void SetRecordSelected(int i, bool on) = 0;
    // The text of a cell; column is the position in the column table.
    virtual QString CellText(int row, int column) const = 0;
    const std::vector<SGridHeaderDef>& Columns() const { return m_Layout.Headers(); }

protected:
    // captionId, okId, cancelId: the form's message texts.
    // headers: the list's program-wide header table; layoutFile and layoutSection: where its
    // layout is kept.
    TEntityListDlgBase(QWidget* owner, std::vector<SGridHeaderDef>& headers, const QString& layoutFile,
                       const QString& layoutSection, const char* name);
    void ApplyFormTexts(int captionId, int okId, int cancelId, int selectAllId, int unselectAllId, int invertId,
                        int copyId);

    virtual bool CanEdit(int row, int column) const = 0;
    virtual void NewText(int row, int column, const QString& text) = 0;
    virtual IVTEditLink* CreateEditor(int row, int column);
    // The focused row changed (-1: none).
    virtual void FocusChanged(int row);
    // Refreshes the cells after an edit of the records.
    void RepaintRows();
    // Selects one row alone, focused and in view.
    void SelectOnly(int row);
    // The selected rows from the records, in order.
    std::vector<int> SelectedRecords() const;

    // Where the list and the dialog's buttons go.
    QVBoxLayout* PanelLayout;
    bool m_Busy = false;
    QWidget* m_Host = nullptr;

private:
    void showEvent(QShowEvent* e) override;
    void SelectionChanged();

    TGridColumnLayout m_Layout;
    QMetaObject::Connection m_ResizeHook;
    TListDlgModel* m_Model;
    bool m_Destroying = false;
    bool m_SetUp = false;
};
