/*
 * Builds and runs the window that shows a drawing in 3D: an OpenGL panel, a pane of options and a
 * status bar. The panel calls back into the form for drawing, mouse, keys and timer ticks, and the
 * form passes drawing on to its view object m_View, which is linked to the drawing's CAD manager.
 * Changes travel as sets of display lists, so a new highlight or selection rebuilds just its own
 * lists. The controls are made before m_View, and the panel's callbacks are cleared before m_View
 * goes, so the callbacks have to cope with its absence. Open3DViewWindow shows the window a token
 * already has or makes a new one.
 */
#include "terrain/view3d/TFormOpenGL.h"

#include "CmdExecutors/CommandSet.h"
#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/PrjToken.h"
#include "mainwindow/MainWndLink.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/numbers/NumConvert.h"
#include "platform/scene3d/IBrvGLScene.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBox.h"
#include "terrain/SafeSqrt.h"
#include "terrain/view3d/TBrvOpenGLViewPanel.h"
#include "terrain/view3d/TView3DObject.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QListWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A full regeneration leaves out the selectable and highlight lists; the highlight is rebuilt
// separately by SetHighlight, ClearHighlight and PanelMouseDown.
constexpr TBrvGLDisplayListsSet AllButPicking =
    TBrvGLDisplayListsSet(kAllDisplayLists & ~(DisplayListBit(dltSelectable) | DisplayListBit(dltHighlight)));

QString Lang(int id)
{
    return LoadLangString(id);
}

// Triangle models and point clouds are left out of clicking and hover highlighting. A null entity
// gives false, so callers test for null themselves.
bool IsModelKind(const CBaseEntity* e)
{
    return e && (e->GetObjectID() == ECadObjType::Triangles || e->GetObjectID() == ECadObjType::PointCloud);
}

// One predefined view with the language string ids of its button text and tooltip.
struct SViewButton {
    TBrvGLCameraViewPoint viewPoint;
    int caption, hint;
};
// In the pane's order; the captions are the ids before the hints.
constexpr SViewButton kViewButtons[] = {
    {cvpTop, 101029, 101030},   {cvpBottom, 101011, 101012}, {cvpFront, 101013, 101014}, {cvpRear, 101025, 101026},
    {cvpLeft, 101023, 101024},  {cvpRight, 101027, 101028},  {cvpIsoNE, 101015, 101016}, {cvpIsoSW, 101021, 101022},
    {cvpIsoSE, 101019, 101020}, {cvpIsoNW, 101017, 101018},
};

QToolButton* ToolButton(QWidget* parent, const char* name, const QString& text, const QString& hint, bool checkable)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setCheckable(checkable);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

} // namespace

