#pragma once
// The window that shows one document in 3D: the OpenGL panel over most of it, a right-hand pane
// with the predefined views, the render modes, the walk-through, the exports and the option
// pages, and the view object through which the CAD engine tells it of changes. Selecting here
// selects the document's entities, so every other view of the document follows.

#include "CmdExecutors/CommandMDIChildForm.h"
#include "platform/scene3d/TBrvWalkPath.h"
#include "terrain/view3d/IView3DHost.h"
#include "terrain/view3d/TBrvVirtualTrackball.h"

#include <QPointer>

#include <functional>
#include <memory>

class CDocument;
class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSlider;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QWidget;
class IBrvGLScene;
class TBrvOpenGLViewPanel;
class TView3DObject;

class TFormOpenGL : public TCommandMDIChildForm, public IView3DHost {
    Q_OBJECT
public:
    TFormOpenGL(QWidget* owner, CDocument* document);
    ~TFormOpenGL() override;

    CDocument* GetDocument() const { return m_Document; }
    TBrvOpenGLViewPanel* Panel() const { return m_Panel; }
    TView3DObject* ViewObject() const { return m_View.get(); }
    TBrvVirtualTrackball* MainTrackball() const { return m_MainTrackball; }
    TBrvVirtualTrackball* LightTrackball() const { return m_LightTrackball; }
    TBrvWalkPath& WalkPath() { return m_Path; }

    // ---- scene (IView3DHost) ----
    void UpdateDisplayLists(bool zoom, TBrvGLDisplayListsSet set) override;
    void RegenerateScene(bool zoom) override;
    void RepaintScene() override;
    void FillModelsList() override;
    void PaperColorChanged(const TBrvGLColor& background) override;
    bool CanSelectPolylines() const override { return canSelPolylines; }
    bool CanSelectPoints() const override { return canSelPoints; }
    bool CanSelectContourLines() const override { return canSelContourLines; }
    bool SelectionOnTop() const override { return selectionOnTop; }
    bool IsViewLocked() const;
    void DrawDisplayList(IBrvGLScene* scene, TBrvGLDisplayListType kind);

