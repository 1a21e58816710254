// Editing the active TIN triangle by triangle with picks: adding a triangle from three clicked
// vertices, deleting, colouring (both confirmed by picking the same triangle again) and swapping
// the common side of two triangles. Each command repeats until Escape.
#include "CmdExecutors/CmdExecutor_CadWnd.h"

#include "app/core/LangSupport.h"
#include "cad/GCADPanel.h"
#include "cad/GCadForm.h"
#include "cad/ShapeTriangle.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/TrackGetOneClick.h"
#include "platform/cadengine/TrackGetOneTriangle.h"
#include "platform/com/SmartRef.h"

#include <algorithm>
#include <iterator>

namespace {
// The active TIN with its triangulation manager, held for the command's loop.
struct STinEdit {
    CEntityTriangles* Tin = nullptr;
    TSmartRef<ITrgManager> Trg;
    explicit STinEdit(CCadManager* m)
    {
        Tin = m ? m->GetActiveTriangles() : nullptr;
        if (Tin)
            Trg = TSmartRef<ITrgManager>::Adopt(Tin->GetTRGManagerObject());
    }
    // Both parts are needed; the commands test this before their first prompt and return silently
    // when there is no active TIN.
    explicit operator bool() const { return Tin && Trg; }
};
} // namespace

// Sets triangle to 0 whenever the pick did not complete, so 0 stands for no triangle. Escape can
// be told from Enter only by the returned code, which is what the callers compare.
int CCmdExecutor_CadWnd::PickTriangle(CTrackGetOneTriangle& tracker, ITrgManager* trg, uint32_t& triangle) const
{
    tracker.SetTrgManager(trg);
    const int r = RunPick(&tracker, kFilterAll);
    triangle = r == kPickDone ? tracker.GetTriangle() : 0;
    return r;
}

// Draws the triangle as a temporary shape on the panel, leaving the TIN alone. The shape stays
// until ClearShapes, so each path of a calling command has to reach that call. An id the manager
// does not know draws nothing.
void CCmdExecutor_CadWnd::HighlightTriangle(ITrgManager* trg, uint32_t triangle) const
{
    STrgTriangle rec;
    if (!trg || trg->GetTriangle(triangle, &rec) < 0)
        return;
    auto* shape = new CShapeTriangle(nullptr, nullptr);
    for (int i = 0; i < 3; ++i) {
        STrgVertex v;
        if (trg->GetVertex(rec.vertex[i], &v) < 0)
            break;
        shape->SetVertex(i, v.x, v.y);
    }
    m_CadWnd->GetMainCADPanel()->AddShape(shape);
    if (CCadManager* m = CadManager())
        m->DoRepaint();
    m_CadWnd->TestCadRepaint();
}

// Clears the highlight and redraws. Callers also use it when nothing was changed, just to take the
// highlight off.
void CCmdExecutor_CadWnd::AfterTriangleEdit(CEntityTriangles* tin) const
{
    m_CadWnd->GetMainCADPanel()->ClearShapes();
    if (tin)
        tin->Invalidate();
    if (CCadManager* m = CadManager()) {
        m->DoRepaint();
        m->DoRemakeDispList();
    }
    m_CadWnd->TestCadRepaint();
}

// Each round turns three clicks into vertex ids and then asks the document for the triangle.
// Whether that succeeds or is refused, the next round starts, until a pick fails.
void CCmdExecutor_CadWnd::DoCmd_Tin_TrgAdd()
{
    CDocument* doc = m_CadWnd->GetDocument();
    STinEdit edit(CadManager());
    if (!edit)
        return;
    CTrackGetOneClick click(doc, m_CadWnd->GetMainCADPanel()->GetView());
    for (;;) {
        uint32_t v[3];
        for (int i = 0; i < 3; ++i) {
            if (i == 0)
                Prompts(400, 401);
            else
                Prompt(401 + i);
            T_POINT2D p;
            double z;
            if (!PickPoint(click, p, &z)) {
                // Vertices added in this round stay.
                ShowCommandEnd(true);
                return;
            }
            Info(FormatLangString(412, p.X, p.Y, z));
            // The vertex is taken right after its click, before it is known whether the triangle
            // will be made.
            v[i] = doc->TinTakeVertex(edit.Tin, p.X, p.Y, z);
        }
        if (doc->TinAddTriangle(edit.Tin, v[0], v[1], v[2])) {
            Prompt(410);
            AfterTriangleEdit(edit.Tin);
        } else {
            Prompt(411, 3);
        }
    }
}

