#pragma once
// The drawing surface of a CAD window: it owns the engine view of the document's drawing, paints
// it with its overlays (transient shapes, grid, position markers, focus rectangle), and turns
// mouse, wheel and key input into steps of the active tracker with snapping and the cursor
// constraint applied.

#include "platform/geometry/GeoTypes.h"
#include "platform/ui/BrvDrawPanel.h"

#include <QPoint>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <unordered_set>

class CCadEntity;
class CConstraint;
class CDocument;
class CGCadView;
class CGhostObject;
class CShapeObj;
class CTrackerBase;
class CTrackZoom;
class IDynamicConstraints;
class IGCADPanelImp;
class TCadWindowBase;
struct SPositionMarkerHeader;

// The engine's graphic cursor as the panel reports it: current pixel, cursor type, the snapped
// and constrained pixels, the snap hint. A cleared record has positions -1, type 0, no text.
struct sGCADCURSORINFO {
    QPoint Pos{-1, -1};
    int32_t Type = 0;
    QPoint Pos2{-1, -1};
    QPoint Pos3{-1, -1};
    QString Text;
};

class TGCADPanel : public TBrvDrawPanel {
public:
    // Refuses (throws std::invalid_argument) a null document or one without its CAD manager.
    TGCADPanel(QWidget* parent, CDocument* document);
    ~TGCADPanel() override;

    void Setup(TCadWindowBase* owner) { m_Owner = owner; }
    TCadWindowBase* GetOwnerWindow() const { return m_Owner; }
    CDocument* GetDocument() const { return m_Document; }
    // Creates the view with that name and puts the document's saved frame in it (or fits all).
    void CreateView(const QString& viewName);
    CGCadView* GetView() const { return m_View; }
    IGCADPanelImp* GetInterface() const { return m_Imp; }

    // ---- trackers ----
    // Installs the tracker as the active one. abortCurrent: the replaced tool is aborted and, when
    // the panel owns it, deleted; the new one then belongs to the panel. Without it the replaced
    // tool stays alive and the new one stays its caller's. A temporary tool (kind 0) over a
    // working tool (kind 1) suspends the working tool; installing it again resumes it.
    void SetTracker(CTrackerBase* tracker, bool abortCurrent);
    CTrackerBase* GetTracker() const { return m_Tracker; }
    CTrackerBase* GetSuspendedTracker() const { return m_Suspended; }
    // Whether the panel will free the tracker (installed with abortCurrent true).
    bool OwnsTracker(const CTrackerBase* t) const { return m_Owned.count(const_cast<CTrackerBase*>(t)) != 0; }
    // Forgets the tracker wherever the panel holds it (active or suspended), without deleting it:
    // its caller takes it back.
    void DetachTracker(CTrackerBase* t);
    // Hands an owned tracker back to the caller (the panel forgets it); false when not owned.
    bool ReleaseTracker(CTrackerBase* t);
    void SetCoordInputMode(bool on);
    bool GetCoordInputMode() const { return m_CoordInputMode; }
    // Gives the key code to the active tracker; true (and key 0) when it used it.
    bool ForwardKeyToTracker(int& key);
    // Whether the active tool is a command's (a drawing or picking tool), not the selection tool
    // or the pan that wait for no input of their own.
    bool IsCommandToolActive() const;

    // ---- snapping and constraints ----
    // Snaps a drawing point in place (see the snap settings of the document); true when a
    // dynamic-constraint intersection captured it.
    bool SnapMouseCoord(bool wantSnap, bool applyCursorConstraint, T_POINT2D& point, QPoint& pixel, CCadEntity** entity,
                        double* elevation, bool wantElevation);
    // The dynamic constraints' correction of a point; false while none is held.
    bool ConstraintMouseCoord(const T_POINT2D& ref, T_POINT2D& point, QPoint& pixel, CCadEntity** entity);
    // The dynamic constraints the window's manager gives (not owned; null: none).
    void SetDynamicConstraints(IDynamicConstraints* dc) { m_DynConstraints = dc; }
    IDynamicConstraints* GetDynamicConstraints() const { return m_DynConstraints; }
    const QString& GetSnapHint() const { return m_SnapHint; }
    // The cursor constraint (owned): a new one runs its set-up and is dropped when that fails.
    void SetConstraint(CConstraint* constraint);
    void RemoveConstraint();
    CConstraint* GetConstraint() const { return m_Constraint; }
    bool m_CursorConstraintOn = false;

    // ---- view commands ----
    void PanByPixels(int dx, int dy);
    // Zooms about a pixel (the centre when off the panel); factor 0 or 1 does nothing.
    void ZoomAt(double factor, QPoint at = QPoint(-1, -1));
    // Centres the view on the point at the next paint, showing the graphic cursor there.
    void CenterOnPoint(double x, double y, bool showCursor);
    void UpdateGraphicCursor(const sGCADCURSORINFO& info);

