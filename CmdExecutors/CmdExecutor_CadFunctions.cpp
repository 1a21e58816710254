// The CAD functions of the CAD window driven by picks: rotating, scaling, mirroring and moving
// the selection, re-aligning a building survey, placing references and the zoomed detail; and
// the functions whose document operation or dialog the program does not have yet, which say so
// (warning 3101) and count as handled. The polyline edits are in CmdExecutor_CadFnPLines.cpp.
#include "CmdExecutors/CmdExecutor_CadWnd.h"

#include "CmdExecutors/InOutIntObject.h"
#include "platform/cadengine/CadManager.h"
#include "dialogs/FormCreaParticolare.h"
#include "survey/pointdialogs/FormCreaPunti.h"
#include "survey/pointdialogs/FormImpostaQuota.h"
#include "survey/sortbyprj/SortPtsByPrjCommand.h"
#include "platform/cadengine/EntityPLine.h"
#include "terrain/earthworks/FormPiazzola.h"
#include "terrain/earthworks/ScaviSpianamenti.h"
#include "terrain/models/DlgTraslaTriangolazioni.h"
#include "transform/rototransl/ModalRunner.h"
#include "transform/translate/FormTrasformaRilEdificio.h"
#include "cad/GCADPanel.h"
#include "cad/GCadForm.h"
#include "document/Document.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/TrackGetOneClick.h"
#include "platform/cadengine/TrackGetOneEntity.h"
#include "platform/cadengine/TrackMirrorSel.h"
#include "platform/cadengine/TrackRotateSel.h"
#include "platform/cadengine/TrackZoomSel.h"

#include <QCheckBox>

#include <cmath>
#include <memory>

namespace {
constexpr double kUndefined = -1e100;
// Two clicks nearer than this in x and in y give no reference for a rotation or a scale.
constexpr double kCoincident = 0.001;
} // namespace

// ---- rotate, scale, mirror ----

