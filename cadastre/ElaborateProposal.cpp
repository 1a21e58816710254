// Parcel processing: the red proposal lines are cut at the map extract, the network of red lines
// and map lines becomes a planar graph, and each face becomes a parcel of "Proposta" with the data
// of the map parcel it lies in. One undo step.

#include "app/core/LangSupport.h"
#include "cadastre/CatastoObject.h"
#include "cadastre/LineNetwork.h"
#include "cadastre/ParcelData.h"
#include "document/CmdEntity/CUCmd_PLine_Base.h"
#include "document/CmdEntity/CUCmd_Point_Base.h"
#include "document/CmdEntity/CUCmd_Vertex_Base.h"
#include "document/CmdUndoProperty.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/com/ProgressInterface.h"
#include "platform/geometry/GeometryPrimitives.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/MessageBox.h"
#include "survey/geometry/GrafoObject.h"

#include <QCoreApplication>

#include <cfloat>
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kMsgGroupName = 3058;
constexpr int kMsgPointsCreated = 1317;
constexpr int kMsgProgressCaption = 20019;
constexpr int kMsgProgressLine = 9;
constexpr int kMsgFacesMade = 1310;
constexpr int kMsgSearchUnfinished = 1342;

struct TIntersectionPointRec {
    T_POINT3D Point;
    CEntityPoint* PointEntity;
};

// The crossing points made so far, found again by position: a grid of cells as wide as the
// tolerance, so that a point within it lies in one of the nine cells around. The earliest made
// wins, as a scan of the list in order would find it.
class CCrossingPoints {
public:
    static constexpr double kTol = 0.001;
    CEntityPoint* Find(double x, double y) const
    {
        // With the tolerance 0.001, x = 12.3456 falls in cell 12345, and the cells 12344 to 12346
        // are searched. A single cell would not do: two points a hair apart can lie on either side
        // of a cell border.
        const int64_t cx = Cell(x), cy = Cell(y);
        size_t best = SIZE_MAX;
        for (int64_t i = cx - 1; i <= cx + 1; ++i)
            for (int64_t j = cy - 1; j <= cy + 1; ++j) {
                const auto it = m_Cells.find(Key(i, j));
                if (it == m_Cells.end())
                    continue;
                // The cells are visited by place, not by age, so the lowest list index is kept.
                // The distance is still tested, because a point in a neighbouring cell can be
                // almost two cell widths away.
                for (size_t k : it->second)
                    if (k < best && PointsEqual2D({m_List[k].Point.X, m_List[k].Point.Y}, {x, y}, kTol))
                        best = k;
            }
        return best == SIZE_MAX ? nullptr : m_List[best].PointEntity;
    }
    void Add(double x, double y, CEntityPoint* point)
    {
        // The index is taken before the record is appended, so the size of the list at this moment
        // is the place the record will get.
        m_Cells[Key(Cell(x), Cell(y))].push_back(m_List.size());
        m_List.push_back({T_POINT3D{x, y, UNDEFINED_REAL}, point});
    }
    size_t Count() const { return m_List.size(); }

private:
    // floor, not a plain cast: -0.0004 gives cell -1, where a cast would give 0 and make the cell
    // around zero twice as wide as the others.
    static int64_t Cell(double v) { return int64_t(std::floor(v / kTol)); }
    // Two cells may share a key. That costs a few more comparisons but gives no false match, since
    // Find compares the real coordinates.
    static uint64_t Key(int64_t i, int64_t j) { return (uint64_t(i) * 0x9E3779B97F4A7C15ull) ^ uint64_t(j); }
    std::vector<TIntersectionPointRec> m_List;
    std::unordered_map<uint64_t, std::vector<size_t>> m_Cells;
};

bool Usable(const SVertex& v)
{
    return IsUsableReal(v.X) && IsUsableReal(v.Y);
}

std::vector<CEntityPLine*> PLinesOf(CCadManager* m, CDrawing* d, bool processableOnly)
{
    // The list is complete before the caller starts on it, so entities may be created while it is
    // gone through.
    std::vector<CEntityPLine*> out;
    for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::PLine); e;
         e = m->NextEntityObjByType(e, EWalkClass::PLine))
        if (e->GetObjectID() == ECadObjType::PLine && e->GetDrawing() == d &&
            (!processableOnly || IsProcessablePolyline(e)))
            out.push_back(static_cast<CEntityPLine*>(e));
    return out;
}

