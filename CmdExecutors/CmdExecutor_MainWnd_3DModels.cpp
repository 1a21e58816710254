/*
 * Runs the commands that delete, rebuild, merge, recolour and display the terrain models of a
 * drawing, and selects the entities a model was made from. Execute takes the ids that Handles
 * knows and gives the rest to the base class; Handle then picks the method for the active
 * document. No model is remembered between commands: the methods ask the CAD manager for the
 * active one or let a dialog choose. Where a method changes a model directly, it marks the
 * document as modified and repaints, while rebuilding and the advanced merge are left to the
 * document.
 */
#include "CmdExecutors/CmdExecutor_MainWnd_3DModels.h"

#include "CmdExecutors/InOutIntObject.h"
#include "app/core/LangSupport.h"
#include "dialogs/FrameSelColor.h"
#include "document/Document.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainWndLink.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/I3DModel.h"
#include "platform/cadengine/Layer.h"
#include "platform/com/SmartRef.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/strings/StripString.h"
#include "platform/ui/MessageBox.h"
#include "terrain/models/DlgTINsMgr.h"
#include "terrain/models/FormMergeModelli.h"
#include "terrain/models/FormSimpleMerge.h"
#include "terrain/models/FormTrgColorByPLine.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRadioButton>

#include <cmath>
#include <vector>

namespace {

const QString kModelNameChars = QStringLiteral("_.()");

QString Title()
{
    return QCoreApplication::applicationName();
}

void Repaint(CCadManager* m)
{
    m->DoRepaint();
    m->DoRemakeDispList();
    m->TestAndRepaint();
}

// Both merges put model names through this same stripping before using them to identify a model,
// so the two must keep sharing it.
QString CleanModelName(const QString& name)
{
    return brvStripStringW(name, 99, false, kModelNameChars);
}

} // namespace

CCmdExecutor_MainWnd_3DModels::CCmdExecutor_MainWnd_3DModels(TMainForm* mainForm) : m_MainForm(mainForm)
{
    // Q_ASSERT_X checks in debug builds only. The methods use the pointer without testing it, so
    // the caller must pass a valid window that outlives this object.
    Q_ASSERT_X(m_MainForm != nullptr, "CmdExecutor_MainWnd_3DModels", "m_MainForm != NULL");
}

// Must list the same ids as the switch in Handle: an id that is only here would count as executed
// without doing anything, and one that is only there would never arrive.
bool CCmdExecutor_MainWnd_3DModels::Handles(int32_t id)
{
    switch (id) {
    case 4000: case 4001: case 4002: case 4003: case 4004: case 4005: case 4006: case 4007: case 4008:
    case 4012: case 4014: case 4015: case 4016: case 4017: case 4019:
        return true;
    default:
        return false;
    }
}

bool CCmdExecutor_MainWnd_3DModels::Execute(TCommandInvokePath* path, int32_t id, intptr_t parameter)
{
    if (!Handles(id))
        return CCmdExecutorBase::Execute(path, id, parameter);
    // An exception thrown by a command ends here as a message with the command's id. The command
    // still counts as handled, so Execute returns true in that case too.
    try {
        Handle(id, m_MainForm->GetActiveDocument());
    } catch (...) {
        brvMsgBox(nullptr, FormatLangString(95020, id), QString(), MB_OK | MB_ICONERROR);
    }
    return true;
}