TFormOpenGL::TFormOpenGL(QWidget* owner, CDocument* document) : TCommandMDIChildForm(owner), m_Document(document)
{
    setObjectName(QStringLiteral("FormOpenGL"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (owner)
        setWindowIcon(owner->windowIcon());
    // The controls come first because the next line reads a button and the view object is built on
    // this form. Until m_View exists, IsViewLocked answers true and DrawDisplayList returns at
    // once.
    CreateControls();
    m_Path.SetAutoRepeat(btnWalkCyclic->isChecked());

    // The view object: registered with the engine, given the paper colours, then framed.
    CCadManager* mgr = m_Document ? m_Document->GetCadManager() : nullptr;
    m_View = std::make_unique<TView3DObject>(this, mgr);
    // Updates stay locked while the colours and extents are set, so the scene is not rebuilt from
    // a half prepared view.
    m_View->LockUpdate();
    if (mgr) {
        const CCadManager::SViewColors& c = mgr->GetViewColors();
        m_View->SetPaperColor(tagCOLORSTRUCT::Rgb(qRed(c.Background), qGreen(c.Background), qBlue(c.Background)),
                              tagCOLORSTRUCT::Rgb(qRed(c.Foreground), qGreen(c.Foreground), qBlue(c.Foreground)),
                              uint32_t(c.Tolerance));
    }
    m_View->UpdateExtents();
    m_View->UnlockUpdate();
    // m_Updating marks that these texts are set by the program and not typed by the user.
    m_Updating = true;
    edZFactor->setText(QString::asprintf("%0.2f", m_View->zFactor));
    edNFactor->setText(QString::asprintf("%0.2f", m_View->normalsFactor));
    m_Updating = false;

    // These are the ids that ExecuteCommand handles itself; the destructor takes the registrations
    // back with UnregisterAllCmdComps.
    const int32_t own[] = {162, 163, 250, 400};
    for (int32_t id : own)
        RegisterCmd(id, this, GetCommandName(id));
}

TFormOpenGL::~TFormOpenGL()
{
    // Raised before anything is taken down, because the model list timer tests it before touching
    // the pages.
    m_Destroying = true;
    UnregisterAllCmdComps(this);
    if (cbSyncCADView && cbSyncCADView->isChecked())
        cbSyncCADView->setChecked(false);
    m_Path.Stop();
    m_Panel->removeEventFilter(this);
    pcOptions->tabBar()->removeEventFilter(this);
    // The panel draws through this window: it must draw nothing more once the view object goes.
    if (m_Panel) {
        // The panel is a child widget and is deleted by the QWidget base destructor, after this
        // body has run. It therefore outlives m_View, and its callbacks capture this form.
        m_Panel->OnDrawScene = nullptr;
        m_Panel->OnTimerTick = nullptr;
        m_Panel->OnCheckIsUpdateLocked = nullptr;
        m_Panel->OnMouseDown = m_Panel->OnMouseMove = m_Panel->OnDblClick = nullptr;
        m_Panel->OnSceneCreated = nullptr;
        m_Panel->OnKeyDown = nullptr;
    }
    // Unregistered before it is deleted, so later changes of the drawing reach no dead view.
    m_View.reset();
    // Undoes the AddMDIChild call of Open3DViewWindow.
    if (TMainWndLink* link = TMainWndLink::Instance())
        link->RemoveMDIChild(this, true);
}

// ---- controls ------------------------------------------------------------------------------

void TFormOpenGL::CreateControls()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new QHBoxLayout();
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    outer->addLayout(body, 1);

    m_Panel = new TBrvOpenGLViewPanel(this);
    m_Panel->setObjectName(QStringLiteral("Panel"));
    m_Panel->setMinimumSize(64, 64);
    m_Panel->SetSelectionMaxDist(3);
    m_Panel->SetTimerEnabled(true);
    m_Panel->SetTimerTickDelay(50);
    // The panel asks this before updating. A missing view object counts as locked, which covers
    // the time before the constructor has made it.
    m_Panel->OnCheckIsUpdateLocked = [this](TBrvOpenGLViewPanel*) { return IsViewLocked(); };
    m_Panel->OnDrawScene = [this](TBrvOpenGLViewPanel*, IBrvGLScene* s, TBrvGLDisplayListType k) {
        DrawDisplayList(s, k);
    };
    m_Panel->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        PanelMouseDown(b, m, x, y);
    };
    m_Panel->OnDblClick = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) { PanelMouseDblClick(b, x, y); };
    m_Panel->OnMouseMove = [this](Qt::MouseButton, Qt::KeyboardModifiers m, int x, int y) {
        // PanelMouseMove needs the set of buttons held down, so the live state is read from
        // QApplication and the callback's single button is ignored.
        PanelMouseMove(QApplication::mouseButtons(), m, x, y);
    };
    // Keys pressed in the panel and keys that reach the window itself end in the same FormKeyDown.
    m_Panel->OnKeyDown = [this](int key, Qt::KeyboardModifiers m) { return FormKeyDown(key, m); };
    m_Panel->OnTimerTick = [this](TBrvOpenGLViewPanel*) { WalkTimerTick(); };
    m_Panel->OnSceneCreated = [this](TBrvOpenGLViewPanel*) {
        // The scene is new: the paper colour, the shading and the frame of the drawing again.
        IBrvGLScene* scene = m_Panel->Scene();
        if (!m_View || !scene)
            return;
        const tagCOLORSTRUCT& paper = m_View->GetPaperColor();
        scene->SetColor(gcBackground, TBrvGLColor::FromColorRef(BrvRGB(paper.value[0], paper.value[1], paper.value[2])));
        scene->SetShadingType(TBrvOpenGLShadingType(m_View->shadingType));
        // The same box that UpdateDisplayLists frames. It is in scene units; FromScene turns scene
        // points back into drawing coordinates.
        scene->ZoomAll({-0.6, -0.6, -0.6, 0.6, 0.6, 0.6});
    };
    // The filter sees the pointer enter and leave the panel, for which there is no callback here.
    m_Panel->installEventFilter(this);
    body->addWidget(m_Panel, 1);

    RightPanel = new QWidget(this);
    RightPanel->setObjectName(QStringLiteral("RightPanel"));
    auto* right = new QVBoxLayout(RightPanel);
    right->setContentsMargins(3, 3, 3, 3);
    body->addWidget(RightPanel);

    auto* top = new QHBoxLayout();
    spOpenClose = ToolButton(RightPanel, "spOpenClose", QStringLiteral("›"), Lang(101100), false);
    spOpenClose->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(spOpenClose, &QToolButton::clicked, this, [this] { ToggleOptionsPane(); });
    top->addWidget(spOpenClose);
    auto* buttons = new QVBoxLayout();
    top->addLayout(buttons, 1);
    right->addLayout(top);

    // Predefined views.
    auto* views = new QGridLayout();
    views->setSpacing(1);
    int i = 0;
    for (const SViewButton& v : kViewButtons) {
        // Runs parallel to kViewButtons. A view added there needs a name at the same place here,
        // or names[i] reads past the end.
        static const char* const names[] = {"btnViewTop", "btnViewBottom", "btnViewFront", "btnViewRear", "btnViewLeft",
                                            "btnViewRight", "btnViewISONE", "btnViewISOSW", "btnViewISOSE", "btnViewISONW"};
        QToolButton* b = ToolButton(RightPanel, names[i], Lang(v.caption), Lang(v.hint), false);
        const TBrvGLCameraViewPoint vp = v.viewPoint;
        connect(b, &QToolButton::clicked, this, [this, vp] { SetPredefinedView(vp); });
        // Two buttons per row: the fifth, i = 4, lands in row 2, column 0.
        views->addWidget(b, i / 2, i % 2);
        ++i;
    }
    buttons->addLayout(views);

    // Render modes, one pressed at a time.
    auto* modes = new QHBoxLayout();
    modes->setSpacing(1);
    // A QButtonGroup is exclusive by default, so pressing one mode releases the previous one.
    auto* modeGroup = new QButtonGroup(this);
    btnModeWireframe = ToolButton(RightPanel, "btnModeWireframe", Lang(101009), Lang(101009), true);
    btnModeSolid = ToolButton(RightPanel, "btnModeSolid", Lang(101007), Lang(101007), true);
    btnModeSolidPlusWireframe = ToolButton(RightPanel, "btnModeSolidPlusWireframe", Lang(101008), Lang(101008), true);
    btnModePoints = ToolButton(RightPanel, "btnModePoints", Lang(101006), Lang(101006), true);
    const std::pair<QToolButton*, TBrvGLSceneRenderType> modeButtons[] = {{btnModeWireframe, srtWireframe},
                                                                          {btnModeSolid, srtSolid},
                                                                          {btnModeSolidPlusWireframe, srtSolidAndWireframe},
                                                                          {btnModePoints, srtPoints}};
    for (auto [b, type] : modeButtons) {
        modeGroup->addButton(b);
        modes->addWidget(b);
        // The type is copied under its own name because lambdas cannot capture a structured
        // binding directly before C++20.
        connect(b, &QToolButton::clicked, this, [this, type = type] { SetRenderMode(type); });
    }
    // setChecked does not emit clicked, so this shows the starting mode without running
    // SetRenderMode.
    btnModeWireframe->setChecked(true);
    buttons->addLayout(modes);

    // Walk-through.
    auto* walk = new QHBoxLayout();
    walk->setSpacing(1);
    btnWalkPlay = ToolButton(RightPanel, "btnWalkPlay", QStringLiteral("▶"), Lang(101033), true);
    btnWalkPause = ToolButton(RightPanel, "btnWalkPause", QStringLiteral("❚❚"), Lang(101032), true);
    btnWalkStop = ToolButton(RightPanel, "btnWalkStop", QStringLiteral("■"), Lang(101034), true);
    btnWalkCyclic = ToolButton(RightPanel, "btnWalkCyclic", QStringLiteral("↻"), Lang(101031), true);
    // The constructor copies this state into m_Path, so the walk starts out repeating.
    btnWalkCyclic->setChecked(true);
    btnWalkStop->setChecked(true);
    connect(btnWalkPlay, &QToolButton::clicked, this, [this] { WalkPlayClick(); });
    connect(btnWalkPause, &QToolButton::clicked, this, [this] { WalkPauseClick(true); });
    connect(btnWalkStop, &QToolButton::clicked, this, [this] { WalkStopClick(true); });
    connect(btnWalkCyclic, &QToolButton::clicked, this, [this] { WalkCyclicClick(); });
    // These buttons share no group, so pressing one does not by itself release the others.
    for (QToolButton* b : {btnWalkPlay, btnWalkPause, btnWalkStop, btnWalkCyclic})
        walk->addWidget(b);
    buttons->addLayout(walk);

    // Exports.
    auto* exports = new QHBoxLayout();
    QToolButton* save = ToolButton(RightPanel, "btnSaveToImgFile", Lang(101010), Lang(101010), false);
    QToolButton* copy = ToolButton(RightPanel, "btnCopyToClipboard", Lang(101005), Lang(101005), false);
    connect(save, &QToolButton::clicked, this, [this] { SaveToImgFileClick(); });
    connect(copy, &QToolButton::clicked, this, [this] { CopyToClipboard(); });
    exports->addWidget(save);
    exports->addWidget(copy);
    buttons->addLayout(exports);

    // Option pages, tabs on the left.
    pcOptions = new QTabWidget(RightPanel);
    pcOptions->setObjectName(QStringLiteral("pcOptions"));
    pcOptions->setTabPosition(QTabWidget::West);
    pcOptions->setUsesScrollButtons(true);

    auto* trackballPage = new QWidget();
    auto* tb = new QVBoxLayout(trackballPage);
    tb->setContentsMargins(3, 3, 3, 3);
    MainTrackballLabel = new QLabel(Lang(101096), trackballPage);
    MainTrackballLabel->setObjectName(QStringLiteral("MainTrackballLabel"));
    tb->addWidget(MainTrackballLabel);
    m_MainTrackball = new TBrvVirtualTrackball(trackballPage);
    m_MainTrackball->setObjectName(QStringLiteral("MainTrackball"));
    m_MainTrackball->setFixedSize(183, 183);
    m_MainTrackball->setCursor(Qt::CrossCursor);
    m_MainTrackball->SetLeftBtnMode(vtmRotate);
    // Zoom on the middle button is also what turns the wheel on: DoMouseWheel does nothing with
    // any other middle mode.
    m_MainTrackball->SetMiddleBtnMode(vtmZoom);
    m_MainTrackball->SetRightBtnMode(vtmPan);
    m_MainTrackball->SetBallColor(Qt::green);
    m_MainTrackball->SetFocusColor(Qt::white);
    m_MainTrackball->SetBallWithSpring(true);
    m_MainTrackball->SetBrvOpenGLPanel(m_Panel);
    // Asked before the panel is driven; setting cancel keeps the step from the panel.
    m_MainTrackball->OnTrackballEvent = [this](TBrvVirtualTrackball*, TBrvVirtualTrackballEvent& e, bool& cancel) {
        TrackballEvent(e, cancel);
    };
    tb->addWidget(m_MainTrackball);
    auto* lightLabel = new QLabel(Lang(101095), trackballPage);
    lightLabel->setObjectName(QStringLiteral("Label9"));
    tb->addWidget(lightLabel);
    m_LightTrackball = new TBrvVirtualTrackball(trackballPage);
    m_LightTrackball->setObjectName(QStringLiteral("LightTrackball"));
    m_LightTrackball->setFixedWidth(183);
    m_LightTrackball->setMinimumHeight(120);
    m_LightTrackball->setMaximumHeight(251);
    m_LightTrackball->setCursor(Qt::CrossCursor);
    // All three buttons move the light, so the wheel has no effect on this ball. No event handler
    // is set, and each step goes straight to the panel.
    m_LightTrackball->SetLeftBtnMode(vtmLightPos);
    m_LightTrackball->SetMiddleBtnMode(vtmLightPos);
    m_LightTrackball->SetRightBtnMode(vtmLightPos);
    m_LightTrackball->SetBallColor(QColor(0xA6, 0xCA, 0xF0));
    m_LightTrackball->SetFocusColor(Qt::white);
    m_LightTrackball->SetBallWithSpring(true);
    m_LightTrackball->SetBrvOpenGLPanel(m_Panel);
    tb->addWidget(m_LightTrackball, 1);
    auto* sizes = new QHBoxLayout();
    auto* lblPtSize = new QLabel(Lang(101127), trackballPage);
    lblPtSize->setObjectName(QStringLiteral("lblPtSize"));
    tb->addWidget(lblPtSize);
    for (int n = 1; n <= 7; ++n) {
        QToolButton* b = ToolButton(trackballPage, "", QStringLiteral(" %1").arg(n), QString(), false);
        b->setObjectName(QStringLiteral("btnPtSize%1").arg(n));
        // The size travels as the button's text, leading space included, so \" 3\" is what
        // SetPointSize receives for the third button.
        connect(b, &QToolButton::clicked, this, [this, b] { SetPointSize(b->text()); });
        sizes->addWidget(b);
    }
    tb->addLayout(sizes);

    // Each page scrolls in a short window rather than squeezing its trackballs over its labels.
    const auto scrollPage = [](QWidget* content, const char* name) {
        auto* page = new QScrollArea();
        page->setObjectName(QLatin1String(name));
        page->setFrameShape(QFrame::NoFrame);
        page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        page->setWidgetResizable(true);
        // The scroll area takes ownership of the content, and the tab widget in turn owns the
        // scroll area.
        page->setWidget(content);
        return page;
    };
    // The ts fields hold the scroll areas and not the pages inside them, which is what makes
    // comparing them with currentWidget() work.
    pcOptions->addTab(tsTrackballs = scrollPage(trackballPage, "tsTrackballs"), Lang(101105));
    pcOptions->addTab(tsView = scrollPage(CreateViewPage(), "tsViewPage"), Lang(101106));
    pcOptions->addTab(tsLightEffects = scrollPage(CreateLightPage(), "tsLightEffectsPage"), Lang(101103));
    pcOptions->addTab(tsSelect = scrollPage(CreateSelectPage(), "tsSelectPage"), Lang(101104));
    pcOptions->addTab(tsWalk = scrollPage(CreateWalkPage(), "tsWalkPage"), Lang(101107));
    pcOptions->addTab(tsNormals = scrollPage(CreateNormalsPage(), "tsNormalsPage"), Lang(101118));
    // Connected after the pages are added, because adding the first tab already emits
    // currentChanged and would run ShowPage too early.
    connect(pcOptions, &QTabWidget::currentChanged, this, [this](int) { ShowPage(pcOptions->currentWidget()); });
    // A press on a tab has to open a collapsed pane, and the tab bar gets that press, not this
    // form.
    pcOptions->tabBar()->installEventFilter(this);
    right->addWidget(pcOptions, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // In order: pointer x and y in the panel, then the drawing's X, Y and Z, as PanelMouseMove
    // fills them.
    const int widths[5] = {90, 90, 140, 140, 140};
    for (int p = 0; p < 5; ++p) {
        StatusPanels[p] = new QLabel(StatusBar);
        StatusPanels[p]->setMinimumWidth(widths[p]);
        StatusBar->addWidget(StatusPanels[p]);
    }
    outer->addWidget(StatusBar);

    ApplyLanguageTexts();
    m_Updating = true;
    // The first page is already current, so selecting it alone would emit nothing. Going to
    // another page and back runs ShowPage for both, with m_Updating raised.
    pcOptions->setCurrentWidget(tsNormals);
    pcOptions->setCurrentWidget(tsTrackballs);
    m_Updating = false;
    // Measured once all pages are in, then fixed, so switching pages does not change the pane's
    // width.
    m_OptionsWidth = pcOptions->sizeHint().width();
    pcOptions->setFixedWidth(m_OptionsWidth);

    // The model list is checked every five seconds while its page is in front.
    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("TimerCheckTINs"));
    connect(timer, &QTimer::timeout, this, [this] {
        if (!m_Destroying && pcOptions->currentWidget() == tsView)
            FillModelsList();
    });
    timer->start(5000);
}

