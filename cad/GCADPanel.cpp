/*
 * Turns Qt mouse, wheel and key events into Begin, Continue, End and KeyPress calls on the current
 * tool; a tracker nested in that tool takes the mouse steps in its place. Mouse positions are
 * converted to real coordinates, snapped and constrained on the way. CreateView has to run first,
 * since without a view mouse input is ignored and painting only fills white. One tool is current
 * and at most one waits suspended under it, while a separate set records which tools the panel
 * must delete. Mouse, wheel and paint work runs inside Guard, so a standard exception ends in a
 * message box and not in Qt's event loop.
 */
#include "cad/GCADPanel.h"
#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "cad/Constraint.h"
#include "cad/CustomCursors.h"
#include "cad/GCADPanelImp.h"
#include "cad/IDynamicConstraints.h"
#include "cad/PositionMarker.h"
#include "cad/ShapeObj.h"
#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostObject.h"
#include "platform/cadengine/TrackPan.h"
#include "platform/cadengine/TrackSel.h"
#include "platform/cadengine/TrackZoom.h"
#include "platform/cadengine/TrackerBase.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {
// One paint at a time over all panels: a paint that arrives during another fills white.
bool g_Painting = false;

// The shift state as a tracker reads it.
uint16_t ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b)
{
    uint16_t s = 0;
    if (m & Qt::ShiftModifier)
        s |= TRK_SHIFT;
    if (m & Qt::AltModifier)
        s |= TRK_ALT;
    if (m & Qt::ControlModifier)
        s |= TRK_CTRL;
    if (b & Qt::LeftButton)
        s |= TRK_LEFT;
    if (b & Qt::RightButton)
        s |= TRK_RIGHT;
    if (b & Qt::MiddleButton)
        s |= TRK_MIDDLE;
    return s;
}

// The key code a tracker understands for a Qt key; 0 for none.
int KeyCodeOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return TRK_KEY_ENTER;
    case Qt::Key_Backspace:
        return TRK_KEY_BACK;
    case Qt::Key_Escape:
        return TRK_KEY_ESCAPE;
    case Qt::Key_Delete:
        return TRK_KEY_DELETE;
    case Qt::Key_Insert:
        return TRK_KEY_INSERT;
    case Qt::Key_F9:
        return TRK_KEY_F9;
    default:
        // Letters and digits carry the same codes.
        return (qtKey >= '0' && qtKey <= '9') || (qtKey >= 'A' && qtKey <= 'Z') ? qtKey : 0;
    }
}

T_POINT2D RealAt(const CGCadView* v, const QPoint& px)
{
    T_POINT2D r;
    v->PixelToReal(px.x(), px.y(), r.X, r.Y);
    return r;
}
} // namespace

TGCADPanel::TGCADPanel(QWidget* parent, CDocument* document) : TBrvDrawPanel(parent), m_Document(document)
{
    // A destructor does not run when its constructor throws, so both checks stand before m_Imp is
    // allocated.
    if (!m_Document)
        throw std::invalid_argument("GCADPanel: m_Document != NULL");
    if (!m_Document->GetGemraCadManager())
        throw std::invalid_argument("GCADPanel: m_Document->CadManager != NULL");
    setObjectName(QStringLiteral("MainCADPanel"));
    // The tools' cursors exist by the time a panel shows one (the start-up loads them too).
    LoadCustomCursors();
    m_Imp = new IGCADPanelImp(this);
    m_WheelTimer.setInterval(kWheelSettleMs);
    // Single shot and restarted by each wheel step, so it fires once, kWheelSettleMs after the
    // last step.
    m_WheelTimer.setSingleShot(true);
    QObject::connect(&m_WheelTimer, &QTimer::timeout, this, [this] { OnWheelTimer(); });
    SetCursorId(-2);
}

TGCADPanel::~TGCADPanel()
{
    m_WheelTimer.stop();
    // The wheel zoom was built on m_View, so it goes before the view does.
    delete std::exchange(m_WheelZoom, nullptr);
    ClearPositionMarkers();
    ClearShapes();
    delete m_Constraint;
    m_Constraint = nullptr;
    if (m_DynConstraints)
        m_DynConstraints->Clear();
    // The ghosts belong to the current tool, so the view has to let go of them before the loop
    // below deletes the tools.
    if (m_View)
        m_View->SetTrackerGhosts(nullptr, nullptr);
    // Only what the panel owns; a caller's tracker is the caller's to free.
    for (CTrackerBase* t : m_Owned)
        delete t;
    m_Owned.clear();
    m_Tracker = m_Suspended = nullptr;
    delete m_View;
    delete m_Imp;
}

template <class F> void TGCADPanel::Guard(const char* operation, F&& f)
{
    // An exception skips the rest of the operation, and the caller carries on after Guard as if it
    // had returned normally. Results passed out by reference therefore need a sensible value
    // beforehand.
    try {
        f();
    } catch (const std::exception&) {
        const QString text = QStringLiteral("Exception in TGCADPanel::%1()").arg(QLatin1String(operation));
        // The zero timer postpones the box until control is back in the event loop, because its
        // own modal loop must not run inside a paint or mouse handler. The text is captured by
        // value since this frame is gone by then.
        QTimer::singleShot(0, [text] { brvMsgBox(nullptr, text, QString(), MB_TOPMOST); });
    }
}

void TGCADPanel::CreateView(const QString& viewName)
{
    delete m_View;
    m_View = new CGCadView(m_Document->GetGemraCadManager(), viewName);
    // A screen that reports no resolution is taken as 96 dpi.
    m_View->SetDpi(logicalDpiX() > 0 ? logicalDpiX() : 96);
    m_View->SetClientSize(width(), height());
    // The changed rectangle is ignored; a request from the view repaints the whole panel.
    m_View->SetRepaintCallback([this](const QRect&) { update(); });
    m_Document->RestoreViewFrame(m_View);
}

void TGCADPanel::Notify(int code)
{
    // The codes sent here are 0 before and 1 after painting, 2 for a double click with the
    // selection tool, 3 and 4 when the mouse enters and leaves, and 5 after a resize.
    if (OnNotify)
        OnNotify(this, code);
}

