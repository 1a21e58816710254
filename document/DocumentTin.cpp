// The document's TIN operations: finding or making a model, triangulating the selection into it,
// merging two models, draping polylines over one and testing a model against a straight grade.
#include "document/Document.h"

#include "app/core/LangSupport.h"
#include "document/B3DProject.h"
#include "document/DocumentHooks.h"
#include "document/CommandPerformerGroup.h"
#include "document/MergeTrgParams.h"
#include "document/TrgManagerFactory.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/LayerLookup.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/com/ProgressInterface.h"
#include "platform/com/SmartRef.h"
#include "platform/core/AppHook.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/RealValue.h"
#include "platform/tin/CalcVertexInterface.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

// Returned by reference so that a caller can install a factory by assigning to it. It is built at
// the first call and stays empty until someone assigns one.
TTrgManagerFactory& DocumentTrgManagerFactory()
{
    static TTrgManagerFactory factory;
    return factory;
}

// All triangulations made in this file come from here, so an installed factory replaces the
// engine's default object everywhere at once.
HRESULT NewDocumentTrgManager(ITrgManager** out)
{
    if (const TTrgManagerFactory& f = DocumentTrgManagerFactory())
        return f(out);
    return ::GetTDIObject(out);
}

namespace {

// Bits of the mode argument. Contours have no walk of their own: kModeContours only lets contour
// lines through the polyline walk, which needs vertices or breaklines switched on as well.
constexpr uint32_t kModePoints = 1, kModeVertices = 2, kModeBreaklines = 4, kModeTexts = 8, kModeContours = 16;
// Bits of a polyline's GetTinFlags.
constexpr uint8_t kPLUse = 1, kPLBreakline = 2, kPLHole = 4, kPLPerimeter = 8, kPLContour = 16;
// Offset given to a repeated polyline vertex so that the engine sees two places.
constexpr double kRepeatShift = 0.001;

// For plan coordinates, where a vertex that fails is left out. NaN fails here and in Defined,
// since a comparison with it is false.
bool Usable(double v)
{
    return std::fabs(v) < 1e40;
}
// A wider limit than Usable, for telling whether a value was given at all; used mostly to count
// missing heights.
bool Defined(double v)
{
    return std::fabs(v) < 1e45;
}
// The tolerance is so small that for ordinary coordinates this means equal: near 1000 neighbouring
// doubles already differ by about 1e-13, far more than DBL_EPSILON.
bool Coincide(double ax, double ay, double bx, double by)
{
    return std::fabs(ax - bx) < DBL_EPSILON && std::fabs(ay - by) < DBL_EPSILON;
}

// The point at distance d from (x0, y0) along the direction to (x1, y1).
void Toward(double x0, double y0, double x1, double y1, double d, double& x, double& y)
{
    // From (0, 0) to (3, 4) the length is 5, so d = 10 gives (6, 8), beyond the target. A negative
    // d goes the opposite way. Without a direction the start point is returned, which avoids
    // dividing by zero.
    const double len = std::hypot(x1 - x0, y1 - y0);
    if (len <= 0) {
        x = x0, y = y0;
        return;
    }
    x = x0 + (x1 - x0) * d / len;
    y = y0 + (y1 - y0) * d / len;
}

// The model found or made, with the look and mode; newManager gives it a new empty
// triangulation (otherwise it keeps the one it has).
CEntityTriangles* FindOrMakeTin(CCadManager* m, const QString& name, const QString& layerName, tagCOLORSTRUCT color,
                                double thickness, uint32_t mode, bool newManager)
{
    if (!m)
        return nullptr;
    TUpdateLock lock(m);
    // The look is applied to a model that already existed too, so calling this for an existing
    // name restyles it.
    CLayer* layer = FindOrCreateLayer(m, layerName);
    CEntityTriangles* tin = m->GetTrianglesByName(name);
    if (!tin) {
        tin = new CEntityTriangles(m, 7);
        tin->AutoCreateEUID();
        tin->SetName(name);
        tin->SetCode(QStringLiteral("T01"));
        m->ZOBottom(tin);
    }
    tin->SetColor(color);
    // A thickness that is not one (infinite, undefined, negative, beyond what the entity keeps)
    // draws by layer.
    const bool usable = thickness > 0 && IsUsableReal(thickness * 1000000.0, FLT_MAX);
    // The entity keeps microns: 0.0005 becomes 500. TriangolaRedo divides by the same factor to
    // get the argument back.
    tin->SetPenThick(gcTHICKNESSINMICRONS(usable ? thickness * 1000000.0 : 0.0));
    tin->SetPenSymbol(static_cast<CPenSymbol*>(m->GetObjectPtr(EObjectList::PenSymbols, 1)));
    tin->SetPenSymbolSize(500.0f);
    tin->SetLayer(layer);
    tin->SetTrgMode(mode);
    // TriangolaRedo works on the active model, so the last one found or made here is the one it
    // repeats.
    m->SetActiveTriangles(tin);
    // A model the file held but this program could not read keeps its saved section until a new
    // triangulation has succeeded: an empty manager here would drop it before the engine ran.
    if (newManager || (!TSmartRef<ITrgManager>::Adopt(tin->GetTRGManagerObject()) && tin->GetUnreadSection().empty())) {
        // The entity's manager is replaced only once a new one exists; if none can be made it
        // keeps what it has.
        TSmartRef<ITrgManager> fresh;
        if (SUCCEEDED(NewDocumentTrgManager(fresh.Put())))
            tin->SetTRGManagerObject(fresh.Get());
    }
    m->ZOBottom(tin);
    return tin;
}

// Why a triangulation gave no model, for the user.
int FailureMessage(ITrgManager* mgr)
{
    // Only results 2 and 3 have a message of their own. Other results, and an engine that gives no
    // statistics, get the general one.
    STrgStats stats;
    if (SUCCEEDED(mgr->GetTriangulationStats(&stats))) {
        if (stats.result == 2)
            return 206701;
        if (stats.result == 3)
            return 206702;
    }
    return 206700;
}

} // namespace

