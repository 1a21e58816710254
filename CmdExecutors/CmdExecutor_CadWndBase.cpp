/*
 * Maps numeric command ids to actions on one CAD window's main panel. Execute switches on the id
 * and calls a virtual handler, so a derived class's override runs in its place, and ids not listed
 * go on to CCmdExecutorBase. Tool starters create a tracker and pass it to InstallTracker, or ask
 * the window to set up a polyline or circle tracker. The window and document pointers are fixed at
 * construction, whereas the panel, view and tracker are looked up again on each call, so handlers
 * must cope with getting null.
 */
#include "CmdExecutors/CmdExecutor_CadWndBase.h"

#include "dialogs/FormViewParamsCHG.h"
#include "CmdExecutors/CommandSet.h"
#include "app/core/LangSupport.h"
#include "cad/DynamicConstraintManager.h"
#include "cad/GCADPanel.h"
#include "cad/GCadForm.h"
#include "document/Document.h"
#include "mainwindow/MainWndLink.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/SpatialIndex.h"
#include "platform/cadengine/TrackFitWin.h"
#include "platform/cadengine/TrackPLine.h"
#include "platform/cadengine/TrackPan.h"
#include "platform/cadengine/TrackPoint.h"
#include "platform/cadengine/TrackRPoligon.h"
#include "platform/cadengine/TrackRectangle.h"
#include "platform/cadengine/TrackSel.h"
#include "platform/cadengine/TrackText.h"
#include "platform/cadengine/TrackZoom.h"
#include "platform/core/AppHook.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>

#include <stdexcept>

namespace {
// Raises std::logic_error when a required state is missing, so a failed check ends the calling
// command and the caller has to catch it.
void Check(bool condition, const char* text)
{
    if (!condition)
        throw std::logic_error(std::string("CmdExecutor_CadWndBase: ") + text);
}
} // namespace

// The document is read in the initializer list, before the body can reject a null window, hence
// the null test there. Once construction succeeds both pointers are non-null, and the handlers use
// them without checking again.
CCmdExecutor_CadWndBase::CCmdExecutor_CadWndBase(TGCadForm* wnd)
    : m_Wnd(wnd), m_Document(wnd ? wnd->GetDocument() : nullptr)
{
    if (!m_Wnd)
        throw std::invalid_argument("CmdExecutor_CadWndBase: m_Wnd != NULL");
    if (!m_Document)
        throw std::invalid_argument("CmdExecutor_CadWndBase: m_Document != NULL");
}

TGCADPanel* CCmdExecutor_CadWndBase::MainPanel() const
{
    return m_Wnd->GetMainCADPanel();
}

CGCadView* CCmdExecutor_CadWndBase::MainView() const
{
    TGCADPanel* p = MainPanel();
    return p ? p->GetView() : nullptr;
}

CTrackerBase* CCmdExecutor_CadWndBase::ActiveTracker() const
{
    TGCADPanel* p = MainPanel();
    return p ? p->GetTracker() : nullptr;
}

void CCmdExecutor_CadWndBase::ShowNotAvailable() const
{
    brvMsgBox(m_Wnd, LoadLangString(3101), QCoreApplication::applicationName(), MB_OK | MB_ICONWARNING);
}

// The base class fills the sets first, so the additions and removals made here have the last word
// over it. A missing CAD manager throws here, whereas handlers such as the background inversion
// simply return.
void CCmdExecutor_CadWndBase::UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked)
{
    CCmdExecutorBase::UpdateCommandSets(enabled, checked);
    Check(m_Document != nullptr, "this->Document != NULL");
    Check(m_Document->GetCadManager() != nullptr, "this->Document->CadManager != NULL");
    for (int32_t id : {250, 305, 400, 1000})
        enabled->Add(id);
    // With no tracker at all, 401 keeps whatever state the base call gave it; it is removed just
    // when a tracker exists but is not running or has no F9 switch.
    if (CTrackerBase* t = ActiveTracker()) {
        if (t->IsRunning() && t->HasF9Switch())
            enabled->Add(401);
        else
            enabled->Remove(401);
    }
    // The main window decides on these three ids for this document. Without a main window link
    // they are all removed.
    TMainWndLink* link = TMainWndLink::Instance();
    for (int32_t id : {2005, 2006, 2007}) {
        if (link && link->IsCmdEnabledSelect(m_Document, id))
            enabled->Add(id);
        else
            enabled->Remove(id);
    }
}

