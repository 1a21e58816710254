/*
 * Merges parcels by turning their segments into a graph whose boundary gives the new outline,
 * while their register data is added up. A selection mixing buildings and plain parcels goes
 * through MergePolylinesIntoParcel, which reshapes an existing parcel; a selection of one kind is
 * deleted and drawn anew from the graph's faces. On both paths the graph and the sums are complete
 * before the first deletion, since they are read from the polylines that are about to go. The
 * edits are gathered in one command group, which the document receives only when the merge
 * succeeds.
 */
#include "cadastre/MergeParcels.h"

#include "app/core/LangSupport.h"
#include "cadastre/CatastoObject.h"
#include "cadastre/CmdSetDatiParticella.h"
#include "cadastre/LineNetwork.h"
#include "cadastre/ParcelData.h"
#include "document/CmdEntity/CUCmd_PLine_Base.h"
#include "document/CmdUndoProperty.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/geometry/GeometryPrimitives.h"
#include "platform/ui/MessageBox.h"
#include "survey/geometry/GrafoObject.h"
#include "survey/geometry/NodeObject.h"

#include <QCoreApplication>

#include <unordered_set>

namespace {

constexpr int kMsgMergeName = 3060;
constexpr int kMsgNotConnected = 1343;

// Every segment of the polyline becomes an edge, its ends named by their points' codes and
// carrying their EUIDs, with the segment's colour and thickness.
void AddEdges(CGrafoObject& graph, const CEntityPLine* p)
{
    WalkPLineSegments(p, [&](const SVertex& a, const SVertex& b) {
        // A vertex without a point still enters the graph by its coordinates, with an empty name
        // and reference 0.
        auto name = [](const SVertex& v) { return v.pPoint ? v.pPoint->GetCode() : QString(); };
        auto ref = [](const SVertex& v) { return v.pPoint ? uintptr_t(v.pPoint->GetEUID()) : uintptr_t(0); };
        // Colour and thickness are looked up with b, the end vertex of the segment.
        graph.AddEdge(name(a), T_POINT3D{a.X, a.Y, a.Z}, ref(a), name(b), T_POINT3D{b.X, b.Y, b.Z}, ref(b),
                      SegmentColor(p, b).Packed(), ThicknessToEdgeAttr(SegmentThickness(p, b)));
        return true;
    });
}

// One piece: every node reached from the first.
bool IsConnected(const CGrafoObject& graph)
{
    const int n = graph.GetNodeCount();
    // Without this test GetNode(0) would be asked of an empty graph; a selection without segments
    // thus counts as not connected.
    if (n == 0)
        return false;
    std::unordered_set<const CNodeObject*> seen{graph.GetNode(0)};
    std::vector<const CNodeObject*> todo{graph.GetNode(0)};
    while (!todo.empty()) {
        const CNodeObject* node = todo.back();
        todo.pop_back();
        // The insertion succeeds only on the first visit, so each node is queued once and closed
        // outlines do not loop forever.
        for (int i = 0; i < node->GetLinkCount(); ++i)
            if (const CNodeObject* next = node->GetLinkedNode(i); next && seen.insert(next).second)
                todo.push_back(next);
    }
    // Two separate squares have eight nodes but the walk sees four, so the answer is false.
    return int(seen.size()) == n;
}

// Incomes come from the parcel with the largest income times area (the first of equal ones).
struct TDataSum {
    // Running result. Add leaves the building flags and COD_P_MADRE alone; the callers set those.
    SDatiParticellaCatasto sum;
    double bestProduct = 0;
    // With takeQuality true, quality and class are left for the caller to fill; with false they
    // come from the same parcel as the incomes.
    void Add(const SDatiParticellaCatasto& d, bool takeQuality)
    {
        sum.SUP_CENS += d.SUP_CENS;
        sum.SUP_CARTO += d.SUP_CARTO;
        sum.AREA += d.AREA;
        // Incomes are chosen, not summed: income 2 on area 300 gives 600 and beats income 5 on
        // area 100, so the result keeps 2. The strict comparison lets the first of equal products
        // stand, and a parcel whose product is zero never supplies its incomes.
        const double product = d.REDDITO_A * d.AREA;
        if (product > bestProduct) {
            bestProduct = product;
            sum.REDDITO_A = d.REDDITO_A;
            sum.REDDITO_D = d.REDDITO_D;
            if (!takeQuality) {
                sum.QUALITA = d.QUALITA;
                sum.CLASSE = d.CLASSE;
            }
        }
    }
};

// A fresh record has ELABORA_FABB set, so it is cleared here before summing.
SDatiParticellaCatasto ZeroData()
{
    SDatiParticellaCatasto d;
    d.ELABORA_FABB = false;
    return d;
}

void Refuse()
{
    brvMsgBox(nullptr, LoadLangString(kMsgNotConnected), QCoreApplication::applicationName(),
              MB_OK | MB_ICONERROR | MB_TOPMOST);
}

} // namespace