// An existing model of this name loses its triangulation here, because a new empty manager is
// requested. Triangola avoids that by calling FindOrMakeTin itself.
CEntityTriangles* CDocument::GetOrCreateTin(const QString& name, const QString& layer, tagCOLORSTRUCT color,
                                            double thickness, uint32_t mode)
{
    return FindOrMakeTin(GetCadManager(), name, layer, color, thickness, mode, true);
}

// Gathers the selected texts, points and polylines into a separate manager, triangulates there,
// and gives that manager to the model only on success. The return value tells whether the model
// was replaced. The order matters: points must have their handles before the polylines are walked,
// since polyline vertices reuse them.
bool CDocument::Triangola(void* window, const QString& name, const QString& layer, tagCOLORSTRUCT color,
                          double thickness, uint32_t mode, double maxEdge, bool onlyOuter)
{
    CCadManager* m = GetCadManager();
    if (!m)
        return false;
    TUpdateLock lock(m);
    // The model keeps its triangulation until the new one has succeeded: a stop or a failure of
    // the engine must not leave the surveyor without the TIN they had.
    CEntityTriangles* tin = FindOrMakeTin(m, name, layer, color, thickness, mode, false);
    if (!tin)
        return false;
    TSmartRef<ITrgManager> mgr;
    if (FAILED(NewDocumentTrgManager(mgr.Put())) || !mgr)
        return false;
    // The IDs of everything that took part. They are stored with the model so that TriangolaRedo
    // can select the same entities again.
    std::vector<gcUNIQUEID> sources;
    // The number beside each point is first its index in input and, after AddVertices, the
    // engine's handle.
    std::vector<std::pair<CEntityPoint*, uint32_t>> handles;
    std::vector<STrgInputVertex> input;
    // An index of 0 is a valid record, so absence needs a value of its own.
    constexpr uint32_t kNoRecord = 0xFFFFFFFFu;

    IProgressInterface* progress = m_Project ? m_Project->GetProgress(true) : nullptr;
    const std::u16string title = LoadLangString(17).toStdU16String();
    const std::u16string line = LoadLangString(18).toStdU16String();
    if (progress) {
        progress->SetTitle(title.c_str());
        progress->SetMessageLineCount(1);
        progress->SetMessageLine(0, line.c_str());
        progress->Begin();
    }
    // Counts the selected entities the walks below will visit, not those that will qualify: step
    // is called for each visited one, so the percentage fits.
    int total = 0;
    if (mode & kModeTexts)
        total += m->GetSelCountByType(ECadObjType::Text);
    if (mode & kModePoints)
        total += m->GetSelCountByType(ECadObjType::Point);
    if (mode & (kModeVertices | kModeBreaklines))
        total += m->GetSelCountByType(ECadObjType::PLine);
    int done = 0;
    bool stop = false;
    auto step = [&]() {
        if (progress && total > 0)
            progress->SetPercent(int(int64_t(done) * 100 / total), &stop);
        ++done;
        // False once the user has stopped, which ends the walk whose condition calls this.
        return !stop;
    };
    int textsNoZ = 0, pointsNoZ = 0, plinesNoZ = 0;

    if (mode & kModeTexts)
        for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::Text); e && step();
             e = m->NextSelectEntityObjByType(e, EWalkClass::Text)) {
            auto* t = static_cast<CEntityText*>(e);
            if (!t->GetUseInTriangulation() || t->IsFrozen())
                continue;
            double x, y, z;
            t->GetXYZ(x, y, z);
            // A missing height is only counted for the warning at the end. The text still goes in,
            // as its plan position alone decides that.
            if (!Defined(z))
                ++textsNoZ;
            if (Usable(x) && Usable(y)) {
                STrgInputVertex v;
                v.x = x, v.y = y, v.z = z;
                input.push_back(v);
                sources.push_back(t->GetGCADUniqueID());
            }
        }

    if (mode & kModePoints)
        for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::Point); e && step();
             e = m->NextSelectEntityObjByType(e, EWalkClass::Point)) {
            auto* p = static_cast<CEntityPoint*>(e);
            // The record this point put in, none when it takes no part.
            uint32_t record = kNoRecord;
            if (p->GetUseInTriangulation() && !p->IsFrozen()) {
                double x, y, z;
                p->GetXYZ(x, y, z);
                if (!Defined(z))
                    ++pointsNoZ;
                if (Usable(x) && Usable(y)) {
                    STrgInputVertex v;
                    v.entityId = p->GetEUID();
                    v.x = x, v.y = y, v.z = z;
                    record = uint32_t(input.size());
                    input.push_back(v);
                    sources.push_back(p->GetGCADUniqueID());
                }
            }
            handles.emplace_back(p, record);
        }
    // Texts and points go into the model together: many at once it sorts them, where one by one
    // each would look up its neighbours in a hash.
    {
        // got runs parallel to input. If two texts came first, the first point has record 2 and
        // takes its handle from got[2]. Points that take no part end up with 0, which means no
        // vertex.
        std::vector<uint32_t> got(input.size());
        mgr->AddVertices(input.data(), uint32_t(input.size()), got.data());
        for (auto& [p, h] : handles)
            h = h == kNoRecord ? 0 : got[h];
    }
    // Handles this run gave the points, for the polyline vertices standing on them.
    auto pointHandle = [&](const CEntityPoint* p) -> uint32_t {
        // A point that was not walked in this run may still hold a handle from an earlier
        // triangulation, which means nothing to the new manager. Only selected points, with points
        // switched on, have been given a current one.
        if (!(mode & kModePoints) || !p || !p->ISSelected())
            return 0;
        return p->GetTinVertexHandle();
    };
    // The handles go into the points now so that the polyline walk can read them back; on
    // failure they are put back as they were.
    std::vector<uint32_t> oldHandles;
    // Parallel to handles, which is how the restore at the end pairs them.
    oldHandles.reserve(handles.size());
    for (auto& [p, h] : handles) {
        oldHandles.push_back(p->GetTinVertexHandle());
        p->SetTinVertexHandle(h);
    }

    if (mode & (kModeVertices | kModeBreaklines))
        for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::PLine); e && step();
             e = m->NextSelectEntityObjByType(e, EWalkClass::PLine)) {
            auto* pl = static_cast<CEntityPLine*>(e);
            const uint8_t f = pl->GetTinFlags();
            SVertex v;
            // Breaklines without the vertices mode: only a polyline standing on survey points at
            // every vertex is taken. One without vertices is left out as well.
            if (!(mode & kModeVertices)) {
                bool allPoints = pl->FirstVertex(v);
                for (bool ok = allPoints; ok && allPoints; ok = pl->NextVertex(v))
                    allPoints = v.pPoint && v.pPoint->IsValidSurveyPoint();
                if (!allPoints)
                    continue;
            }
            // Either the entity type or the flag makes a contour line, and then the contours mode
            // is required in addition to the polyline's own use flag.
            const bool contour = pl->IsCDL() || (f & kPLContour);
            if ((contour && !(mode & kModeContours)) || pl->IsGuideLine() || !(f & kPLUse) || pl->IsFrozen())
                continue;
            sources.push_back(pl->GetGCADUniqueID());
            const bool isBreak = (mode & kModeBreaklines) && (f & kPLBreakline);
            STrgBreakline bl;
            // The first match wins: a polyline flagged both perimeter and hole gets kind 0, the
            // perimeter.
            bl.kind = (f & kPLPerimeter) ? 0 : (f & kPLHole) ? 1 : contour ? 4 : 2;
            uint32_t breakline = isBreak ? mgr->AddBreakline(&bl) : 0;
            // Copied to an array because each vertex is compared with the one before and the one
            // after it.
            std::vector<SVertex> verts;
            for (bool ok = pl->FirstVertex(v); ok; ok = pl->NextVertex(v))
                verts.push_back(v);
            bool noZCounted = false;
            uint32_t firstHandle = 0;
            for (size_t i = 0; i < verts.size(); ++i) {
                const SVertex& cur = verts[i];
                const bool prevDef = i > 0 && Defined(verts[i - 1].X) && Defined(verts[i - 1].Y);
                const bool nextDef = i + 1 < verts.size() && Defined(verts[i + 1].X) && Defined(verts[i + 1].Y);
                // Counts polylines, not vertices: the first missing height settles it.
                if (!Defined(cur.Z) && !noZCounted) {
                    ++plinesNoZ;
                    noZCounted = true;
                }
                // A vertex on a survey point of this run uses that point's handle, so the model
                // does not get a second vertex in the same place.
                uint32_t h = cur.pPoint && cur.pPoint->IsValidSurveyPoint() ? pointHandle(cur.pPoint) : 0;
                if (!h) {
                    // A vertex without a plan position interrupts the breakline. A new one is
                    // started, so that the vertices on either side of the gap are not joined
                    // across it.
                    if (!Usable(cur.X) || !Usable(cur.Y)) {
                        if (isBreak)
                            breakline = mgr->AddBreakline(&bl);
                        continue;
                    }
                    STrgInputVertex in;
                    in.x = cur.X, in.y = cur.Y, in.z = cur.Z;
                    // For A (0, 0), B (10, 0), B again, C (10, 5): the first B is moved away from
                    // A to (10.001, 0), the second towards C to (10, 0.001). A repeat with no
                    // defined vertex after it stays where it is.
                    if (prevDef && Coincide(verts[i - 1].X, verts[i - 1].Y, cur.X, cur.Y)) {
                        if (nextDef)
                            Toward(cur.X, cur.Y, verts[i + 1].X, verts[i + 1].Y, kRepeatShift, in.x, in.y);
                    } else if (nextDef && prevDef && Coincide(verts[i + 1].X, verts[i + 1].Y, cur.X, cur.Y)) {
                        Toward(cur.X, cur.Y, verts[i - 1].X, verts[i - 1].Y, -kRepeatShift, in.x, in.y);
                    }
                    h = mgr->AddVertex(&in);
                }
                if (!h)
                    continue;
                // Remembered for closing: a closed polyline does not repeat its first vertex, so
                // the breakline gets that handle once more at the end.
                if (!firstHandle)
                    firstHandle = h;
                if (isBreak && breakline)
                    mgr->AddBreaklineVertex(breakline, h);
            }
            if (isBreak && breakline && pl->IsClosed() && firstHandle)
                mgr->AddBreaklineVertex(breakline, firstHandle);
        }

    bool replaced = false;
    int failure = 0;
    if (!stop) {
        // The engine is given the same progress object, so the gathering phase is ended and reset
        // before it starts.
        if (progress) {
            progress->End();
            if (const auto& reset = DocumentHooks().ResetProgress)
                reset();
        }
        // Option 4 switches the edge limit on and value 0 holds it. TriangolaRedo reads both back,
        // so the numbers must agree in the two places.
        if (maxEdge > 0) {
            mgr->SetOption(4, 1);
            mgr->SetOption(5, onlyOuter ? 1 : 0);
            mgr->SetValue(0, maxEdge);
        } else {
            mgr->SetOption(4, 0);
        }
        const HRESULT hr = mgr->Triangulate(progress, window);
        // Only S_OK counts as success. A user abort is silent; everything else, other success
        // codes included, leads to a failure message.
        if (hr == S_OK) {
            tin->SetTRGManagerObject(mgr.Get());
            tin->SetListOfSourceEntityIDs(sources);
            replaced = true;
            // Reached only on success: after a failure or a stop the selection is kept, ready for
            // another try.
            UnselectAll();
            tin->Invalidate();
        } else if (hr != E_ABORT) {
            failure = FailureMessage(mgr.Get());
        }
    } else if (progress) {
        progress->End();
    }
    // The old triangulation remains in the model, so the points must point into it again.
    if (!replaced)
        for (size_t i = 0; i < handles.size(); ++i)
            handles[i].first->SetTinVertexHandle(oldHandles[i]);
    // The local reference goes before messages are processed and boxes open. After a success the
    // model holds its own, after a failure the unfinished triangulation is freed here.
    mgr.Reset();
    brvCoreKVCLApp_CallProcessMessages(u"CDocument::Triangola()", 0);
    if (failure)
        brvMsgBox(nullptr, LoadLangString(failure), QCoreApplication::applicationName(), MB_OK | MB_ICONERROR);
    // Shown after success as well as failure, since missing heights do not keep an entity out of
    // the model.
    if (textsNoZ > 0 || pointsNoZ > 0 || plinesNoZ > 0)
        brvMsgBox(nullptr, FormatLangString(1140, textsNoZ, pointsNoZ, plinesNoZ), QCoreApplication::applicationName(),
                  MB_OK | MB_ICONEXCLAMATION);
    return replaced;
}

