/*
 * Turns the numeric commands of a CAD window into actions and works out which ids are enabled and
 * which are ticked. Execute passes an id to Dispatch, which picks the handler; an id without a
 * handler goes on to the base class, and a standard exception from a handler ends in a message
 * box. UpdateCommandSets derives the states from the document, the active tracker and answers of
 * the main window, so a rule there and its handler belong together. Tool handlers let the base
 * class start the tracker and then adjust the mode box, while picking commands run a tracker
 * modally and read its result afterwards.
 */
#include "CmdExecutors/CmdExecutor_CadWnd.h"

#include "CmdExecutors/CommandSet.h"
#include "app/XMQManager.h"
#include "app/core/LangSupport.h"
#include "cad/GCADPanel.h"
#include "cad/GCadForm.h"
#include "dialogs/FormSelezionaInterni.h"
#include "dialogs/entityprops/FormProperty.h"
#include "dialogs/hatch/HatchEntityEditDlg.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "mainwindow/DocDriverNames.h"
#include "mainwindow/MainWndLink.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostArc.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/TrackGetOneClick.h"
#include "platform/cadengine/TrackGetOneEntity.h"
#include "platform/cadengine/TrackImageCorrRefGrid.h"
#include "platform/cadengine/TrackMovePtOfImageCorrRefGrid.h"
#include "platform/cadengine/TrackPLine.h"
#include "platform/cadengine/TrackPan.h"
#include "platform/cadengine/TrackSel.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/ui/BrvComboBox.h"
#include "platform/ui/MessageBox.h"
#include "terrain/models/FormVistaAltimetrica.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>

#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#include <stdexcept>

namespace {
// A broken condition becomes an exception. Raised inside a handler, it is caught by Execute and
// shown to the user; raised in UpdateCommandSets, it travels on to the caller, because there is no
// try block there.
void Check(bool condition, const char* text)
{
    if (!condition)
        throw std::logic_error(std::string("CmdExecutor_CadWnd: ") + text);
}

// Without a tracker the answer is -1, which matches no entry of kToolTypes, so no drawing tool is
// ticked.
int TrackerType(const CTrackerBase* t)
{
    return t ? t->GetTypeId() : -1;
}

// An id with a checked rule is written to the checked set either way.
void SetChecked(ICommandSet* checked, int32_t id, bool on)
{
    if (on)
        checked->Add(id);
    else
        checked->Remove(id);
}

// The id is written either way, as for the ticks: a command that the base class or an earlier
// refresh left enabled must be taken out again once its rule turns false.
void SetEnabled(ICommandSet* enabled, int32_t id, bool on)
{
    if (on)
        enabled->Add(id);
    else
        enabled->Remove(id);
}
} // namespace

CCmdExecutor_CadWnd::CCmdExecutor_CadWnd(TGCadForm* wnd) : CCmdExecutor_CadWndBase(wnd), m_CadWnd(wnd)
{
    // The methods use m_CadWnd without testing it. They rely on this throw, which keeps an
    // executor without a window from coming into being.
    if (!m_CadWnd)
        throw std::invalid_argument("CmdExecutor_CadWnd: m_CadWnd != NULL");
}

CCmdExecutor_CadWnd::~CCmdExecutor_CadWnd() = default;

// ---- the shared protocol ----

bool CCmdExecutor_CadWnd::HasCadManager() const
{
    // A window without a document is a broken program state and throws. A document without a CAD
    // manager is an ordinary false, on which the calling commands end quietly.
    Check(m_CadWnd->GetDocument() != nullptr, "m_CadWnd->Document != NULL");
    return m_Document->GetCadManager() != nullptr;
}

// The result can be null, so a caller tests it or asks HasCadManager first, as
// DoCmd_Edit_SelectPointsByDistance does.
CCadManager* CCmdExecutor_CadWnd::CadManager() const
{
    return m_Document->GetCadManager();
}

void CCmdExecutor_CadWnd::Prompt(int messageId, int kind) const
{
    m_CadWnd->AddInfo(LoadLangString(messageId), kind);
}

void CCmdExecutor_CadWnd::Info(const QString& text, int kind) const
{
    m_CadWnd->AddInfo(text, kind);
}

// The title goes out first with kind 1, then the request with kind 0, so the user reads what the
// command is before what it wants.
void CCmdExecutor_CadWnd::Prompts(int titleId, int requestId) const
{
    Prompt(titleId, 1);
    Prompt(requestId, 0);
}

// Callers compare the result with kPickDone and take the rest as an ended command. The tracker
// remains the caller's object, since its picked data is read after this returns.
int CCmdExecutor_CadWnd::RunPick(CTrackerBase* tracker, int filter, bool passFilter) const
{
    const int r = m_CadWnd->RUN_Modal_Tracker(m_CadWnd, false, kPickEscape, tracker, filter, passFilter);
    // 1: there was nothing to run the pick on; for the handlers that is an ended command.
    return r == 1 ? kPickEscape : r;
}

// The outputs are written after a finished pick and not before, so on an escape the caller's point
// and height keep their old values. The height is optional: pass null for z when it is not wanted.
bool CCmdExecutor_CadWnd::PickPoint(CTrackGetOneClick& tracker, T_POINT2D& point, double* z) const
{
    if (RunPick(&tracker, kFilterAll) != kPickDone)
        return false;
    point = tracker.GetCoords();
    if (z)
        *z = tracker.GetQuota();
    return true;
}

bool CCmdExecutor_CadWnd::PickEntity(CTrackGetOneEntity& tracker, int filter, SEntityPick& pick, bool passFilter) const
{
    // The record is reset before the run, so a cancelled pick leaves an empty one and not the
    // entity of an earlier pick. PickPoint differs here: it leaves its outputs untouched.
    pick = SEntityPick();
    if (RunPick(&tracker, filter, passFilter) != kPickDone)
        return false;
    pick.Entity = tracker.GetEntitySel();
    pick.SegmentStart = tracker.GetSegmentStart();
    pick.SegmentEnd = tracker.GetSegmentEnd();
    pick.StartVertex = tracker.GetStartVertex();
    pick.Position = tracker.GetPickedPos();
    return true;
}

void CCmdExecutor_CadWnd::ShowCommandEnd(bool done) const
{
    m_CadWnd->ShowCommandEnd(done);
}

void CCmdExecutor_CadWnd::SetGhost(CGhostObject* ghost) const
{
    // The ghost is drawn as soon as it is set, provided the window hands back a panel to draw it
    // on.
    if (TGCADPanel* p = m_CadWnd->SetMainPanelGhost(ghost))
        p->DrawGhostNow();
}

void CCmdExecutor_CadWnd::ClearGhost() const
{
    m_CadWnd->ClearMainPanelGhost();
}

void CCmdExecutor_CadWnd::InvalidateAllViews() const
{
    // Invalidating comes before the repaint request, so that the repaint finds the views marked as
    // out of date. Without a manager nothing happens.
    if (CCadManager* m = CadManager()) {
        m->InvalidateAllView();
        m->DoRepaint();
    }
}