bool TGCADPanel::IsInputAllowed(int phase)
{
    // Without a handler input is allowed. The phase is 0 for a press and 1 for a move or a
    // release.
    return !OnAllowInput || OnAllowInput(this, phase);
}

// ---- trackers ----

void TGCADPanel::DropTracker(CTrackerBase* t, bool abort)
{
    if (!t)
        return;
    if (abort)
        t->Abort();
    // The erase count tells whether the panel owned the tool; one that belongs to a caller is at
    // most aborted, not deleted. Callers must clear or replace their own pointer to it.
    if (m_Owned.erase(t))
        delete t;
}

void TGCADPanel::DetachTracker(CTrackerBase* t)
{
    if (!t)
        return;
    // The tool is forgotten but neither aborted nor deleted, so whoever detaches it is responsible
    // for it afterwards. A suspended tool is not resumed in its place.
    m_Owned.erase(t);
    if (m_Suspended == t)
        m_Suspended = nullptr;
    if (m_Tracker == t) {
        m_Tracker = nullptr;
        ShowTrackerGhosts();
        SetCursorId(-2);
    }
}

bool TGCADPanel::ReleaseTracker(CTrackerBase* t)
{
    // Only the ownership changes: a current tool stays current. True means the caller must now
    // free it.
    return m_Owned.erase(t) != 0;
}

void TGCADPanel::ShowTrackerGhosts()
{
    // With no tool both pointers are null, which takes the previous tool's ghosts off the view.
    if (m_View)
        m_View->SetTrackerGhosts(m_Tracker ? m_Tracker->GetGhost() : nullptr,
                                 m_Tracker ? m_Tracker->GetGhost2() : nullptr);
}

void TGCADPanel::SetTracker(CTrackerBase* tracker, bool abortCurrent)
{
    if (!m_Document)
        throw std::logic_error("GCADPanel: m_Document != NULL");
    // Installing the current tool again changes nothing, not even who owns it.
    if (!tracker || tracker == m_Tracker)
        return;
    // Installed with abortCurrent, the tool is the panel's, even when a suspension below keeps
    // the replaced one.
    const bool takeOwnership = abortCurrent;
    // The waiting tool is taken out of m_Suspended before the next check, which would otherwise
    // drop the very tool being resumed.
    const bool resuming = tracker == m_Suspended;
    if (resuming)
        m_Suspended = nullptr;
    // A working tool that is not resumed before the next working tool is dropped.
    if (m_Suspended && tracker->GetKind() != TRK_KIND_TEMPORARY) {
        DropTracker(m_Suspended, false);
        m_Suspended = nullptr;
    }
    // A temporary tool only interrupts a working one, which is kept in m_Suspended to be resumed
    // by a later SetTracker call with it. With m_Tracker null the replacement steps below are
    // skipped.
    if (m_Tracker && tracker->GetKind() == TRK_KIND_TEMPORARY && m_Tracker->GetKind() == TRK_KIND_WORKING) {
        if (m_Suspended)
            DropTracker(m_Suspended, false);
        m_Suspended = m_Tracker;
        m_Suspended->Suspend();
        m_Tracker = nullptr;
        abortCurrent = false;
    }
    // Asked only between two working tools, so a temporary tool that steps in leaves the selection
    // alone.
    if (m_Tracker && tracker->GetKind() == TRK_KIND_WORKING && m_Tracker->GetKind() == TRK_KIND_WORKING &&
        tracker->ClearSelectionOnTakeOver())
        m_Document->UnselectAll();
    if (m_Tracker) {
        CTrackerBase* old = m_Tracker;
        // Cleared before the old tool is dropped, so anything that Abort calls on the panel does
        // not find the dying tool as the current one.
        m_Tracker = nullptr;
        // A protected tool is neither aborted nor deleted here. Without abortCurrent the old tool
        // is left to its owner, apart from the temporary case below.
        if (abortCurrent && old->GetKind() != TRK_KIND_PROTECTED)
            DropTracker(old, true);
        else if (resuming && old->GetKind() == TRK_KIND_TEMPORARY && m_Owned.count(old))
            DropTracker(old, true); // a temporary tool the panel owns is not left behind
    }
    if (takeOwnership)
        m_Owned.insert(tracker);
    if (m_DynConstraints)
        m_DynConstraints->Clear();
    m_Tracker = tracker;
    // The tool gets its panel before Init, so it can use it while setting itself up. A resumed
    // tool passes through Init as well, and only then through Resume.
    tracker->SetHandle(this);
    tracker->Init();
    tracker->SetCoordInputMode(m_CoordInputMode);
    if (resuming)
        tracker->Resume();
    ShowTrackerGhosts();
    // A cursor id of 0 means the tool has none of its own, so the panel's default, -2, is used.
    SetCursorId(tracker->GetCursorId() == 0 ? -2 : tracker->GetCursorId());
}

void TGCADPanel::SetCoordInputMode(bool on)
{
    m_CoordInputMode = on;
    if (m_Tracker)
        m_Tracker->SetCoordInputMode(on);
}

bool TGCADPanel::IsCommandToolActive() const
{
    // Selection and panning do not count as commands, so while they run the main window's
    // shortcuts keep their keys.
    return m_Tracker && m_Tracker->GetTypeId() != TRK_TYPE_SELECTION && m_Tracker->GetTypeId() != TRK_TYPE_PAN;
}

bool TGCADPanel::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // While a command's tool runs, a key it takes is the command's and no main-window
        // shortcut's (Enter ends a polyline; it does not open the properties of the selection).
        // The tool has it now, when offered, and the key press that follows is spent; a key the
        // tool leaves goes on to the shortcuts as before.
        m_KeyTakenAsShortcut = 0;
        auto* k = static_cast<QKeyEvent*>(e);
        if (IsCommandToolActive() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            // A key without a tracker code gives 0, which ForwardKeyToTracker refuses, so it goes
            // on to the shortcuts.
            int key = KeyCodeOf(k->key());
            bool taken = false;
            Guard("ShortcutOverride", [&] { taken = ForwardKeyToTracker(key); });
            if (taken) {
                // The Qt key is stored, not the tracker code, because keyPressEvent compares it
                // with the event's own key.
                m_KeyTakenAsShortcut = k->key();
                e->accept();
                return true;
            }
        }
    }
    return TBrvDrawPanel::event(e);
}

