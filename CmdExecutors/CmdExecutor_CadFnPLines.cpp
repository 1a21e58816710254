// The polyline edits of the CAD window: extend, cut, join, break, connect, square, add and delete
// vertices, project points, explode, closed figures and the outer boundary of points. The picks
// are made here; the change is the document's, one undo step each.
#include "CmdExecutors/CmdExecutor_CadWnd.h"

#include "CmdExecutors/InOutIntObject.h"
#include "app/core/LangSupport.h"
#include "cad/GCADPanel.h"
#include "cad/GCadForm.h"
#include "dialogs/ClosedFiguresFromLines.h"
#include "dialogs/FormContorno.h"
#include "dialogs/FormTagliaFigure.h"
#include "dialogs/FormUnisciPLine.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/TrackGetOneClick.h"
#include "platform/cadengine/TrackGetOneEntity.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>

#include <memory>

namespace {
// Passed as the elevation of ghost vertices that only serve the drawing.
constexpr double kUndefined = -1e100;
// How far from the pick the vertex of a polyline is looked for.
constexpr double kVertexRadius = 100;

// Null for no entity and for any other kind, so the cast is reached only after the type check.
// Callers must test the result.
CEntityPLine* AsPLine(CCadEntity* e)
{
    return e && e->GetObjectID() == ECadObjType::PLine ? static_cast<CEntityPLine*>(e) : nullptr;
}

// False for a null polyline as well as when no vertex is found within kVertexRadius, so v may be
// used only after true.
bool NearestVertex(const CEntityPLine* p, const T_POINT2D& at, SVertex& v)
{
    return p && p->GetNearestVertex(at.X, at.Y, kVertexRadius, v);
}
} // namespace

// Works in two stages: picks toggle polylines in the selection until Enter, then one more pick
// names the boundary to extend them to. The toggles act on the real selection and are not taken
// back when the command is cancelled.
void CCmdExecutor_CadWnd::DoCmd_CadFn_PLineExtend()
{
    if (!HasCadManager())
        return;
    CCadManager* m = CadManager();
    CTrackGetOneEntity pick(m_Document, MainView());
    SEntityPick picked;
    Prompt(445, 1);
    int r;
    for (;;) {
        Prompt(446);
        r = RunPick(&pick, kFilterPLines);
        if (r != kPickDone)
            break;
        // A second pick of the same polyline puts its selection back as it was.
        if (CEntityPLine* p = AsPLine(pick.GetEntitySel()))
            p->SetSelected(!p->ISSelected(), true);
    }
    // The loop ends on any result but kPickDone. Escape cancels here, while Enter goes on to the
    // boundary.
    if (r == kPickEscape) {
        ShowCommandEnd(false);
        return;
    }
    // The count is the manager's, so polylines selected before the command began are enough, even
    // if nothing was picked in the loop.
    if (m->GetSelPLineCount() == 0) {
        ShowCommandEnd(false);
        return;
    }
    Prompt(447);
    if (!PickEntity(pick, kFilterPLines, picked))
        return;
    CEntityPLine* boundary = AsPLine(picked.Entity);
    if (boundary)
        m_Document->ExtendPLine(boundary);
    ShowCommandEnd(boundary != nullptr);
    InvalidateAllViews();
}

// Shared by join and connect, which differ only in the prompts and the final document call. Each
// click does double duty: it names the polyline, and its position selects the vertex nearest to
// it. Nothing is changed until both picks have passed their checks.
void CCmdExecutor_CadWnd::PickTwoPLines(int titleId, int firstId, int secondId, bool connect)
{
    if (!HasCadManager())
        return;
    CTrackGetOneEntity pick(m_Document, MainView());
    SEntityPick a, b;
    Prompts(titleId, firstId);
    if (!PickEntity(pick, kFilterPLines, a))
        return;
    CEntityPLine* first = AsPLine(a.Entity);
    SVertex va, vb;
    if (!first || !NearestVertex(first, a.Position, va)) {
        ShowCommandEnd(false);
        return;
    }
    Prompt(secondId);
    if (!PickEntity(pick, kFilterPLines, b))
        return;
    CEntityPLine* second = AsPLine(b.Entity);
    // Picking the first polyline again is refused: the operation needs two different ones.
    if (!second || second == first || !NearestVertex(second, b.Position, vb)) {
        ShowCommandEnd(false);
        return;
    }
    // Both calls take the second polyline's vertex before the first's, the reverse of the order of
    // the polylines themselves.
    if (connect)
        m_Document->ConnectPLines(first, second, vb, va);
    else
        m_Document->JoinTwoPLines(first, second, vb, va);
    ShowCommandEnd(true);
    InvalidateAllViews();
}

