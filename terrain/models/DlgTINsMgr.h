#pragma once
// The manager of a document's 3D models: every TIN and point cloud listed on its own page, with
// its name, layer, colour and display settings; the current model; deleting, duplicating,
// copying TINs to the clipboard and the drawing order of all models. Everything is edited on
// working copies and reaches the drawing only on OK or Apply, after the user agreed to lose the
// undo history; Cancel discards it all.

#include "platform/cadengine/CadTypes.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/ui/WindowMessages.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QItemSelection;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableWidget;
class CB3DProject;
class CCadManager;
class CDocument;
class CEntityTriangles;
class TFrameSelColor;

// The working copy of one TIN.
struct TDlgTINsMgrRec {
    enum : uint32_t {
        flgCurrent = 1 << 0,
        flgNoDelete = 1 << 1,
        flgSelected = 1 << 2,
        flgIsClone = 1 << 3,
        flgNameChanged = 1 << 4,
        flgLayerChanged = 1 << 5,
        flgColorChanged = 1 << 6,
        flgThickChanged = 1 << 7,
        flgViewChanged = 1 << 8,
        flgCopyChanged = 1 << 9,
        flgOrderChanged = 1 << 10,
    };
    uint32_t flags = 0;
    CEntityTriangles* entity = nullptr; // a clone's source TIN
    QString name;
    tagCOLORSTRUCT color = tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER);
    QString layerName = QStringLiteral("0");
    float penThick = 0; // microns, 0 by layer
    bool viewShade = false, viewZBuffer = false, viewHideEdges = false, viewHiliteConstr = false, viewFastDraw = false;
    bool allowCopy = false, origAllowCopy = false;
    int32_t displayOrder = -1; // -1 not ordered, -2 a clone not numbered yet
    bool Has(uint32_t f) const { return (flags & f) != 0; }
};

// The working copy of one point cloud.
struct TDlgCloudsMgrRec {
    enum : uint32_t {
        flgCurrent = 1 << 0,
        flgNoDelete = 1 << 1,
        flgSelected = 1 << 2,
        flgNameChanged = 1 << 3,
        flgLayerChanged = 1 << 4,
        flgColorChanged = 1 << 5,
        flgAvgDistChanged = 1 << 6,
        flgDrawOptChanged = 1 << 7,
        flgProfDistChanged = 1 << 8,
        flgOnePtAnyChanged = 1 << 9,
        flgDotSizeChanged = 1 << 10,
        flgOrderChanged = 1 << 11,
    };
    uint32_t flags = 0;
    CEntityPointCloud* entity = nullptr;
    QString name;
    tagCOLORSTRUCT color = tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER);
    QString layerName = QStringLiteral("0");
    double avgPtDist = 0.5;
    double profMaxPtsSearchDist = 1.5;
    gcPTCLOUDSIMPLIFIEDDRAWOPTIONS drawOptions;
    uint32_t drawOnePtAnyX = 5;
    uint32_t dotSizeInPixels = 1;
    int32_t displayOrder = -1;
    bool Has(uint32_t f) const { return (flags & f) != 0; }
};

class TDlgTINsMgr : public TMessageForm<QDialog> {
    Q_OBJECT
public:
    // Result of the dialog when the user chose to georeference a cloud: the caller runs
    // pendingCommand with pendingEUID.
    static constexpr int mrRetry = 4;
    // Posted to itself when a grid row was selected; lParam the grid row, 1 the first record.
    static constexpr unsigned WM_SELECTROW = 1041;
    // The display column of the TIN grid: five icons 4 pixels apart from the cell's left edge.
    static constexpr int kViewColumn = 5;
    enum EViewIcon { viFastDraw, viShading, viEdges, viConstraints, viCopy, viCount };
    // The images a record shows in the display column, in the order of EViewIcon.
    static std::vector<int> ViewImages(const TDlgTINsMgrRec& r);
    // The icon under a point of the cell (x from the cell's left edge), -1 between or beyond them.
    static int ViewIconAt(int x);

    TDlgTINsMgr(QWidget* owner, CCadManager* manager, CDocument* document, CB3DProject* project);
    ~TDlgTINsMgr() override;