void CCmdExecutor_CadWnd::ResetTrackerModeCombo()
{
    // Empties the mode box after a tool without a mode list has started; otherwise the entries of
    // the previous tool would remain on offer. A window may have no such box, and the snap tools
    // are brought up to date in that case too.
    if (TBrvComboBox* box = m_CadWnd->cbTrackerMode) {
        box->clear();
        box->setEnabled(false);
    }
    m_CadWnd->CngSnapViewTools();
}

// ---- command states ----

void CCmdExecutor_CadWnd::UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked)
{
    // The base class writes its states first, so where both have a rule for an id, the one below
    // wins.
    CCmdExecutor_CadWndBase::UpdateCommandSets(enabled, checked);
    Check(m_Document != nullptr, "this->Document != NULL");
    // The manager, the panel and the view are used without further tests from here on, so a null
    // one stops the refresh with an exception and not with half a set of states that looks
    // complete.
    CCadManager* m = m_Document->GetCadManager();
    Check(m != nullptr, "this->Document->CadManager != NULL");
    TGCADPanel* cadPanel = MainPanel();
    Check(cadPanel != nullptr, "cadPanel != NULL");
    CGCadView* view = cadPanel->GetView();
    Check(view != nullptr, "view != NULL");

    // Counts the manager keeps: nothing here walks the drawing.
    const int entities = m->GetEntityCount();
    const int points = m->GetEntityCountByType(ECadObjType::Point);
    const int selPoints = m->GetSelCountByType(ECadObjType::Point);
    const int plines = m->GetEntityCountByType(ECadObjType::PLine);
    const int selPLines = m->GetSelCountByType(ECadObjType::PLine);
    const int arcs = m->GetEntityCountByType(ECadObjType::Arc);
    const int selArcs = m->GetSelCountByType(ECadObjType::Arc);
    const int selImages = m->GetSelCountByType(ECadObjType::Image);
    const int selTexts = m->GetSelCountByType(ECadObjType::Text);
    const bool tinActive = m->GetActiveTriangles() != nullptr;
    const bool selEmpty = m_Document->IsSelectionEmpty();
    CTrackerBase* tracker = cadPanel->GetTracker();
    const int type = TrackerType(tracker);
    // The link can be null. Both ask and viewMode below then answer false, which disables the
    // commands that depend on the main window.
    TMainWndLink* link = TMainWndLink::Instance();
    CDocument* d = m_Document;
    // A main-window predicate; without the main window nothing that needs one is enabled.
    auto ask = [link](auto&& f) { return link ? bool(f(link)) : false; };

    // Enabled whatever the state of the drawing. 130, 162, 163 and 196 have no case in Dispatch,
    // so they reach the base class.
    for (int32_t id : {121, 130, 162, 163, 196, 220, 221, 222, 300, 301, 303, 304})
        enabled->Add(id);
    SetChecked(checked, 1000, type == TRK_TYPE_SELECTION);
    // The position in this table ties a command to a tracker type: entry i belongs to id 1001 + i.
    // With a tracker of type 10 the match is at i = 2, so 1003 is ticked and the other ten are
    // cleared. A new entry needs the loop bound of 11 raised as well.
    static constexpr int kToolTypes[] = {2, 3, 10, 4, 11, 5, 6, 12, 7, 13, 14};
    for (int i = 0; i < 11; ++i) {
        enabled->Add(1001 + i);
        SetChecked(checked, 1001 + i, type == kToolTypes[i]);
    }
    enabled->Add(1012);
    // The image correction grid commands need its add-on module (the main window's rules for 1015
    // and 2042 ask it too).
    const auto* modules = dynamic_cast<const CXMQManager*>(d->GetProject() ? d->GetProject()->GetModuleHost() : nullptr);
    // A document without a project, or a host of another class, gives a null pointer here, and
    // 1014 is then disabled.
    SetEnabled(enabled, 1014, modules && modules->CorrectionGridModuleLoaded());
    SetEnabled(enabled, 1015, ask([d](TMainWndLink* l) { return l->IsCmdEnabledImgGridMoveVertex(d); }));
    SetEnabled(enabled, 2042, ask([d](TMainWndLink* l) { return l->IsCmdEnabledImgGridSize(d); }));
    SetEnabled(enabled, 2000, !d->IsUndoEmpty());
    SetEnabled(enabled, 2001, !d->IsRedoEmpty());
    for (int32_t id : {2002, 2003, 2034, 2004})
        SetEnabled(enabled, id, ask([d, id](TMainWndLink* l) { return l->IsCmdEnabledClipboard(d, id); }));
    SetEnabled(enabled, 2008, d->IsSingleSelPLineOrArc());
    // Asked once for both ids because they share a handler. That handler acts on the selection or
    // on a running tool, so the question takes the tracker as well as the document.
    const bool props =
        ask([this, d, tracker](TMainWndLink* l) { return l->IsCmdEnabledProperties(m_CadWnd, d, tracker); });
    SetEnabled(enabled, 2009, props);
    SetEnabled(enabled, 2010, props);
    SetEnabled(enabled, 2011, ask([d, tracker](TMainWndLink* l) { return l->IsCmdEnabledDelete(d, tracker); }));
    enabled->Add(2012);
    enabled->Add(2035);
    SetEnabled(enabled, 2013, ask([d](TMainWndLink* l) { return l->IsCmdEnabledVertexList(d); }));
    SetEnabled(enabled, 2014, ask([d](TMainWndLink* l) { return l->IsCmdEnabledInvertVertices(d); }));
    SetEnabled(enabled, 2017, ask([d](TMainWndLink* l) { return l->IsCmdEnabledSelectOnlyLabels(d); }));
    SetEnabled(enabled, 2041, ask([d](TMainWndLink* l) { return l->IsCmdEnabledExcludeLabels(d); }));
    SetEnabled(enabled, 2018, ask([d](TMainWndLink* l) { return l->IsCmdEnabledGroup(d); }));
    SetEnabled(enabled, 2019, ask([d](TMainWndLink* l) { return l->IsCmdEnabledUngroup(d); }));
    // Selected polylines are what counts here, whereas 2039 below is enabled as soon as the
    // drawing holds a point, selected or not.
    SetEnabled(enabled, 2020, selPLines > 0);
    SetEnabled(enabled, 2039, points > 0);
    SetEnabled(enabled, 2040, !selEmpty);
    SetEnabled(enabled, 2025, ask([d](TMainWndLink* l) { return l->IsCmdEnabledFind(d); }));
    enabled->Add(2026);
    enabled->Add(2028);
    SetEnabled(enabled, 2027, points > 0);
    SetEnabled(enabled, 2030, ask([d](TMainWndLink* l) { return l->IsCmdEnabledSelectLabels(d); }));
    SetEnabled(enabled, 2038, ask([d](TMainWndLink* l) { return l->IsCmdEnabledSelectByRules(d); }));
    for (int32_t id : {2031, 2032, 2037})
        enabled->Add(id);
    enabled->Add(3000);
    enabled->Add(3001);
    SetChecked(checked, 3000, type == TRK_TYPE_PAN);
    SetChecked(checked, 3001, type == TRK_TYPE_FITWIN);
    enabled->Add(3002);
    // Going back needs an earlier frame in this panel's view, so the answer comes from the view
    // and not from the document.
    SetEnabled(enabled, 3003, view->HasPreviousFrame());
    for (int32_t id : {3004, 3011, 3012, 3005, 3006, 3007, 3008, 3009, 3010, 3200, 3201, 3207})
        enabled->Add(id);
    // These need exactly one selected image, so a second one disables them; 3204 accepts one or
    // more.
    for (int32_t id : {3202, 3205, 3206})
        SetEnabled(enabled, id, selImages == 1);
    SetEnabled(enabled, 3204, selImages > 0);
    for (int32_t id = 3300; id <= 3303; ++id)
        SetEnabled(enabled, id, ask([d, id](TMainWndLink* l) { return l->IsCmdEnabledZOrder(id, d); }));
    for (int32_t id = 3400; id <= 3402; ++id)
        SetEnabled(enabled, id, ask([d, id](TMainWndLink* l) { return l->IsCmdEnabledSymbol(id, d); }));
    for (int32_t id : {3500, 3504, 3505, 3506, 3508, 3509})
        SetEnabled(enabled, id, entities > 0);
    for (int32_t id : {3501, 3502, 3503})
        enabled->Add(id);
    // 3600 and 3601 need a constraint on the panel. The tick of 3601 needs the switch too, so a
    // switch left on without a constraint shows no tick.
    const bool constraint = cadPanel->GetConstraint() != nullptr;
    SetEnabled(enabled, 3600, constraint);
    SetEnabled(enabled, 3601, constraint);
    SetChecked(checked, 3601, constraint && cadPanel->m_CursorConstraintOn);
    SetEnabled(enabled, 3602, entities > 0);
    SetEnabled(enabled, 3603, entities > 0);
    const SSnapDataRecord& s = d->SnapData();
    // The order is fixed by the ids: entry i gives the tick of 3700 + i. Entry 2 is a constant
    // false, so 3702 is never ticked here. The last five entries are one choice, and modes 1 and 2
    // stand in swapped order: AngleMode 2 ticks 3724, AngleMode 1 ticks 3725.
    const bool snapFlags[28] = {s.RefOrigin,
                                s.TinVertices,
                                false,
                                s.SnapOn,
                                s.Vertex,
                                s.Point,
                                s.Intersection,
                                s.PLineIntersection,
                                s.Nearest,
                                s.Midpoint,
                                s.Center,
                                s.Quadrants,
                                s.ArcsAsCircles,
                                s.Text,
                                s.ImageCorners,
                                s.Grid,
                                s.DynAngle,
                                s.DynOrtho,
                                s.DynTangent,
                                s.DynParallel,
                                s.DynExtension,
                                s.DynCharPoints,
                                s.UseMaxDistance,
                                s.AngleMode == 0,
                                s.AngleMode == 2,
                                s.AngleMode == 1,
                                s.AngleMode == 3,
                                s.AngleMode == 4};
    // The snap commands stay enabled even when snapping is off, so the settings can be changed at
    // any time; just the ticks follow the record.
    for (int32_t id = 3700; id <= 3727; ++id) {
        enabled->Add(id);
        SetChecked(checked, id, snapFlags[id - 3700]);
    }
    const bool translate = ask([d](TMainWndLink* l) { return l->IsCmdEnabledTranslate(d); });
    SetEnabled(enabled, 3800, translate);
    SetEnabled(enabled, 3834, translate);
    SetEnabled(enabled, 3801, ask([d](TMainWndLink* l) { return l->IsCmdEnabledCopyRect(d); }));
    SetEnabled(enabled, 3802, ask([d](TMainWndLink* l) { return l->IsCmdEnabledCopyRadial(d); }));
    for (int32_t id : {3803, 3804, 3805})
        SetEnabled(enabled, id, !selEmpty);
    SetEnabled(enabled, 3806, ask([d](TMainWndLink* l) { return l->IsCmdEnabledAddLabel(d); }));
    SetEnabled(enabled, 3807, ask([d](TMainWndLink* l) { return l->IsCmdEnabledOffset(d); }));
    // Two polylines in the drawing are required, not in the selection, as the rule reads the total
    // count.
    SetEnabled(enabled, 3808, plines >= 2);
    // Both kinds must be selected together: points alone or polylines alone are not enough.
    SetEnabled(enabled, 3835, selPoints > 0 && selPLines > 0);
    // Polylines and arcs are added up, so one of each already makes the required two, while 3810
    // below asks for two polylines.
    SetEnabled(enabled, 3809, plines + arcs >= 2);
    SetEnabled(enabled, 3810, plines >= 2);
    SetEnabled(enabled, 3811, plines > 0);
    SetEnabled(enabled, 3812, ask([d](TMainWndLink* l) { return l->IsCmdEnabledRotoTranslate(d); }));
    SetEnabled(enabled, 3837, ask([d](TMainWndLink* l) { return l->IsCmdEnabledRotoTranslateByParams(d); }));
    SetEnabled(enabled, 3836, ask([d](TMainWndLink* l) { return l->IsCmdEnabledRotoTranslate3D(d); }));
    SetEnabled(enabled, 3813, entities > 0);
    SetEnabled(enabled, 3814, selPLines > 0);
    SetEnabled(enabled, 3815, plines > 0);
    SetEnabled(enabled, 3816, plines > 0);
    // True when the drawing holds something besides points. With 5 entities of which 5 are points
    // the difference is 0 and the command is off; a sixth entity of another kind turns it on.
    SetEnabled(enabled, 3817, entities - points > 0);
    SetEnabled(enabled, 3818, selPLines + selArcs + selTexts > 0);
    SetEnabled(enabled, 3819, !selEmpty);
    SetEnabled(enabled, 3820, plines >= 2);
    for (int32_t id : {3821, 3822})
        enabled->Add(id);
    // Needs a selected polyline and also an active triangle model, since the drawing can have one
    // without the other.
    SetEnabled(enabled, 3823, selPLines > 0 && tinActive);
    SetEnabled(enabled, 3824, ask([d](TMainWndLink* l) { return l->IsCmdEnabledRenameCodes(d); }));
    for (int32_t id : {3825, 3826, 3833})
        enabled->Add(id);
    SetEnabled(enabled, 3827, selPLines > 0);
    SetEnabled(enabled, 3828, plines > 0);
    SetEnabled(enabled, 3829, selPLines > 0);
    SetEnabled(enabled, 3830, ask([d](TMainWndLink* l) { return l->IsCmdEnabledSlopeBarbs(d); }));
    SetEnabled(enabled, 3831, selPoints > 0);
    SetEnabled(enabled, 3832, entities > 0);
    for (int32_t id = 3843; id <= 3848; ++id)
        enabled->Add(id);
    SetEnabled(enabled, 4000, ask([d](TMainWndLink* l) { return l->IsCmdEnabledTinProperties(d); }));
    SetEnabled(enabled, 4001, ask([d](TMainWndLink* l) { return l->IsCmdEnabledTinNew(d); }));
    SetEnabled(enabled, 4002, ask([d](TMainWndLink* l) { return l->IsCmdEnabledTinDelete(d); }));
    SetEnabled(enabled, 4003, ask([d](TMainWndLink* l) { return l->IsCmdEnabledTinTriangulate(d); }));
    SetEnabled(enabled, 4004, ask([d](TMainWndLink* l) { return l->IsCmdEnabledTinRebuild(d); }));
    // One query fills both the enabled flag and the tick. Both start as false, so without a main
    // window the command is disabled and its tick is removed.
    const auto viewMode = [&](int32_t id, auto get) {
        bool on = false, check = false;
        if (link)
            get(link, on, check);
        SetEnabled(enabled, id, on);
        SetChecked(checked, id, check);
    };
    viewMode(4005, [d](TMainWndLink* l, bool& on, bool& check) { l->GetTinViewModeHull(d, on, check); });
    viewMode(4006, [d](TMainWndLink* l, bool& on, bool& check) { l->GetTinViewModeNoEdges(d, on, check); });
    viewMode(4007, [d](TMainWndLink* l, bool& on, bool& check) { l->GetTinViewModeConstraints(d, on, check); });
    viewMode(4008, [d](TMainWndLink* l, bool& on, bool& check) { l->GetTinViewModeShaded(d, on, check); });
    const bool tinEdit = ask([d](TMainWndLink* l) { return l->IsCmdEnabledTinEdit(d); });
    SetEnabled(enabled, 4009, tinEdit);
    SetEnabled(enabled, 4014, tinEdit);
    // An active triangle model is enough for these, while 4009 and 4014 follow the main window's
    // answer.
    for (int32_t id : {4010, 4011, 4013})
        SetEnabled(enabled, id, tinActive);
    SetEnabled(enabled, 4012, ask([d](TMainWndLink* l) { return l->IsCmdEnabledTinMerge(d); }));
    SetEnabled(enabled, 4015, ask([d](TMainWndLink* l) { return l->IsCmdEnabledTinColorsByPolygon(d); }));
    SetEnabled(enabled, 4016, ask([d](TMainWndLink* l) { return l->IsCmdEnabledTinMergeSimple(d); }));
    enabled->Add(4017);
    enabled->Add(4018);
    SetEnabled(enabled, 4019, ask([d](TMainWndLink* l) { return l->IsCmdEnabledTinSelectSources(d); }));
    SetEnabled(enabled, 3838, ask([d](TMainWndLink* l) { return l->IsCmdEnabledRefSetClip(d); }));
    SetEnabled(enabled, 3839, ask([d](TMainWndLink* l) { return l->IsCmdEnabledRefMakeAbs(d); }));
    SetEnabled(enabled, 3840, ask([d](TMainWndLink* l) { return l->IsCmdEnabledRefSetOrigin(d); }));
    SetEnabled(enabled, 3841, ask([d](TMainWndLink* l) { return l->IsCmdEnabledRefMakeZoomed(d); }));
    SetEnabled(enabled, 3842, ask([d](TMainWndLink* l) { return l->IsCmdEnabledRefMakeRel(d); }));
    enabled->Add(4400);
    // The tick mirrors the panel's own mode, the one DoCmd_Tool_CoordInput flips, so no second
    // copy of that state has to be kept in step.
    SetChecked(checked, 4400, cadPanel->GetCoordInputMode());
    // The same test as in DoCmd_Tool_SelectionByCodes, which does nothing unless a selection
    // tracker is active.
    SetEnabled(enabled, 4401, dynamic_cast<CTrackSel*>(tracker) != nullptr);
}

