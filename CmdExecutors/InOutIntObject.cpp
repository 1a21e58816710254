/*
 * Lets a caller ask the user for points, entities and measures in the CAD window of one document,
 * show messages there and move its view. A pick finds the window, runs a tracker in a modal loop
 * and reads the result from the tracker afterwards; the measures chain several such picks and
 * compute from their coordinates. Results leave through out pointers, and values that could not be
 * determined are left at a marker far outside the valid range. The hooks at the end create these
 * objects for documents and delete them again, using one shared list to recognise their own.
 */
#include "CmdExecutors/InOutIntObject.h"

#include "app/core/AppFolders.h"
#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "cad/GCADPanel.h"
#include "document/Document.h"
#include "document/DocumentHooks.h"
#include "mainwindow/MainWndLink.h"
#include "platform/cadengine/TrackGetProgressiva.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/TrackGetOneClick.h"
#include "platform/cadengine/TrackGetOneEntity.h"
#include "platform/cadengine/TrackGetRectangle.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/RealValue.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {
// Lies beyond the limit tested by Valid, so an output still holding it is recognised as not set.
constexpr double Undefined = -1e100;
// The point picks and GetEntity fail with this code; the type-checked entity picks, GetRectangle
// and SelectParcels use the next one.
constexpr HRESULT kPickFailed = HResultFromBits(0x80000000u);
constexpr HRESULT kNoEntity = HResultFromBits(0x80000001u);
// The five lowest bits, which include the masks 1, 2, 4 and 8 that the typed picks below pass on
// their own.
constexpr int AllKinds = 31;

bool Valid(double v)
{
    // A NaN fails this comparison too, so it counts as undefined.
    return std::fabs(v) <= 1e45;
}

// Lets callers pass null for a result they do not want.
void Put(double* out, double v)
{
    if (out)
        *out = v;
}

void Put(uint32_t* out, uint32_t v)
{
    if (out)
        *out = v;
}

QString Text(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// The path into the buffer when it fits with its terminating zero; an empty buffer otherwise.
HRESULT CopyPath(const QString& path, char16_t* buffer, int32_t capacity)
{
    if (!buffer || capacity < 1)
        return E_INVALIDARG;
    buffer[0] = u'\0';
    // Capacity counts characters including the terminating zero: a path of 10 characters needs 11.
    // The buffer was emptied just before, so a refusal leaves an empty string and never a
    // truncated path.
    if (path.size() + 1 > capacity)
        return E_INVALIDARG;
    std::copy_n(reinterpret_cast<const char16_t*>(path.utf16()), path.size(), buffer);
    buffer[path.size()] = u'\0';
    return S_OK;
}

// The objects made for documents through the document interface, each with its document.
std::vector<CInOutIntObject*>& MadeObjects()
{
    static std::vector<CInOutIntObject*> objects;
    return objects;
}
} // namespace

bool CInOutIntObject::SPick::XYValid() const
{
    return Valid(X) && Valid(Y);
}

bool CInOutIntObject::SPick::XYZValid() const
{
    return XYValid() && Valid(Z);
}

CInOutIntObject::CInOutIntObject(QWidget* owner, CDocument* document) : m_Owner(owner), m_Document(document) {}

HRESULT CInOutIntObject::QueryInterface(REFIID, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return S_OK;
}

// Null covers a missing document, a document without a CAD window and a window of another class,
// so callers need only one test.
TCadWindowBase* CInOutIntObject::FindCadWindow(CDocument* document, bool activate)
{
    // The document knows its CAD windows and which comes first.
    return document ? dynamic_cast<TCadWindowBase*>(document->FindCadWindow(activate)) : nullptr;
}

// Blocks until the modal loop ends. The tracker stays owned by the caller, which reads its results
// after the return; -1 means that the pick was cancelled. The owner is null for objects made
// through the document hook.
int CInOutIntObject::RunTracker(TCadWindowBase* window, CTrackerBase* tracker, int kindMask)
{
    return window->RUN_Modal_Tracker(m_Owner, true, -1, tracker, kindMask, false);
}