void Box(QWidget* owner, const QString& text)
{
    brvMsgBox(owner, text, QCoreApplication::applicationName(), MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
}

} // namespace

void CCatastoObject::ElaborateProposal(QWidget* owner)
{
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    if (!m)
        return;
    m_Document->UnselectAll();
    auto* extract =
        dynamic_cast<CDrawing*>(m->GetObjectByName(QString::fromLatin1(kDrawingEstratto), EObjectList::Drawings));
    auto* proposta =
        dynamic_cast<CDrawing*>(m->GetObjectByName(QString::fromLatin1(kDrawingProposta), EObjectList::Drawings));
    if (!extract || !proposta)
        return;
    // Both ways out without the drawings lie above. From here on the function has to run down to
    // UnlockUpdate; a return in between would leave the manager locked and its last point code
    // changed.
    m->LockUpdate();
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault | cpfExecuteOnAdd, LoadLangString(kMsgGroupName));
    const QString savedCode = m->GetLastCode(ECodeKind::Point);
    CLayer* labelLayer = m_Document->GetOrCreateLayer(QStringLiteral("PROPOSTA_LabelFigure"), nullptr);
    m->SetLastCode(ECodeKind::Point, QStringLiteral("1000#"));

    // Step 1: the red lines get a vertex and a point at each crossing with the map extract.
    CCrossingPoints created;
    // One buffer serves the segments of steps 1 and 2. It is emptied before each collection, so no
    // point of an earlier segment is carried over.
    TPointList crossings;
    for (CEntityPLine* p : PLinesOf(m, proposta, true)) {
        const uint32_t plineId = p->GetEUID();
        WalkPLineSegments(p, [&](const SVertex& s, const SVertex& e) {
            // A segment's colour and thickness are looked up through its end vertex, which is why
            // the test is given e and not s.
            if (!Usable(s) || !Usable(e) || !IsRedSegment(p, e))
                return true;
            // The closing segment ends at the first vertex, whose own position is the start of the
            // outline and not the place after the last vertex; so the command gets -3 in place of
            // a position.
            const bool closing = p->IsClosed() && e.hVertex == p->VertexAt(0);
            crossings.clear();
            CollectCrossingPoints(m, extract, crossings, T_POINT3D{e.X, e.Y, e.Z}, T_POINT3D{s.X, s.Y, s.Z});
            for (const T_POINT3D& x : crossings) {
                // Crossings within the tolerance share one point: two red lines that meet on a map
                // line get a vertex each there, but both vertices refer to the same point entity.
                CEntityPoint* point = created.Find(x.X, x.Y);
                if (!point) {
                    CUCmd_Point_CreateEntity* made = m_Document->CreatePoint(
                        group.get(), m->GetDefaultColor(), x.X, x.Y, UNDEFINED_REAL, m->Defaults.PointSymbolSize,
                        m->GetPointSymbolSelected(), nullptr, 0, m->GetLayerSelected(), proposta, nullptr);
                    // The command gives only an EUID, so the entity is looked up. This works at
                    // once because the group runs its commands as they are added. A crossing whose
                    // point can't be found is passed over.
                    point = made ? dynamic_cast<CEntityPoint*>(m->FindEntityByEUID(made->GetEntity())) : nullptr;
                    if (!point)
                        continue;
                    created.Add(x.X, x.Y, point);
                }
                // Asked for again at each crossing, as the vertices added for the earlier ones may
                // have moved the end vertex along.
                const int32_t position = closing ? -3 : p->GetVertexPosition(e.hVertex);
                // The new vertex takes colour and thickness from the end vertex, so both parts of
                // the cut segment look alike and the part before the crossing still counts as red
                // in step 2.
                group->Add(new CUCmd_Vertex_CreateForExistingPline(m, x.X, x.Y, UNDEFINED_REAL, position, plineId,
                                                                   point->GetEUID(), e.Color, e.Thick));
            }
            return true;
        });
    }
    if (created.Count() > 0)
        Box(owner, LoadLangMessage(HInstance, kMsgPointsCreated, int(created.Count())));

    // Step 2: the graph of the map lines, cut where red lines cross them, and the red lines.
    CGrafoObject graph;
    for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::PLine); e;
         e = m->NextEntityObjByType(e, EWalkClass::PLine)) {
        if (e->GetObjectID() != ECadObjType::PLine || (e->GetDrawing() != proposta && e->GetDrawing() != extract) ||
            !IsProcessablePolyline(e))
            continue;
        auto* p = static_cast<CEntityPLine*>(e);
        const bool onMap = e->GetDrawing() == extract;
        WalkPLineSegments(p, [&](const SVertex& s, const SVertex& v) {
            if (!Usable(s) || !Usable(v))
                return true;
            const uint32_t colour = SegmentColor(p, v).Packed();
            const uint32_t thick = ThicknessToEdgeAttr(SegmentThickness(p, v));
            if (onMap) {
                crossings.clear();
                // n points give n - 1 edges: a segment with one cut between its ends comes back as
                // three points and becomes two edges. Fewer than two points give none, and writing
                // i + 1 keeps an empty list from wrapping round.
                CollectRedLineSplitPoints(m, proposta, crossings, T_POINT3D{v.X, v.Y, v.Z}, T_POINT3D{s.X, s.Y, s.Z});
                for (size_t i = 0; i + 1 < crossings.size(); ++i)
                    graph.AddEdge(QString(), crossings[i], 0, QString(), crossings[i + 1], 0, colour, thick);
            } else if (IsRedSegment(p, v)) {
                // A red segment needs no cutting here, since step 1 has already put vertices at
                // its crossings. Segments of the proposal that are not red add no edge. A corner
                // without a point gets an empty name.
                auto name = [](const SVertex& x) { return x.pPoint ? x.pPoint->GetCode() : QString(); };
                graph.AddEdge(name(s), T_POINT3D{s.X, s.Y, s.Z}, 0, name(v), T_POINT3D{v.X, v.Y, v.Z}, 0, colour,
                              thick);
            }
            return true;
        });
    }

    // A red line drawn along map lines passes over their corners: it goes through them instead.
    graph.SplitLinksAtNodes();

    // Step 3: the corner points, the proposal's first.
    for (CDrawing* d : {proposta, extract})
        for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::Point); e;
             e = m->NextEntityObjByType(e, EWalkClass::Point))
            if (e->GetDrawing() == d && e->GetObjectID() == ECadObjType::Point) {
                // z is received only because the call fills three values; nodes are matched in
                // plan.
                double x, y, z;
                if (e->GetReferencePoint(x, y, z))
                    graph.SetNodeDataAt({x, y}, e->GetEUID(), e->GetCode());
            }

    // Step 4: the faces.
    IProgressInterface* progress = nullptr;
    // The progress object may stay null, so each use is tested. The unique_ptr owns it and lets it
    // go as soon as the search is over, before the parcels are made and the messages are shown.
    m_Document->CreateProgressObject(&progress);
    std::unique_ptr<IProgressInterface> progressOwner(progress);
    if (progress) {
        const std::u16string caption = LoadLangString(kMsgProgressCaption).toStdU16String();
        const std::u16string line = LoadLangString(kMsgProgressLine).toStdU16String();
        progress->SetTitle(caption.c_str());
        progress->SetMessageLineCount(1);
        progress->SetMessageLine(0, line.c_str());
        progress->Begin();
    }
    graph.FindFaces(nullptr, progress);
    if (progress)
        progress->End();
    progressOwner.reset();
    const int faces = graph.GetFaceCount();
    // A search that was stopped or gave up found only some faces: replacing the proposal lines by
    // them would lose the rest, so the lines stay and the step holds only the crossing points.
    const bool finished = graph.GetSearchOutcome() == CGrafoObject::ESearchOutcome::Finished;

    if (faces > 0 && finished) {
        // Step 5: the new parcels.
        const std::vector<CEntityPLine*> mapLines = PLinesOf(m, extract, false);
        // A face's mother is looked for among the map lines whose box holds the face's inner
        // point, taken in the map's order: the index answers what a scan of every map line would.
        std::unordered_map<const CCadEntity*, size_t> mapOrder;
        std::vector<size_t> unindexed; // never left out
        for (size_t i = 0; i < mapLines.size(); ++i) {
            // The map serves two ends: it gives a line its place in the drawing's order, and it
            // tells map lines from the other entities an index query can return.
            mapOrder.emplace(mapLines[i], i);
            SCadBox b;
            if (!CCadManager::GetIndexedBox(mapLines[i], b))
                unindexed.push_back(i);
        }
        std::vector<CCadEntity*> near;
        std::vector<size_t> candidates;
        std::map<const CEntityPLine*, int> faceCounter;
        int unmatched = 0;
        // DeleteSelection takes whatever is selected, so the selection must hold the proposal's
        // lines and nothing else.
        m_Document->UnselectAll();
        for (CEntityPLine* p : PLinesOf(m, proposta, true))
            p->SetSelected(true, false);
        // Deleted through the group, so undo brings the lines back. From here on their geometry is
        // taken from the graph alone, which is why the faces had to be found before.
        m_Document->DeleteSelection(group.get());
        m_Document->UnselectAll();
        CGhostPLine ghost(nullptr, 128, 128);
        CBaseEntity* buildingBrush = m->FindEntityByEUID(301);
        // Each face's mother first, while the drawing's index is still the map's: parcels made
        // between two look-ups would each be put into the index on the next one.
        struct SMother {
            CEntityPLine* Parcel = nullptr;
            bool Building = false;
        };
        std::vector<SMother> mothers(static_cast<size_t>(faces));
        const CCadSpatialIndex& index = m->GetSpatialIndex();
        for (int f = 0; f < faces; ++f) {
            T_POINT2D inner;
            graph.GetFaceInnerPoint(f, inner);
            const double faceArea = graph.GetFaceArea(f);
            CEntityPLine* mother = nullptr;
            double bestArea = DBL_MAX;
            bool parcelFound = false, buildingFound = false;
            near.clear();
            // A box of no size at the inner point: the query returns the entities whose boxes hold
            // that point, and the outline test below decides.
            index.Query(SCadBox{inner.X, inner.Y, inner.X, inner.Y}, near);
            candidates = unindexed;
            for (CCadEntity* e : near)
                if (const auto it = mapOrder.find(e); it != mapOrder.end())
                    candidates.push_back(it->second);
            // Sorting restores the map's order, which decides between parcels of equal area, as
            // the area test is strict and keeps the first. It also brings duplicates together for
            // unique to remove.
            std::sort(candidates.begin(), candidates.end());
            candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
            for (size_t i : candidates) {
                CEntityPLine* p = mapLines[i];
                if (!p->IsClosed() || !m_Document->IsPointInsidePLine(p, inner.X, inner.Y))
                    continue;
                const double a = p->GetArea();
                // The mother must be smaller than the best so far and not smaller than the face,
                // give or take 0.01. For a face of 500.00, a parcel of 499.995 still passes and
                // one of 499.98 does not. Written as a negation so that an area that is not a
                // number is refused too.
                if (!(a < bestArea && (a - faceArea > 0 || std::fabs(a - faceArea) < 0.01)))
                    continue;
                SDatiParticellaCatasto d;
                GetDatiParticellaCatasto(p, &d);
                // A building sets the flag but not bestArea, so it never keeps an ordinary parcel
                // out. For a face of 80 in a building of 100 on a parcel of 600, both orders end
                // with the parcel as mother and the building flag set. The building is the mother
                // only when no ordinary parcel qualifies.
                if (d.FABBRICATO) {
                    buildingFound = true;
                    if (!parcelFound)
                        mother = p;
                } else {
                    mother = p;
                    bestArea = a;
                    parcelFound = true;
                }
            }
            mothers[size_t(f)] = {mother, buildingFound};
        }
        for (int f = 0; f < faces; ++f) {
            // The ghost is one working outline, filled anew for each face.
            FaceToGhost(graph, f, ghost);
            const double faceArea = graph.GetFaceArea(f);
            CEntityPLine* mother = mothers[size_t(f)].Parcel;
            const bool buildingFound = mothers[size_t(f)].Building;
            QString code;
            SDatiParticellaCatasto data;
            QString motherCode;
            double motherArea = 0;
            if (mother) {
                motherCode = mother->GetCode();
                motherArea = mother->GetArea();
                // Counted per mother: parcel 120 cut into three gives 120$1, 120$2 and 120$3. The
                // $ marks the code as provisional, and ConfirmProposal refuses the proposal while
                // such a code is left.
                code = motherCode + u'$' + QString::number(++faceCounter[mother]);
                GetDatiParticellaCatasto(mother, &data);
            } else {
                // Faces with no mother share one counter of their own, and their record keeps its
                // initial values.
                code = QStringLiteral("???$") + QString::number(++unmatched);
            }
            CUCmd_PLine_CreateEntity* made = m_Document->CreatePLineFromGhost(
                group.get(), &ghost, true, false, nullptr, nullptr, false, false, true, proposta, &code, nullptr);
            auto* parcel = made ? dynamic_cast<CEntityPLine*>(m->FindEntityByEUID(made->GetEntity())) : nullptr;
            // Without map lines there is nothing to inherit, so the parcel stays as drawn, with no
            // register data.
            if (mapLines.empty() || !parcel)
                continue;
            // The face gets its share by area: 250 out of a mother of 1000 gives 0.25, so a
            // SUP_CENS of 1200 becomes 300. Without a mother, or with one of almost no area, the
            // share is 0, which avoids the division and sets the five values to zero.
            const double s = mother && motherArea > 0.001 ? faceArea / motherArea : 0.0;
            data.SUP_CENS *= s;
            data.SUP_CARTO *= s;
            data.REDDITO_A *= s;
            data.REDDITO_D *= s;
            data.AREA *= s;
            data.COD_P_MADRE = motherCode;
            // Replaces the flag copied with the mother's record: the mother is often the ordinary
            // parcel around the building, whose own flag is false.
            data.FABBRICATO = buildingFound;
            SetDatiParticellaCatasto(parcel, &data, true);
            if (data.FABBRICATO && buildingBrush) {
                // Colour and brush go into the same group as the parcel, so one undo removes them
                // together.
                group->Add(MakeUndoPropertyColor(m, 3, parcel, tagCOLORSTRUCT::Palette(2)));
                group->Add(MakeUndoPropertyEUID(m, 7, parcel, buildingBrush->GetEUID()));
            }
        }
        // Step 6: buildings kept out of processing are copied unchanged.
        for (CEntityPLine* p : mapLines) {
            if (!IsBuildingExcludedFromProcessing(p))
                continue;
            // No share is applied here: the copy covers the whole of its source, so areas and
            // income stay as they are.
            SDatiParticellaCatasto data;
            GetDatiParticellaCatasto(p, &data);
            const QString code = p->GetCode() + QStringLiteral("$1");
            bool closed = false;
            // `closed` is filled in by this call and passed on to the creation, so an open outline
            // stays open.
            m_Document->PLineToGhost(p, &ghost, false, closed);
            CUCmd_PLine_CreateEntity* made = m_Document->CreatePLineFromGhost(
                group.get(), &ghost, closed, false, nullptr, nullptr, false, false, true, proposta, &code, nullptr);
            if (auto* copy = made ? dynamic_cast<CEntityPLine*>(m->FindEntityByEUID(made->GetEntity())) : nullptr)
                SetDatiParticellaCatasto(copy, &data, true);
        }
        // Step 7: code labels.
        m_Document->AddLabelsToSelection(group.get(), labelLayer, m->GetFontSelected(), m->GetDefaultColor(), 0, 0,
                                         QStringLiteral("[CODICE]"), 0, 2000.0f, 17, 0, false);
    }

    // Step 8.
    m_Document->AddCommand(group.release());
    // The user's own point numbering goes on where it was, untouched by the 1000# series used for
    // the crossings.
    m->SetLastCode(ECodeKind::Point, savedCode);
    m_Document->UnselectAll();
    m->UnlockUpdate();
    m_bHasProposal = true;
    if (finished)
        Box(owner, LoadLangMessage(HInstance, kMsgFacesMade, faces));
    else
        Box(owner, LoadLangString(kMsgSearchUnfinished));
}