// ---- dispatch ----

bool CCmdExecutor_CadWnd::Execute(TCommandInvokePath* path, int32_t id, intptr_t parameter)
{
    // Stays false for an id that Dispatch does not know, and this decides whether the base class
    // gets its turn.
    bool handled = false;
    try {
        handled = Dispatch(id, parameter);
    } catch (const std::exception& e) {
        // A handler that fails says why; the program goes on.
        brvMsgBox(m_CadWnd, QString::fromUtf8(e.what()), QCoreApplication::applicationName(), MB_OK | MB_ICONERROR);
        // A failed command counts as handled. Returning false here, or going on, could have the
        // same id run a second time further down the chain.
        return true;
    }
    // This call stands outside the try block, so an exception from the base class goes to the
    // caller and not into the message box above.
    return handled ? true : CCmdExecutor_CadWndBase::Execute(path, id, parameter);
}

// True means that a handler was run, not that it achieved something: the handlers return nothing,
// so a pick ended with escape gives true as well.
bool CCmdExecutor_CadWnd::Dispatch(int32_t id, intptr_t parameter)
{
    // 3507 is left out of the range on purpose of the test: it falls through to the switch, has no
    // case there and goes on to the base class. The handler gets the id because it serves the
    // whole range.
    if (id >= 3500 && id <= 3509 && id != 3507) {
        DoCmd_GuideLine(id);
        return true;
    }
    if (id >= 3600 && id <= 3603) {
        DoCmd_Constraint(id);
        return true;
    }
    // The same range as the tick table in UpdateCommandSets, so a new snap command means changing
    // both places.
    if (id >= 3700 && id <= 3727) {
        DoCmd_Snap(id);
        return true;
    }
    if (id >= 3843 && id <= 3848) {
        DoCmd_CadFn_PointByCogo(id);
        return true;
    }
    switch (id) {
    case 121:
        DoCmd_File_ImportGps();
        break;
    case 220:
        DoCmd_Window_SnapView();
        break;
    case 221:
        DoCmd_Window_AirView();
        break;
    case 222:
        DoCmd_Window_TrackerView();
        break;
    case 300:
        DoCmd_View_New2D();
        break;
    case 301:
        DoCmd_View_New3D();
        break;
    case 303:
        DoCmd_View_Params();
        break;
    case 304:
        DoCmd_View_Altimetric();
        break;
    case 1001:
        DoCmd_Tool_Point();
        break;
    case 1002:
        DoCmd_Tool_PLine();
        break;
    case 1003:
        DoCmd_Tool_Polygon();
        break;
    case 1004:
        DoCmd_Tool_Arc();
        break;
    case 1005:
        DoCmd_Tool_Circle();
        break;
    case 1006:
        DoCmd_Tool_Text();
        break;
    case 1007:
        DoCmd_Tool_Rectangle();
        break;
    case 1008:
        DoCmd_Tool_Square();
        break;
    case 1009:
        DoCmd_Tool_RegularPolygon();
        break;
    case 1010:
        DoCmd_Tool_Parallels();
        break;
    case 1011:
        DoCmd_Tool_Line();
        break;
    // 1016 to 1018 start a tool in a fixed mode, unlike 1004 and 1005, which name none. 1017 and
    // 1018 share the circle tool and differ just in the mode number, 6 or 1.
    case 1016:
        DoCmd_Tool_ArcMode(1);
        break;
    case 1017:
        DoCmd_Tool_CircleMode(6);
        break;
    case 1018:
        DoCmd_Tool_CircleMode(1);
        break;
    case 1012:
        DoCmd_Tool_Hatch();
        break;
    case 1014:
        DoCmd_Tool_ImgCorrRefGrid();
        break;
    case 1015:
        DoCmd_Tool_ImgCorrRefGridMoveVertex();
        break;
    case 4400:
        DoCmd_Tool_CoordInput();
        break;
    case 4401:
        DoCmd_Tool_SelectionByCodes();
        break;
    // The single parameter carries both a callback code and an object, and CallbackWords splits
    // it. The braces are needed because C++ does not let a later case label jump into the scope of
    // initialised variables, and they keep the two names local.
    case 3833: {
        int32_t code;
        intptr_t object;
        CallbackWords(parameter, code, object);
        DoCmd_Tool_AreaPolygon(code, object);
        break;
    }
    case 2008:
        DoCmd_Edit_Continue();
        break;
    // One handler serves both ids. It still needs the id, because 2010 also deals with the
    // keyboard focus and with a running tool, which 2009 does not.
    case 2009:
    case 2010:
        DoCmd_Edit_Properties(id);
        break;
    case 2011:
        DoCmd_Edit_Delete();
        break;
    case 2020:
        DoCmd_Edit_SelectByPolygon();
        break;
    case 2031:
        DoCmd_Edit_Fonts();
        break;
    case 2032:
        DoCmd_Edit_Layers();
        break;
    case 2037:
        DoCmd_Edit_LayersOffBySel();
        break;
    case 2039:
        DoCmd_Edit_SelectPointsByDistance();
        break;
    case 2040:
        DoCmd_Edit_SelectLinkedPoints();
        break;
    case 2027:
        AdjustPointLabels();
        break;
    case 3803:
        DoCmd_CadFn_Rotate();
        break;
    case 3804:
        DoCmd_CadFn_Scale();
        break;
    case 3805:
        DoCmd_CadFn_Mirror();
        break;
    case 3808:
        DoCmd_CadFn_PLineExtend();
        break;
    case 3809:
        DoCmd_CadFn_Trim();
        break;
    case 3810:
        DoCmd_CadFn_Join();
        break;
    case 3811:
        DoCmd_CadFn_Break();
        break;
    case 3813:
        DoCmd_CadFn_AreaDivision();
        break;
    case 3814:
        DoCmd_CadFn_Orthogonalize();
        break;
    case 3815:
        DoCmd_CadFn_VertexAdd();
        break;
    case 3816:
        DoCmd_CadFn_VertexDelete();
        break;
    case 3817:
        DoCmd_CadFn_PointsProject();
        break;
    case 3818:
        DoCmd_CadFn_PointsCreate();
        break;
    case 3819:
        DoCmd_CadFn_Translate2D();
        break;
    case 3820:
        DoCmd_CadFn_Connect();
        break;
    case 3821:
        DoCmd_CadFn_Measure();
        break;
    case 3822:
        DoCmd_CadFn_Coordinates();
        break;
    case 3823:
        DoCmd_CadFn_PLinePrjOverTin();
        break;
    case 3825:
        DoCmd_CadFn_Angle3P();
        break;
    case 3826:
        DoCmd_CadFn_Angle4P();
        break;
    case 3827:
        DoCmd_CadFn_PLineExplode();
        break;
    case 3828:
        DoCmd_CadFn_Pitch();
        break;
    case 3829:
        DoCmd_CadFn_PolygonCreate();
        break;
    case 3831:
        DoCmd_CadFn_OuterBoundary();
        break;
    case 3832:
        DoCmd_CadFn_PrjBuildingSurvey();
        break;
    case 3834:
        DoCmd_CadFn_ImpostaQuota();
        break;
    case 3835:
        DoCmd_CadFn_SortByPrj();
        break;
    case 3838:
        DoCmd_CadFn_RefSetClipTo();
        break;
    case 3839:
        DoCmd_CadFn_RefMakeAbs();
        break;
    case 3840:
        DoCmd_CadFn_RefSetOrigin();
        break;
    case 3841:
        DoCmd_CadFn_RefMakeZoomed();
        break;
    case 3842:
        DoCmd_CadFn_RefMakeRel();
        break;
    case 4009:
        DoCmd_Tin_TrgAdd();
        break;
    case 4010:
        DoCmd_Tin_TrgDelete();
        break;
    case 4011:
        DoCmd_Tin_TrgSwap();
        break;
    case 4013:
        DoCmd_Tin_TrgSetColor();
        break;
    case 4018:
        DoCmd_Tin_Translate();
        break;
    default:
        // The declared ids without a handler here (edit, image, z-order, symbol, TIN management,
        // roto-translation ...) and every other id go on down the chain.
        return false;
    }
    return true;
}