bool TGCADPanel::ForwardKeyToTracker(int& key)
{
    // Keys go to the current tool itself, even while a nested tracker receives the mouse.
    if (!m_Tracker || key == 0)
        return false;
    if (!m_Tracker->KeyPress(key))
        return false;
    // Zeroing the caller's variable marks the key as spent.
    key = 0;
    if (m_View && m_View->GetCadManager())
        m_View->GetCadManager()->TestAndRepaint();
    return true;
}

CTrackerBase* TGCADPanel::InputTracker() const
{
    if (!m_Tracker)
        return nullptr;
    // A nested tracker, such as the middle-button pan, hides its host from mouse input until it is
    // deleted.
    return m_Tracker->GetNestedTracker() ? m_Tracker->GetNestedTracker() : m_Tracker;
}

void TGCADPanel::SetCursorId(int id)
{
    // The id is kept even if the cursor shown is a fallback, because mouseMoveEvent later tests it
    // for the wait cursor, -11.
    m_CursorId = id;
    QCursor c;
    if (id == -2) {
        // Only the engine's cursor shows, when there is one to show.
        const bool graphic = m_Document && m_Document->SnapData().GraphicCursorType != 0;
        setCursor(graphic ? Qt::BlankCursor : Qt::ArrowCursor);
    } else if (id == -11) {
        setCursor(Qt::WaitCursor);
    } else if (GetCustomCursor(id, c)) {
        setCursor(c);
    } else {
        // An id that has no custom cursor falls back to the arrow.
        setCursor(Qt::ArrowCursor);
    }
}

// ---- snapping ----

bool TGCADPanel::SnapMouseCoord(bool wantSnap, bool applyCursorConstraint, T_POINT2D& point, QPoint& pixel,
                                CCadEntity** entity, double* elevation, bool wantElevation)
{
    if (!m_Document)
        throw std::logic_error("GCADPanel: m_Document != NULL");
    // On entry point holds the real position, and on exit the snapped and constrained one. The
    // result is true only for an intersection of dynamic constraints, not for an ordinary snap;
    // callers use it to decide whether ConstraintMouseCoord may still move the point.
    m_SnapHint.clear();
    int32_t kind = 0;
    bool captured = false;
    CCadEntity* snapped = nullptr;
    double z = -1e100;
    SSnapDataRecord& snap = m_Document->SnapData();
    CCadManager* mgr = m_View ? m_View->GetCadManager() : nullptr;
    // Without a graphic cursor or a view, point and pixel keep the caller's values and no entity
    // is reported. The elevation is still filled in below.
    if (snap.GraphicCursorType != 0 && mgr) {
        // An aperture that is huge, infinite or not a number counts as unset and becomes 0.3; for
        // example 1e100 gives 0.3, while 0.5 stays 0.5. It is then converted to real units at the
        // current scale.
        const double aperture =
            std::fabs(snap.ApertureLogical) > 1e45 || !std::isfinite(snap.ApertureLogical) ? 0.3 : snap.ApertureLogical;
        snap.ApertureReal = m_View->LogicToRealSz(aperture);
        QString info;
        if (wantSnap) {
            // The search works on a copy, so a failed one cannot move point before the ordinary
            // snap uses it. An intersection found here wins over everything in the drawing.
            T_POINT2D at = point;
            if (m_DynConstraints && m_DynConstraints->FindIntersection(at, snap.ApertureReal)) {
                point = at;
                kind = SNAP_CONSTRAINT_INTERSECTION;
                captured = true;
            } else {
                // The drawing and then the tool's ghosts share this one value, which starts at the
                // largest double so that no candidate is ruled out at first.
                double best = std::numeric_limits<double>::max();
                point = mgr->SnapRealCoordEx(snap, m_Document->SelFilter(), best, point, kind, info, snapped, z);
                // A ghost that snaps takes over the point, so the entity found in the drawing no
                // longer goes with it.
                if (m_Tracker)
                    for (CGhostObject* g : {m_Tracker->GetGhost(), m_Tracker->GetGhost2()})
                        if (g && g->Snap(snap, best, point, kind, z))
                            snapped = nullptr;
            }
        }
        // The listener gets a text for kind 0 too, from string 4000, while m_SnapHint stays empty
        // when nothing was snapped.
        const QString hint = LoadLangString(4000 + kind);
        if (OnSnapHint)
            OnSnapHint(this, hint);
        if (kind != 0) {
            m_SnapHint = hint;
            if (snapped) {
                m_SnapHint += QLatin1Char(' ') + snapped->GetCode();
                if (!snapped->GetName().isEmpty())
                    m_SnapHint += QStringLiteral(" (") + snapped->GetName() + QLatin1Char(')');
            }
            if (!info.isEmpty())
                m_SnapHint += QStringLiteral(" - ") + info;
        }
        // The held constraint comes last and overrides the snap. The moved point need not lie on
        // the entity or at its height, so both are withdrawn.
        if (m_CursorConstraintOn && applyCursorConstraint && m_Constraint) {
            point = m_Constraint->Apply(point);
            snapped = nullptr;
            z = -1e100;
        }
        const QPointF px = m_View->RealToPixelEx(point.X, point.Y);
        // A point left of or above the panel has a negative pixel position; the caller's pixel is
        // then kept.
        if (px.x() >= 0 && px.y() >= 0)
            pixel = m_View->RealToPixel(point.X, point.Y);
    }
    if (entity)
        *entity = snapped;
    if (wantElevation && elevation) {
        // The value -1e100 stands for no elevation and fails the 1e38 test. So an elevation snap
        // that the cursor constraint has overridden ends in the branch below.
        if (kind == SNAP_ELEVATION && std::isfinite(z) && std::fabs(z) <= 1e38) {
            *elevation = z;
        } else {
            *elevation = -1e100;
            // The terrain model is asked only when no entity was snapped, and at the final point,
            // not at the raw mouse position.
            if (!snapped && mgr)
                if (I3DModel* model = mgr->GetActive3DModel()) {
                    const double mz = model->I3DModel_GetElevation(point.X, point.Y);
                    *elevation = std::isfinite(mz) ? mz : -1e100;
                }
        }
    }
    return captured;
}