    // With check, whether anything is pending; otherwise asks and writes (false when declined).
    bool ApplyChanges(bool check);
    bool IsNameFreeForTIN(const QString& name, const TDlgTINsMgrRec* self) const;
    bool IsNameFreeForCloud(const QString& name, const TDlgCloudsMgrRec* self) const;

    // Working copies, for the tests and the caller.
    std::vector<std::unique_ptr<TDlgTINsMgrRec>>& Tins() { return m_Tins; }
    std::vector<std::unique_ptr<TDlgTINsMgrRec>>& DeletedTins() { return m_DeletedTins; }
    std::vector<std::unique_ptr<TDlgCloudsMgrRec>>& Clouds() { return m_Clouds; }
    std::vector<std::unique_ptr<TDlgCloudsMgrRec>>& DeletedClouds() { return m_DeletedClouds; }

    // The cell size of the last grid export, kept for the run.
    static inline double s_GridCellSize = 5.0;

    QString pendingCommand;
    uint32_t pendingEUID = 0;

    // How the dialog runs a command of the main window (by id, or by name with a parameter);
    // the main window's link unless a test puts its own here. True when the command ran.
    std::function<bool(int32_t id)> RunCommand;
    std::function<bool(const QString& name, intptr_t parameter)> RunCommandByName;
    // Asks for a file to write (title, default extension, filter); empty when cancelled.
    std::function<QString(const QString& title, const QString& ext, const QString& filter)> AskSaveFile;

    // Actions of the buttons, as a click runs them.
    void btnDeleteClick();
    void btnCurrentClick();
    void btnCloneClick();
    void btnCopyToClipboardClick();
    void btnSelAllClick();
    void btnInvertSelClick();
    void btnSelCurrentClick();
    void btnMoveModelUpClick();
    void btnMoveModelDownClick();
    void btnInvertModelsOrderClick();
    void btnOkClick();
    void btnApplyClick();
    void actExportAsESRIGridExecute();
    void actExportAsLandXMLExecute();
    void actExportAsLASExecute();
    void actGeoRefExecExecute();
    void actGeoRefInfoExecute();
    // Refreshes grids, panels and enabled states.
    void RefreshAll();
    // A click on an icon of the display column of a TIN grid row: the row becomes the selection
    // unless it is already part of it, then the icon's switch toggles as its check box would.
    void TinViewIconClick(int row, int icon);
    // The "..." buttons beside the layer and colour lists.
    void LayersButtonClick(bool tins);
    void ColorButtonClick(bool tins);

    bool HandleMessage(TMessage& msg) override;