// ---- tool overrides ----

void CCmdExecutor_CadWnd::DoCmd_View_Params()
{
    CCmdExecutor_CadWndBase::DoCmd_View_Params();
}

// The base class starts the tool first, and the mode box is filled after it has succeeded. On
// failure the box keeps what it showed, and the caller gets the false.
bool CCmdExecutor_CadWnd::DoCmd_Tool_Select(int32_t callbackCode, intptr_t callbackObject)
{
    const bool ok = CCmdExecutor_CadWndBase::DoCmd_Tool_Select(callbackCode, callbackObject);
    if (ok) {
        TBrvComboBox* box = m_CadWnd->cbTrackerMode;
        box->setEnabled(true);
        box->clear();
        // Pairs of a text id and a tracker mode, in display order. The modes run 1, 3, 2, so a
        // position in the list is not the mode; the mode travels as item data, offset by
        // kCallbackBase.
        const std::pair<int, int> items[] = {{210, 1}, {211, 3}, {212, 2}};
        for (const auto& [message, mode] : items)
            box->addItem(LoadLangString(message), kCallbackBase + mode);
        const CTrackerBase* t = ActiveTracker();
        // The entry is looked up by its data. Mode 3 is found at index 1, for example. Without a
        // tracker the search is for mode 0, which is not in the list, so findData returns -1 and
        // the box shows no choice.
        box->setCurrentIndex(box->findData(kCallbackBase + (t ? t->GetMode() : 0)));
        m_CadWnd->CngSnapViewTools();
    }
    return ok;
}