// Rebuilds the active model from its recorded sources, with the look and mode stored on it. The
// current selection is replaced, because Triangola takes its input from there. Sources deleted
// since are skipped.
bool CDocument::TriangolaRedo(void* window)
{
    CCadManager* m = GetCadManager();
    CEntityTriangles* tin = m ? m->GetActiveTriangles() : nullptr;
    if (!tin)
        return false;
    m->UnselectAllEntity();
    if (const std::vector<gcUNIQUEID>* ids = tin->GetListOfSourceEntityIDs(false))
        for (gcUNIQUEID uid : *ids)
            if (CCadEntity* e = m->FindEntityByUniqueID(uid))
                e->SetSelected(true, false);
    // 0 tells Triangola that there is no edge limit. It stays 0 unless the present triangulation
    // has the limit switched on.
    double maxEdge = 0;
    if (TSmartRef<ITrgManager> mgr = TSmartRef<ITrgManager>::Adopt(tin->GetTRGManagerObject()))
        if (mgr->GetIntOption(4) == 1)
            maxEdge = mgr->GetRealOption(0);
    return Triangola(window, tin->GetName(), tin->GetLayer() ? tin->GetLayer()->GetName() : QString(), tin->GetColor(),
                     tin->GetPenThick() / 1000000.0, tin->GetTrgMode(), maxEdge, true);
}