// True means only that the loop ended normally. A caller that needs coordinates must also test
// XYValid or XYZValid, since the user may have finished without clicking.
bool CInOutIntObject::PickPoint(int prompt, SPick& pick)
{
    pick = SPick{};
    TCadWindowBase* window = FindCadWindow(m_Document, true);
    TGCADPanel* panel = window ? window->GetMainCADPanel() : nullptr;
    if (!panel)
        return false;
    // The modal loop processes events, so the window can be destroyed while it runs; the guarded
    // pointer then turns null and the result is discarded.
    QPointer<TCadWindowBase> alive(window);
    auto tracker = std::make_unique<CTrackGetOneClick>(m_Document, panel->GetView());
    window->AddInfo(LoadLangString(prompt), 0);
    const int r = RunTracker(window, tracker.get(), AllKinds);
    // 1: the loop could not run the pick at all.
    if (r == -1 || r == 1 || !alive)
        return false;
    if (tracker->IsFinished()) {
        pick.X = tracker->GetCoords().X;
        pick.Y = tracker->GetCoords().Y;
        pick.Z = tracker->GetQuota();
        pick.EUID = tracker->GetSnappedEUID();
    }
    // Enter without a click leaves the point undefined.
    return true;
}

// Null stands alike for no panel, a cancelled or failed loop, a window closed meanwhile and an end
// without a selection. The mask limits which kinds of entity the tracker is asked for.
CCadEntity* CInOutIntObject::PickEntity(int prompt, int kindMask)
{
    TCadWindowBase* window = FindCadWindow(m_Document, true);
    TGCADPanel* panel = window ? window->GetMainCADPanel() : nullptr;
    if (!panel)
        return nullptr;
    QPointer<TCadWindowBase> alive(window);
    auto tracker = std::make_unique<CTrackGetOneEntity>(m_Document, panel->GetView());
    window->AddInfo(LoadLangString(prompt), 0);
    const int r = RunTracker(window, tracker.get(), kindMask);
    if (r == -1 || r == 1 || !alive || !tracker->IsFinished())
        return nullptr;
    return tracker->GetEntitySel();
}

// The kind is 0 for a prompt, 1 for a message, 2 for a warning and 3 for an error. Without a CAD
// window the text is dropped, and the Show methods still return S_OK.
void CInOutIntObject::Info(const char16_t* text, int kind)
{
    if (TCadWindowBase* window = FindCadWindow(m_Document, false))
        window->AddInfo(Text(text), kind);
}

HRESULT CInOutIntObject::ShowMessage(const char16_t* text)
{
    Info(text, 1);
    return S_OK;
}

HRESULT CInOutIntObject::ShowPrompt(const char16_t* text)
{
    Info(text, 0);
    return S_OK;
}

HRESULT CInOutIntObject::ShowWarning(const char16_t* text)
{
    Info(text, 2);
    return S_OK;
}

HRESULT CInOutIntObject::ShowError(const char16_t* text)
{
    Info(text, 3);
    return S_OK;
}

HRESULT CInOutIntObject::GetPoint(uint32_t* euid, double* x, double* y, double* z)
{
    Put(x, Undefined);
    Put(y, Undefined);
    Put(z, Undefined);
    SPick p;
    // Validity is not tested here, so ending without a click also returns 1, with the coordinates
    // undefined.
    if (!PickPoint(4100, p))
        return kPickFailed;
    Put(euid, p.EUID);
    Put(x, p.X);
    Put(y, p.Y);
    Put(z, p.Z);
    return 1;
}

// The entity id reported is that of the first point; it is written before the second pick starts.
HRESULT CInOutIntObject::GetDistance(uint32_t* euid, int32_t slope, double* distance)
{
    Put(distance, Undefined);
    SPick a, b;
    if (!PickPoint(4103, a) || !a.XYValid())
        return kPickFailed;
    Put(euid, a.EUID);
    if (!PickPoint(4104, b) || !b.XYValid())
        return kPickFailed;
    const double d = lcCalcSqrtDistanceEx(a.X, a.Y, b.X, b.Y);
    // Without slope only the plan distance counts. With slope, a plan distance of 3 and a height
    // difference of 4 give 5; if either height is undefined, the output keeps the marker although
    // the call returns 1.
    if (!slope)
        Put(distance, d);
    else if (Valid(a.Z) && Valid(b.Z))
        Put(distance, std::sqrt(d * d + (b.Z - a.Z) * (b.Z - a.Z)));
    return 1;
}