void TFormOpenGL::ApplyLanguageTexts()
{
    setWindowTitle(Lang(101000));
}

void TFormOpenGL::Activate()
{
    TCommandMDIChildForm::Activate();
    // No CAD window is the active child while the 3D view is in front.
    if (TMainWndLink* link = TMainWndLink::Instance())
        link->SetActiveChild(nullptr);
}

bool TFormOpenGL::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_Panel) {
        if (e->type() == QEvent::Enter)
            PanelMouseEnter();
        else if (e->type() == QEvent::Leave)
            PanelMouseLeave();
    } else if (pcOptions && watched == pcOptions->tabBar() && e->type() == QEvent::MouseButtonPress) {
        if (IsOptionsPaneCollapsed())
            ToggleOptionsPane();
    }
    // The event is passed on, so the tab bar still handles the press that opened the pane.
    return TCommandMDIChildForm::eventFilter(watched, e);
}

void TFormOpenGL::keyPressEvent(QKeyEvent* e)
{
    if (FormKeyDown(e->key(), e->modifiers()))
        e->accept();
    else
        TCommandMDIChildForm::keyPressEvent(e);
}

// ---- scene -------------------------------------------------------------------------------------

bool TFormOpenGL::IsViewLocked() const
{
    // Without a view object there is nothing to draw, which callers treat like a lock.
    return !m_View || m_View->IsLockUpdate();
}