// True means the id was recognised, not that the command succeeded: 1000 and 1019 ignore the bool
// from DoCmd_Tool_Select and still return true.
bool CCmdExecutor_CadWndBase::Execute(TCommandInvokePath* path, int32_t id, intptr_t parameter)
{
    switch (id) {
    case 162:
        DoCmd_File_Print();
        return true;
    case 163:
        DoCmd_File_PrintWindow();
        return true;
    case 196:
        // Drawing to a plotter file has no operation here: the user is told.
        ShowNotAvailable();
        return true;
    case 305:
        DoCmd_View_Regen();
        return true;
    case 250:
        DoCmd_Window_InvertBackground();
        return true;
    case 400:
        DoCmd_KeyDown_Escape(false);
        return true;
    case 401:
        DoCmd_KeyDown_F9();
        return true;
    case 1000:
        DoCmd_Tool_Select(0, 0);
        return true;
    // The parameter of 1019 is not a plain number but the address of two intptr_t words, a
    // callback code and an object, or zero for no callback.
    case 1019: {
        int32_t code;
        intptr_t object;
        CallbackWords(parameter, code, object);
        DoCmd_Tool_Select(code, object);
        return true;
    }
    case 2043:
        DoCmd_Edit_SelectAll(id);
        return true;
    case 2044:
        DoCmd_Edit_SelectNone(id);
        return true;
    case 2045:
        DoCmd_Edit_InvertSelection(id);
        return true;
    case 3000:
        DoCmd_Framing_Pan();
        return true;
    case 3001:
        DoCmd_Framing_ZoomWindow();
        return true;
    case 3002:
        DoCmd_Framing_ZoomDynamic();
        return true;
    case 3003:
        DoCmd_Framing_Undo();
        return true;
    case 3004:
        DoCmd_Framing_FitAll();
        return true;
    case 3005:
        DoCmd_Framing_PanBy(0, -32);
        return true;
    case 3006:
        DoCmd_Framing_PanBy(0, 32);
        return true;
    case 3007:
        DoCmd_Framing_PanBy(-32, 0);
        return true;
    case 3008:
        DoCmd_Framing_PanBy(32, 0);
        return true;
    case 3009:
        // The two zoom steps are not reciprocals: 1.2 * 0.8 = 0.96, so one of each does not
        // multiply back to exactly 1.
        DoCmd_Framing_ZoomBy(1.2);
        return true;
    case 3010:
        DoCmd_Framing_ZoomBy(0.8);
        return true;
    case 3011:
        // The parameter is the address of an SCadBox that must stay valid during the call. Zero is
        // accepted, because the handler ignores a null rectangle.
        DoCmd_Framing_ZoomRect(reinterpret_cast<const SCadBox*>(parameter));
        return true;
    default:
        return CCmdExecutorBase::Execute(path, id, parameter);
    }
}

// Zero yields code 0 and object 0, which is below kCallbackBase, so the select tool then starts
// without a callback. The first word is narrowed to 32 bits, the second keeps pointer width
// because it is later cast back to a pointer.
void CCmdExecutor_CadWndBase::CallbackWords(intptr_t parameter, int32_t& code, intptr_t& object)
{
    code = 0;
    object = 0;
    if (parameter) {
        const auto* w = reinterpret_cast<const intptr_t*>(parameter);
        code = int32_t(w[0]);
        object = w[1];
    }
}

bool CCmdExecutor_CadWndBase::ExecuteByName(TCommandInvokePath* path, const QString& name, intptr_t parameter)
{
    return m_Wnd->ExecuteCommandByName(path, name, parameter);
}