void CCmdExecutor_CadWnd::DoCmd_Tool_Point()
{
    CCmdExecutor_CadWndBase::DoCmd_Tool_Point();
    // The reset follows the base call because the snap tools are refreshed in it, and they should
    // see the new tracker and not the previous one.
    ResetTrackerModeCombo();
}

// The mode box is left as the base class leaves it; the point and text tools empty it.
void CCmdExecutor_CadWnd::DoCmd_Tool_PLine()
{
    CCmdExecutor_CadWndBase::DoCmd_Tool_PLine();
}

void CCmdExecutor_CadWnd::DoCmd_Tool_Polygon()
{
    CCmdExecutor_CadWndBase::DoCmd_Tool_Polygon();
}

void CCmdExecutor_CadWnd::DoCmd_Tool_AreaPolygon(int32_t callbackCode, intptr_t callbackObject)
{
    // Without a callback of its own the tool reports area and perimeters on the window's line.
    const bool report = callbackCode < kCallbackBase;
    // A code below kCallbackBase means that the caller brought no callback. It is replaced by the
    // base code with this window as its object, so the base class is given a complete pair.
    if (report) {
        callbackCode = kCallbackBase;
        callbackObject = reinterpret_cast<intptr_t>(m_CadWnd);
    }
    CCmdExecutor_CadWndBase::DoCmd_Tool_AreaPolygon(callbackCode, callbackObject);
    // The tracker exists once the base call has returned, so the callback is attached here. The
    // cast gives null when another tracker or none is active, and a caller with a callback of its
    // own gets no report from here.
    if (auto* t = dynamic_cast<CTrackPLine*>(ActiveTracker()); t && report) {
        TGCadForm* window = m_CadWnd;
        // The window pointer is captured by value and the executor is not captured at all, so the
        // callback does not depend on this object still existing when the polygon is finished. The
        // window itself must still exist then.
        t->OnFinish = [window](CTrackerBase* tracker, bool cancelled) {
            window->ShowPolygonAreaAndPerimeter(tracker, cancelled);
        };
    }
}

