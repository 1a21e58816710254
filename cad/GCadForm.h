#pragma once
// The 2D CAD window: an MDI child showing one document on its main drawing panel, with the
// layer, font and colour bar, the tracker-mode box, the status line, its local actions and
// popup menu, and its tool windows (CAD options, tracking information, overview). It is the
// target of the CAD commands while it is the active child.

#include "cad/CadWindowBase.h"
#include "platform/cadengine/CadTypes.h"

#include <QPointer>

#include <functional>
#include <memory>

#include <utility>
#include <vector>

class CTrackGetOneEntity;
class QLabel;
class QTimer;
class QMenu;
class QToolButton;
class CLayer;
class CFont;
class CCadEntity;
class CCadManager;
class TCommandPerformer;
class TBrvComboBox;
class TFrameSelColor;
class TFormAirView;
class TFormSnap;
class TFormTrackInfo;

class CGhostPLine;
class CGhostArc;
class CTrackArc;
class CTrackPLine;
class CTrackerBase;
class TDynamicConstraintManager;
class CCatastoObject;
class CDocument;
class CEntityPLine;
class CPenSymbol;

class TGCadForm : public TCadWindowBase {
public:
    // Private messages beyond the base's.
    static constexpr unsigned WM_SNAPVIEW_CLOSED = 1025;
    static constexpr unsigned WM_AIRVIEW_CLOSED = 1026;
    static constexpr unsigned WM_MODAL_TRACKER_END = 1027;
    static constexpr unsigned WM_CONSTRAINT_ORTHO = 1028;
    static constexpr unsigned WM_CONSTRAINT_TANGENT = 1029;
    static constexpr unsigned WM_TRACKINFO_CLOSED = 1031;
    static constexpr unsigned WM_EDIT_PROPERTIES = 1201;

    // Tracker-mode item objects: the low 16 bits are the tracker's input mode.
    static constexpr int kModeRestart = 0x10000;
    static constexpr int kModeDropConstraint = 0x20000;
    struct STrackerModeItem {
        int Message;
        int Object;
    };
    // The items the box offers: the polyline tracker's, or the arc tracker's (the item of
    // message 206 only without the circle flag).
    static std::vector<STrackerModeItem> TrackerModeItems(bool arc, bool circleMode);

    TGCadForm(QWidget* owner, const SCadWindowParams* inParams);
    ~TGCadForm() override;

    // ---- operations of the commands ----
    void SnapView(bool show);
    void AirView(bool show);
    void TrackerView();
    void CngSnapViewTools();
    void RemakeComboLayer();
    void RemakeComboFont();
    void RemakeComboColor();
    // The computed-point dialog of a kind: 0 every method, 1 trilateration, 2 elevation, 3 distance
    // and offset, 4 polar, 5 distance (commands 3843 to 3848).
    void SpecialNewPoint(int kind);
    void NotifyGalleryDropDown(bool open) { m_GalleryDropped = open; }

    // ---- parcel tools of the cadastre commands ----
    // Search flags of FindParcelAt.
    static constexpr int kParcelsProposta = 1, kParcelsEstratto = 2, kParcelsBuildings = 4, kParcelsNotBuildings = 8;
    // Moves proposal points onto places clicked in the map extract, a pair at a time, one undo
    // step a pair, until Escape.
    void AdaptParcelsManually(CCatastoObject* cadastre);
    // Clicks toggle the selection of the parcel under them: 1 when ended with Enter, 0 with
    // Escape (the selection then cleared).
    int PickParcels(int searchFlags);
    // The selected parcel lines take the colour (one step); without a selection each picked
    // segment does (a step each).
    bool SetParcelLineColor(const tagCOLORSTRUCT& colour);
    // As the colour, for the pen symbol (null: none) of whole polylines.
    bool SetParcelLineType(CPenSymbol* penSymbol);
    // Joins a building of the map extract with the parcel it belongs to, in one step.
    void AnnexBuilding(CCatastoObject* cadastre);
    // The smallest parcel of the drawings the flags allow that holds the point; null when none.
    CEntityPLine* FindParcelAt(int searchFlags, const CEntityPLine* excluded, double x, double y) const;
    void HighlightParcel(CEntityPLine* pline);
    static bool ParcelsContainOneAnother(CDocument* document, const CEntityPLine* a, const CEntityPLine* b);

    // ---- information line (the main window's) ----
    void ShowOnOffInfo(bool on) override;
    // The end report of a command: whether it took effect (414) or not (416).
    void ShowCommandEnd(bool done);
    void AddInfo(const QString& text, int kind) override;
    void ClearInfo() override;

    // ---- overrides of the base ----
    QWidget* GetCadPanelsParent() override;
    void CadSettingsChanged() override;
    void SmallProgress(int percent) override;
    void HandleDocumentNotify(const TMessage& message) override;

    // ---- status line and panel notices ----
    void HandleMainCADPanelGenericNotify(TGCADPanel* panel, int kind) override;
    CTrackPLine* SetPLineTracker(CGhostPLine* ghost, int usage, CCadEntity* reEditEntity) override;
    CTrackArc* SetCircleTracker(CGhostArc* ghost, int circleMode, CCadEntity* reEditEntity) override;
    void cbTrackerModeChange();
    // The finish event of the polygon-measure tool.
    void ShowPolygonAreaAndPerimeter(CTrackerBase* tracker, bool cancelled);
    TDynamicConstraintManager* GetDynamicConstraints() const { return m_Constraints.get(); }
    void OnCoordinates(double x, double y, double z);
    void OnSnapHint(const QString& text);
    void OnHelpText(const QString& text);
    // The tracking-information window shows a tool's text (message 251 for an empty one).
    void ShowTrackerInfo(const QString& text);
    // The area and perimeters of a drawn polygon on the information line (message 27010);
    // nothing when cancelled or with fewer than 3 vertices.
    void ShowPolygonAreaAndPerimeter(const CGhostPLine* ghost, bool cancelled);
    // Fills the tracker-mode box and selects the current mode's item.
    void SetTrackerModeBox(bool arc, bool circleMode, int currentMode);