HRESULT CInOutIntObject::GetElevation(uint32_t* euid, double* z)
{
    Put(euid, 0);
    // With no place for the height nothing is picked: the call only sets the entity id to 0, or
    // refuses when both pointers are null.
    if (!z)
        return euid ? S_OK : E_INVALIDARG;
    *z = Undefined;
    SPick p;
    // This method answers with S_OK and E_FAIL, not with the 1 and kPickFailed of its neighbours.
    // A picked point without a height still succeeds and returns the marker.
    if (!PickPoint(4100, p))
        return E_FAIL;
    *z = p.Z;
    Put(euid, p.EUID);
    return S_OK;
}

// The direction runs from the first point to the second, so the order of the picks matters.
// Heights are not needed.
HRESULT CInOutIntObject::GetAzimuth(uint32_t* euid, double* azimuth)
{
    Put(azimuth, Undefined);
    SPick a, b;
    if (!PickPoint(4101, a) || !a.XYValid())
        return kPickFailed;
    Put(euid, a.EUID);
    if (!PickPoint(4102, b) || !b.XYValid())
        return kPickFailed;
    Put(azimuth, lcAzimut(a.X, a.Y, b.X, b.Y));
    return 1;
}

// Unlike the azimuth, this needs a height at both ends; a point without one ends the call as a
// failed pick.
HRESULT CInOutIntObject::GetZenithAngle(uint32_t* euid, double* angle)
{
    Put(angle, Undefined);
    SPick a, b;
    if (!PickPoint(4101, a) || !a.XYZValid())
        return kPickFailed;
    Put(euid, a.EUID);
    if (!PickPoint(4102, b) || !b.XYZValid())
        return kPickFailed;
    Put(angle, lcZenith(T_POINT3D{a.X, a.Y, a.Z}, T_POINT3D{b.X, b.Y, b.Z}));
    return 1;
}

HRESULT CInOutIntObject::GetSlopeAngle(uint32_t* euid, double* angle)
{
    SPick a, b;
    if (!PickPoint(4103, a) || !a.XYZValid())
        return kPickFailed;
    Put(euid, a.EUID);
    if (!PickPoint(4104, b) || !b.XYZValid() || !angle)
        return kPickFailed;
    // The angle comes from the rise over the plan distance, in radians, and is negative when the
    // second point is lower: a rise of 1 over 1 gives about 0.785. Points closer than 0.0001 in
    // plan have no usable quotient, so the result is undefined while the call still returns 1.
    const double d = lcCalcSqrtDistanceEx(a.X, a.Y, b.X, b.Y);
    *angle = std::fabs(d) > 0.0001 ? std::atan((b.Z - a.Z) / d) : Undefined;
    return 1;
}

// The first two picks give one line and the last two the other; the result is the azimuth of the
// second line minus that of the first. The difference can be negative, for example 0.5 - 1.5 = -1,
// which is why it goes through angRound0_2PIGRE.
HRESULT CInOutIntObject::GetAngle(uint32_t* euid, double* angle)
{
    Put(angle, Undefined);
    SPick p[4];
    const int prompts[4] = {4112, 4113, 4114, 4115};
    for (int i = 0; i < 4; ++i) {
        if (!PickPoint(prompts[i], p[i]) || !p[i].XYValid())
            return kPickFailed;
        if (i == 0)
            Put(euid, p[0].EUID);
    }
    if (!angle)
        return kPickFailed;
    *angle = angRound0_2PIGRE(lcAzimut(p[2].X, p[2].Y, p[3].X, p[3].Y) - lcAzimut(p[0].X, p[0].Y, p[1].X, p[1].Y));
    return 1;
}

HRESULT CInOutIntObject::GetChainage(uint32_t* euid, double* first, double* second)
{
    // Set before anything can fail, so a cancelled pick, which returns 0, leaves both values
    // undefined and the entity id 0.
    Put(first, Undefined);
    Put(second, Undefined);
    Put(euid, 0);
    TCadWindowBase* window = FindCadWindow(m_Document, true);
    TGCADPanel* panel = window ? window->GetMainCADPanel() : nullptr;
    if (!panel)
        return kPickFailed;
    QPointer<TCadWindowBase> alive(window);
    auto tracker = std::make_unique<CTrackGetProgressiva>(m_Document, panel->GetView());
    window->AddInfo(LoadLangString(4116), 0);
    if (RunTracker(window, tracker.get(), AllKinds) == -1 || !alive)
        return 0; // cancelled: unlike the other picks, not a failure
    Put(first, tracker->GetValue(0));
    Put(second, tracker->GetValue(1));
    Put(euid, tracker->GetEntityEUID());
    return 1;
}