// The arc and circle tools leave their mode list closed: the box shows the mode. An open list
// takes the next click for itself on X11 (a click outside it only closes it), and the user's first
// point in the drawing was lost.
void CCmdExecutor_CadWnd::DoCmd_Tool_Arc()
{
    CCmdExecutor_CadWndBase::DoCmd_Tool_Arc();
}

void CCmdExecutor_CadWnd::DoCmd_Tool_ArcMode(int mode)
{
    CCmdExecutor_CadWndBase::DoCmd_Tool_ArcMode(mode);
}

void CCmdExecutor_CadWnd::DoCmd_Tool_Circle()
{
    CCmdExecutor_CadWndBase::DoCmd_Tool_Circle();
}

void CCmdExecutor_CadWnd::DoCmd_Tool_CircleMode(int mode)
{
    CCmdExecutor_CadWndBase::DoCmd_Tool_CircleMode(mode);
}

void CCmdExecutor_CadWnd::DoCmd_Tool_Text()
{
    CCmdExecutor_CadWndBase::DoCmd_Tool_Text();
    ResetTrackerModeCombo();
}

void CCmdExecutor_CadWnd::DoCmd_Tool_Rectangle()
{
    CCmdExecutor_CadWndBase::DoCmd_Tool_Rectangle();
    ResetTrackerModeCombo();
}

void CCmdExecutor_CadWnd::DoCmd_Tool_Square()
{
    CCmdExecutor_CadWndBase::DoCmd_Tool_Square();
    ResetTrackerModeCombo();
}

void CCmdExecutor_CadWnd::DoCmd_Tool_RegularPolygon()
{
    CCmdExecutor_CadWndBase::DoCmd_Tool_RegularPolygon();
    ResetTrackerModeCombo();
}

void CCmdExecutor_CadWnd::DoCmd_Tool_Parallels()
{
    CCmdExecutor_CadWndBase::DoCmd_Tool_Parallels();
    ResetTrackerModeCombo();
}

void CCmdExecutor_CadWnd::DoCmd_Tool_Line()
{
    CCmdExecutor_CadWndBase::DoCmd_Tool_Line();
    ResetTrackerModeCombo();
}

// Panning replaces the active tool, so the mode list of that tool is cleared, as with the two zoom
// tools below.
void CCmdExecutor_CadWnd::DoCmd_Framing_Pan()
{
    CCmdExecutor_CadWndBase::DoCmd_Framing_Pan();
    ResetTrackerModeCombo();
}

void CCmdExecutor_CadWnd::DoCmd_Framing_ZoomWindow()
{
    CCmdExecutor_CadWndBase::DoCmd_Framing_ZoomWindow();
    ResetTrackerModeCombo();
}

void CCmdExecutor_CadWnd::DoCmd_Framing_ZoomDynamic()
{
    CCmdExecutor_CadWndBase::DoCmd_Framing_ZoomDynamic();
    ResetTrackerModeCombo();
}

// No reset of the mode box here or in DoCmd_Framing_FitAll, in contrast to the framing tools
// above.
void CCmdExecutor_CadWnd::DoCmd_Framing_Undo()
{
    CCmdExecutor_CadWndBase::DoCmd_Framing_Undo();
}

void CCmdExecutor_CadWnd::DoCmd_Framing_FitAll()
{
    CCmdExecutor_CadWndBase::DoCmd_Framing_FitAll();
}

// ---- view, tool and edit commands ----

void CCmdExecutor_CadWnd::DoCmd_File_ImportGps()
{
    // Into this window's document, through the main window's import with the GPS data driver
    // (which asks for the file and says so when no installed driver reads it).
    if (TMainWndLink* link = TMainWndLink::Instance())
        link->ImportFile(m_Document, DocDriverNames::Gps1, false, QString());
}

void CCmdExecutor_CadWnd::DoCmd_Window_SnapView()
{
    // The command is a switch: it reads whether the view is shown and asks for the opposite. The
    // air view works the same way.
    m_CadWnd->SnapView(!m_CadWnd->IsSnapViewShown());
}

void CCmdExecutor_CadWnd::DoCmd_Window_AirView()
{
    m_CadWnd->AirView(!m_CadWnd->IsAirViewShown());
}

void CCmdExecutor_CadWnd::DoCmd_Window_TrackerView()
{
    m_CadWnd->TrackerView();
}

void CCmdExecutor_CadWnd::DoCmd_View_New2D()
{
    if (!HasCadManager())
        return;
    // The title is this window's title, a space and the loaded text, so a view opened from another
    // view carries the longer title along.
    const QString caption = m_CadWnd->windowTitle() + QLatin1Char(' ') + LoadLangString(22200);
    // The new window gets the same document, so both windows show one drawing and a change in it
    // concerns both.
    SCadWindowParams params{m_Document, QStringLiteral("GEMRA_VIEW")};
    // A window of its own (the main form shows it among its children).
    auto* w = new TGCadForm(nullptr, &params);
    w->setWindowTitle(caption);
    // Framing is done before the window is shown, so that it does not first appear with another
    // frame. A form without a panel or view is still opened, just not framed.
    if (TGCADPanel* p = w->GetMainCADPanel(); p && p->GetView())
        p->GetView()->FitAll(10, 10);
    // Without the main window the form is still shown further down, as a window with no parent.
    if (TMainWndLink* link = TMainWndLink::Instance()) {
        link->AddMDIChild(w);
        link->SetActiveChild(w);
    }
    w->show();
    // Sent last, when the new window has been registered and shown.
    m_Document->NotifyWindows(7);
}

void CCmdExecutor_CadWnd::DoCmd_View_New3D()
{
    if (TMainWndLink* link = TMainWndLink::Instance(); link && m_Document)
        link->Open3DView(nullptr, m_Document);
}

void CCmdExecutor_CadWnd::DoCmd_View_Altimetric()
{
    // A window of its own, as the 2D views (the main form shows it among its children).
    auto* w = new TFormVistaAltimetrica(nullptr, m_Document);
    w->setWindowTitle(m_CadWnd->windowTitle() + QLatin1Char(' ') + LoadLangString(22226));
    // The altimetric view is added to the main window but, unlike a new 2D view, is not made the
    // active child here.
    if (TMainWndLink* link = TMainWndLink::Instance())
        link->AddMDIChild(w);
    w->show();
}

