#pragma once
// "Gestione Immagini Raster": every raster image of a document in a grid, with its code, layer,
// visibility and position lock changed for one or several images at once, and images deleted.
// The changes are collected here and written together after a confirmation that lists them;
// they are not undoable, so writing them clears the document's undo history.

#include "platform/ui/WindowMessages.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class CCadManager;
class CDocument;
class CEntityImage;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPushButton;
class QRadioButton;
class TBrvDrawGrid;

struct TDlgImagesMgrParams {
    CDocument* Document = nullptr;
    CCadManager* CadManager = nullptr;
    bool ShowTransparencyButton = true;
    // On result 4: the image to georeference.
    CEntityImage* GeoRefImage = nullptr;
};

// The working copy of one image.
struct TDlgImagesMgrRec {
    enum : uint8_t {
        stSelected = 1 << 0,
        stLocked = 1 << 1,
        stCodeChanged = 1 << 2,
        stLayerChanged = 1 << 3,
        stVisibilityChanged = 1 << 4,
        stLockChanged = 1 << 5,
    };
    // Exactly one is set.
    enum : uint8_t { dmShow = 1 << 0, dmBordersOnly = 1 << 1, dmHide = 1 << 2 };
    uint8_t State = 0;
    CEntityImage* Image = nullptr;
    QString Code;
    QString Layer;
    uint8_t Display = dmShow;
    bool Has(uint8_t bit) const { return (State & bit) != 0; }
};

class TDlgImagesMgr : public TMessageForm<QDialog> {
    Q_OBJECT
public:
    enum { ResultOk = 1, ResultCancel = 2, ResultGeoRef = 4 };
    // Posted to itself when a grid row was selected; lParam the row + 1.
    static constexpr unsigned WM_SELECTROW = 1041;
    // The state column: three icons 4 pixels apart, the first 4 pixels from the cell's edge.
    static constexpr int kStateColumn = 3;
    static constexpr int kIconSize = 16;
    static constexpr int kIconGap = 4;
    // The icon under a point of the state cell (x from the cell's left edge); -1 beyond them.
    static int StateIconAt(int x);
    // The three icons of a record's state cell.
    static void DrawStateCell(QPainter* p, const TDlgImagesMgrRec& r, const QRect& cell);

    TDlgImagesMgr(QWidget* owner, TDlgImagesMgrParams* params);
    ~TDlgImagesMgr() override;

    // False when the user refused the confirmation (nothing written).
    bool ApplyChanges();
    bool ApplyAndReload();
    // Whether no record of the dialog but self has that code (ignoring case).
    bool CodeIsFree(const QString& code, const TDlgImagesMgrRec* self) const;
    // 0 show, 1 borders only, 2 hide, 3 toggle showing, 4 toggle borders only.
    void SetVisibility(int mode);
    void SetLock(bool locked);
    void RefreshControls(bool enabledStates, bool values);
    // The state column's icon click on the selection: 0 showing, 1 borders, 2 lock.
    void StateIconClick(int icon);
    void SetCurrentRow(int row);
    int CurrentRow() const { return m_Current; }

    std::vector<std::unique_ptr<TDlgImagesMgrRec>>& Records() { return m_Recs; }
    std::vector<std::unique_ptr<TDlgImagesMgrRec>>& Deleted() { return m_Deleted; }

    // How the dialog runs a command of the main window with a parameter (the main window's link
    // unless a test puts its own here).
    std::function<bool(int32_t id, intptr_t parameter)> RunCommand;

    void reject() override;
    bool HandleMessage(TMessage& msg) override;

    // Button actions, as a click runs them.
    void btnDeleteClick();
    void btnSelAllClick();
    void btnInvertSelClick();
    void btnOkClick();
    void btnApplyClick();
    void btnGeoRefClick();
    void btnTransparencyClick();
    void btnShowInExplorerClick();
    void btnLayerEditClick();
    void miExportTFWClick();
    void edCodeChange(const QString& text);
    void cbLayerClick();

    TBrvDrawGrid* dgImages = nullptr;
    QLabel* lblCode = nullptr;
    QLineEdit* edCode = nullptr;
    QLabel* lblLayer = nullptr;
    QComboBox* cbLayer = nullptr;
    QPushButton* btnLayerEdit = nullptr;
    QRadioButton* rbShowImage = nullptr;
    QRadioButton* rbShowOnlyBorders = nullptr;
    QRadioButton* rbHideImage = nullptr;
    QCheckBox* cbLockPosition = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnSelAll = nullptr;
    QPushButton* btnInvertSel = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnShowInExplorer = nullptr;
    QPushButton* btnTransparency = nullptr;
    QPushButton* btnGeoRef = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;
    QMenu* pmExport = nullptr;
    QAction* miExportTFW = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildUi();
    void LoadRecords();
    void FillLayerCombo();
    void SetGridRows();
    void ShowSelectionInGrid();
    int SelectedCount() const;
    TDlgImagesMgrRec* FirstSelected() const;
    TDlgImagesMgrRec* CurrentRec() const;

    TDlgImagesMgrParams* m_Params;
    std::vector<std::unique_ptr<TDlgImagesMgrRec>> m_Recs, m_Deleted;
    int m_Current = -1;
    bool m_Busy = false;
};