void TFormOpenGL::UpdateDisplayLists(bool zoom, TBrvGLDisplayListsSet set)
{
    if (!m_Panel)
        return;
    // Framing happens even while the view is locked; the lock holds back just the rebuilding of
    // the lists.
    if (zoom)
        m_Panel->ZoomAll({-0.6, -0.6, -0.6, 0.6, 0.6, 0.6});
    if (!IsViewLocked())
        m_Panel->UpdateScene(set);
}

void TFormOpenGL::RegenerateScene(bool zoom)
{
    UpdateDisplayLists(zoom, AllButPicking);
}

void TFormOpenGL::RepaintScene()
{
    // Repaints with the display lists as they are. Callers that changed a list's content go
    // through UpdateDisplayLists first.
    if (m_Panel)
        m_Panel->UpdateSceneNoRegen();
}

void TFormOpenGL::PaperColorChanged(const TBrvGLColor& background)
{
    if (!m_Panel)
        return;
    m_Panel->SetColor(gcBackground, background);
    // The colour list's index is compared with the colour's own number, so the controls are
    // refreshed just when they show the background.
    if (cbLightSel && cbLightSel->currentIndex() == gcBackground)
        LightSelChange();
}

void TFormOpenGL::DrawDisplayList(IBrvGLScene* scene, TBrvGLDisplayListType kind)
{
    if (!m_View || !scene)
        return;
    // Copied on each call, so the view object draws with the selection colours the panel has now.
    m_View->selColor1 = m_Panel->GetColor(gcSelection1);
    m_View->selColor2 = m_Panel->GetColor(gcSelection2);
    IBrvGLDraw& gl = *scene;
    switch (kind) {
    case dltNormalTIN:
        m_View->DrawModels(gl, m_Panel->GetRenderType(), m_Panel->GetIsSelectionMode(),
                           cbShowNormals && cbShowNormals->isChecked());
        break;
    case dltNormalNonTIN:
    case dltSelectable:
    case dltSelected: {
        // Polylines and contour lines share one drawing call, so either switch is enough to reach
        // it.
        const bool lines = m_View->showPolylines || m_View->showContourLines;
        // The can-select switches matter for the selectable list alone. With showPoints on and
        // canSelPoints off, points are still drawn but cannot be hit with the mouse.
        const bool pickLines = kind != dltSelectable || canSelPolylines || canSelContourLines;
        if (lines && pickLines)
            m_View->DrawPolylines(gl, kind);
        if (m_View->showPoints && (kind != dltSelectable || canSelPoints))
            m_View->DrawPoints(gl, kind);
        break;
    }
    case dltHighlight:
        if (CCadEntity* e = m_View->Highlighted()) {
            // The object id decides the cast, so a highlighted entity of another kind draws
            // nothing.
            if (e->GetObjectID() == ECadObjType::Point)
                m_View->DrawPoint(gl, kind, static_cast<const CEntityPoint*>(e));
            else if (e->GetObjectID() == ECadObjType::PLine)
                m_View->DrawPolyline(gl, kind, static_cast<const CEntityPLine*>(e));
        }
        break;
    case dltWalkPath:
        // The path and the current position sit in separate lists, and both stay empty outside
        // walk mode.
        if (showPath && m_Panel->IsWalkModeOn())
            m_View->DrawWalkPath(gl, m_Path);
        break;
    case dltAnythingElse:
        if (showPath && m_Panel->IsWalkModeOn())
            m_View->DrawWalkPosition(gl, m_Path);
        break;
    default:
        break;
    }
}