    // ---- mouse and keys (device pixels) ----
    void PanelMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y);
    void PanelMouseDblClick(Qt::MouseButton button, int x, int y);
    void PanelMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int x, int y);
    void PanelMouseEnter();
    void PanelMouseLeave();
    // True when the key was one of the window's.
    bool FormKeyDown(int key, Qt::KeyboardModifiers mods);

    // ---- commands ----
    void UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked) override;
    bool ExecuteCommand(TCommandInvokePath* path, int32_t id, intptr_t parameter) override;
    void InvertBackground();

    // ---- views, modes and exports ----
    void SetPredefinedView(TBrvGLCameraViewPoint viewPoint);
    void ZoomReset();
    void SetRenderMode(TBrvGLSceneRenderType type);
    // The format code of a save dialog filter: 6 BMP, 75 JPEG, 10 PNG (6 for any other).
    static int FormatCodeOfFilter(int filterIndex);
    void SaveToImgFileClick();
    bool CopyToClipboard();
    // The save dialog's filter chosen last in this run (3, PNG, the first time).
    static int& LastFilterIndex();

    // ---- walk-through ----
    bool BuildWalkPath();
    bool StartWalk();
    void StopWalk();
    void WalkTimerTick();
    void TrackballEvent(TBrvVirtualTrackballEvent& event, bool& cancel);
    void WalkPlayClick();
    void WalkPauseClick(bool withSender);
    void WalkStopClick(bool withSender);
    void WalkCyclicClick();
    void WalkSpeedChange(int kmh);
    void WalkHeightChange(int cm);
    void WalkZenitChange(int hundredthsOfGon);

    // ---- option pages ----
    // A typed factor: exactly one number inside [lo, hi]; otherwise a beep and false.
    static bool ReadFactor(const QString& text, double lo, double hi, double& value);
    bool ApplyZFactor(const QString& text);
    void SetZFactorPreset(int tag);
    bool ApplyNFactor(const QString& text);
    void SetNFactorMul(int tag);
    void SetNFactorDiv(int tag);
    void SetPointSize(const QString& caption);
    // A new colour of the kind shown in the colour selector (nothing when it is the same).
    void SetSelectedColor(std::uint32_t colorref);
    void ColorChanged(TBrvGLColors kind);
    // The colour of the three channel edits (a bad channel keeps its value).
    static std::uint32_t ColorFromEdits(std::uint32_t current, const QString& r, const QString& g, const QString& b);
    // The colour whose channel sum is `sum`, changing one unit at a time as the slider does.
    static std::uint32_t ColorWithLuminosity(std::uint32_t color, int sum);
    void SetShadingItem(int item);
    void ToggleOptionsPane();
    bool IsOptionsPaneCollapsed() const;
    // Model list: every TIN, then every cloud, checked when shown.
    void ModelChecked(int row);
    // 0 show all, 1 hide all, 2 invert.
    void SetAllModelsShown(int how);

    // Selection options.
    bool hotTrack = true;
    bool multiSelection = false;
    bool selectionOnTop = true;
    bool canSelPolylines = true;
    bool canSelPoints = true;
    bool canSelContourLines = false;
    // Walk-through options.
    double walkSpeed = 40.0;
    double eyeHeight = 1.8;
    bool showPath = true;
    bool interpolatePath = true;
    bool keepFixedUp = true;

    // Controls the tests and the pages use.
    QTabWidget* pcOptions = nullptr;
    QWidget* RightPanel = nullptr;
    QWidget* tsTrackballs = nullptr;
    QWidget* tsView = nullptr;
    QWidget* tsLightEffects = nullptr;
    QWidget* tsSelect = nullptr;
    QWidget* tsWalk = nullptr;
    QWidget* tsNormals = nullptr;
    QToolButton* spOpenClose = nullptr;
    QToolButton* btnWalkPlay = nullptr;
    QToolButton* btnWalkPause = nullptr;
    QToolButton* btnWalkStop = nullptr;
    QToolButton* btnWalkCyclic = nullptr;
    QToolButton* btnModeWireframe = nullptr;
    QToolButton* btnModeSolid = nullptr;
    QToolButton* btnModeSolidPlusWireframe = nullptr;
    QToolButton* btnModePoints = nullptr;
    QLineEdit* edZFactor = nullptr;
    QLineEdit* edNFactor = nullptr;
    QCheckBox* cbShowNormals = nullptr;
    QCheckBox* cbSyncCADView = nullptr;
    QListWidget* ModelsToShowListBox = nullptr;
    QComboBox* cbLightSel = nullptr;
    QLineEdit* RVal = nullptr;
    QLineEdit* GVal = nullptr;
    QLineEdit* BVal = nullptr;
    QSlider* LumSlider = nullptr;
    QSlider* tbWalkSpeed = nullptr;
    QSlider* tbWalkHeight = nullptr;
    QSlider* tbWalkZenit = nullptr;
    QLabel* MainTrackballLabel = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanels[5] = {};

protected:
    void Activate() override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void CreateControls();
    // A check box of a page whose clicks do nothing while the window fills its controls.
    QCheckBox* AddCheck(QWidget* page, QBoxLayout* layout, const char* name, int text, std::function<void(bool)> onClick);
    QWidget* CreateViewPage();
    QWidget* CreateLightPage();
    QWidget* CreateSelectPage();
    QWidget* CreateWalkPage();
    QWidget* CreateNormalsPage();
    void ApplyLanguageTexts();
    void ShowPage(QWidget* page);
    void FillViewPage();
    void FillLightPage();
    void FillSelectPage();
    void FillWalkPage();
    void LightSelChange();
    void SetHighlight(std::uint32_t euid);
    void ClearHighlight();
    void SyncCadView(int x, int y, int r, double X, double Y);
    void SetWalkButtons(bool play, bool pause);

    CDocument* m_Document;
    TBrvOpenGLViewPanel* m_Panel = nullptr;
    TBrvVirtualTrackball* m_MainTrackball = nullptr;
    TBrvVirtualTrackball* m_LightTrackball = nullptr;
    std::unique_ptr<TView3DObject> m_View;
    TBrvWalkPath m_Path;
    bool m_Updating = false;
    bool m_Destroying = false;
    int m_OptionsWidth = 0;
    int m_RightWidth = 0;
    bool m_Collapsed = false;
    float m_LastDepth = 0.5f;
    bool m_LastDepthKnown = true;
};

// Opens the 3D view of a document (the token's one when a token is given), or brings forward the
// one it has; null when the document has no CAD manager. The project's token captions it: the
// document's caption followed by " (3D)".
TFormOpenGL* Open3DViewWindow(QWidget* mainForm, class CB3DProject* project, struct SPrjToken* token,
                              CDocument* document);