bool TGCADPanel::ConstraintMouseCoord(const T_POINT2D& ref, T_POINT2D& point, QPoint& pixel, CCadEntity** entity)
{
    // A held cursor constraint stands alone.
    if (!m_DynConstraints || (m_Constraint && m_CursorConstraintOn))
        return false;
    return m_DynConstraints->Apply(ref, point, pixel, entity ? *entity : nullptr);
}

void TGCADPanel::PrepareStep(CTrackerBase* t, const QPoint& px, T_POINT2D& snapped, T_POINT2D& real, QPoint& pixel)
{
    // Shared by press and release: real stays the unsnapped position, while snapped and pixel go
    // through snapping and constraints. The tool must have its elevation and entity set before
    // Begin or End is called.
    real = RealAt(m_View, px);
    snapped = real;
    pixel = px;
    double z = -1e100;
    CCadEntity* e = nullptr;
    const bool captured = SnapMouseCoord(t->WantSNAP(), true, snapped, pixel, &e, &z, t->WantELEVATION());
    // Dynamic constraints need a reference point to work from and do not touch a captured
    // intersection. A point they move has left the entity behind.
    if (!captured && t->HasReferencePoint() && ConstraintMouseCoord(t->GetReferencePoint(), snapped, pixel, &e))
        e = nullptr;
    t->m_Elevation = z;
    t->m_SnapEntity = e;
}

// ---- constraints ----

void TGCADPanel::SetConstraint(CConstraint* constraint)
{
    // The panel takes ownership of the new constraint; passing null simply removes the present
    // one.
    delete m_Constraint;
    m_Constraint = constraint;
    // The constraint is stored before Run, because a RemoveConstraint call during its picks has to
    // find it in m_Constraint.
    if (m_Constraint && !m_Constraint->Run()) {
        // The set-up may have been ended by RemoveConstraint: only what is still held goes.
        if (m_Constraint == constraint) {
            delete m_Constraint;
            m_Constraint = nullptr;
        }
    }
}

void TGCADPanel::RemoveConstraint()
{
    if (!m_Constraint)
        return;
    // Run is still on the call stack in this state, so deleting the object here would pull it from
    // under its own method. SetConstraint deletes it once Run has returned false.
    if (m_Constraint->GetState() == CConstraint::SettingUp) {
        // Its picks run in the window's modal loop: ending them makes the set-up fail.
        QWidget* owner = m_Owner ? static_cast<QWidget*>(m_Owner) : window();
        PostMessage(owner, TCadWindowBase::WM_END_MODAL_TRACKER, 0, 0);
        return;
    }
    delete m_Constraint;
    m_Constraint = nullptr;
}

// ---- view commands ----

void TGCADPanel::PanByPixels(int dx, int dy)
{
    if (m_View)
        m_View->PanByPixels(dx, dy);
}

void TGCADPanel::ZoomAt(double factor, QPoint at)
{
    if (!m_View || factor == 0 || factor == 1 || !std::isfinite(factor))
        return;
    // A point outside the panel is replaced by the panel's centre.
    if (!rect().contains(at))
        at = rect().center();
    m_View->ZoomAt(at.x(), at.y(), factor);
}

void TGCADPanel::CenterOnPoint(double x, double y, bool showCursor)
{
    // Only the request is recorded; the next DoPaint scrolls the view. A second call before that
    // paint replaces the first.
    m_CenterPending = true;
    m_CenterX = x;
    m_CenterY = y;
    m_CenterShowCursor = showCursor;
    update();
}

void TGCADPanel::UpdateGraphicCursor(const sGCADCURSORINFO& info)
{
    sGCADCURSORINFO copy = info;
    // The hint is the one left by the latest SnapMouseCoord call, whatever text the caller put in
    // the structure.
    copy.Text = m_SnapHint;
    if (m_View) {
        // The cursor chosen in the snap settings is the one drawn (the system's is hidden for it).
        m_View->GraphicCursorOn(copy.Type);
        // In a mouse move Pos2 is the snapped pixel and Pos the mouse pixel; a negative Pos2 falls
        // back to the mouse.
        m_View->SetGraphicCursorPos(copy.Pos2.x() >= 0 ? copy.Pos2 : copy.Pos);
    }
    if (OnGraphicCursor)
        OnGraphicCursor(this, copy);
}

void TGCADPanel::SetGhost(CGhostObject* ghost, int step)
{
    // The panel does not delete this ghost, so its owner has to call this with null before freeing
    // it. A negative step keeps mouse moves from dragging it along.
    m_Ghost = ghost;
    m_GhostStep = step;
    if (m_View)
        m_View->SetGhost(ghost);
}

void TGCADPanel::DrawGhostNow()
{
    if (m_View)
        m_View->DrawGhostNow();
}

// ---- markers and shapes ----

bool TGCADPanel::AddPositionMarker(const QString& name, SPositionMarkerHeader* marker)
{
    if (!marker)
        return false;
    // The list keeps the first marker of a name; the second is not left unowned.
    if (m_Markers.count(name)) {
        delete marker;
        return false;
    }
    // From here the panel owns the marker and deletes it on removal. After a false result for a
    // duplicate name the caller's pointer is dead and must not be used.
    m_Markers.emplace(name, marker);
    update();
    return true;
}

SPositionMarkerHeader* TGCADPanel::FindNearestPositionMarker(double x, double y, double tolerance) const
{
    SPositionMarkerHeader* best = nullptr;
    // The limit shrinks to the best distance so far. With tolerance 5 and distances 4, 3 and 3 the
    // second marker wins, since an equal distance does not replace it; one at exactly 5 is not
    // found.
    double limit = tolerance;
    for (const auto& [name, m] : m_Markers) {
        // These two kinds are left out before the cast, because the search reads a real position
        // from SShapePositionMarker.
        if (m->Type == PositionMarkerType::PMT_RASTER || m->Type == PositionMarkerType::PMT_OWNERDRAW)
            continue;
        auto* s = static_cast<SShapePositionMarker*>(m);
        const double d = std::hypot(s->X - x, s->Y - y);
        if (d < limit) {
            best = m;
            limit = d;
        }
    }
    return best;
}