void CCmdExecutor_CadWnd::TransformSelectionByPicks(int32_t id)
{
    struct SRow {
        int32_t id;
        int title, first, second, third;
    };
    static constexpr SRow rows[] = {{3803, 417, 418, 419, 420}, {3804, 421, 422, 423, 424}, {3805, 425, 426, 427, 428}};
    const SRow* row = nullptr;
    for (const SRow& r : rows)
        if (r.id == id)
            row = &r;
    if (!row || !HasCadManager())
        return;
    CDocument* doc = m_CadWnd->GetDocument();
    CGCadView* view = m_CadWnd->GetMainCADPanel()->GetView();
    CTrackGetOneClick click(doc, view);
    T_POINT2D c, r;
    Prompts(row->title, row->first);
    if (!PickPoint(click, c))
        return;
    Prompt(row->second);
    if (!PickPoint(click, r))
        return;
    // The mirror takes its axis from the first click and the tool; the second click only confirms.
    std::unique_ptr<CTrackerBase> tracker;
    if (id == 3805)
        tracker = std::make_unique<CTrackMirrorSel>(doc, view, c);
    else if (std::fabs(c.X - r.X) > kCoincident || std::fabs(c.Y - r.Y) > kCoincident) {
        if (id == 3803)
            tracker = std::make_unique<CTrackRotateSel>(doc, view, c, r);
        else
            tracker = std::make_unique<CTrackZoomSel>(doc, view, c, r);
    }
    if (tracker) {
        Prompt(row->third);
        m_CadWnd->RUN_Modal_Tracker(m_CadWnd, false, kPickEnter, tracker.get(), kFilterAll, false);
    }
    ShowCommandEnd(tracker != nullptr);
    InvalidateAllViews();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Rotate()
{
    TransformSelectionByPicks(3803);
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Scale()
{
    TransformSelectionByPicks(3804);
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Mirror()
{
    TransformSelectionByPicks(3805);
}

// ---- move by two clicks ----

bool CCmdExecutor_CadWnd::PickTwoPoints(int title, int first, int second, T_POINT2D& a, T_POINT2D& b)
{
    TGCADPanel* panel = m_CadWnd->GetMainCADPanel();
    CTrackGetOneClick click(m_CadWnd->GetDocument(), panel->GetView());
    Prompts(title, first);
    if (!PickPoint(click, a))
        return false;
    // The rubber band from A follows the cursor to the second click.
    CGhostPLine ghost(panel->GetView());
    ghost.AddVertex(a.X, a.Y, kUndefined);
    ghost.AddVertex(a.X, a.Y, kUndefined);
    panel->SetGhost(&ghost, 0);
    panel->DrawGhostNow();
    Prompt(second);
    click.m_Pole = a;
    click.SetLastPoint(a.X, a.Y);
    const bool picked = PickPoint(click, b);
    ClearGhost();
    return picked;
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Translate2D()
{
    if (!HasCadManager())
        return;
    CDocument* doc = m_CadWnd->GetDocument();
    T_POINT2D a, b;
    if (!PickTwoPoints(468, 469, 470, a, b))
        return;
    if (b.X - a.X != 0 || b.Y - a.Y != 0)
        doc->TranslateSelection(false, nullptr, b.X - a.X, b.Y - a.Y, kUndefined);
    ShowCommandEnd(true);
    InvalidateAllViews();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_AreaDivision()
{
    // The figure-operations module does the division; the window only hands the command on. With
    // no module that registered the name, the call finds nothing to run and nothing happens.
    ExecuteByName(nullptr, QString::fromLatin1(kAreaDivisionCommand), 0);
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_PointsCreate()
{
    if (m_Document->GetCadManager())
        ExecuteCreaPuntiDialog(m_Document);
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_PLinePrjOverTin()
{
    if (CCadManager* m = m_Document->GetCadManager())
        m_Document->ProjectPolylinesOnTin(m->GetActiveTriangles());
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Pitch()
{
    if (!m_Document->GetCadManager())
        return;
    CInOutIntObject input(m_Wnd, m_Document); // the dialog's picks, freed with the handler
    TFormPiazzola dlg(m_Wnd);
    TGCadForm* wnd = m_Wnd;
    dlg.SetCursorSink([wnd](double x, double y) { wnd->ShowGraphicCursorAt(x, y); });
    dlg.SetInOutObject(&input);
    dlg.SetCadManager(m_Document->GetCadManager());
    dlg.FillModelList();
    if (dlg.exec() == QDialog::Accepted) {
        // OK asks for both; should either be gone since, nothing is designed.
        CEntityPLine* perimeter = dlg.GetPerimeter();
        I3DModel* model = dlg.GetModel();
        if (perimeter && model)
            DesignPadSlopes(MainView(), m_Document, model, perimeter, !dlg.ckClean->isChecked(), &dlg);
    }
    dlg.FreeSideRecords();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_PrjBuildingSurvey()
{
    if (HasCadManager())
        TransformBuildingSurvey();
}

void CCmdExecutor_CadWnd::TransformBuildingSurvey()
{
    CDocument* doc = m_CadWnd->GetDocument();
    TFormTrasformaRilEdificio dlg(m_Wnd);
    dlg.rbCalcolaRetta->setChecked(true);
    if (RunRotoTraslaModal(dlg) != QDialog::Accepted)
        return;
    if (!dlg.rbRettaManuale->isChecked()) {
        T_POINT2D first, second;
        if (!doc->FitLineToPoints(first, second))
            return; // fewer than two distinct points: no line
        if (dlg.rbCalcolaRetta->isChecked())
            doc->TransformBuildingSurvey(first.X, first.Y, second.X, second.Y);
        else
            doc->AddLineThroughPoints(true, first, second);
        InvalidateAllViews();
        return;
    }
    T_POINT2D a, b;
    if (!PickTwoPoints(562, 563, 564, a, b))
        return;
    doc->TransformBuildingSurvey(a.X, a.Y, b.X, b.Y);
    ShowCommandEnd(true);
    InvalidateAllViews();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_ImpostaQuota()
{
    if (!m_Document->GetCadManager())
        return;
    CInOutIntObject input(m_Wnd, m_Document); // the dialog's picks, freed with the handler
    ExecuteImpostaQuotaDialog(m_Wnd, m_Document, &input);
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_SortByPrj()
{
    if (m_Document->GetCadManager())
        RunSortPointsByProjection(m_Document, m_Wnd, m_Wnd);
}

// ---- references ----

void CCmdExecutor_CadWnd::DoCmd_CadFn_RefSetClipTo()
{
    if (!HasCadManager())
        return;
    CTrackGetOneEntity pick(m_Document, MainView());
    SEntityPick picked;
    Prompts(466, 467);
    if (!PickEntity(pick, kFilterPLines, picked))
        return;
    const bool pline = picked.Entity && picked.Entity->GetObjectID() == ECadObjType::PLine;
    if (pline)
        m_Document->SetClipEntityOfSelectedReferences(picked.Entity);
    ShowCommandEnd(pline);
    InvalidateAllViews();
}

void CCmdExecutor_CadWnd::PlaceReferences(int titleId, bool absolute)
{
    if (!HasCadManager())
        return;
    // Told before the point is asked for: a reference past the depth will not be made there.
    if (!m_Document->CanReferenceSelection())
        return;
    CTrackGetOneClick click(m_Document, MainView());
    T_POINT2D p;
    Prompts(titleId, 462);
    if (!PickPoint(click, p))
        return;
    m_Document->CreateReferences(nullptr, nullptr, absolute, p.X, p.Y, 1.0, 1.0);
    ShowCommandEnd(true);
    InvalidateAllViews();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_RefMakeAbs()
{
    PlaceReferences(461, true);
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_RefMakeRel()
{
    PlaceReferences(463, false);
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_RefSetOrigin()
{
    if (!HasCadManager())
        return;
    CTrackGetOneClick click(m_Document, MainView());
    T_POINT2D p;
    Prompts(464, 465);
    if (!PickPoint(click, p))
        return;
    m_Document->SetSelectionOrigin(p.X, p.Y);
    ShowCommandEnd(true);
    InvalidateAllViews();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_RefMakeZoomed()
{
    if (!HasCadManager())
        return;
    CInOutIntObject input(m_Wnd, m_Document); // the dialog's picks, freed with the handler
    RunZoomedDetailDialog(m_Wnd, m_Document, MainView(), &input);
    InvalidateAllViews();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_PointByCogo(int32_t id)
{
    // The window's computed-point entry (kinds 0 to 5 in id order) says itself whether it is there.
    if (HasCadManager())
        m_CadWnd->SpecialNewPoint(id - 3843);
}

void CCmdExecutor_CadWnd::DoCmd_Tin_Translate()
{
    if (m_Document->GetCadManager())
        TDlgTraslaTriangolazioni::Execute(m_Wnd, m_Document);
}