bool MergePolylinesIntoParcel(CCatastoObject* object, TCommandPerformerGroup* group, CEntityPLine* target,
                              bool checkOnly, const std::vector<CEntityPLine*>* polylines)
{
    CDocument* d = object ? object->GetDocument() : nullptr;
    CCadManager* m = d ? d->GetCadManager() : nullptr;
    if (!m)
        return false;
    TUpdateLock lock(m);
    std::vector<CEntityPLine*> selected;
    if (polylines) {
        selected = *polylines;
    } else {
        for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::PLine); e;
             e = m->NextSelectEntityObjByType(e, EWalkClass::PLine))
            if (e->GetObjectID() == ECadObjType::PLine)
                selected.push_back(static_cast<CEntityPLine*>(e));
    }
    CGrafoObject graph;
    TDataSum data;
    data.sum = ZeroData();
    data.sum.ELABORA_FABB = false;
    CEntityPLine* building = nullptr;
    // Every polyline contributes its edges, even when its data cannot be read. A check stops there
    // and never picks a target.
    for (CEntityPLine* p : selected) {
        AddEdges(graph, p);
        if (checkOnly)
            continue;
        SDatiParticellaCatasto pd;
        if (!GetDatiParticellaCatasto(p, &pd))
            continue;
        data.Add(pd, false);
        // Overwritten on each round, so the last parcel read decides it.
        data.sum.COD_P_MADRE = pd.COD_P_MADRE;
        // The first building found is spared from deletion. If the caller named no target, the
        // first plain parcel takes that role.
        if (pd.FABBRICATO && !building)
            building = p;
        if (!pd.FABBRICATO && !target)
            target = p;
    }
    data.sum.FABBRICATO = false;
    data.sum.ELABORA_FABB = false;
    // Parcels that do not touch would give a joint "outline" of one of them only: refused.
    if (!IsConnected(graph) || !graph.FindOuterBoundary() || graph.GetFaceCount() != 1)
        return false;
    // Answered before the group is tested, so a check may be made with a null group.
    if (checkOnly)
        return true;
    if (!group)
        return false;

    // DeleteSelection acts on the selection, so the user's selection is replaced by exactly the
    // polylines to remove. Those pointers must not be used afterwards.
    m->UnselectAllEntity();
    for (CEntityPLine* p : selected)
        if (p != building && p != target)
            p->SetSelected(true, false);
    d->DeleteSelection(group);
    m->UnselectAllEntity();
    if (target) {
        CGhostPLine ghost(nullptr, 128, 128);
        // Face 0 is the only face, since any other count was refused above.
        FaceToGhost(graph, 0, ghost);
        // The target keeps its identity and only its vertices change, which is why its old data
        // needs an undoable command.
        d->ReplacePLineVertices(group, target, true, &ghost);
        // Undoable, so that undo gives the target its own data back.
        group->Add(new CCmdSetDatiParticella(target, data.sum));
    }
    return true;
}