bool TGCADPanel::RemovePositionMarker(SPositionMarkerHeader* marker)
{
    // Only pointers are compared, so a marker that is no longer in the list is not read and just
    // gives false.
    for (auto it = m_Markers.begin(); it != m_Markers.end(); ++it)
        if (it->second == marker) {
            delete marker;
            m_Markers.erase(it);
            update();
            return true;
        }
    return false;
}

void TGCADPanel::ClearPositionMarkers()
{
    for (auto& [name, m] : m_Markers)
        delete m;
    m_Markers.clear();
}

void TGCADPanel::AddShape(CShapeObj* shape)
{
    if (!shape)
        return;
    // The list takes ownership; RemoveShape deletes a single shape and ClearShapes starts from the
    // head.
    if (!m_Shapes)
        m_Shapes = shape;
    else
        m_Shapes->Append(shape);
    update();
}

void TGCADPanel::RemoveShape(const void* key)
{
    CShapeObj* prev = nullptr;
    // Only the first shape with the key is removed; prev stays null while the match is the head of
    // the list.
    for (CShapeObj* s = m_Shapes; s; prev = s, s = s->GetNext())
        if (s->GetKey() == key) {
            if (prev)
                prev->SetNext(s->GetNext());
            else
                m_Shapes = s->GetNext();
            // The link is cut first, so deleting this shape cannot reach those behind it, which
            // are still in the list.
            s->SetNext(nullptr);
            delete s;
            update();
            return;
        }
}

void TGCADPanel::ClearShapes()
{
    delete m_Shapes;
    m_Shapes = nullptr;
}

// ---- painting ----

void TGCADPanel::DoPaint(QPainter& p)
{
    // A paint can arrive during another when something called from it runs an event loop. The flag
    // is shared by all panels, so the second one does not enter the engine.
    if (g_Painting) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    g_Painting = true;
    Guard("SelfPaint", [&] {
        if (m_CenterPending && m_View) {
            // The request is cleared before it is carried out, so a failing scroll is not tried
            // again at every paint.
            m_CenterPending = false;
            m_View->ScrollPointToCenter(m_CenterX, m_CenterY);
            if (m_CenterShowCursor) {
                sGCADCURSORINFO info;
                // All three positions are the same here, as no mouse, snap or constraint has moved
                // them apart.
                info.Pos = info.Pos2 = info.Pos3 = m_View->RealToPixel(m_CenterX, m_CenterY);
                // A marker shows even where the user works without a graphic cursor.
                info.Type = m_Document->SnapData().GraphicCursorType;
                if (info.Type == 0)
                    info.Type = 1;
                UpdateGraphicCursor(info);
                if (OnCoordinates)
                    OnCoordinates(this, m_CenterX, m_CenterY, -1e100);
            }
            m_CenterX = m_CenterY = -1e100;
            m_CenterShowCursor = true;
        }
        Notify(0);
        if (!m_View || !m_View->Paint(p))
            p.fillRect(rect(), Qt::white);
        // The overlays only over a still frame: previews show the drawing alone.
        if (m_View && !m_View->IsDynamic()) {
            PaintShapes(p);
            PaintGrid(p);
            PaintMarkers(p);
            if (m_DynConstraints)
                m_DynConstraints->Paint(p, *m_View);
            if (m_Tracker)
                m_Tracker->PaintOverlay(p);
            if (m_Imp->IsFocusRectShown()) {
                p.save();
                p.setPen(QPen(Qt::black, 1, Qt::DotLine));
                p.setBackground(Qt::white);
                p.setBackgroundMode(Qt::OpaqueMode);
                p.setBrush(Qt::NoBrush);
                p.drawRect(m_Imp->GetFocusRect());
                p.restore();
            }
        }
        Notify(1);
    });
    // Reached after a standard exception as well, since Guard catches it; a flag left set would
    // turn every later paint white.
    g_Painting = false;
}

void TGCADPanel::PaintShapes(QPainter& p)
{
    for (CShapeObj* s = m_Shapes; s; s = s->GetNext()) {
        for (int i = 0; i < s->GetCount(); ++i) {
            double x, y;
            s->GetVertex(i, x, y);
            // Screen points are worked out anew at each paint, because panning or zooming moves
            // them while the real vertices stay.
            const QPoint px = m_View->RealToPixel(x, y);
            s->SetScreenPoint(i, px.x(), px.y());
        }
        s->Draw(p);
    }
}

void TGCADPanel::PaintGrid(QPainter& p)
{
    const SSnapDataRecord& s = m_Document->SnapData();
    const double dx = s.GridX, dy = s.GridY;
    // The test is written as !(dx > 0) so that it turns away zero, negative steps and NaN
    // together.
    if (!s.GridShown || s.GridDrawMode == 1 || !(dx > 0) || !(dy > 0) || !std::isfinite(dx) || !std::isfinite(dy))
        return;
    // Mode 2 draws points and mode 3 small crosses; other modes draw nothing here.
    if (s.GridDrawMode != 2 && s.GridDrawMode != 3)
        return;
    double x0, y0;
    m_View->PixelToReal(0, 0, x0, y0);
    if (!std::isfinite(x0) || !std::isfinite(y0))
        return;
    // The grid starts at the multiple of the step nearest to the top-left corner. With step 5, x0
    // = 13 gives floor(15.5 / 5) * 5 = 15, and x0 = -12 gives floor(14.5 / 5) * 5 = 10, then -10
    // by the sign.
    const double gx = std::floor((std::fabs(x0) + dx / 2) / dx) * dx * (x0 < 0 ? -1 : 1);
    const double gy = std::floor((std::fabs(y0) + dy / 2) / dy) * dy * (y0 < 0 ? -1 : 1);
    const int pdx = m_View->RealToPixelSz(dx), pdy = m_View->RealToPixelSz(dy);
    // A grid of 4 pixels or less is too dense to draw, and the test also keeps zero out of the
    // divisions below.
    if (pdx <= 4 || pdy <= 4)
        return;
    // The loops include the last index. A width of 100 with 30 pixels per step gives 3 + 1 = 4, so
    // five columns from 0 to 4.
    const int cols = width() / pdx + 1, rows = height() / pdy + 1;
    p.save();
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    for (int c = 0; c <= cols; ++c)
        for (int r = 0; r <= rows; ++r) {
            // Each node is converted from real coordinates; adding the rounded pixel step would
            // drift across the panel. Real y grows upwards, so going down the rows subtracts.
            const QPoint q = m_View->RealToPixel(gx + c * dx, gy - r * dy);
            if (s.GridDrawMode == 2) {
                p.drawPoint(q);
            } else {
                p.drawLine(q.x() - 3, q.y(), q.x() + 3, q.y());
                p.drawLine(q.x(), q.y() - 3, q.x(), q.y() + 3);
            }
        }
    p.restore();
}