    // ---- ghost the owner window sets (not owned) and the step from which it follows the cursor ----
    void SetGhost(CGhostObject* ghost, int step = -1);
    CGhostObject* GetGhost() const { return m_Ghost; }
    int GetGhostStep() const { return m_GhostStep; }
    void DrawGhostNow();

    // ---- position markers (owned, by name) ----
    // A second marker under a name already held is freed and false is returned.
    bool AddPositionMarker(const QString& name, SPositionMarkerHeader* marker);
    SPositionMarkerHeader* FindNearestPositionMarker(double x, double y, double tolerance) const;
    bool RemovePositionMarker(SPositionMarkerHeader* marker);
    void ClearPositionMarkers();
    int GetPositionMarkerCount() const { return int(m_Markers.size()); }

    // ---- transient shapes (owned chain) ----
    void AddShape(CShapeObj* shape);
    void RemoveShape(const void* key);
    void ClearShapes();
    CShapeObj* GetShapes() const { return m_Shapes; }

    // ---- callbacks (all optional) ----
    // Notification codes: 0 painting starts, 1 painting ended, 2 double click in selection,
    // 3 mouse entered, 4 mouse left, 5 resized.
    std::function<void(TGCADPanel*, int)> OnNotify;
    std::function<void(TGCADPanel*, double x, double y, double z)> OnCoordinates;
    std::function<bool(TGCADPanel*)> OnQueryTrackInfo;
    std::function<void(TGCADPanel*, CTrackerBase*, double elevation)> OnTrackerStep;
    std::function<void(TGCADPanel*, const QString&)> OnSnapHint;
    std::function<void(TGCADPanel*, const QString&)> OnHelpText;
    std::function<bool(TGCADPanel*, int phase)> OnAllowInput;
    std::function<void(TGCADPanel*, const sGCADCURSORINFO&)> OnGraphicCursor;

    // How long the wheel zoom waits after the last turn before it renders (milliseconds).
    static constexpr int kWheelSettleMs = 400;
    // Pixels of zoom drag per notch and unit of wheel sensitivity: at the default sensitivity 8
    // a notch drags 32 pixels, a factor of 2^(32/100), about 1.25.
    static constexpr int kWheelPixelsPerSensitivity = 4;
    // The wheel has rested: the zoom renders and ends (the wheel timer's handler).
    void OnWheelTimer();
    bool IsWheelZooming() const { return m_WheelZooming; }
    // The cursor id shown (-2 the engine's cursor only, -11 busy, 10-23 the tools' cursors).
    int GetCursorId() const { return m_CursorId; }
    bool IsInputAllowed(int phase);

protected:
    bool event(QEvent* e) override;
    void DoPaint(QPainter& p) override;
    void SelfResize() override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void Notify(int code);
    void SetCursorId(int id);
    // The tracker that takes the input: the active one's nested tool while it has one.
    CTrackerBase* InputTracker() const;
    // Snaps and constrains a position for a press or release and stores the result in the tool.
    void PrepareStep(CTrackerBase* t, const QPoint& px, T_POINT2D& snapped, T_POINT2D& real, QPoint& pixel);
    void DropTracker(CTrackerBase* t, bool abort);
    void ShowTrackerGhosts();
    void PaintGrid(QPainter& p);
    void PaintMarkers(QPainter& p);
    void PaintShapes(QPainter& p);
    // Runs a handler; an exception is shown once the event is over, and the program goes on.
    template <class F> void Guard(const char* operation, F&& f);

    TCadWindowBase* m_Owner = nullptr;
    CDocument* m_Document;
    CGCadView* m_View = nullptr;
    IGCADPanelImp* m_Imp = nullptr;
    CGhostObject* m_Ghost = nullptr;
    int m_GhostStep = -1;

    CTrackerBase* m_Tracker = nullptr;
    CTrackerBase* m_Suspended = nullptr;
    std::unordered_set<CTrackerBase*> m_Owned;
    bool m_CoordInputMode = false;
    IDynamicConstraints* m_DynConstraints = nullptr;
    CConstraint* m_Constraint = nullptr;
    QString m_SnapHint;
    int m_CursorId = -2;

    QTimer m_WheelTimer;
    bool m_WheelZooming = false;
    // The dynamic zoom the wheel drives, from the first turn until the wheel rests; owned.
    CTrackZoom* m_WheelZoom = nullptr;
    bool m_Panning = false;
    QPoint m_PanStart;
    bool m_DblClickPending = false;
    bool m_PressStarted = false;
    // The Qt key a command's tool took when it was offered as a shortcut: its key press is spent.
    int m_KeyTakenAsShortcut = 0;

    bool m_CenterPending = false;
    double m_CenterX = -1e100, m_CenterY = -1e100;
    bool m_CenterShowCursor = true;

    std::map<QString, SPositionMarkerHeader*> m_Markers;
    CShapeObj* m_Shapes = nullptr;
};