// ---- mouse and keys ------------------------------------------------------------------------------

void TFormOpenGL::SetHighlight(std::uint32_t euid)
{
    // An unchanged highlight costs nothing, which matters on mouse moves. Id 0 stands for no
    // highlight. The caller has to repaint, unlike with ClearHighlight.
    if (!m_View || m_View->HighlightedEUID() == euid)
        return;
    m_View->SetHighlighted(euid);
    UpdateDisplayLists(false, DisplayListBit(dltHighlight));
}

void TFormOpenGL::ClearHighlight()
{
    if (!m_View || m_View->HighlightedEUID() == 0)
        return;
    m_View->SetHighlighted(0);
    UpdateDisplayLists(false, DisplayListBit(dltHighlight));
    RepaintScene();
}

void TFormOpenGL::PanelMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y)
{
    if (!m_View || button != Qt::LeftButton)
        return;
    CCadManager* mgr = m_View->GetCadManager();
    if (!mgr)
        return;
    TBrvGLSelectionBufferData hits;
    m_Panel->SelectAt(x, y, hits);
    bool changed = false;
    // A click that hits nothing leaves the selection as it is.
    if (hits.count > 0) {
        const bool remove = mods & Qt::ShiftModifier;
        // Ctrl, or single selection, starts afresh; in multiple selection a plain click adds to
        // what is selected. The clearing comes before the hits are looked at, so it also happens
        // when none of them can be selected.
        if (((mods & Qt::ControlModifier) || !multiSelection) && mgr->GetSelEntityCount() > 0) {
            mgr->UnselectAllEntity();
            changed = true;
        }
        for (std::uint32_t i = 0; i < hits.count; ++i) {
            // The hit names are entity ids, with 0 for something that is no entity.
            if (hits.names[i] == 0)
                continue;
            CBaseEntity* b = mgr->FindEntityByEUID(hits.names[i]);
            if (!b || IsModelKind(b))
                continue;
            // Shift takes entities out of the selection. In single selection the clearing above
            // has already emptied it, so nothing remains to be removed.
            if (remove) {
                if (b->ISSelected()) {
                    b->SetSelected(false);
                    changed = true;
                }
            } else if (!b->ISSelected()) {
                b->SetSelected(true);
                changed = true;
                // Single selection stops at the first entity it selects; multiple selection takes
                // every hit that qualifies.
                if (!multiSelection)
                    break;
            }
        }
    }
    // The highlight goes on each left click, so its list is rebuilt even when the selection has
    // not changed.
    m_View->SetHighlighted(0);
    TBrvGLDisplayListsSet set = DisplayListBit(dltHighlight);
    if (changed)
        set |= DisplayListBit(dltSelected);
    UpdateDisplayLists(false, set);
    RepaintScene();
}