void TGCADPanel::PaintMarkers(QPainter& p)
{
    const int w = width(), h = height();
    // Pictures are drawn in a first pass and shapes in a second, so the shapes lie on top whatever
    // their names.
    for (const auto& [name, m] : m_Markers) {
        if (m->Type != PositionMarkerType::PMT_RASTER)
            continue;
        auto* r = static_cast<SRasterPositionMarker*>(m);
        if (!r->Visible || r->Picture.isNull())
            continue;
        int ox = r->OffsetX, oy = r->OffsetY;
        const int iw = r->Picture.width(), ih = r->Picture.height();
        // Anchors 0 to 8 form a grid of three by three, counted row by row from the top left.
        // Anchor 5 gives column 2 and row 1: in an 800 by 600 panel a 100 by 50 picture moves by
        // 700 and 300 - 25 = 275. An anchor outside the range leaves the plain offsets, as 0 does.
        const int col = r->Anchor % 3, row = r->Anchor / 3;
        if (r->Anchor >= 0 && r->Anchor <= 8) {
            if (col == 1)
                ox += (w >> 1) - (iw >> 1);
            if (col == 2)
                ox += w - iw;
            if (row == 1)
                oy += (h >> 1) - (ih >> 1);
            if (row == 2)
                oy += h - ih;
        }
        p.save();
        // The origin goes to the picture's centre so that it turns about itself. Qt turns
        // clockwise for positive angles, so the minus sign makes Rotation counter-clockwise.
        p.translate(ox + iw / 2.0, oy + ih / 2.0);
        p.rotate(-r->Rotation);
        p.drawImage(QPointF(-iw / 2.0, -ih / 2.0), r->Picture);
        p.restore();
    }
    static const QColor kColours[4] = {QColor(0xFF, 0xFF, 0x00), QColor(0xFF, 0, 0), QColor(0, 0x80, 0),
                                       QColor(0, 0, 0xFF)};
    p.save();
    p.setBrush(Qt::NoBrush);
    for (const auto& [name, m] : m_Markers) {
        if (m->Type != PositionMarkerType::PMT_SQUARE && m->Type != PositionMarkerType::PMT_CIRCLE &&
            m->Type != PositionMarkerType::PMT_TRIANGLE)
            continue;
        auto* s = static_cast<SShapePositionMarker*>(m);
        const QPointF q = m_View->RealToPixelEx(s->X, s->Y);
        // The negated comparison drops NaN too, and the limit keeps the later conversion to int in
        // range.
        if (!(std::fabs(q.x()) <= 100000) || !(std::fabs(q.y()) <= 100000))
            continue;
        // Classes 0 and 1 give 5 pixels from centre to edge, class 2 gives 15 and any other 10, so
        // squares are 10, 30 or 20 pixels wide.
        const int half = s->SizeClass <= 1 && s->SizeClass >= 0 ? 5 : s->SizeClass == 2 ? 15 : 10;
        // A colour index outside 0 to 3 is drawn in black.
        p.setPen(QPen(s->ColorIndex >= 0 && s->ColorIndex <= 3 ? kColours[s->ColorIndex] : QColor(Qt::black), 2));
        const int px = int(q.x()), py = int(q.y());
        if (m->Type == PositionMarkerType::PMT_CIRCLE) {
            p.drawEllipse(QRect(QPoint(px - half, py - half), QPoint(px + half, py + half)));
        } else if (m->Type == PositionMarkerType::PMT_SQUARE) {
            const QPoint pts[4] = {
                {px + half, py + half}, {px + half, py - half}, {px - half, py - half}, {px - half, py + half}};
            p.drawPolygon(pts, 4);
        } else {
            const QPoint pts[3] = {{px - half, py - half}, {px, py + half}, {px + half, py + half}};
            p.drawPolygon(pts, 3);
        }
    }
    p.restore();
}

void TGCADPanel::SelfResize()
{
    Guard("SelfResize", [&] {
        if (m_View) {
            m_View->GraphicCursorOff();
            m_View->SetClientSize(width(), height());
        }
        if (OnGraphicCursor)
            OnGraphicCursor(this, sGCADCURSORINFO{});
        // Sent last, so a listener finds the view already at its new size.
        Notify(5);
    });
}

// ---- input ----