HRESULT CInOutIntObject::GetEntity(uint32_t* euid)
{
    CCadEntity* e = PickEntity(4105, AllKinds);
    // An id of 0 tells the caller that nothing was picked.
    Put(euid, e ? e->GetEUID() : 0);
    return e ? 1 : kPickFailed;
}

// Repeats the pick until accept agrees. The mask narrows the choice in the tracker and accept
// makes the exact test afterwards; a refused entity shows an error text and the prompt comes
// again. Only a null from PickEntity, such as a cancel, leaves the loop without a result.
HRESULT CInOutIntObject::PickChecked(uint32_t* euid, int prompt, int kindMask, bool (*accept)(const CCadEntity*))
{
    Put(euid, 0);
    for (;;) {
        CCadEntity* e = PickEntity(prompt, kindMask);
        if (!e)
            return kNoEntity;
        if (accept(e)) {
            Put(euid, e->GetEUID());
            return 1;
        }
        if (TCadWindowBase* window = FindCadWindow(m_Document, false))
            window->AddInfo(LoadLangString(4111), 3);
    }
}

HRESULT CInOutIntObject::GetPointEntity(uint32_t* euid)
{
    return PickChecked(euid, 4106, 1, [](const CCadEntity* e) { return e->GetObjectID() == ECadObjType::Point; });
}

HRESULT CInOutIntObject::GetSegment(uint32_t* euid)
{
    // Segments share mask 4 with polylines: a segment is a polyline with exactly two vertices.
    // GetPolyline tests only the object type, so it takes such a segment as well.
    return PickChecked(euid, 4107, 4, [](const CCadEntity* e) {
        auto* pl = dynamic_cast<const CEntityPLine*>(e);
        return pl && pl->GetVertexCount() == 2;
    });
}

HRESULT CInOutIntObject::GetPolyline(uint32_t* euid)
{
    return PickChecked(euid, 4108, 4, [](const CCadEntity* e) { return e->GetObjectID() == ECadObjType::PLine; });
}

HRESULT CInOutIntObject::GetArc(uint32_t* euid)
{
    return PickChecked(euid, 4109, 8, [](const CCadEntity* e) { return e->GetObjectID() == ECadObjType::Arc; });
}

HRESULT CInOutIntObject::GetText(uint32_t* euid)
{
    return PickChecked(euid, 4110, 2, [](const CCadEntity* e) { return e->GetObjectID() == ECadObjType::Text; });
}

// S_OK covers both a drawn box and an end without one, so the caller has to look at the corners to
// tell them apart. No prompt is shown, and each of the four pointers may be null.
HRESULT CInOutIntObject::GetRectangle(double* x1, double* y1, double* x2, double* y2)
{
    for (double* v : {x1, y1, x2, y2})
        Put(v, Undefined);
    TCadWindowBase* window = FindCadWindow(m_Document, true);
    TGCADPanel* panel = window ? window->GetMainCADPanel() : nullptr;
    if (!panel)
        return kNoEntity;
    QPointer<TCadWindowBase> alive(window);
    auto tracker = std::make_unique<CTrackGetRectangle>(m_Document, panel->GetView());
    const int r = RunTracker(window, tracker.get(), AllKinds);
    if (r == -1 || r == 1 || !alive)
        return kNoEntity;
    if (!tracker->IsFinished())
        return S_OK; // Enter without a box: the corners stay undefined
    Put(x1, tracker->GetLeftTopCoords().X);
    Put(y1, tracker->GetLeftTopCoords().Y);
    Put(x2, tracker->GetRightBottomCoords().X);
    Put(y2, tracker->GetRightBottomCoords().Y);
    return S_OK;
}