void CCmdExecutor_CadWnd::DoCmd_Tool_Hatch()
{
    // The escape is sent before the tests, so it takes effect even when no dialog opens
    // afterwards.
    DoCmd_KeyDown_Escape(true);
    if (!m_Document || !CadManager())
        return;
    // A new hatch each time, its boundary starting from the selection.
    THatchEntityEditDlg dlg(m_CadWnd, false, m_Document);
    dlg.exec();
}

void CCmdExecutor_CadWnd::DoCmd_Tool_ImgCorrRefGrid()
{
    // Panel and view are tested before the tracker is created, so nothing has to be released on
    // the early return.
    TGCADPanel* panel = MainPanel();
    CGCadView* view = MainView();
    if (!panel || !view)
        return;
    // The tracker is handed to the panel, and no pointer to it is kept or deleted here.
    panel->SetTracker(new CTrackImageCorrRefGrid(m_Document, view), true);
    ResetTrackerModeCombo();
}

void CCmdExecutor_CadWnd::DoCmd_Tool_ImgCorrRefGridMoveVertex()
{
    CCadManager* m = CadManager();
    if (!m)
        return;
    // The selected grid; without one, the drawing's only grid. Among several the user must say
    // which by selecting it.
    CCadEntity* grid = m->FirstSelectEntityObj();
    // Just the first selected entity is looked at. If it is not a grid, the count must be exactly
    // 1: with two grids in the drawing and a polyline at the head of the selection, the result is
    // null and the command ends.
    if (!grid || grid->GetObjectID() != ECadObjType::ImageCorrRefGrid)
        grid = m->GetEntityCountByType(ECadObjType::ImageCorrRefGrid) == 1
                   ? m->FirstEntityObjByType(EWalkClass::ImageCorrRefGrid)
                   : nullptr;
    if (!grid)
        return;
    // Kept by its id across the escape, which lets the window's events run.
    const uint32_t euid = grid->AutoCreateEUID();
    DoCmd_KeyDown_Escape(false);
    // The search by id gives null if the grid was removed while the events ran; the old pointer
    // could not tell that. The test further down then ends the command.
    grid = dynamic_cast<CCadEntity*>(m->FindEntityByEUID(euid));
    // Panel and view are also read after the escape and not before it, for the same reason as the
    // grid.
    TGCADPanel* panel = MainPanel();
    CGCadView* view = MainView();
    if (!grid || !panel || !view)
        return;
    panel->SetTracker(new CTrackMovePtOfImageCorrRefGrid(m_Document, view, grid), true);
    ResetTrackerModeCombo();
}

// Takes up a finished polyline or arc again as a ghost under a drawing tracker. It needs exactly
// one selected entity, and one of another kind leads to nothing.
void CCmdExecutor_CadWnd::DoCmd_Edit_Continue()
{
    CCadManager* m = CadManager();
    CGCadView* view = MainView();
    if (!m || !view || m->GetSelEntityCount() != 1)
        return;
    CCadEntity* e = m->FirstSelectEntityObj();
    if (!e)
        return;
    if (e->GetObjectID() == ECadObjType::PLine) {
        // The ghost belongs to the unique_ptr until the document has filled it. On failure it is
        // deleted here; on success release() passes it to the window.
        auto ghost = std::make_unique<CGhostPLine>(view, 128, 128);
        // An output of SelPLineToGhost: it decides whether the polyline is continued as a polygon
        // or as an open line.
        bool closed = false;
        if (m_Document->SelPLineToGhost(ghost.get(), closed, false))
            m_CadWnd->SetPLineTracker(ghost.release(), closed ? PLINE_USAGE_POLYGON : PLINE_USAGE_OPEN, e);
    } else if (e->GetObjectID() == ECadObjType::Arc) {
        auto ghost = std::make_unique<CGhostArc>(view);
        if (m_Document->SelArcToGhost(ghost.get())) {
            // The mode has to be read in a statement of its own. Inside the call below, release()
            // could be evaluated before GetMode(), as C++ leaves the order of arguments open, and
            // the ghost pointer would then be null.
            const int mode = int(ghost->GetMode());
            m_CadWnd->SetCircleTracker(ghost.release(), mode, e);
        }
    }
}

void CCmdExecutor_CadWnd::DoCmd_Edit_Properties(int32_t id)
{
    if (id == 2010) {
        // Enter in a dialog or a field moves the focus on, as Tab does.
        QWidget* focus = QApplication::focusWidget();
        if (focus && !dynamic_cast<TGCADPanel*>(focus)) {
            // Qt takes ownership of a posted event and deletes it after delivery, so the event
            // must come from the heap and is not deleted here. It arrives later, through the event
            // loop, and the command itself ends at once.
            QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
            return;
        }
    }
    TGCADPanel* panel = MainPanel();
    CTrackerBase* t = panel ? panel->GetTracker() : nullptr;
    // With no tool, the selection tool or the pan tool active, both ids open the properties of the
    // selection, or do nothing when it is empty. With another tool active, 2010 reaches that tool
    // as the Enter key and 2009 has no effect.
    if (!t || dynamic_cast<CTrackSel*>(t) || dynamic_cast<CTrackPan*>(t)) {
        if (!m_Document->IsSelectionEmpty())
            ShowEntityProperties(m_CadWnd, m_Document);
    } else if (id == 2010) {
        int key = TRK_KEY_ENTER;
        panel->ForwardKeyToTracker(key);
    }
}

// The selection comes first. When it is empty the command is passed to the active tracker as the
// Delete key, so a running tool can react to it; when there is a selection, the tracker is not
// told.
void CCmdExecutor_CadWnd::DoCmd_Edit_Delete()
{
    if (m_Document->IsSelectionEmpty()) {
        TGCADPanel* panel = MainPanel();
        if (panel && panel->GetTracker()) {
            int key = TRK_KEY_DELETE;
            panel->ForwardKeyToTracker(key);
        }
        return;
    }
    m_Document->DeleteSelection(nullptr);
}

void CCmdExecutor_CadWnd::DoCmd_Edit_SelectByPolygon()
{
    SelectInsidePolygons(m_Document, m_CadWnd);
}

void CCmdExecutor_CadWnd::DoCmd_Edit_Fonts()
{
    m_Document->ShowFontsDialog(nullptr);
    // The view is regenerated however the dialog was closed, because its result is not reported
    // here. The font box is rebuilt after that, so it lists the fonts as the dialog left them.
    if (CGCadView* v = MainView())
        v->RegenerateAll();
    m_CadWnd->RemakeComboFont();
}

void CCmdExecutor_CadWnd::DoCmd_Edit_Layers()
{
    // The dialog is given the window's layer box; the second argument is true when the window has
    // none.
    m_Document->ShowLayersDialog(m_CadWnd->CBLayer, m_CadWnd->CBLayer == nullptr);
    m_CadWnd->RemakeComboLayer();
}