// With two or more polylines selected the dialog handles them all together. With none or one, the
// selection is ignored and two polylines are picked instead.
void CCmdExecutor_CadWnd::DoCmd_CadFn_Join()
{
    if (!HasCadManager())
        return;
    const int count = CadManager()->GetSelPLineCount();
    if (count < 2) {
        PickTwoPLines(448, 449, 450, false);
        return;
    }
    TFormUnisciPLine dlg(m_Wnd);
    dlg.SetInfo(FormatLangString(550, count));
    dlg.cbChiudi->setChecked(true);
    dlg.cbSelOrder->setChecked(false);
    dlg.cbEntitaOriginali->setChecked(false);
    if (dlg.exec() != 1)
        return;
    // Two of the three boxes are passed negated. With the defaults set above (cbChiudi checked,
    // the other two not) the document receives true, true, true; checking cbEntitaOriginali turns
    // the first into false.
    m_Document->JoinSelectedPLines(!dlg.cbEntitaOriginali->isChecked(), dlg.cbChiudi->isChecked(),
                                   !dlg.cbSelOrder->isChecked());
    InvalidateAllViews();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Connect()
{
    PickTwoPLines(479, 480, 481, true);
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Break()
{
    if (!HasCadManager())
        return;
    CTrackGetOneEntity pick(m_Document, MainView());
    SEntityPick picked;
    Prompts(451, 452);
    if (!PickEntity(pick, kFilterPLines, picked))
        return;
    CEntityPLine* p = AsPLine(picked.Entity);
    if (!p) {
        ShowCommandEnd(false);
        return;
    }
    SVertex v;
    // The click can hit a long segment far from both its ends, so a polyline may be found and
    // still have no vertex near enough to break at.
    if (!NearestVertex(p, picked.Position, v)) {
        Prompt(498, 2);
        ShowCommandEnd(false);
        return;
    }
    m_Document->BreakPLine(p, v);
    ShowCommandEnd(true);
    InvalidateAllViews();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Orthogonalize()
{
    if (!HasCadManager())
        return;
    m_Document->OrthogonalizeSelection();
    InvalidateAllViews();
}

// The outer loop picks a segment, the inner one collects clicks in a ghost polyline, and the
// document gets them together on Enter. The polyline itself stays untouched while points are being
// clicked.
void CCmdExecutor_CadWnd::DoCmd_CadFn_VertexAdd()
{
    if (!HasCadManager())
        return;
    CTrackGetOneEntity pick(m_Document, MainView());
    CTrackGetOneClick click(m_Document, MainView());
    SEntityPick picked;
    Prompt(453, 1);
    for (;;) {
        Prompt(454);
        if (!PickEntity(pick, kFilterPLines, picked))
            break;
        CEntityPLine* p = AsPLine(picked.Entity);
        if (!p)
            continue;
        // New vertices need a segment to go into, so a pick without both end vertices is reported
        // and asked for again.
        if (!picked.SegmentStart.hVertex || !picked.SegmentEnd.hVertex) {
            Prompt(499, 2);
            continue;
        }
        // References into picked, so they hold only until the next PickEntity writes to it; b is
        // still needed for the insertion at the end of the round.
        const SVertex& a = picked.SegmentStart;
        const SVertex& b = picked.SegmentEnd;
        auto ghost = std::make_unique<CGhostPLine>(m_CadWnd->GetMainCADPanel()->GetView(), 128, 128);
        // The ghost starts as A, A, B: vertex 0 is fixed, vertex 1 is the copy that moves, and
        // vertex 2 closes the line to the far end.
        ghost->AddVertex(a.X, a.Y, kUndefined);
        ghost->AddVertex(a.X, a.Y, kUndefined);
        ghost->AddVertex(b.X, b.Y, kUndefined);
        SetGhost(ghost.get());
        // Position of the moving copy, which the next click turns into a fixed point.
        int index = 1;
        bool escaped = false;
        for (;;) {
            Prompt(455);
            const int r = RunPick(&click, kFilterAll);
            if (r == kPickEnter)
                break;
            if (r != kPickDone) {
                escaped = true;
                break;
            }
            const T_POINT2D c = click.GetCoords();
            ghost->SetVertex(index, c.X, c.Y, click.GetQuota());
            // Only a snap to a point entity leaves a reference in the ghost vertex; a snap to
            // anything else gives just the coordinates.
            CBaseEntity* snapped = click.GetSnappedEUID() ? CadManager()->FindEntityByEUID(click.GetSnappedEUID()) : nullptr;
            if (snapped && snapped->GetObjectID() == ECadObjType::Point)
                ghost->SetPointRef(index, snapped->GetEUID());
            // After the first click c1 the ghost is A, c1, A's old follower B: index becomes 2, B
            // is cut off, and c1 and B are added, giving A, c1, c1, B. A second click c2 gives A,
            // c1, c2, c2, B.
            ++index;
            // The ghost shows A, the new points, a copy following the cursor and B.
            while (ghost->GetVertexCount() > index)
                ghost->DeleteVertex(ghost->GetVertexCount() - 1);
            ghost->AddVertex(c.X, c.Y, kUndefined);
            ghost->AddVertex(b.X, b.Y, kUndefined);
            SetGhost(ghost.get());
        }
        // Must run on both ways out of the inner loop, before the unique_ptr destroys the ghost
        // that was handed over as a plain pointer.
        ClearGhost();
        // Escape drops the points clicked for this segment and ends the whole command; insertions
        // from earlier rounds stay.
        if (escaped) {
            ShowCommandEnd(true);
            return;
        }
        // Only the clicked points remain: not A, nor the moving copy and B.
        ghost->DeleteVertex(ghost->GetVertexCount() - 1);
        // With two clicks, A, c1, c2, c2, B is reduced to c1, c2. The two at the end go first,
        // then A at index 0.
        ghost->DeleteVertex(ghost->GetVertexCount() - 1);
        ghost->DeleteVertex(0);
        // Enter without a click leaves the initial A, A, B, which the three deletions empty, so
        // there is nothing to insert.
        if (ghost->GetVertexCount() > 0)
            m_Document->InsertVerticesFromGhost(p, ghost.get(), b);
        InvalidateAllViews();
    }
    ShowCommandEnd(true);
}

// Each pick deletes at once, so ending the loop takes nothing back. A pick with no vertex in reach
// only shows a message, and the loop goes on.
void CCmdExecutor_CadWnd::DoCmd_CadFn_VertexDelete()
{
    if (!HasCadManager())
        return;
    CTrackGetOneEntity pick(m_Document, MainView());
    SEntityPick picked;
    Prompt(456, 1);
    for (;;) {
        Prompt(457);
        if (!PickEntity(pick, kFilterPLines, picked))
            break;
        CEntityPLine* p = AsPLine(picked.Entity);
        if (!p)
            continue;
        SVertex v;
        if (NearestVertex(p, picked.Position, v))
            m_Document->DeleteVertex(p, v, nullptr);
        else
            Prompt(498, 2);
        InvalidateAllViews();
    }
    ShowCommandEnd(true);
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_PointsProject()
{
    CCadManager* m = m_Document->GetCadManager();
    // Starts from the points already selected and follows each toggle below. The number is used
    // only in the question put to the user; the projection does not receive it.
    int n = m ? m->GetSelCountByType(ECadObjType::Point) : 0;
    if (!m)
        return;
    CTrackGetOneEntity pick(m_Document, MainView());
    SEntityPick picked;
    Prompt(458, 1);
    for (;;) {
        Prompt(459);
        const int r = RunPick(&pick, kFilterPoints);
        if (r == kPickEnter)
            break;
        if (r != kPickDone)
            return;
        CCadEntity* e = pick.GetEntitySel();
        if (e && e->GetObjectID() == ECadObjType::Point) {
            const bool now = !e->ISSelected();
            e->SetSelected(now, true);
            // Picking a selected point again removes it, so the count can also go down.
            n += now ? 1 : -1;
        }
    }
    Prompt(460);
    if (!PickEntity(pick, kFilterPLinesArcs, picked)) {
        ShowCommandEnd(false);
        return;
    }
    CCadEntity* target = picked.Entity;
    // The kind is checked again after the filtered pick, as only a polyline or an arc may reach
    // the projection.
    if (!target || (target->GetObjectID() != ECadObjType::PLine && target->GetObjectID() != ECadObjType::Arc)) {
        Prompt(499, 2);
        ShowCommandEnd(false);
        return;
    }
    const int answer = brvMsgBox(m_Wnd, FormatLangString(906, n),
                                 QCoreApplication::applicationName(),
                                 MB_YESNOCANCEL | MB_ICONQUESTION | MB_TOPMOST);
    // Cancel and a result of zero or less both stop here. Yes and No both project; they differ
    // only in the flag passed on.
    if (answer == IDCANCEL || answer <= 0) {
        ShowCommandEnd(false);
        return;
    }
    m_Document->ProjectPointsOnPLine(target, answer == IDYES);
    ShowCommandEnd(true);
    InvalidateAllViews();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_PLineExplode()
{
    m_Document->ExplodeSelectedPLines(true);
    InvalidateAllViews();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_OuterBoundary()
{
    if (!HasCadManager())
        return;
    m_Document->CreateOuterBoundaryOfPoints();
    InvalidateAllViews();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Trim()
{
    if (!HasCadManager())
        return;
    // Declared before the dialog so that it is destroyed after it: the dialog holds a pointer to
    // it.
    CInOutIntObject input(m_Wnd, m_Document);
    TFormTagliaFigure dlg(m_Wnd);
    dlg.SetInOut(&input);
    dlg.SetCadManager(CadManager());
    dlg.cbEntitaOriginali->setChecked(false);
    dlg.rbInterpolaQuota->setChecked(true);
    dlg.rbQuotaDaTrg->setChecked(false);
    dlg.rbQuotaFissa->setChecked(false);
    dlg.QuotaFissa->clear();
    if (dlg.exec() != 1)
        return;
    // The numbers do not follow the order of the buttons: rbInterpolaQuota gives 1, rbQuotaDaTrg
    // gives 3, and 2 is what remains for rbQuotaFissa. The fixed elevation is passed in every
    // mode.
    const int mode = dlg.rbInterpolaQuota->isChecked() ? 1 : dlg.rbQuotaDaTrg->isChecked() ? 3 : 2;
    m_Document->TrimPLines(dlg.GetCuttingEntity(), !dlg.cbEntitaOriginali->isChecked(), mode, dlg.GetFixedElevation(),
                           nullptr);
    InvalidateAllViews();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_PolygonCreate()
{
    if (!HasCadManager())
        return;
    CInOutIntObject input(m_Wnd, m_Document);
    TFormContorno dlg(m_Wnd);
    dlg.SetInOut(&input);
    dlg.SetDocument(m_Document);
    dlg.ckDefColor->setChecked(false);
    dlg.ckDefThick->setChecked(false);
    if (dlg.exec() == 1) {
        const int mode = dlg.GetMode();
        RunClosedFiguresFromLines(m_Wnd, m_Document, dlg.GetPointX(), dlg.GetPointY(), mode,
                                  dlg.ckDefColor->isChecked(), dlg.ckDefThick->isChecked());
    }
    // Runs after Cancel too, so opening this dialog always costs the user the current selection.
    m_Document->UnselectAll();
    InvalidateAllViews();
}