void CCatastoObject::MergeParcels()
{
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    // Without a manager or the proposal drawing the command ends silently; only a failed merge
    // shows a message.
    auto* proposta =
        m ? dynamic_cast<CDrawing*>(m->GetObjectByName(QString::fromLatin1(kDrawingProposta), EObjectList::Drawings))
          : nullptr;
    if (!proposta)
        return;
    TUpdateLock lock(m);
    // Owned here until release, so an early return discards the group with whatever it holds.
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault | cpfExecuteOnAdd, LoadLangString(kMsgMergeName));

    std::vector<CEntityPLine*> parcels; // the selected "Proposta" polylines
    int buildings = 0, others = 0;
    CEntityPLine* lastOther = nullptr;
    // Polylines of other drawings are ignored even when selected. The last plain parcel is
    // remembered as the target for a mixed merge.
    for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::PLine); e;
         e = m->NextSelectEntityObjByType(e, EWalkClass::PLine)) {
        if (e->GetObjectID() != ECadObjType::PLine || e->GetDrawing() != proposta)
            continue;
        auto* p = static_cast<CEntityPLine*>(e);
        parcels.push_back(p);
        SDatiParticellaCatasto pd;
        if (!GetDatiParticellaCatasto(p, &pd))
            continue;
        if (pd.FABBRICATO) {
            ++buildings;
        } else {
            ++others;
            lastOther = p;
        }
    }
    if (parcels.empty())
        return;

    // With one building and two plain parcels, the second plain parcel takes the joint outline,
    // the first is deleted and the building stays.
    if (buildings > 0 && others > 0) {
        if (!MergePolylinesIntoParcel(this, group.get(), lastOther, false, &parcels))
            return Refuse();
        m_Document->AddCommand(group.release());
        return;
    }

    CGrafoObject graph;
    QString code;
    TDataSum data;
    data.sum = ZeroData();
    for (CEntityPLine* p : parcels) {
        AddEdges(graph, p);
        // The first code that is not empty names the merged parcel.
        if (code.isEmpty())
            code = p->GetCode();
        SDatiParticellaCatasto pd;
        if (!GetDatiParticellaCatasto(p, &pd))
            continue;
        data.Add(pd, true);
        // These follow the last parcel read, while the incomes chosen by Add still come from the
        // one with the largest product.
        data.sum.QUALITA = pd.QUALITA;
        data.sum.CLASSE = pd.CLASSE;
        data.sum.COD_P_MADRE = pd.COD_P_MADRE;
        data.sum.ELABORA_FABB = pd.ELABORA_FABB;
    }
    // Nothing is deleted unless the merged parcel can be made.
    if (!IsConnected(graph) || !graph.FindOuterBoundary() || graph.GetFaceCount() < 1)
        return Refuse();
    // From here on only the graph, the code and the sums are used; the parcel pointers are no
    // longer valid once the selection is deleted.
    m->UnselectAllEntity();
    for (CEntityPLine* p : parcels)
        p->SetSelected(true, false);
    m_Document->DeleteSelection(group.get());
    m->UnselectAllEntity();

    // Set after the loop because it depends on the whole selection: only a merge of buildings
    // alone gives a building.
    data.sum.FABBRICATO = buildings > 0 && others == 0;
    CGhostPLine ghost(nullptr, 128, 128);
    // More than one face is accepted here, unlike in the mixed merge, and each becomes a polyline
    // of its own with the same code.
    for (int f = 0; f < graph.GetFaceCount(); ++f) {
        FaceToGhost(graph, f, ghost);
        CUCmd_PLine_CreateEntity* made = m_Document->CreatePLineFromGhost(
            group.get(), &ghost, true, false, nullptr, nullptr, false, false, true, proposta, &code, nullptr);
        // The command knows its polyline by EUID, so the entity is looked up again; a face that
        // gave none is passed over.
        auto* pline = made ? dynamic_cast<CEntityPLine*>(m->FindEntityByEUID(made->GetEntity())) : nullptr;
        if (!pline)
            continue;
        // Written directly and not through the group: the polyline is new and has no earlier data
        // for undo to restore.
        SetDatiParticellaCatasto(pline, &data.sum, true);
        // A merged building gets brush 301 if that entity exists, and its colour in either case.
        if (data.sum.FABBRICATO) {
            if (CBaseEntity* brush = m->FindEntityByEUID(301))
                group->Add(MakeUndoPropertyEUID(m, 7, pline, brush->GetEUID()));
            group->Add(MakeUndoPropertyColor(m, 3, pline, tagCOLORSTRUCT::Palette(2)));
        }
    }
    // Placed in the same group, so that undo takes the labels back together with the merge.
    m_Document->AddLabelsToSelection(group.get(), m->GetLayerSelected(), m->GetFontSelected(), m->GetDefaultColor(), 0,
                                     0, QStringLiteral("[CODICE]"), 0, 2000.0f, 17, 0, false);
    m_Document->AddCommand(group.release());
}