    // ---- bar handlers ----
    void CBLayerItemClick(int index, int x, bool& ordinary);
    void CBFontItemClick(int index, int x, bool& ordinary);
    void CBLayerChange();
    void CBFontChange();
    void MainDefColorcbCOLORChange();

    // ---- tool windows, for the commands and tests ----
    TFormSnap* GetSnapView() const { return m_SnapView; }
    TFormAirView* GetAirView() const { return m_AirView; }
    TFormTrackInfo* GetTrackInfoView() const { return m_TrackInfoView; }
    bool IsSnapViewShown() const { return m_SnapViewShown; }
    bool IsAirViewShown() const { return m_AirViewShown; }
    // The registered controls with their command ids, in registration order.
    const std::vector<std::pair<QObject*, int>>& Registrations() const { return m_Registrations; }
    // Names of the window's named controls, in creation order.
    QStringList ControlNames() const;
    bool IsGalleryDropped() const { return m_GalleryDropped; }

    // ---- controls ----
    QWidget* CADTopControlsPanel;
    QToolButton* btnInvBkgnd;
    QToolButton* btnToolEdit;
    TBrvComboBox* cbTrackerMode;
    TBrvComboBox* CBFont;
    TBrvComboBox* CBLayer;
    QToolButton* btnOpenLayers;
    QToolButton* btnSelObjLayerOff;
    TFrameSelColor* MainDefColor;
    QWidget* CADRightPanel;
    QWidget* pnlClientInClient;
    QWidget* ToolBarPanel;
    QLabel* sbLbl_SnapHint;
    QLabel* sbLbl_Coords;
    QLabel* sbLbl_Scale;
    QLabel* sbLbl_HelpText;
    QWidget* sbPnl_SmallProgress;
    QLabel* sbLbl_SmallProgress;
    QMenu* cadRightClickMenu;
    QMenu* smOrdine;
    QAction* ActionEndTool;
    // The colour and thickness of the polyline or polygon being drawn (shown while one is).
    QAction* ActionPLineAttributes;

protected:
    bool HandleMessage(TMessage& msg) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // Installs the cursor constraint of that kind (0 orthogonal, 1 tangent) on the main panel.
    virtual void InstallCursorConstraint(int kind);
    // Sends the active tracker the key that ends its input; false without a running tracker.
    virtual bool EndActiveTrackerInput();
    virtual bool CanEndActiveTracker() const;
    // The running polyline tool when it offers its attributes; null otherwise.
    CTrackPLine* PLineAttributesTracker() const;
    // One firing of the hover timer (the clock in milliseconds).
    void OnGetEntityTimer(uint64_t nowMs);

private:
    bool ParcelToolsReady() const;
    // A modal pick of the parcel tools: 0 done, -2 Enter, -1 Escape (also when it cannot run).
    int RunParcelPick(CTrackerBase* tracker, int selFlags, int cancelResult);
    // Picks until a parcel line is picked (true; prompt before each pick, a notice after a
    // pick of anything else) or Escape (false).
    bool PickParcelLine(CTrackGetOneEntity& pick, int prompt);
    void BuildControls();
    void CreateLocalActions();
    void RegisterCommands();
    void FormCreate();
    void ShowLocalGUIControls();
    void PlaceToolWindows();
    void DrawLayerItem(QPainter& p, int index, const QRect& r, bool selected);
    void DrawFontItem(QPainter& p, int index, const QRect& r, bool selected);
    void DrawModeItem(QPainter& p, int index, const QRect& r, bool selected);
    CLayer* LayerAt(int index) const;
    CFont* FontAt(int index) const;
    void RepaintMainView();
    // One undo step (message 3064) of a command per selected entity.
    // A layer or font chosen in its box: the current one without a selection, else the
    // selection's in one step.
    void ChooseListObject(TBrvComboBox* box, bool& busyFlag, EObjectList list, int32_t property);
    void ChangeSelection(const std::function<TCommandPerformer*(CCadManager*, CCadEntity*)>& make);
    template <class F> void Guard(const char* operation, F&& f);
    // A line of the hover handler in the project's debug log, when there is one.
    void HoverLog(const QString& text);

    TFormAirView* m_AirView = nullptr;
    bool m_AirViewShown = false;
    TFormSnap* m_SnapView = nullptr;
    bool m_SnapViewShown = false;
    TFormTrackInfo* m_TrackInfoView = nullptr;
    QLabel* m_StatusLabels[4] = {};
    QWidget* m_SmallProgressPanel = nullptr;
    bool m_ProgressDisabledMain = false;
    bool m_GalleryDropped = false;
    std::vector<std::pair<QObject*, int>> m_Registrations;
    std::unique_ptr<TDynamicConstraintManager> m_Constraints;
    QTimer* m_HoverTimer = nullptr;
    bool m_HoverSuspended = true;
    QList<QAction*> m_LocalActions;
    QList<QWidget*> m_HiddenParts;
};