namespace {
// A picked entity's layer goes off, unless it is the current one: that stays on and the
// selection is cleared. The pick goes on either way.
bool HideLayerOfPickedEntity(DoSelectEntitiesExParams& params, CDocument* document, CCadEntity* entity)
{
    // Cleared first, so that a pick without a layer does not show the message of the pick before
    // it.
    params.PickPrompt1.clear();
    CLayer* layer = entity ? entity->GetLayer() : nullptr;
    CCadManager* m = document->GetCadManager();
    if (!layer || !m)
        return true;
    // Both messages are made before the document is changed, while the layer of the picked entity
    // is at hand.
    if (layer == m->GetLayerSelected()) {
        params.PickPrompt1 = FormatLangString(22912, layer->GetName());
        document->UnselectAll();
    } else {
        params.PickPrompt1 = FormatLangString(22911, layer->GetName());
        // This call works on the selection and is not given the layer, so it relies on the picked
        // entity being selected when the callback runs.
        document->HideLayersOfSelection(true);
    }
    return true;
}
} // namespace

void CCmdExecutor_CadWnd::DoCmd_Edit_LayersOffBySel()
{
    DoSelectEntitiesExParams params;
    params.ReturnIfSelection = false;
    params.ClearSelection = true;
    params.ToggleSelected = false;
    params.StartPrompt = LoadLangString(22910);
    params.PickPrompt2 = LoadLangString(22910);
    // The prompts after each pick are the callback's: it writes the layer it switched off.
    DoSelectEntitiesExParams* live = &params;
    // The callback receives the parameters as const, so it writes the prompt through the live
    // pointer to the local object. That object lasts until this method returns, longer than the
    // picking call that uses it.
    params.OnPick = [live](const DoSelectEntitiesExParams&, CDocument* d, CCadEntity* e) {
        return HideLayerOfPickedEntity(*live, d, e);
    };
    m_CadWnd->DoSelectEntitiesEx(params);
    // Rebuilt once after the picking has ended, as several layers may have been switched off by
    // then.
    m_CadWnd->RemakeComboLayer();
}

namespace {
// The distance offered next time: the last one given, or 10 while that is not a usable distance.
double g_LastPointsDistance = -1e100;
} // namespace

// The value sits in one variable for the whole program, so a distance given in one CAD window is
// offered in the others too. It is lost when the program ends.
void CCmdExecutor_CadWnd::RememberPointsDistance(double distance)
{
    g_LastPointsDistance = distance;
}

double CCmdExecutor_CadWnd::OfferedPointsDistance()
{
    const double d = g_LastPointsDistance;
    // The starting value of -1e100 fails the lower bound and gives 10. A remembered 2.5 is offered
    // again as 2.5, while 0, a negative number, an infinity or a NaN leads back to 10.
    return std::isfinite(d) && d >= -1e38 && d <= 1e38 && d > 0 ? d : 10.0;
}

void CCmdExecutor_CadWnd::DoCmd_Edit_SelectPointsByDistance()
{
    if (!HasCadManager())
        return;
    Prompt(20407, 0);
    if (CadManager()->GetSelCountByType(ECadObjType::PLine) > 0)
        Prompt(20412, 0);
    CTrackGetOneEntity pick(m_Document, MainView());
    SEntityPick e;
    // A cancelled pick and a finished one that delivers no entity end the command alike, before
    // the distance is asked for.
    if (!PickEntity(pick, kFilterPLines, e, true) || !e.Entity)
        return;
    // Goes into the question as the offered value and comes back as the answer. Cancelling the
    // question leaves the remembered distance as it was.
    double distance = OfferedPointsDistance();
    if (!m_Document->AskReal(LoadLangString(20408), LoadLangString(20409), distance))
        return;
    // Stored before the search, so the distance is offered again even if it finds no points. It is
    // stored as given; OfferedPointsDistance does the checking when it is read.
    RememberPointsDistance(distance);
    const int selected = m_Document->SelectPointsByDistance(e.Entity, distance);
    // The count takes the place of the %d in the loaded text, so 7 points appear as a plain 7. A
    // count of zero has a message of its own.
    if (selected > 0)
        Info(LoadLangString(20410).replace(QStringLiteral("%d"), QString::number(selected)));
    else
        Prompt(20411, 0);
}

// Replaces the selection by the points that its entities rest on. It works in two passes: the
// points are gathered while the old selection is walked, and the selection is changed afterwards,
// since clearing it earlier would leave nothing to walk.
void CCmdExecutor_CadWnd::DoCmd_Edit_SelectLinkedPoints()
{
    CCadManager* m = CadManager();
    if (!m)
        return;
    std::vector<CCadEntity*> found;
    std::unordered_set<CCadEntity*> seen;
    // Drops null pointers and repeats while the vector keeps the order of discovery. A point
    // shared by two polylines is met twice but listed once, because the second insert into the set
    // reports false.
    auto take = [&](CCadEntity* e) {
        if (e && seen.insert(e).second)
            found.push_back(e);
    };
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e)) {
        SVertex v;
        switch (e->GetObjectID()) {
        case ECadObjType::Point:
            take(e);
            break;
        case ECadObjType::PLine: {
            auto* pl = static_cast<CEntityPLine*>(e);
            // A vertex counts when the polyline can deliver it, and its pPoint may be null when no
            // point lies behind it; take ignores that.
            for (int i = 0; i < pl->GetVertexCount(); ++i)
                if (pl->GetVertexByPosition(i, v))
                    take(v.pPoint);
            break;
        }
        case ECadObjType::Arc: {
            auto* arc = static_cast<CEntityArc*>(e);
            // Runs through the three vertex getters by member pointer, so all of them get the same
            // treatment. A getter that returns false adds nothing.
            for (auto get : {&CEntityArc::GetVertex_1, &CEntityArc::GetVertex_2, &CEntityArc::GetVertex_3})
                if ((arc->*get)(v))
                    take(v.pPoint);
            break;
        }
        // A text without a parent, or with a parent that is not a point, turns into null in the
        // cast, and take drops it.
        case ECadObjType::Text:
            // A point's label stands for its point.
            take(dynamic_cast<CEntityPoint*>(static_cast<CEntityText*>(e)->GetParent()));
            break;
        // Other kinds contribute no point and simply lose their selection below.
        default:
            break;
        }
    }
    // Happens even when no point was found, so the command then ends with an empty selection.
    m_Document->UnselectAll();
    // Held until the method returns, so it covers the whole loop that selects the points one by
    // one.
    TUpdateLock lock(m);
    for (CCadEntity* e : found)
        e->SetSelected(true, false);
}

// Flips the panel's mode; the tick of 4400 follows at the next UpdateCommandSets.
void CCmdExecutor_CadWnd::DoCmd_Tool_CoordInput()
{
    if (TGCADPanel* p = MainPanel())
        p->SetCoordInputMode(!p->GetCoordInputMode());
}

// The selection tracker does the work itself: it is sent the Insert key. With another tracker
// active the key is not forwarded, since a drawing tool might give it a different meaning.
void CCmdExecutor_CadWnd::DoCmd_Tool_SelectionByCodes()
{
    TGCADPanel* p = MainPanel();
    if (p && dynamic_cast<CTrackSel*>(p->GetTracker())) {
        int key = TRK_KEY_INSERT;
        p->ForwardKeyToTracker(key);
    }
}