void TFormOpenGL::PanelMouseDblClick(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::MiddleButton || !m_Panel)
        return;
    // The rotation reference: the point under the pointer, or the nearest one on a diagonal.
    tagT_POINT3D p;
    int r = m_Panel->GetWorldCoordinates(x, y, p);
    // A result of 0 means a point was found. Otherwise the four diagonal neighbours are probed at
    // distances 1 to 30, at most 120 more tries, and p holds the first success. If all fail, the
    // reference stays where it was.
    for (int i = 1; r != 0 && i <= 30; ++i) {
        const int dx[4] = {-i, -i, i, i}, dy[4] = {i, -i, i, -i};
        for (int k = 0; k < 4 && r != 0; ++k)
            r = m_Panel->GetWorldCoordinates(x + dx[k], y + dy[k], p);
    }
    if (r == 0)
        m_Panel->SetRef({p.X, p.Y, p.Z}, true);
}

void TFormOpenGL::PanelMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int x, int y)
{
    if (!m_Panel || !m_View)
        return;
    StatusPanels[0]->setText(LoadLangMessage(HInstance, 101108, x));
    // The y value is shown counted from the bottom: with a height of 400, y = 100 reads 300.
    StatusPanels[1]->setText(LoadLangMessage(HInstance, 101109, m_Panel->ClientHeight() - y));
    tagT_POINT3D p;
    const int r = m_Panel->GetWorldCoordinates(x, y, p);
    double X = 0, Y = 0;
    // Result 2 means no coordinates at all, so the three fields are blanked; their message ids
    // must stay consecutive for 101110 + i. With result 1, X and Y are shown and Z becomes dashes.
    if (r == 2) {
        for (int i = 0; i < 3; ++i)
            StatusPanels[2 + i]->setText(LoadLangMessage(HInstance, 101110 + i, QString()));
    } else {
        const TBrv3DVector w = m_View->FromScene(p.X, p.Y, p.Z);
        X = w.x;
        Y = w.y;
        const QString z = r == 0 ? _Double2StrW(w.z, 1) : QStringLiteral("---");
        StatusPanels[2]->setText(LoadLangMessage(HInstance, 101110, _Double2StrW(X, 1)));
        StatusPanels[3]->setText(LoadLangMessage(HInstance, 101111, _Double2StrW(Y, 1)));
        StatusPanels[4]->setText(LoadLangMessage(HInstance, 101112, z));
    }
    if (cbSyncCADView->isChecked() && (r == 0 || r == 1))
        SyncCadView(x, y, r, X, Y);
    // Picking is left out while a button or modifier is held, so drags are not slowed by it and
    // the highlight stays put.
    if (buttons != Qt::NoButton || mods != Qt::NoModifier)
        return;
    if (hotTrack) {
        TBrvGLSelectionBufferData hits;
        m_Panel->SelectAt(x, y, hits);
        std::uint32_t last = 0;
        for (std::uint32_t i = 0; i < hits.count; ++i) {
            CBaseEntity* b = hits.names[i] ? m_View->GetCadManager()->FindEntityByEUID(hits.names[i]) : nullptr;
            // The last qualifying hit wins. With none, last stays 0 and SetHighlight removes the
            // old highlight.
            if (b && !IsModelKind(b))
                last = hits.names[i];
        }
        SetHighlight(last);
    }
    RepaintScene();
}