// With a boundary, the other model replaces or completes the base inside the ring, either in the
// base itself or in a new copy of it. Without one, the two are merged whole into the model named
// in params, and the outlines the engine returns are drawn as polylines.
void CDocument::MergeTins(CEntityPLine* boundary, const QString& mergeName, const QString& baseName,
                          const sMergeTrgParams& params)
{
    CCadManager* m = GetCadManager();
    if (!m)
        return;
    // Everything is checked before the question: a merge that cannot run must not cost the
    // user the undo history.
    CEntityTriangles* other = m->GetTrianglesByName(mergeName);
    CEntityTriangles* base = m->GetTrianglesByName(baseName);
    if (!other || !base)
        return;
    // Held before the target is made: if the new model has the name of one of these two, makeNew
    // gives that model an empty manager, and these references keep the old triangulation
    // available.
    TSmartRef<ITrgManager> otherMgr = TSmartRef<ITrgManager>::Adopt(other->GetTRGManagerObject());
    TSmartRef<ITrgManager> baseMgr = TSmartRef<ITrgManager>::Adopt(base->GetTRGManagerObject());
    if (!otherMgr || !baseMgr)
        return;
    std::vector<STrgBoundaryVertex> ring;
    if (boundary) {
        if (!boundary->IsClosed())
            return;
        SVertex v;
        for (bool ok = boundary->FirstVertex(v); ok; ok = boundary->NextVertex(v)) {
            STrgBoundaryVertex b;
            b.x = v.X, b.y = v.Y, b.z = v.Z;
            ring.push_back(b);
        }
        // Fewer than three vertices enclose no area.
        if (ring.size() < 3)
            return;
    }
    if (!OnIrreversibleChangeAsk(true))
        return;
    TUpdateLock lock(m);
    const QString newName = QString::fromUtf8(params.name).trimmed();
    auto makeNew = [&]() {
        return GetOrCreateTin(newName, QString::fromUtf8(params.layer), params.color, params.penThick,
                              uint32_t(params.mode));
    };
    if (boundary) {
        // The base itself is changed unless a new model with a name is wanted.
        TSmartRef<ITrgManager> target = baseMgr;
        if (params.newModel && !newName.isEmpty())
            if (CEntityTriangles* t = makeNew()) {
                // The new model starts empty, so the base is copied into it first and the merge
                // then works on the copy.
                target = TSmartRef<ITrgManager>::Adopt(t->GetTRGManagerObject());
                if (target)
                    baseMgr->CopyTo(0, target.Get());
            }
        if (target)
            target->MergeInside(0, otherMgr.Get(), int32_t(ring.size()), ring.data());
        if (base)
            base->Invalidate();
        return;
    }
    CEntityTriangles* result = makeNew();
    if (!result)
        return;
    STrgMergeRequest req;
    req.other = otherMgr.Get();
    // The request takes palette indices; a colour of another kind is passed as 0.
    req.firstColorIndex = params.secondColor.kind == gcCOLOR_PALETTE ? params.secondColor.value[0] : 0;
    req.secondColorIndex = params.thirdColor.kind == gcCOLOR_PALETTE ? params.thirdColor.value[0] : 0;
    req.flag1 = params.flag1;
    req.flag2 = params.flag2;
    IProgressInterface* progress = m_Project ? m_Project->GetProgress(true) : nullptr;
    if (SUCCEEDED(baseMgr->Merge(&req, progress)) && req.result) {
        // The model takes its own reference, and the one that came with the request is given back
        // afterwards, not before.
        result->SetTRGManagerObject(req.result);
        req.result->Release();
    }
    // Checked apart from the merge result, so that outlines are released even if the merge
    // reported a failure.
    if (req.outlines) {
        for (uint32_t l = 0; l < req.outlines->GetCount(); ++l) {
            const uint32_t n = req.outlines->GetVertexCount(l);
            if (!n)
                continue;
            CGhostPLine ghost(nullptr, int(n), 16);
            for (uint32_t i = 0; i < n; ++i) {
                double x, y, z;
                if (req.outlines->GetVertex(l, i, &x, &y, &z))
                    ghost.AddVertex(x, y, z);
            }
            CreatePLineFromTracker(&ghost, false, false);
        }
        req.outlines->Release();
    }
    result->Invalidate();
}