bool CCmdExecutor_MainWnd_3DModels::ShiftHeld() const
{
    // Asks the window system for the keys as they are at this moment, not as they were at the last
    // event Qt processed.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

void CCmdExecutor_MainWnd_3DModels::Handle(int32_t id, CDocument* document)
{
    // Without a document or its CAD manager every command ends here without a message, so the
    // methods below can rely on both being there.
    CCadManager* m = document ? document->GetCadManager() : nullptr;
    if (!m)
        return;
    switch (id) {
    // Ids 4000, 4001 and 4003 share one editor call and differ only in the number passed: 3, 2 and
    // 1.
    case 4000:
        m_MainForm->EditTin(document, 3);
        break;
    case 4001:
        m_MainForm->EditTin(document, 2);
        break;
    case 4003:
        m_MainForm->EditTin(document, 1);
        break;
    case 4002:
        TinDelete(document, m);
        break;
    case 4004:
        TinTriangulateRedo(document, m);
        break;
    case 4005: case 4006: case 4007: case 4008:
        TinToggleView(document, m, id);
        break;
    case 4012:
        TinMergeAdvanced(document, m);
        break;
    case 4014:
        TinColorsReset(document, m);
        break;
    case 4015:
        TinColorsByPolygon(document, m);
        break;
    case 4016:
        TinMergeSimple(document, m);
        break;
    case 4017:
        TinManager(document, m);
        break;
    case 4019:
        TinSelectSourceEntities(document, m);
        break;
    }
}

void CCmdExecutor_MainWnd_3DModels::TinDelete(CDocument* document, CCadManager* m)
{
    CEntityTriangles* tin = m->GetActiveTriangles();
    // A model marked against deletion is left alone before the user is asked anything.
    if (!tin || tin->IsNoDelete())
        return;
    if (brvMsgBox(m_MainForm, FormatLangString(1003, tin->GetName()), Title(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Deleting the object cannot be taken back, so the document is asked after the user's Yes; if
    // it refuses, nothing has changed yet.
    if (!document->OnIrreversibleChangeAsk(true))
        return;
    delete tin;
    // The deleted model was the active one, and its pointer must not stay in use. The first TIN
    // still in the drawing takes its place, or null when none is left.
    m->SetActiveTriangles(static_cast<CEntityTriangles*>(m->FirstEntityObjByType(EWalkClass::Triangles)));
    document->SetModifiedFlag();
    m_MainForm->RefreshModelList();
    Repaint(m);
}

// Rebuilds the active TIN from its recorded sources, passing on its own name, layer, colour, pen
// thickness and mode. A TIN barred from rebuilding or without a layer is left as it is.
void CCmdExecutor_MainWnd_3DModels::TinTriangulateRedo(CDocument* document, CCadManager* m)
{
    CEntityTriangles* tin = m->GetActiveTriangles();
    if (!tin || tin->GetNoRebuild() || !tin->GetLayer())
        return;
    const tagCOLORSTRUCT color = tin->GetColor();
    // Stays 0 unless the TIN's integer option 4 is switched on; then its real option 0 is passed
    // to the triangulation instead.
    double maxEdge = 0;
    if (TSmartRef<ITrgManager> mgr = TSmartRef<ITrgManager>::Adopt(tin->GetTRGManagerObject()))
        if (mgr->GetIntOption(4) != 0)
            maxEdge = mgr->GetRealOption(0);
    const std::vector<gcUNIQUEID>* ids = tin->GetListOfSourceEntityIDs(false);
    if (ids && !ids->empty()) {
        // The ids are copied first, so that the selection calls work on a list of their own,
        // whatever happens to the TIN's. When the TIN records no sources, the current selection is
        // left untouched.
        const std::vector<gcUNIQUEID> copy = *ids;
        document->UnselectAll();
        document->SelectEnumeratedEntities(copy, nullptr);
    }
    // The pen thickness is scaled down by a million for this call: a stored 250000 is passed as
    // 0.25.
    document->Triangola(m_MainForm, tin->GetName(), tin->GetLayer()->GetName(), color, tin->GetPenThick() * 0.000001,
                        tin->GetTrgMode(), maxEdge, true);
    // The history is dropped once the triangulation has run, so the rebuild cannot be undone.
    document->ClearUndo();
}

void CCmdExecutor_MainWnd_3DModels::TinToggleView(CDocument* document, CCadManager* m, int32_t id)
{
    CEntityTriangles* tin = m->GetActiveTriangles();
    if (!tin)
        return;
    // Each id flips one flag of the active TIN, so running the same command twice restores the
    // former view.
    switch (id) {
    case 4005:
        tin->SetFastDraw(!tin->GetFastDraw());
        break;
    case 4006:
        tin->SetHideEdges(!tin->GetHideEdges());
        break;
    case 4007:
        tin->SetHiliteConstraints(!tin->GetHiliteConstraints());
        break;
    case 4008:
        tin->SetShade(!tin->GetShade());
        break;
    }
    // Saved with the TIN but outside undo: without the mark closing would not offer to save.
    document->SetModifiedFlag();
    tin->Invalidate();
    Repaint(m);
}

void CCmdExecutor_MainWnd_3DModels::TinMergeAdvanced(CDocument* document, CCadManager* m)
{
    // Declared before the dialog that receives its address, so it is destroyed after it.
    CInOutIntObject inOut(nullptr, document);
    TFormMergeModelli dialog(m_MainForm);
    dialog.SetInOutObject(&inOut);
    dialog.SetCadManager(m);
    if (dialog.exec() == QDialog::Accepted) {
        CEntityPLine* perimeter = dialog.GetPerimeter();
        CEntityTriangles* source = dialog.GetSourceModel();
        CEntityTriangles* other = dialog.GetMergeModel();
        // The merge needs the perimeter and both models. It gets names rather than pointers, with
        // the merge model first and the source model second.
        if (perimeter && source && other)
            document->MergeTins(perimeter, CleanModelName(other->GetName()), CleanModelName(source->GetName()),
                                dialog.GetParams());
    }
    // Runs after Cancel too, so the list is brought up to date whatever the dialog did.
    m_MainForm->RefreshModelList();
}

void CCmdExecutor_MainWnd_3DModels::TinColorsReset(CDocument* document, CCadManager* m)
{
    // Asks for the active model through the general I3DModel interface, so this command is not
    // limited to TINs as the ones around it are.
    I3DModel* model = m->GetActive3DModel();
    if (!model)
        return;
    if (brvMsgBox(m_MainForm, FormatLangString(904, model->I3DModel_GetName()), Title(),
                  MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    model->I3DModel_ResetColors();
    document->SetModifiedFlag();
    m_MainForm->RefreshModelList();
    Repaint(m);
}

// Colours the triangles of the active TIN that lie under the selected polylines. The polylines are
// first gathered as plan rings with a colour each, then every triangle is tested by its centroid,
// so a triangle cut by an outline is coloured whole or not at all.
void CCmdExecutor_MainWnd_3DModels::TinColorsByPolygon(CDocument* document, CCadManager* m)
{
    CEntityTriangles* tin = m->GetActiveTriangles();
    if (!tin)
        return;
    TFormTrgColorByPLine dialog(m_MainForm);
    dialog.rbColore->setChecked(true);
    dialog.TrgColor->Init(m, true, false);
    dialog.TrgColor->SetColor(m->GetDefaultColor());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The choices are read once the dialog is accepted: either each polygon brings its own colour,
    // or the one picked in the dialog serves for all.
    const bool fromPolygon = dialog.rbColorePLine->isChecked();
    tagCOLORSTRUCT fixed;
    dialog.TrgColor->GetColor(fixed);

    struct SPolygon {
        std::vector<T_POINT2D> ring;
        tagCOLORSTRUCT color;
    };
    std::vector<SPolygon> polygons;
    for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::PLine); e;
         e = m->NextSelectEntityObjByType(e, EWalkClass::PLine)) {
        auto* pl = dynamic_cast<CEntityPLine*>(e);
        if (!pl)
            continue;
        SPolygon p;
        SVertex v;
        // Only X and Y of the vertices are taken; the test is made in plan and heights play no
        // part.
        for (bool ok = pl->FirstVertex(v); ok; ok = pl->NextVertex(v))
            p.ring.push_back({v.X, v.Y});
        p.color = fromPolygon ? pl->GetColor() : fixed;
        // A polyline without vertices is dropped, so the later test always gets a ring with at
        // least one point.
        if (!p.ring.empty())
            polygons.push_back(std::move(p));
    }
    TSmartRef<ITrgManager> mgr = TSmartRef<ITrgManager>::Adopt(tin->GetTRGManagerObject());
    if (!mgr)
        return;
    bool changed = false;
    // One walk over the triangles; the last polygon holding the centroid wins, as a walk per
    // polygon would leave it.
    for (uint32_t h = mgr->FirstTriangle(); h; h = mgr->NextTriangle(h)) {
        STrgTriangle t;
        // A triangle that cannot be read or that lacks a vertex handle has no centroid and is
        // passed over.
        if (FAILED(mgr->GetTriangle(h, &t)) || !t.vertex[0] || !t.vertex[1] || !t.vertex[2])
            continue;
        T_POINT2D c{0, 0};
        bool usable = true;
        for (uint32_t vh : t.vertex) {
            STrgVertex v;
            if (FAILED(mgr->GetVertex(vh, &v)))
                v.x = v.y = -1e100;
            // The comparison is written as a negated "within range" so that NaN, which fails every
            // comparison, is rejected as well. The -1e100 given to an unreadable vertex is also
            // out of range and rules out the whole triangle.
            if (!(std::fabs(v.x) <= 1e45 && std::fabs(v.y) <= 1e45)) {
                usable = false;
                break;
            }
            // Each vertex adds a third of its coordinates: x values of 0, 3 and 6 add 0, 1 and 2
            // and give a centroid at 3.
            c.X += v.x / 3.0;
            c.Y += v.y / 3.0;
        }
        if (!usable)
            continue;
        const tagCOLORSTRUCT* chosen = nullptr;
        for (const SPolygon& p : polygons)
            if (lcInPolyL(c, p.ring.data(), int(p.ring.size()), false))
                chosen = &p.color;
        // Triangles take a palette index, so only a palette colour is applied. If the last polygon
        // holding the centroid has another kind of colour, the triangle keeps its own, even when
        // an earlier polygon had a palette colour.
        if (chosen && chosen->kind == gcCOLOR_PALETTE) {
            mgr->SetTriangleColor(h, chosen->value[0]);
            changed = true;
        }
    }
    // The document counts as modified only if a triangle got a colour; the repaint follows in
    // either case.
    if (changed)
        document->SetModifiedFlag();
    tin->Invalidate();
    Repaint(m);
}

// Merges one model into another in place: the source model receives the merged triangulation, and
// the other model is not removed here.
void CCmdExecutor_MainWnd_3DModels::TinMergeSimple(CDocument* document, CCadManager* m)
{
    TFormSimpleMerge dialog(m_MainForm);
    dialog.SetCadManager(m);
    if (dialog.exec() == QDialog::Accepted) {
        CEntityTriangles* source = dialog.GetSourceModel();
        CEntityTriangles* other = dialog.GetMergeModel();
        // Both models are looked up again in this CAD manager by their stripped names. A name that
        // is not found gives null, and the merge is skipped.
        source = source ? m->GetTrianglesByName(CleanModelName(source->GetName())) : nullptr;
        other = other ? m->GetTrianglesByName(CleanModelName(other->GetName())) : nullptr;
        // Two choices that lead to the same model are refused, since it would be merged with
        // itself.
        if (source && other && source != other) {
            TSmartRef<ITrgManager> a = TSmartRef<ITrgManager>::Adopt(source->GetTRGManagerObject());
            TSmartRef<ITrgManager> b = TSmartRef<ITrgManager>::Adopt(other->GetTRGManagerObject());
            if (a && b) {
                STrgMergeRequest req;
                req.other = b.Get();
                if (SUCCEEDED(a->Merge(&req, nullptr)) && req.result) {
                    // The source is given the merged object first, and then the reference held by
                    // the request is released; the other order could destroy the object before it
                    // is handed over.
                    source->SetTRGManagerObject(req.result);
                    req.result->Release();
                    source->Invalidate();
                    document->SetModifiedFlag();
                    Repaint(m);
                }
                // Tested apart from the success of the merge, so outlines that come back with a
                // failed merge are released too.
                if (req.outlines)
                    req.outlines->Release();
            }
        }
    }
    m_MainForm->RefreshModelList();
}

void CCmdExecutor_MainWnd_3DModels::TinManager(CDocument* document, CCadManager* m)
{
    TDlgTINsMgr dialog(m_MainForm, m, document, document->GetProject());
    const int result = dialog.exec();
    m_MainForm->RefreshModelList();
    // With mrRetry the dialog asks for a command to be run after it has closed. It runs here, when
    // exec has returned and the list is fresh, with pendingEUID as its parameter.
    if (result == TDlgTINsMgr::mrRetry && !dialog.pendingCommand.isEmpty())
        if (TMainWndLink* link = TMainWndLink::Instance())
            link->ExecuteCommandByName(nullptr, dialog.pendingCommand, intptr_t(dialog.pendingEUID));
}

void CCmdExecutor_MainWnd_3DModels::TinSelectSourceEntities(CDocument* document, CCadManager* m)
{
    CEntityTriangles* tin = m->GetActiveTriangles();
    if (!tin)
        return;
    const std::vector<gcUNIQUEID>* ids = tin->GetListOfSourceEntityIDs(false);
    if (!ids || ids->empty()) {
        brvMsgBox(m_MainForm, LoadLangString(20401) + QStringLiteral("\r\n") + LoadLangString(20402), Title(),
                  MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Copied before the selection changes, as in TinTriangulateRedo; the size is needed again for
    // the message below.
    const std::vector<gcUNIQUEID> copy = *ids;
    if (!ShiftHeld())
        document->UnselectAll();
    int missing = 0;
    document->SelectEnumeratedEntities(copy, &missing);
    // Shown only when some sources are no longer found: of 10 recorded ids with 2 missing, the
    // message gets 8 and 10.
    if (missing != 0)
        brvMsgBox(m_MainForm, FormatLangString(20403, int(copy.size()) - missing, int(copy.size())), Title(),
                  MB_OK | MB_ICONINFORMATION);
}
