#pragma once
// An interactive tool of a CAD view (a tracker): it takes the presses, moves, releases and keys a
// drawing panel hands it, with the snapped position, the raw position and the pixel, keeps its
// rubber-band geometry in up to two ghosts and, when it has its result, builds it through the
// document's slots (or keeps it for its caller to read).
//
// Three numbers are kept apart: the kind (how the panel treats it when another tool comes: 0 a
// temporary view tool, 1 a working tool, 3 never aborted), the type id (which tool it is, for the
// command states) and the cursor id (what the panel shows while it is active).

#include "platform/cadengine/CadTypes.h"
#include "platform/geometry/GeoTypes.h"

#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class CDocumentBase;
class CGCadView;
class CCadEntity;
class CGhostObject;
class QObject;

// The kind of a tracker.
enum ETrackerKind : int32_t { TRK_KIND_TEMPORARY = 0, TRK_KIND_WORKING = 1, TRK_KIND_PROTECTED = 3 };

// The type ids the commands test for their checked states.
enum ETrackerType : int32_t {
    TRK_TYPE_NONE = 0,
    TRK_TYPE_SELECTION = 1,
    TRK_TYPE_POINT = 2,
    TRK_TYPE_PLINE = 3,
    TRK_TYPE_ARC = 4,
    TRK_TYPE_TEXT = 5,
    TRK_TYPE_RECTANGLE = 6,
    TRK_TYPE_RPOLYGON = 7,
    // The two tools of the image correction grid sit among the drawing tools, so that the snap
    // window shows them its drawing page.
    TRK_TYPE_IMGCORRREFGRID = 8,
    TRK_TYPE_IMGCORRREFGRID_MOVEPT = 9,
    TRK_TYPE_POLYGON = 10,
    TRK_TYPE_CIRCLE = 11,
    TRK_TYPE_SQUARE = 12,
    TRK_TYPE_PARALLEL = 13,
    TRK_TYPE_LINE = 14,
    TRK_TYPE_PAN = 1000,
    TRK_TYPE_FITWIN = 1001,
    // Ours: the dynamic zoom and the picks have no number the commands test.
    TRK_TYPE_ZOOM = 1002,
    TRK_TYPE_PICK = 2000
};

// The shift state of an input event, as two bytes.
enum ETrackShift : uint16_t {
    TRK_SHIFT = 0x01,
    TRK_ALT = 0x02,
    TRK_CTRL = 0x04,
    TRK_LEFT = 0x08,
    TRK_RIGHT = 0x10,
    TRK_MIDDLE = 0x20,
    TRK_DOUBLE = 0x40
};

// Key codes a tracker understands.
enum ETrackKey : int32_t {
    TRK_KEY_BACK = 8,
    TRK_KEY_ESCAPE = 27,
    TRK_KEY_ENTER = 13,
    TRK_KEY_INSERT = 45,
    TRK_KEY_DELETE = 46,
    TRK_KEY_F9 = 120
};

class QPainter;

class CTrackerBase {
public:
    CTrackerBase(CDocumentBase* doc, CGCadView* view, int32_t kind, int32_t typeId, int32_t cursorId);
    virtual ~CTrackerBase();
    CTrackerBase(const CTrackerBase&) = delete;
    CTrackerBase& operator=(const CTrackerBase&) = delete;

    CDocumentBase* GetDocument() const { return m_Doc; }
    CGCadView* GetView() const { return m_View; }

    // ---- numbers ----
    int32_t GetKind() const { return m_Kind; }
    void SetKind(int32_t kind) { m_Kind = kind; }
    int32_t GetTypeId() const { return m_TypeId; }
    int32_t GetCursorId() const { return m_CursorId; }
    void SetCursorId(int32_t id) { m_CursorId = id; }
    // The input mode (low 16 bits are the tool's mode).
    int32_t GetMode() const { return m_Mode; }
    virtual void SetMode(int32_t mode) { m_Mode = mode; }

    // ---- state the panel writes before each step ----
    void SetHandle(QObject* window) { m_Window = window; }
    QObject* GetHandle() const { return m_Window; }
    double m_Elevation = -1e100;
    CCadEntity* m_SnapEntity = nullptr;
    uint16_t m_Shift = 0;
    bool m_TrackInfo = false;
    // Keyboard coordinate entry: while on, the drawing tools take each position from the
    // document's coordinate dialog instead of the pointer.
    bool GetCoordInputMode() const { return m_CoordInput; }
    void SetCoordInputMode(bool on) { m_CoordInput = on; }

    // ---- life ----
    // Called by the panel each time it makes the tracker active.
    virtual void Init() {}
    // The modal loop's start and set-up (the pick kinds allowed, the 0x1F mask).
    virtual void Start();
    virtual void SetUp(int32_t selFlags) { m_SelFlags = selFlags; }
    // Whether the tracker has its result (a pick, a finished shape under a modal loop).
    bool IsFinished() const { return m_Finished; }
    // Whether an input is under way (between the first press and the end of the shape).
    bool IsRunning() const { return m_Running; }
    // Drops the input under way: ghosts emptied, nothing built.
    virtual void Abort();
    virtual void Suspend() {}
    virtual void Resume() {}