// Draws a draped copy of each selected polyline, all of them in one undo step; the originals are
// not touched.
void CDocument::ProjectPolylinesOnTin(CEntityTriangles* tin)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || !tin)
        return;
    TSmartRef<ITrgManager> mgr = TSmartRef<ITrgManager>::Adopt(tin->GetTRGManagerObject());
    if (!mgr)
        return;
    TUpdateLock lock(m);
    // Owned by a bare pointer until the end, where it is either handed over or deleted. A return
    // added in between would leak it.
    auto* group = new TCommandPerformerGroup(cpfDefault, GetUndoName(3051));
    // Listed before anything is drawn, so the walk over the selection is not running while new
    // polylines are created.
    std::vector<CEntityPLine*> plines;
    for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::PLine); e;
         e = m->NextSelectEntityObjByType(e, EWalkClass::PLine))
        plines.push_back(static_cast<CEntityPLine*>(e));
    for (CEntityPLine* pl : plines) {
        if (pl->GetVertexCount() < 2)
            continue;
        std::vector<STrgSectionPoint> pts;
        SVertex v;
        for (bool ok = pl->FirstVertex(v); ok; ok = pl->NextVertex(v)) {
            STrgSectionPoint s;
            s.x = v.X, s.y = v.Y, s.z = v.Z;
            pts.push_back(s);
        }
        // The section runs along an open path, so the closing side has to be added: a ring of four
        // vertices is passed as five points.
        if (pl->IsClosed())
            pts.push_back(pts.front());
        TSmartRef<CCalcVertexInterface> path(new CCalcVertexInterface);
        mgr->Section(int32_t(pts.size()), pts.data(), path.Get());
        CGhostPLine ghost(nullptr, 128, 128);
        for (const CCalcVertexInterface::SPoint& p : path->Points())
            ghost.AddVertex(p.X, p.Y, p.Z);
        if (ghost.GetVertexCount() < 2)
            continue;
        // A closed source's path ends on its first point again; the builder drops the repeat.
        CreatePLineFromGhost(group, &ghost, pl->IsClosed(), false, nullptr, nullptr, false, false, false, nullptr,
                             nullptr, nullptr);
    }
    // When no polyline gave a path the group is empty and is dropped, so no empty undo step
    // appears.
    if (group->GetCount() > 0)
        AddCommand(group);
    else
        delete group;
}