    QTabWidget* pcModels = nullptr;
    QWidget* tsTINs = nullptr;
    QWidget* tsClouds = nullptr;
    QWidget* tsModelsOrdering = nullptr;
    QTableWidget* dgTINs = nullptr;
    QTableWidget* dgPointClouds = nullptr;
    QTableWidget* dgOrderingAllModels = nullptr;
    QLabel* lblTINCurrent = nullptr;
    // TIN panel
    QLineEdit* edTINName = nullptr;
    QComboBox* cbTINLayer = nullptr;
    QPushButton* btnTINLayers = nullptr;
    TFrameSelColor* frTINColor = nullptr;
    QPushButton* btnTINColors = nullptr;
    QComboBox* cbTINLineThick = nullptr;
    QCheckBox* ckTINShading = nullptr;
    QCheckBox* cbTINUseZBuffer = nullptr;
    QCheckBox* ckTINShowEdges = nullptr;
    QCheckBox* ckTINHiliteConstr = nullptr;
    QCheckBox* ckTINFastDraw = nullptr;
    QCheckBox* ckTINAllowCBCopy = nullptr;
    QLabel* lblTINAreas = nullptr;
    QLabel* lblTINExtents = nullptr;
    // Cloud panel
    QLineEdit* edCloudName = nullptr;
    QComboBox* cbCloudLayer = nullptr;
    QPushButton* btnCloudLayers = nullptr;
    TFrameSelColor* frCloudColor = nullptr;
    QPushButton* btnCloudColors = nullptr;
    QLineEdit* edCloudAvgPtDist = nullptr;
    QPushButton* btnCloudCalcAvgPtDist = nullptr;
    QLineEdit* edProfMaxPtsSearchDist = nullptr;
    QComboBox* cbShowOnePtAny = nullptr;
    QComboBox* cbDotSizeInPixels = nullptr;
    QCheckBox* ckPTCFastDraw = nullptr;
    QCheckBox* ckPTCShading = nullptr;
    QCheckBox* ckPTCShowEdges = nullptr;
    QCheckBox* ckPTCShowVtx = nullptr;
    QCheckBox* ckPTCSemplifiedDEMIn3DView = nullptr;
    QLineEdit* edPTCDEMSpacing = nullptr;
    QLabel* lblPtCExtents = nullptr;
    // Buttons
    QPushButton* btnDelete = nullptr;
    QPushButton* btnCurrent = nullptr;
    QPushButton* btnCopyToClipboard = nullptr;
    QPushButton* btnClone = nullptr;
    QPushButton* btnSelAll = nullptr;
    QPushButton* btnSelCurrent = nullptr;
    QPushButton* btnInvertSel = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnGeoRef = nullptr;
    QPushButton* btnMoveModelUp = nullptr;
    QPushButton* btnMoveModelDown = nullptr;
    QPushButton* btnInvertModelsOrder = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;
    QMenu* pmExport = nullptr;
    QMenu* pmGeoRef = nullptr;
    QAction* actExportAsESRIGrid = nullptr;
    QAction* actExportAsLandXML = nullptr;
    QAction* actExportAsLAS = nullptr;
    QAction* actGeoRefInfo = nullptr;
    QAction* actGeoRefExec = nullptr;

    // Change handlers of the property panels.
    void edTINNameChange();
    void edCloudNameChange();
    void LayerChange(bool tins);
    void ColorChange(bool tins);
    void cbTINLineThickChange();
    void TinSwitchClick(QCheckBox* box);
    void edCloudAvgPtDistChange();
    void edProfMaxPtsSearchDistChange();
    void cbShowOnePtAnyChange();
    void cbDotSizeInPixelsChange();
    void CloudSwitchClick(QCheckBox* box);
    void edPTCDEMSpacingChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SOrderItem {
        int type; // 12 TIN, 14 cloud
        TDlgTINsMgrRec* tin;
        TDlgCloudsMgrRec* cloud;
        int32_t& Order() const { return tin ? tin->displayOrder : cloud->displayOrder; }
        QString Name() const { return tin ? tin->name : cloud->name; }
        void MarkOrderChanged() const
        {
            if (tin)
                tin->flags |= TDlgTINsMgrRec::flgOrderChanged;
            else
                cloud->flags |= TDlgCloudsMgrRec::flgOrderChanged;
        }
    };

    void BuildUi();
    void SetTexts();
    void LoadRecords(bool selectCurrent);
    std::vector<SOrderItem> BuildOrderList();
    bool OnTinPage() const;
    bool OnCloudPage() const;
    TDlgTINsMgrRec* FirstSelectedTin() const;
    TDlgCloudsMgrRec* FirstSelectedCloud() const;
    int SelectedTinCount() const;
    int SelectedCloudCount() const;
    void FillGrids();
    void FillTinPanel();
    void FillCloudPanel();
    void UpdateEnabled();
    void GridSelectionChanged(QTableWidget* grid, const QItemSelection& selected, const QItemSelection& deselected);
    void FillLayerCombos();
    void ApplyLayer(bool tins);
    void ApplyColor(bool tins, const tagCOLORSTRUCT& c);
    void RenameSelected(bool tins, const QString& typed);
    void ExportModel(int format);
    void MoveOrderRow(int step);
    bool AskApplyFirst(int captionId);

    CCadManager* m_CadManager;
    CDocument* m_Document;
    CB3DProject* m_Project;
    std::vector<std::unique_ptr<TDlgTINsMgrRec>> m_Tins, m_DeletedTins;
    std::vector<std::unique_ptr<TDlgCloudsMgrRec>> m_Clouds, m_DeletedClouds;
    bool m_Updating = false;
    bool m_CurrentChanged = false;
};