void TFormOpenGL::SyncCadView(int x, int y, int r, double X, double Y)
{
    if (r == 1) {
        // No depth under the pointer: the nearest one on the diagonals, else the last one found.
        const int far = std::max(m_Panel->ClientWidth(), m_Panel->ClientHeight()) / 4;
        float depth;
        bool found = false;
        for (int d = 1; d <= far && !found; d += 4) {
            const int dx[4] = {-d, -d, d, d}, dy[4] = {d, -d, d, -d};
            for (int k = 0; k < 4 && !found; ++k)
                found = m_Panel->GetDepthAt(x + dx[k], y + dy[k], depth);
        }
        if (found) {
            // Kept between moves, so the marker can go on following the pointer over empty
            // background.
            m_LastDepth = depth;
            m_LastDepthKnown = true;
        }
        if (m_LastDepthKnown) {
            tagT_POINT3D p;
            // The pointer's own position is used with the borrowed depth. If that fails too, X and
            // Y keep the values the caller passed.
            if (m_Panel->GetWorldCoordinatesForcedDepth(x, y, m_LastDepth, p) != 2) {
                const TBrv3DVector w = m_View->FromScene(p.X, p.Y, p.Z);
                X = w.x;
                Y = w.y;
            }
        }
    }
    if (!m_Document)
        return;
    // A missing or different window makes the cast null, and the marker is skipped.
    if (auto* cad = dynamic_cast<TCadWindowBase*>(m_Document->FindCadWindow(false)))
        cad->ShowPointMarker(0, true, X, Y);
}

void TFormOpenGL::PanelMouseEnter()
{
    ClearHighlight();
}

void TFormOpenGL::PanelMouseLeave()
{
    ClearHighlight();
}

bool TFormOpenGL::FormKeyDown(int key, Qt::KeyboardModifiers mods)
{
    if (!m_Panel)
        return false;
    // Drops the keypad modifier, which comes with the keypad's Enter key and would otherwise make
    // the NoModifier test fail.
    mods &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    // Builds the unit vector a trackball drag would give. For dx = 0.05, z is about 0.99875, a
    // tilt of roughly 2.9 degrees from the axis.
    auto step = [](double dx, double dy) {
        const double z = SafeSqrt(1.0 - 0.05 * 0.05);
        const double l = std::sqrt(dx * dx + dy * dy + z * z);
        return TBrv3DVector{dx / l, dy / l, z / l};
    };
    if (mods == Qt::NoModifier) {
        double dx = 0, dy = 0;
        switch (key) {
        case Qt::Key_Left: dx = -0.05; break;
        case Qt::Key_Right: dx = 0.05; break;
        case Qt::Key_Up: dy = 0.05; break;
        case Qt::Key_Down: dy = -0.05; break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Return runs command 2010 in the drawing's CAD window when something is selected. The
            // key counts as handled even when nothing is.
            if (m_Document && m_Document->GetSelEntityCount() > 0)
                if (auto* cad = dynamic_cast<TCommandMDIChildForm*>(m_Document->FindCadWindow(false)))
                    cad->ExecuteCommand(nullptr, 2010, 0);
            return true;
        default: return false;
        }
        // Each press is a complete drag from the ball's centre, so presses and key repeats add up.
        m_Panel->RotStart({0, 0, 1});
        m_Panel->RotDrag(step(dx, dy));
        return true;
    }
    if (mods == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_Left: m_Panel->Pan(-1.0 / 15, 0); return true;
        case Qt::Key_Right: m_Panel->Pan(1.0 / 15, 0); return true;
        case Qt::Key_Up: m_Panel->Pan(0, -1.0 / 15); return true;
        case Qt::Key_Down: m_Panel->Pan(0, 1.0 / 15); return true;
        default: return false;
        }
    }
    if (mods == Qt::ShiftModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        m_Panel->ZoomStart({0, 0, 1});
        // Up uses a negative y, the same sign the trackball passes on when the wheel is turned
        // forward.
        m_Panel->ZoomDrag(step(0, key == Qt::Key_Up ? -0.05 : 0.05));
        return true;
    }
    // False lets keyPressEvent pass the key on to the base class.
    return false;
}

// ---- commands ------------------------------------------------------------------------------------