// One loop serves both commands: the first pick highlights a triangle and the second must hit the
// same one to confirm. The colour flag selects the prompts and the document call.
void CCmdExecutor_CadWnd::DeleteOrColourTriangles(bool colour)
{
    CDocument* doc = m_CadWnd->GetDocument();
    STinEdit edit(CadManager());
    if (!edit)
        return;
    // Read once, so the whole run uses the default colour that was set when the command started.
    const tagCOLORSTRUCT color = CadManager()->GetDefaultColor();
    CTrackGetOneTriangle pick(doc, m_CadWnd->GetMainCADPanel()->GetView());
    for (;;) {
        uint32_t t, again;
        Prompts(colour ? 900 : 404, 405);
        if (PickTriangle(pick, edit.Trg.Get(), t) == kPickEscape)
            break;
        if (!t)
            continue; // nothing under the click: ask again
        HighlightTriangle(edit.Trg.Get(), t);
        Prompt(colour ? 901 : 1150);
        if (PickTriangle(pick, edit.Trg.Get(), again) == kPickEscape)
            break;
        // A second pick that found no triangle gives 0, which differs from t and therefore counts
        // as not confirmed.
        if (again != t) {
            Prompt(colour ? 903 : 1152);
        } else if (!colour) {
            doc->TinDeleteTriangle(edit.Tin, t);
            Prompt(1151);
        } else {
            // Only a palette colour can be given to a triangle; another kind leaves it as it is.
            if (color.kind == gcCOLOR_PALETTE)
                doc->TinSetTriangleColor(edit.Tin, t, color.value[0]);
            Prompt(902);
        }
        // Reached after a mismatch as well, since the highlight of the first pick must go before
        // the next round.
        AfterTriangleEdit(edit.Tin);
    }
    // Escape at the second pick leaves the loop with the first triangle still highlighted.
    m_CadWnd->GetMainCADPanel()->ClearShapes();
    ShowCommandEnd(true);
}

void CCmdExecutor_CadWnd::DoCmd_Tin_TrgDelete()
{
    DeleteOrColourTriangles(false);
}

void CCmdExecutor_CadWnd::DoCmd_Tin_TrgSetColor()
{
    DeleteOrColourTriangles(true);
}

// Finds the side that two picked triangles share and has the document swap it. The user never
// picks the side itself.
void CCmdExecutor_CadWnd::DoCmd_Tin_TrgSwap()
{
    CDocument* doc = m_CadWnd->GetDocument();
    STinEdit edit(CadManager());
    if (!edit)
        return;
    TGCADPanel* panel = m_CadWnd->GetMainCADPanel();
    CTrackGetOneTriangle pick(doc, panel->GetView());
    for (;;) {
        uint32_t t1, t2;
        Prompts(406, 407);
        if (PickTriangle(pick, edit.Trg.Get(), t1) == kPickEscape)
            break;
        HighlightTriangle(edit.Trg.Get(), t1);
        Prompt(408);
        if (PickTriangle(pick, edit.Trg.Get(), t2) == kPickEscape)
            break;
        STrgTriangle r1, r2;
        // The picks are not tested for 0 above; a triangle whose record cannot be read restarts
        // the round with the highlight removed.
        if (edit.Trg->GetTriangle(t1, &r1) < 0 || edit.Trg->GetTriangle(t2, &r2) < 0) {
            panel->ClearShapes();
            continue;
        }
        // The same triangle twice names no common side.
        uint32_t common = 0;
        // Compares side ids: sides 11, 12, 13 against 13, 14, 15 give 13. The search stops at the
        // first match, and 0 means none was found.
        for (int i = 0; i < 3 && !common && t1 != t2; ++i)
            if (std::find(std::begin(r2.side), std::end(r2.side), r1.side[i]) != std::end(r2.side))
                common = r1.side[i];
        if (!common) {
            Prompt(409, 3);
        } else {
            // A side the model cannot turn (its quadrilateral is not convex) is reported as not done.
            ShowCommandEnd(doc->TinSwapSide(edit.Tin, common));
            AfterTriangleEdit(edit.Tin);
        }
        panel->ClearShapes();
    }
    // Also removes the highlight left when Escape comes at the second pick.
    AfterTriangleEdit(edit.Tin);
}