void TGCADPanel::wheelEvent(QWheelEvent* e)
{
    Guard("SelfMouseWheel", [&] {
        e->accept();
        const int delta = e->angleDelta().y();
        // A wheel step while a middle-button pan runs is consumed.
        if (!m_View || delta == 0 || (m_Tracker && m_Tracker->GetNestedTracker()) || m_Panning)
            return;
        // The wheel drags a dynamic zoom vertically: the preview scales the last image, the
        // drawing renders once the wheel rests.
        const QPoint at = e->position().toPoint();
        // One zoom object serves a whole run of wheel steps; OnWheelTimer ends and deletes it when
        // the wheel rests.
        if (!m_WheelZoom) {
            m_WheelZoom = new CTrackZoom(m_Document, m_View);
            m_WheelZoom->SetCursorId(14);
        }
        SetCursorId(14);
        const T_POINT2D real = RealAt(m_View, at);
        if (!m_WheelZooming) {
            m_WheelZoom->SetHandle(this);
            m_WheelZoom->Begin(at, real, real);
            m_WheelZooming = true;
        }
        if (!m_WheelZoom->IsRunning())
            return;
        // Stopped while this step is worked on and started again at the end, so the rest period
        // counts from the finished step.
        m_WheelTimer.stop();
        // The drag goes on from the zoom's own last position, not from the mouse, so successive
        // steps add up while the mouse stands still.
        QPoint p = m_WheelZoom->GetPixelPos();
        // Read again at each step, so a changed setting takes effect at once. It is 8 when missing
        // and is held between 1 and 32.
        const int sensitivity = std::clamp(
            GetIniManager()->GetIniInteger(QStringLiteral("WheelSettings"), QStringLiteral("WheelSensivity"), 8), 1,
            32);
        // Each notch drags the same number of pixels, so each notch is the same factor in or out
        // however fast the wheel turns: n notches in and n out give the scale back. (Scaling the
        // drag by the zoom reached so far made a quick wheel run away.) Truncation toward zero
        // keeps the steps in and out alike for fractions of a notch too.
        const double dy = -double(delta) * sensitivity * kWheelPixelsPerSensitivity / 120.0;
        p.setY(p.y() + int(std::clamp(dy, -1e6, 1e6)));
        m_WheelZoom->Continue(p, real, real);
        m_View->GetCadManager()->TestAndRepaint();
        m_WheelTimer.start();
    });
}

void TGCADPanel::OnWheelTimer()
{
    Guard("OnWheelTimer", [&] {
        m_WheelTimer.stop();
        if (m_WheelZoom) {
            if (m_WheelZoom->IsRunning()) {
                m_WheelZoom->End(m_WheelZoom->GetPixelPos(), T_POINT2D{}, T_POINT2D{});
                if (m_View)
                    m_View->GetCadManager()->TestAndRepaint();
            }
            delete std::exchange(m_WheelZoom, nullptr);
        }
        m_WheelZooming = false;
        // The wheel put its own cursor, 14, over the tool's, so the tool's cursor or the default
        // comes back here.
        SetCursorId(m_Tracker && m_Tracker->GetCursorId() != 0 ? m_Tracker->GetCursorId() : -2);
    });
}

void TGCADPanel::mousePressEvent(QMouseEvent* e)
{
    Guard("SelfMouseDown", [&] {
        if (!m_View)
            return;
        // Set for every button, because mouseReleaseEvent ignores a release whose press did not
        // begin in this panel.
        m_PressStarted = true;
        const QPoint px = e->position().toPoint();
        const T_POINT2D real = RealAt(m_View, px);
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        if (e->button() == Qt::MiddleButton) {
            if (e->modifiers() & Qt::ControlModifier) {
                m_View->ScrollPointToCenter(real.X, real.Y);
                // The mouse pointer travels with the point that was centred, so it stays over the
                // same place in the drawing.
                QCursor::setPos(mapToGlobal(m_View->RealToPixel(real.X, real.Y)));
                return;
            }
            if (m_WheelZooming)
                return;
            if (!m_Tracker) {
                // No tool to lend the pan to: the view pans by itself.
                m_Panning = true;
                m_PanStart = px;
                m_View->StartPan();
                return;
            }
            auto* pan = new CTrackPan(m_Document, m_View);
            // The pan runs inside the current tool, which stays installed and goes on after the
            // release deletes the pan. InputTracker below already returns the pan.
            m_Tracker->SetNestedTracker(pan);
            SetCursorId(15);
        } else if (e->button() != Qt::LeftButton) {
            return; // the popup menu's
        }
        CTrackerBase* t = InputTracker();
        if (!t || !IsInputAllowed(0))
            return;
        T_POINT2D snapped, raw;
        QPoint pixel;
        PrepareStep(t, px, snapped, raw, pixel);
        // The left flag is added whichever button led here, so a pan begun with the middle button
        // reads as an ordinary left drag.
        t->m_Shift = ShiftOf(e->modifiers(), e->buttons()) | TRK_LEFT;
        t->SetHandle(this);
        t->m_TrackInfo = OnQueryTrackInfo && OnQueryTrackInfo(this);
        t->Begin(pixel, snapped, raw);
        if (OnTrackerStep)
            OnTrackerStep(this, t, t->m_Elevation);
        m_View->GetCadManager()->TestAndRepaint();
    });
}