// Despite its name this counts nothing: it tells whether the model, along the segment, passes
// above the straight grade, below it, or both. Without a manager or a triangulation both flags are
// false.
void CDocument::CountModelPointsAboveBelowSegment(I3DModel* model, bool& above, double xa, double ya, double za,
                                                  double xb, double yb, double zb, bool& below)
{
    above = below = false;
    if (!GetCadManager() || !model)
        return;
    TSmartRef<ITrgManager> mgr = TSmartRef<ITrgManager>::Adopt(model->I3DModel_GetTrgManager());
    if (!mgr)
        return;
    STrgSectionPoint pts[2];
    pts[0].x = xa, pts[0].y = ya, pts[0].z = za;
    pts[1].x = xb, pts[1].y = yb, pts[1].z = zb;
    TSmartRef<CCalcVertexInterface> path(new CCalcVertexInterface);
    mgr->Section(2, pts, path.Get());
    const double length = std::hypot(xb - xa, yb - ya);
    // A level or zero-length segment is compared with za alone, which also keeps the length out of
    // the division.
    const bool flat = lcIsZero(zb - za) || lcIsZero(length);
    for (const CCalcVertexInterface::SPoint& p : path->Points()) {
        if (!Defined(p.Z))
            continue;
        const double d = std::hypot(p.X - xa, p.Y - ya);
        // From 100 to 110 over a length of 50, the grade at 25 is 100 + 25 * 10 / 50 = 105. A
        // model height of 105.2 sets above; 105.0005 is within the tolerance and sets neither
        // flag.
        const double grade = flat ? za : za + d * (zb - za) / length;
        if (p.Z - grade > 0.001)
            above = true;
        else if (grade - p.Z > 0.001)
            below = true;
    }
}