    // ---- input: pixel position, snapped and raw drawing positions ----
    // Begin is a press; Continue a move (true when it changed what is shown); End a release
    // (true when it took the step).
    virtual void Begin(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real);
    virtual bool Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real);
    virtual bool End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real);
    // A key code; true when the tracker used it.
    virtual bool KeyPress(int32_t key);
    // Whether the tool takes F9 to end its current input.
    bool HasF9Switch() const { return m_F9; }

    QPoint GetPixelPos() const { return m_Pixel; }
    T_POINT2D GetRealPos() const { return m_Snapped; }
    T_POINT2D GetRealPosNoSnap() const { return m_Real; }

    // ---- what the panel asks ----
    virtual bool WantSNAP() const { return true; }
    virtual bool WantELEVATION() const { return false; }
    virtual bool WantCONSTRAINT() const { return false; }
    // Whether the selection goes when this working tool replaces another.
    virtual bool ClearSelectionOnTakeOver() const { return false; }
    // The last fixed point, from which constraints and polar input start.
    bool HasReferencePoint() const { return m_HasRef; }
    T_POINT2D GetReferencePoint() const { return m_Ref; }
    virtual void SetLastPoint(double x, double y);
    T_POINT2D m_Pole{};

    // ---- texts ----
    QString GetHelpText() const { return m_HelpText; }
    // The prompt the window gives the tool (its texts are the program's).
    void SetPrompt(const QString& text) { SetHelp(text); }
    QString GetInfoText() const { return m_InfoText; }
    bool HasInfo() const { return !m_InfoText.isEmpty(); }
    std::function<void(CTrackerBase*, const QString&)> OnHelpText;

    // ---- the tool a working tool runs in its place for a while (the middle-button pan); owned ----
    CTrackerBase* GetNestedTracker() const { return m_Nested; }
    void SetNestedTracker(CTrackerBase* t);
    void DeleteNestedTracker() { SetNestedTracker(nullptr); }

    // ---- the entity a drawing tool edits again instead of creating a new one ----
    virtual void SetReEditEntity(CCadEntity* e) { m_ReEdit = e; }
    CCadEntity* GetReEditEntity() const { return m_ReEdit; }

    // ---- rubber-band geometry the panel paints ----
    CGhostObject* GetGhost() const { return m_Ghost; }
    CGhostObject* GetGhost2() const { return m_Ghost2; }
    // Marks of the tool's own the panel paints over a still frame (the selection tool's grips).
    virtual void PaintOverlay(QPainter&) const {}

    // ---- what a command hands the tool ----
    int32_t m_CallbackCode = 0;
    void* m_CallbackObject = nullptr;
    int32_t m_Flag = 0;
    // Told each time the tool finishes a result (cancelled when it was aborted).
    std::function<void(CTrackerBase*, bool cancelled)> OnFinish;

protected:
    // Records the positions of an event.
    void Note(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real);
    void SetHelp(const QString& text);
    // The elevation of the step: the one the panel passed on (a terrain vertex's), else, when
    // the position snapped onto a point entity, that point's own elevation; -1e100 when none.
    double StepElevation() const;
    void Finish(bool cancelled);
    // The ghosts changed: the view repaints its overlays.
    void GhostChanged();
    // The pick distance in drawing units: the filter's pick aperture (thousandths of a logical
    // unit, 2 below 1) times its selection distance, through the view's scale.
    double PickDistance() const;
    // The pick kinds this tool lets through: its set-up mask, else all.
    EPickMask PickMask() const { return m_SelFlags > 0 ? EPickMask(uint32_t(m_SelFlags) & 31u) : EPickMask::All; }
    // The pickable entity nearest to (x, y) within the pick distance that the document's filter
    // and the tool's pick kinds let through; null when none.
    CCadEntity* PickEntity(double x, double y) const;
    // Lets the document's undo drop the tool's last point first (true when the tool took it);
    // the offer ends when the tool is deleted, aborted or not, and WithdrawTrackerUndo ends it
    // earlier.
    void OfferTrackerUndo(std::function<bool()> undo);
    void WithdrawTrackerUndo();
    // The position a click gives. With keyboard coordinate entry off, (p, z) as they came; on,
    // the document's coordinate dialog prefilled with them, or, with `relative`, its extended
    // form showing the position from (fromX, fromY, fromZ). False when no position is to be
    // taken: cancelled, not confirmable, not finite, or a click that arrived while a question of
    // this tool was open (the document answers those at once, and the position would be taken
    // twice).
    bool TakePosition(T_POINT2D& p, double& z, bool relative = false, double fromX = 0, double fromY = 0,
                      double fromZ = -1e100);
    // A distance (a radius) with its elevation through the document's distance dialog, asked
    // again while the answer is below `minimum` or not positive; false when cancelled, when an
    // unusable answer comes back unchanged, or while another question of this tool is open.
    bool AskDistance(double& d, double& z, double minimum);

    CDocumentBase* m_Doc;
    CGCadView* m_View;
    int32_t m_Kind, m_TypeId, m_CursorId;
    int32_t m_Mode = 0;
    int32_t m_SelFlags = 0;
    bool m_CoordInput = false;
    bool m_Asking = false;
    bool m_Running = false;
    bool m_Finished = false;
    bool m_F9 = false;
    bool m_HasRef = false;
    T_POINT2D m_Ref{};
    QPoint m_Pixel{-1, -1};
    T_POINT2D m_Snapped{}, m_Real{};
    QString m_HelpText, m_InfoText;
    CTrackerBase* m_Nested = nullptr;
    CCadEntity* m_ReEdit = nullptr;
    CGhostObject* m_Ghost = nullptr;
    CGhostObject* m_Ghost2 = nullptr;
    QPointer<QObject> m_Window;

private:
    // Expires with the tool: an undo offer made by it then answers false.
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