void TFormOpenGL::UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked)
{
    // The base class goes first, so the changes below have the last word on what is enabled.
    TCommandMDIChildForm::UpdateCommandSets(enabled, checked);
    if (!enabled)
        return;
    enabled->Remove(162);
    enabled->Remove(163);
    for (int32_t id : {250, 400, 2016, 2024, 2032, 4017})
        enabled->Add(id);
    TMainWndLink* link = TMainWndLink::Instance();
    if (link && link->IsCmdEnabledFind(m_Document))
        enabled->Add(2025);
    else
        enabled->Remove(2025);
}

bool TFormOpenGL::ExecuteCommand(TCommandInvokePath* path, int32_t id, intptr_t parameter)
{
    switch (id) {
    case 162:
    case 163:
        // Reported as handled, so the base class does not get these commands.
        return true; // nothing to print from here
    case 250:
        InvertBackground();
        return true;
    case 400:
        if (m_Document)
            m_Document->UnselectAll();
        return true;
    default:
        return TCommandMDIChildForm::ExecuteCommand(path, id, parameter);
    }
}

void TFormOpenGL::InvertBackground()
{
    CCadManager* mgr = m_View ? m_View->GetCadManager() : nullptr;
    if (!mgr)
        return;
    // This is a copy; the swap takes effect through ApplyColorToAllView, which hands the colours
    // to the manager's views and not to this window alone.
    CCadManager::SViewColors c = mgr->GetViewColors();
    std::swap(c.Background, c.Foreground);
    if (TMainWndLink* link = TMainWndLink::Instance())
        c.Tolerance = link->GetBackgroundTolerance();
    mgr->ApplyColorToAllView(c);
}

// ---- views, modes, exports -----------------------------------------------------------------------

void TFormOpenGL::SetPredefinedView(TBrvGLCameraViewPoint viewPoint)
{
    m_Panel->SetCameraViewPoint(viewPoint, false);
    // The extents are updated after the camera has turned.
    ZoomReset();
}

void TFormOpenGL::ZoomReset()
{
    if (m_View)
        m_View->UpdateExtents();
}

void TFormOpenGL::SetRenderMode(TBrvGLSceneRenderType type)
{
    // Wireframe is drawn with flat shading. The view object's own shadingType is left alone, so
    // going back to another mode restores it.
    m_Panel->SetShadingType(type == srtWireframe ? stFlat : TBrvOpenGLShadingType(m_View->shadingType));
    m_Panel->SetRenderType(type, true);
    // Indexed by the render type, so the order must match the enumeration's values. The check
    // brings the buttons in line when the mode is set by code and not by a click.
    QToolButton* pressed[] = {btnModeWireframe, btnModeSolid, btnModeSolidPlusWireframe, btnModePoints};
    if (!pressed[type]->isChecked())
        pressed[type]->setChecked(true);
}

int TFormOpenGL::FormatCodeOfFilter(int filterIndex)
{
    // Maps the file dialog's filter position to the panel's image format code; the first filter
    // and any unexpected index give 6.
    switch (filterIndex) {
    case 2: return 75;
    case 3: return 10;
    default: return 6;
    }
}

int& TFormOpenGL::LastFilterIndex()
{
    // Being static, the choice is shared by all 3D windows and lasts as long as the program. It
    // starts at 3, which maps to format code 10.
    static int index = 3;
    return index;
}

void TFormOpenGL::SaveToImgFileClick()
{
    TFileDialogParams p;
    p.Save = true;
    p.Title = Lang(101114);
    p.Filter = Lang(101115);
    p.FilterIndex = LastFilterIndex();
    p.DefaultExt = Lang(101116);
    p.OverwritePrompt = true;
    const TFileDialogResult r = brvFileDialog(this, p);
    if (!r.Accepted)
        return;
    // Remembered before saving, so the choice survives a failed save; a cancelled dialog does not
    // change it.
    LastFilterIndex() = r.FilterIndex;
    // A failed save says so; the file that was there stays whole.
    if (!m_Panel->SaveViewAsRasterImage(r.FileName, FormatCodeOfFilter(r.FilterIndex)))
        brvMsgBox(this, LoadLangMessage(HInstance, 101065, r.FileName), Lang(101114), MB_OK | MB_ICONERROR);
}

bool TFormOpenGL::CopyToClipboard()
{
    return m_Panel->CopyViewToClipboardAsRasterImage();
}

// ---- opening ---------------------------------------------------------------------------------------

TFormOpenGL* Open3DViewWindow(QWidget* mainForm, CB3DProject* project, SPrjToken* token, CDocument* document)
{
    // The project is searched just when the caller brings no token.
    if (!token && project && document)
        token = project->FindTokenByDocumentAndKind(document, TTokenType::tt3DView);
    if (token)
        document = token->Document;
    if (!token || !document || !document->GetCadManager())
        return nullptr;
    // A token has one 3D window; if it is there already, it is brought up and returned instead of
    // a second one.
    if (auto* open = qobject_cast<TFormOpenGL*>(token->Window.data())) {
        token->ShowWindow();
        return open;
    }
    // The form deletes itself on closing and takes itself off the main window's list, so the
    // caller must not delete it.
    auto* form = new TFormOpenGL(mainForm, document);
    token->SetWindow(form); // the token captions it: "<document's caption> (3D)"
    if (TMainWndLink* link = TMainWndLink::Instance())
        link->AddMDIChild(form);
    token->ShowWindow();
    return form;
}