void CCmdExecutor_CadWndBase::DoCmd_File_Print()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWndBase::DoCmd_File_PrintWindow()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWndBase::DoCmd_View_Regen()
{
    if (CGCadView* v = MainView())
        v->RegenerateAll();
}

void CCmdExecutor_CadWndBase::DoCmd_View_Params()
{
    Check(m_Wnd->GetDocument() != nullptr, "m_Wnd->Document != NULL");
    if (!m_Document->GetCadManager())
        return;
    TFormViewParamsCHG::Execute(m_Wnd, MainView(), m_Document->GetCadManager());
}

// Swaps the two colours in a local copy and applies the result through the manager, so running the
// command twice brings the original pair back. Without a main window link the tolerance stays as
// it was read.
void CCmdExecutor_CadWndBase::DoCmd_Window_InvertBackground()
{
    CCadManager* m = m_Document->GetCadManager();
    if (!m)
        return;
    CCadManager::SViewColors c = m->GetViewColors();
    std::swap(c.Background, c.Foreground);
    if (TMainWndLink* link = TMainWndLink::Instance())
        c.Tolerance = link->GetBackgroundTolerance();
    m->ApplyColorToAllView(c);
}

// Escape works in stages. A current tracker is aborted first; then an empty selection brings back
// the default tool, while a non-empty one is cleared unless keepSelection is set. With objects
// selected, the first press therefore unselects and a second one reaches the default tool.
// Standard exceptions end in a message box here and do not reach the caller.
void CCmdExecutor_CadWndBase::DoCmd_KeyDown_Escape(bool keepSelection)
{
    try {
        TGCADPanel* panel = MainPanel();
        if (panel && panel->GetTracker()) {
            panel->GetTracker()->Abort();
            if (TDynamicConstraintManager* dc = m_Wnd->GetDynamicConstraints())
                dc->Clear();
            if (CGCadView* v = panel->GetView())
                v->RegenerateSelection();
        }
        if (m_Document->IsSelectionEmpty())
            m_Wnd->ActivateDefaultTool();
        else if (!keepSelection)
            m_Document->UnselectAll();
        // Repainting and message processing are skipped while the manager is locked for update.
        CCadManager* m = m_Document->GetCadManager();
        if (m && !m->IsLockedForUpdate()) {
            m_Wnd->TestCadRepaint();
            brvCoreKVCLApp_CallProcessMessages(u"CCmdExecutor_CadWndBase::DoCmd_KeyDown_Escape()", 0);
        }
    } catch (const std::exception&) {
        brvMsgBox(m_Wnd, QStringLiteral("Exception in CCmdExecutor_CadWndBase::DoCmd_KeyDown_Escape()"),
                  QCoreApplication::applicationName(), MB_OK | MB_ICONERROR | MB_TOPMOST);
    }
}

// A non-null tracker implies a non-null main panel, since ActiveTracker obtains it from there;
// that is why MainPanel is used unchecked below.
void CCmdExecutor_CadWndBase::DoCmd_KeyDown_F9()
{
    CTrackerBase* t = ActiveTracker();
    if (t && t->IsRunning()) {
        int key = TRK_KEY_F9;
        MainPanel()->ForwardKeyToTracker(key);
    }
}

// Takes over the tracker in both outcomes: without a panel or view it is deleted, so a caller must
// not touch it after a false result. The kind is stored before SetTracker, so code that runs
// during installation already reads the new one, and a failed call leaves the old kind in place.
bool CCmdExecutor_CadWndBase::InstallTracker(CTrackerBase* tracker, int snapKind)
{
    TGCADPanel* panel = MainPanel();
    if (!panel || !panel->GetView()) {
        delete tracker;
        return false;
    }
    m_ToolKind = snapKind;
    panel->SetTracker(tracker, true);
    return true;
}