void TGCADPanel::mouseMoveEvent(QMouseEvent* e)
{
    Guard("SelfMouseMove", [&] {
        if (!m_View)
            return;
        // While the drawing is locked for an update, moves reach no tool and only the wait cursor
        // shows.
        if (m_View->GetCadManager() && m_View->GetCadManager()->IsLockedForUpdate()) {
            SetCursorId(-11);
            return;
        }
        if (m_CursorId == -11)
            SetCursorId(-2);
        // Between a double click and its release the tool gets no moves, as that release will be
        // swallowed too.
        if (m_DblClickPending)
            return;
        const QPoint px = e->position().toPoint();
        const T_POINT2D real = RealAt(m_View, px);
        if (m_Panning) {
            // The distance is measured from where the pan began, not from the last move, so
            // skipped moves cause no drift.
            const QPoint d = px - m_PanStart;
            m_View->ScrollTo(d.x(), d.y());
        }
        double sx = -1e100, sy = -1e100, sz = -1e100;
        QPoint snapPixel = px, constraintPixel = px;
        const int cursorType = m_Document->SnapData().GraphicCursorType;
        CTrackerBase* t = InputTracker();
        if (!IsInputAllowed(1)) {
            UpdateGraphicCursor(sGCADCURSORINFO{px, cursorType, snapPixel, constraintPixel, QString()});
        } else if (t) {
            t->SetHandle(this);
            if (OnHelpText)
                OnHelpText(this, t->GetHelpText());
            T_POINT2D snapped = real;
            double z = -1e100;
            CCadEntity* ent = nullptr;
            // The same steps as in PrepareStep, but the snapped pixel and the constrained pixel
            // are kept apart because the graphic cursor is given both.
            const bool captured = SnapMouseCoord(t->WantSNAP(), true, snapped, snapPixel, &ent, &z, t->WantELEVATION());
            if (!captured) {
                constraintPixel = snapPixel;
                if (t->HasReferencePoint() &&
                    ConstraintMouseCoord(t->GetReferencePoint(), snapped, constraintPixel, &ent))
                    ent = nullptr;
            }
            UpdateGraphicCursor(sGCADCURSORINFO{px, cursorType, snapPixel, constraintPixel, QString()});
            t->m_Elevation = z;
            t->m_SnapEntity = ent;
            t->m_Shift = ShiftOf(e->modifiers(), e->buttons());
            // The ghost follows the snapped point, not the raw mouse position, and is redrawn
            // before the tool handles the move.
            if (m_Ghost && m_GhostStep >= 0) {
                m_Ghost->FollowCursor(snapped.X, snapped.Y);
                DrawGhostNow();
            }
            t->m_TrackInfo = OnQueryTrackInfo && OnQueryTrackInfo(this);
            // Unlike Begin and End, Continue receives the mouse pixel itself along with the
            // snapped real point. The drawing is repainted only if the tool asks for it.
            if (t->Continue(px, snapped, real))
                m_View->GetCadManager()->TestAndRepaint();
            if (OnTrackerStep)
                OnTrackerStep(this, t, z);
            sx = snapped.X, sy = snapped.Y, sz = z;
        } else {
            UpdateGraphicCursor(sGCADCURSORINFO{px, cursorType, px, px, QString()});
        }
        // The value -1e100 and NaN both fail the comparison, so without a snapped position the
        // plain mouse coordinate is reported. The elevation has no such replacement and goes out
        // as -1e100.
        if (!(std::fabs(sx) <= 1e45))
            sx = real.X;
        if (!(std::fabs(sy) <= 1e45))
            sy = real.Y;
        if (OnCoordinates)
            OnCoordinates(this, sx, sy, sz);
    });
}

void TGCADPanel::mouseReleaseEvent(QMouseEvent* e)
{
    Guard("SelfMouseUp", [&] {
        // The release of a double click is swallowed.
        if (m_DblClickPending) {
            m_DblClickPending = false;
            return;
        }
        // A release without a press in this panel, for example after a window above it closed on
        // the press, must not end a tool's step.
        if (!m_PressStarted)
            return;
        m_PressStarted = false;
        if (e->button() == Qt::RightButton || !m_View)
            return;
        if (m_Panning && e->button() == Qt::MiddleButton) {
            m_Panning = false;
            m_View->EndPan();
            return;
        }
        const bool middle = e->button() == Qt::MiddleButton;
        // The pan's cursor gives way to that of the tool that lent it the mouse.
        if (middle)
            SetCursorId(m_Tracker && m_Tracker->GetCursorId() != 0 ? m_Tracker->GetCursorId() : -2);
        if (m_WheelZooming)
            return;
        CTrackerBase* t = InputTracker();
        if (t && IsInputAllowed(1)) {
            T_POINT2D snapped, raw;
            QPoint pixel;
            const QPoint px = e->position().toPoint();
            PrepareStep(t, px, snapped, raw, pixel);
            // Qt no longer lists the released button in buttons(), so it is added by hand for the
            // tool to see which one ended the step.
            t->m_Shift = ShiftOf(e->modifiers(), e->buttons()) | (middle ? TRK_MIDDLE : TRK_LEFT);
            t->m_TrackInfo = OnQueryTrackInfo && OnQueryTrackInfo(this);
            if (t->End(pixel, snapped, raw)) {
                if (OnTrackerStep)
                    OnTrackerStep(this, t, t->m_Elevation);
                m_View->GetCadManager()->TestAndRepaint();
            }
        }
        // Deleted last because t may point to this nested tracker, and deleted even when input was
        // refused, so a pan does not outlive its button.
        if (middle && m_Tracker && m_Tracker->GetNestedTracker())
            m_Tracker->DeleteNestedTracker();
    });
}

void TGCADPanel::mouseDoubleClickEvent(QMouseEvent* e)
{
    Guard("SelfDblClick", [&] {
        // Qt sends press, release, double click and then one more release; the flag marks that
        // last one as not belonging to a tool step.
        m_DblClickPending = true;
        if (e->button() == Qt::MiddleButton) {
            if (m_View) {
                m_View->FitAll(10, 10);
                m_View->GetCadManager()->TestAndRepaint();
            }
            return;
        }
        if (e->button() != Qt::LeftButton || !m_Tracker)
            return;
        // With the selection tool a double click is left to the panel's listener. Any other
        // running tool gets it as if F9 had been pressed.
        if (dynamic_cast<CTrackSel*>(m_Tracker)) {
            Notify(2);
        } else if (m_Tracker->IsRunning()) {
            m_Tracker->KeyPress(TRK_KEY_F9);
            if (m_View)
                m_View->GetCadManager()->TestAndRepaint();
        }
    });
}

void TGCADPanel::keyPressEvent(QKeyEvent* e)
{
    // The tool already had this key in event(), so passing it on again would make it act twice on
    // a single press.
    if (m_KeyTakenAsShortcut != 0 && e->key() == m_KeyTakenAsShortcut) {
        m_KeyTakenAsShortcut = 0;
        e->accept();
        return;
    }
    int key = KeyCodeOf(e->key());
    // A key the tool does not take goes to the base class, which decides whether it travels on to
    // the parent.
    if (ForwardKeyToTracker(key))
        e->accept();
    else
        TBrvDrawPanel::keyPressEvent(e);
}

void TGCADPanel::enterEvent(QEnterEvent*)
{
    Notify(3);
}

void TGCADPanel::leaveEvent(QEvent*)
{
    if (m_View)
        m_View->SetGraphicCursorPos(QPoint(-1, -1));
    Notify(4);
}

// ---- interface object ----

QWidget* IGCADPanelImp::GetHandle()
{
    return m_Panel;
}

void IGCADPanelImp::Refresh()
{
    // The repaint is only requested; Qt merges several requests into one paint.
    if (m_Panel)
        m_Panel->update();
}
