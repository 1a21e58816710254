/*
 * Turns the selected polylines into closed ones. CreateClosedFiguresFromLines walks their
 * segments, splits each at its crossings, adds the pieces to a graph as edges, runs the search the
 * mode asks for and creates one polyline for each face with enough vertices, gathering the
 * commands in a single group. RunClosedFiguresFromLines wraps that in a progress display,
 * refreshes the windows and reports an incomplete search.
 */
#include "dialogs/ClosedFiguresFromLines.h"

#include "app/core/LangSupport.h"
#include "cadastre/LineNetwork.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/com/ProgressInterface.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/MessageBox.h"
#include "survey/geometry/GrafoObject.h"

#include <QCoreApplication>
#include <QWidget>

#include <memory>
#include <string>

namespace {
constexpr uint32_t kRunAtOnce = 0x133;

// Looks at X and Y alone, so a vertex without a usable height still takes part.
bool Usable(const SVertex& v)
{
    return IsUsableReal(v.X) && IsUsableReal(v.Y);
}

// 0 stands for a vertex with no point attached.
uintptr_t PointOf(const SVertex& v)
{
    return v.pPoint ? v.pPoint->GetEUID() : 0;
}
} // namespace

SClosedFiguresResult CreateClosedFiguresFromLines(CDocument* document, double x, double y, int mode,
                                                  bool defaultColor, bool defaultThick, IProgressInterface* progress)
{
    SClosedFiguresResult result;
    CCadManager* m = document ? document->GetCadManager() : nullptr;
    if (mode < 1 || !m)
        return result;
    // Held until the function returns, so the caller's NotifyWindows runs after the lock is gone.
    TUpdateLock lock(m);
    auto group = std::make_unique<TCommandPerformerGroup>(kRunAtOnce, document->GetUndoName(3059));
    CGrafoObject graph;
    TPointList crossings;
    for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::PLine); e;
         e = m->NextSelectEntityObjByType(e, EWalkClass::PLine)) {
        auto* p = static_cast<CEntityPLine*>(e);
        WalkPLineSegments(p, [&](const SVertex& s, const SVertex& v) {
            // Returning true goes on to the next segment, so one bad vertex costs just the
            // segments that touch it.
            if (!Usable(s) || !Usable(v))
                return true;
            const uint32_t colour = SegmentColor(p, v).Packed();
            const uint32_t thick = ThicknessToEdgeAttr(SegmentThickness(p, v));
            crossings.clear();
            CollectSelectionSplitPoints(m, crossings, p->IsCDL(), T_POINT3D{v.X, v.Y, v.Z}, T_POINT3D{s.X, s.Y, s.Z});
            const size_t n = crossings.size();
            // Neighbouring points become edges, and just the outer ends carry the ids of the
            // segment's own points. With four points a, b, c, d the edges are a-b with the id of
            // s, b-c with 0 at both ends, and c-d with the id of v. Writing j + 1 < n keeps the
            // unsigned count from wrapping when the list is empty.
            for (size_t j = 0; j + 1 < n; ++j)
                graph.AddEdge(QString(), crossings[j], j == 0 ? PointOf(s) : 0, QString(), crossings[j + 1],
                              j + 2 == n ? PointOf(v) : 0, colour, thick);
            return true;
        });
    }
    if (mode == 1) {
        graph.FindFaces(nullptr, progress);
    } else if (mode == 2) {
        const T_POINT2D at{x, y};
        graph.FindFaces(&at, progress);
    } else if (mode == 3) {
        graph.FindOuterBoundary();
    }
    // The outcome is read only after a FindFaces call; for mode 3 Interrupted stays false.
    if (mode == 1 || mode == 2)
        result.Interrupted = graph.GetSearchOutcome() != CGrafoObject::ESearchOutcome::Finished;
    const int faces = mode >= 1 && mode <= 3 ? graph.GetFaceCount() : 0;
    CGhostPLine ghost(nullptr, 128, 128);
    for (int f = 0; f < faces; ++f) {
        FaceToGhost(graph, f, ghost);
        for (int i = 0; i < ghost.GetVertexCount(); ++i) {
            if (defaultColor)
                ghost.SetColor(i, tagCOLORSTRUCT::Kind(gcCOLOR_ASENTITY));
            if (defaultThick)
                ghost.SetThick(i, 0.0f);
        }
        // Fewer than three vertices cannot enclose an area, so such a face is neither created nor
        // counted.
        if (ghost.GetVertexCount() < 3)
            continue;
        if (document->CreatePLineFromGhost(group.get(), &ghost, true, false, nullptr, nullptr, false, false, false,
                                           nullptr, nullptr, nullptr))
            ++result.Created;
    }
    // Until here the unique_ptr owns the group, so an exception during the search or the creation
    // destroys it; release hands it to the document.
    document->AddCommand(group.release());
    return result;
}

void RunClosedFiguresFromLines(QWidget* owner, CDocument* document, double x, double y, int mode, bool defaultColor,
                               bool defaultThick)
{
    if (!document)
        return;
    IProgressInterface* progress = nullptr;
    document->CreateProgressObject(&progress);
    // Takes ownership of the raw pointer at once, so the object is deleted on every way out,
    // exceptions included.
    std::unique_ptr<IProgressInterface> progressOwner(progress);
    if (progress) {
        const std::u16string caption = LoadLangString(3065).toStdU16String();
        const std::u16string line = LoadLangString(9).toStdU16String();
        progress->SetTitle(caption.c_str());
        progress->SetMessageLineCount(1);
        progress->SetMessageLine(0, line.c_str());
        progress->Begin();
    }
    SClosedFiguresResult r;
    try {
        r = CreateClosedFiguresFromLines(document, x, y, mode, defaultColor, defaultThick, progress);
    } catch (...) {
        // Begin has already run, so End must be called on this path too before the exception
        // travels on.
        if (progress)
            progress->End();
        throw;
    }
    if (progress)
        progress->End();
    // The progress object goes before the windows are refreshed and before any message is shown.
    progressOwner.reset();
    document->NotifyWindows(DOCCHANGED_ALL);
    // The figures found stay; the user learns the search did not see every one.
    if (r.Interrupted)
        brvMsgBox(owner, FormatLangString(36011, r.Created),
                  QCoreApplication::applicationName(), MB_OK | MB_ICONWARNING);
}