bool CCmdExecutor_CadWndBase::DoCmd_Tool_Select(int32_t callbackCode, intptr_t callbackObject)
{
    CGCadView* v = MainView();
    if (!v)
        return false;
    auto* t = new CTrackSel(m_Document, v);
    // The callback is filled in before installation, so the tracker never runs without it. Code
    // 0x10000 is the first one accepted; 0xFFFF is ignored together with its object.
    if (callbackCode >= kCallbackBase) {
        t->m_CallbackCode = callbackCode;
        t->m_CallbackObject = reinterpret_cast<void*>(callbackObject);
    }
    t->m_Flag = 1;
    return InstallTracker(t, kKindSelect);
}

void CCmdExecutor_CadWndBase::DoCmd_Tool_Point()
{
    if (CGCadView* v = MainView())
        InstallTracker(new CTrackPoint(m_Document, v), kKindPoint);
}

// The window sets up this tracker itself, so InstallTracker is bypassed and m_ToolKind is not
// changed here. The polygon, area, arc and circle starters work the same way.
void CCmdExecutor_CadWndBase::DoCmd_Tool_PLine()
{
    m_Wnd->SetPLineTracker(nullptr, PLINE_USAGE_OPEN, nullptr);
}

void CCmdExecutor_CadWndBase::DoCmd_Tool_Polygon()
{
    m_Wnd->SetPLineTracker(nullptr, PLINE_USAGE_POLYGON, nullptr);
}

void CCmdExecutor_CadWndBase::DoCmd_Tool_AreaPolygon(int32_t callbackCode, intptr_t callbackObject)
{
    CTrackPLine* t = m_Wnd->SetPLineTracker(nullptr, PLINE_USAGE_AREA, nullptr);
    // For integers this is the same limit as kCallbackBase. Here the callback is attached after
    // the window has returned the tracker, which may be null.
    if (t && callbackCode > 0xFFFF) {
        t->m_CallbackCode = callbackCode;
        t->m_CallbackObject = reinterpret_cast<void*>(callbackObject);
        t->m_Flag = 0;
    }
}

void CCmdExecutor_CadWndBase::DoCmd_Tool_Arc()
{
    m_Wnd->SetCircleTracker(nullptr, 0, nullptr);
}

// The mode is set on whatever tracker is active, so the arc tool has to be started first; in the
// reverse order the mode would go to the tool about to be replaced.
void CCmdExecutor_CadWndBase::DoCmd_Tool_ArcMode(int mode)
{
    DoCmd_Tool_Arc();
    if (CTrackerBase* t = ActiveTracker())
        t->SetMode(mode);
}

void CCmdExecutor_CadWndBase::DoCmd_Tool_Circle()
{
    m_Wnd->SetCircleTracker(nullptr, 1, nullptr);
}

void CCmdExecutor_CadWndBase::DoCmd_Tool_CircleMode(int mode)
{
    DoCmd_Tool_Circle();
    if (CTrackerBase* t = ActiveTracker())
        t->SetMode(mode);
}

void CCmdExecutor_CadWndBase::DoCmd_Tool_Text()
{
    if (CGCadView* v = MainView())
        InstallTracker(new CTrackText(m_Document, v), kKindText);
}

void CCmdExecutor_CadWndBase::DoCmd_Tool_Rectangle()
{
    if (CGCadView* v = MainView())
        InstallTracker(new CTrackRectangle(m_Document, v, false), kKindRectangle);
}

void CCmdExecutor_CadWndBase::DoCmd_Tool_Square()
{
    if (CGCadView* v = MainView())
        InstallTracker(new CTrackRectangle(m_Document, v, true), kKindSquare);
}

void CCmdExecutor_CadWndBase::DoCmd_Tool_RegularPolygon()
{
    if (CGCadView* v = MainView())
        InstallTracker(new CTrackRPoligon(m_Document, v), kKindRPolygon);
}

void CCmdExecutor_CadWndBase::DoCmd_Tool_Parallels()
{
    if (CGCadView* v = MainView())
        InstallTracker(new CTrackPLine(m_Document, v, PLINE_USAGE_PARALLEL), kKindParallel);
}