HRESULT CInOutIntObject::SelectParcels()
{
    TCadWindowBase* window = FindCadWindow(m_Document, true);
    if (!window)
        return kNoEntity;
    // The command's own result is not passed on: S_OK says only that there was a window to send it
    // to.
    window->ExecuteLocalByName(nullptr, QStringLiteral("cds.parcels.select"), 0);
    return S_OK;
}

HRESULT CInOutIntObject::ActivateCadWindow()
{
    return FindCadWindow(m_Document, true) ? S_OK : E_FAIL;
}

// Reads two values from point, X and then Y. The window is looked up first, so without one the
// answer is E_FAIL even for a null point.
HRESULT CInOutIntObject::ShowGraphicCursor(const double* point, int32_t centre)
{
    TCadWindowBase* window = FindCadWindow(m_Document, true);
    if (!window)
        return E_FAIL;
    if (!point)
        return E_INVALIDARG;
    TGCADPanel* panel = window->GetMainCADPanel();
    // Centring is optional: a missing panel or view skips the scroll, and the cursor is still
    // shown.
    if (centre && panel && panel->GetView())
        panel->GetView()->ScrollPointToCenter(point[0], point[1]);
    window->ShowGraphicCursorAt(point[0], point[1]);
    return S_OK;
}

HRESULT CInOutIntObject::Zoom(double factor)
{
    TCadWindowBase* window = FindCadWindow(m_Document, true);
    TGCADPanel* panel = window ? window->GetMainCADPanel() : nullptr;
    CGCadView* view = panel ? panel->GetView() : nullptr;
    if (!view)
        return E_FAIL;
    // A positive factor zooms about the middle of the panel, with the start, step and end calls in
    // that order. Zero, a negative factor or NaN fits the whole drawing instead.
    if (factor > 0) {
        view->StartDynamicZoom(panel->width() / 2, panel->height() / 2);
        view->DynamicZoom(factor);
        view->EndDynamicZoom();
    } else {
        view->FitAll(0, 0);
    }
    return S_OK;
}

HRESULT CInOutIntObject::GetFolder(int32_t folderId, char16_t* buffer, int32_t capacity)
{
    if (!buffer)
        return E_INVALIDARG;
    const QString path = GetAppFolder(folderId);
    if (path == APPFOLDER_UNKNOWN) {
        // The buffer is emptied even for an unknown folder, but only if it has room for the
        // terminating zero.
        if (capacity > 0)
            buffer[0] = u'\0';
        return E_INVALIDARG;
    }
    return CopyPath(path, buffer, capacity);
}

HRESULT CInOutIntObject::GetFolderFile(int32_t folderId, const char16_t* fileName, char16_t* buffer, int32_t capacity)
{
    if (!buffer)
        return E_INVALIDARG;
    const QString path = GetAppFolder(folderId);
    if (!fileName || path == APPFOLDER_UNKNOWN) {
        if (capacity > 0)
            buffer[0] = u'\0';
        return E_INVALIDARG;
    }
    // The two parts are joined without adding a separator: a folder "a/b" and a file "c.txt" would
    // give "a/bc.txt", so one of them has to bring it.
    return CopyPath(path + QString::fromUtf16(fileName), buffer, capacity);
}

// Must run before documents ask for such an object through the hooks. Whatever the first hook
// creates has to come back through the second, which is where it is deleted.
void InstallInOutObjectHooks()
{
    TDocumentHooks& hooks = DocumentHooks();
    hooks.CreateInOutObject = [](CDocument* document) -> IInOutManager* {
        if (!TMainWndLink::Instance() || !document)
            return nullptr; // no window to pick in
        auto* object = new CInOutIntObject(nullptr, document);
        MadeObjects().push_back(object);
        return object;
    };
    hooks.DeleteInOutObject = [](CDocument* document, IInOutManager* object) {
        auto& made = MadeObjects();
        const auto it = std::find_if(made.begin(), made.end(), [&](CInOutIntObject* o) {
            // Compared as interface pointers, since the object and its interface part may have
            // different addresses. The pointer passed in is only compared, never followed, so an
            // unknown one, or one paired with another document, just gives false.
            return static_cast<IInOutManager*>(o) == object && o->GetDocument() == document;
        });
        if (it == made.end())
            return false;
        // Deleted before the erase, which invalidates the iterator.
        delete *it;
        made.erase(it);
        return true;
    };
}