void CCmdExecutor_CadWndBase::DoCmd_Tool_Line()
{
    if (CGCadView* v = MainView())
        InstallTracker(new CTrackPLine(m_Document, v, PLINE_USAGE_LINE), kKindLine);
}

// Id 2043 also restarts the select tool through the virtual Execute; any other id changes just the
// selection.
void CCmdExecutor_CadWndBase::DoCmd_Edit_SelectAll(int32_t id)
{
    m_Document->SelectAll();
    if (id == 2043)
        Execute(nullptr, 1000, 0);
}

void CCmdExecutor_CadWndBase::DoCmd_Edit_InvertSelection(int32_t)
{
    m_Document->InvertSelection();
    TMainWndLink* link = TMainWndLink::Instance();
    // The main window is disabled while pending messages are processed, so user input cannot start
    // another command there halfway through. The link is fetched again afterwards because that
    // processing may have changed it.
    if (link)
        link->EnableMainWindow(false);
    brvCoreKVCLApp_CallProcessMessages(u"CCmdExecutor_CadWndBase::DoCmd_Edit_InvertSelection()", 0);
    if ((link = TMainWndLink::Instance()))
        link->EnableMainWindow(true);
    if (CGCadView* v = MainView())
        v->RegenerateAll();
    Execute(nullptr, 1000, 0);
}

void CCmdExecutor_CadWndBase::DoCmd_Edit_SelectNone(int32_t id)
{
    m_Document->UnselectAll();
    if (id == 2044)
        Execute(nullptr, 1000, 0);
}

void CCmdExecutor_CadWndBase::DoCmd_Framing_Pan()
{
    if (CGCadView* v = MainView())
        InstallTracker(new CTrackPan(m_Document, v), kKindPan);
}

// Moves the view directly through the panel, without installing a tracker, so the current tool
// stays in place.
void CCmdExecutor_CadWndBase::DoCmd_Framing_PanBy(int dx, int dy)
{
    if (TGCADPanel* p = MainPanel())
        p->PanByPixels(dx, dy);
}

void CCmdExecutor_CadWndBase::DoCmd_Framing_ZoomWindow()
{
    if (CGCadView* v = MainView())
        InstallTracker(new CTrackFitWin(m_Document, v), kKindZoomWin);
}

void CCmdExecutor_CadWndBase::DoCmd_Framing_ZoomDynamic()
{
    if (CGCadView* v = MainView())
        InstallTracker(new CTrackZoom(m_Document, v), kKindZoomDyn);
}

void CCmdExecutor_CadWndBase::DoCmd_Framing_Undo()
{
    if (CGCadView* v = MainView()) {
        v->RestorePreviousFrame();
        m_Wnd->TestCadRepaint();
    }
}

void CCmdExecutor_CadWndBase::DoCmd_Framing_FitAll()
{
    if (CGCadView* v = MainView()) {
        v->FitAll(10, 10);
        m_Wnd->TestCadRepaint();
    }
}

// The comparisons are written as negated "greater than" so that NaN corners are refused along with
// zero or negative sizes: MinX 5 and MaxX 5 frames nothing.
void CCmdExecutor_CadWndBase::DoCmd_Framing_ZoomRect(const SCadBox* rect)
{
    CGCadView* v = MainView();
    // No rectangle, or one that is not a rectangle, frames nothing.
    if (!v || !rect || !(rect->MaxX > rect->MinX) || !(rect->MaxY > rect->MinY))
        return;
    v->FitWindowEx(*rect);
    m_Wnd->TestCadRepaint();
}

// Zooms about the panel's centre in pixels, using integer division: a panel of 801 by 600 gives
// the point (400, 300).
void CCmdExecutor_CadWndBase::DoCmd_Framing_ZoomBy(double factor)
{
    if (TGCADPanel* p = MainPanel())
        p->ZoomAt(factor, QPoint(p->width() / 2, p->height() / 2));
}
