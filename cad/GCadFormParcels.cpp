// The parcel tools of the CAD window: the picks the cadastre commands run in the drawings
// "Proposta" and "EstrattoDiMappa" (adapting proposal points, picking parcels, recolouring and
// restyling parcel lines, annexing a building to its parcel). Every change is one undo step; a
// refused pick changes nothing.

#include "app/core/LangSupport.h"
#include "cad/GCADPanel.h"
#include "cad/GCadForm.h"
#include "cad/PositionMarker.h"
#include "cad/ShapeArea.h"
#include "cadastre/CatastoObject.h"
#include "cadastre/MergeParcels.h"
#include "cadastre/ParcelData.h"
#include "document/CmdToggles.h"
#include "document/CmdUndoProperty.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/DocumentBase.h"
#include "platform/cadengine/TrackGetOneClick.h"
#include "platform/cadengine/TrackGetOneEntity.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/numbers/RealValue.h"

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Bit masks for the kinds of entity a pick accepts. They are combined with |, so points and lines
// together are 1 | 4 = 5, while 31 sets all five low bits.
constexpr int kSelPoints = 1, kSelLines = 4, kSelAll = 31;
constexpr int kPickDone = 0, kPickEnter = -2, kPickEscape = -1;
constexpr int32_t kPropCode = 2, kPropColor = 3, kPropPen = 6;
constexpr uint32_t kAnnexGroupFlags = 0x133;

// Codes are compared without regard to case, so "12a" and "12A" count as one parcel code.
bool SameCode(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Tests the exact object type, and callers rely on it before they cast to CEntityPLine. Null gives
// false, so the result of a pick can be passed in directly.
bool IsParcelPolyline(const CCadEntity* e)
{
    return e && e->GetObjectID() == ECadObjType::PLine;
}

// The selected parcel lines, gathered before any change is made to them.
std::vector<CEntityPLine*> SelectedParcelLines(CCadManager* m)
{
    std::vector<CEntityPLine*> lines;
    for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::PLine); e;
         e = m->NextSelectEntityObjByType(e, EWalkClass::PLine))
        if (IsParcelPolyline(e))
            lines.push_back(static_cast<CEntityPLine*>(e));
    return lines;
}

// An open command group under the manager's update lock: added to the document when it holds
// commands, discarded otherwise, whichever way the operation ends.
class TPendingGroup {
public:
    // Members are initialised in declaration order, so the update lock is already held when the
    // group is created. The document's manager is used at once, so it must exist; the tools make
    // sure of that with ParcelToolsReady.
    TPendingGroup(CDocument* document, uint32_t flags, int nameId)
        : m_Document(document), m_Lock(std::make_unique<TUpdateLock>(document->GetCadManager())),
          m_Group(std::make_unique<TCommandPerformerGroup>(flags | cpfExecuteOnAdd, LoadLangString(nameId)))
    {
    }
    ~TPendingGroup() { Finish(); }
    TPendingGroup(const TPendingGroup&) = delete;
    TPendingGroup& operator=(const TPendingGroup&) = delete;
    TCommandPerformerGroup* Get() const { return m_Group.get(); }
    void Add(TCommandPerformer* command)
    {
        if (m_Group && command)
            m_Group->Add(command);
    }
    // May be called early to close the step before the end of the scope. Both pointers are null
    // afterwards, so the destructor's own call does nothing.
    void Finish()
    {
        // release() hands the filled group over to the document, which leaves the reset below
        // nothing to delete. An empty group stays owned here and is deleted by that reset, so no
        // empty undo step appears. The lock goes last, so the whole group is added under it.
        if (m_Group && m_Group->GetCount() > 0)
            m_Document->AddCommand(m_Group.release());
        m_Group.reset();
        m_Lock.reset();
    }

private:
    CDocument* m_Document;
    std::unique_ptr<TUpdateLock> m_Lock;
    std::unique_ptr<TCommandPerformerGroup> m_Group;
};

} // namespace

// The guard at the start of each tool. Once it returns true the tools use the document, manager,
// panel and view without testing them again.
bool TGCadForm::ParcelToolsReady() const
{
    return m_Document && m_Document->GetCadManager() && GetMainCADPanel() && GetMainCADPanel()->GetView();
}

int TGCadForm::RunParcelPick(CTrackerBase* tracker, int selFlags, int cancelResult)
{
    // Result 1 has to be translated, because AdaptParcelsManually and PickParcels test only for -1
    // and -2. An untranslated 1 would pass there as a finished pick, and their loops would go on
    // with coordinates nobody clicked.
    const int r = RUN_Modal_Tracker(this, false, cancelResult, tracker, selFlags, false);
    // 1: there was nothing to run the pick on, which ends the tool as Escape does.
    return r == 1 ? kPickEscape : r;
}

// Walks all polylines of the document, drops those the flags, locks or parcel data rule out, and
// keeps the smallest that holds the point. With a 500 outline around an 80 one, a click inside
// both returns the 80 one. Flags without kParcelsProposta or kParcelsEstratto match nothing.
CEntityPLine* TGCadForm::FindParcelAt(int searchFlags, const CEntityPLine* excluded, double x, double y) const
{
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    if (!m)
        return nullptr;
    auto* proposta =
        dynamic_cast<CDrawing*>(m->GetObjectByName(QString::fromLatin1(kDrawingProposta), EObjectList::Drawings));
    auto* estratto =
        dynamic_cast<CDrawing*>(m->GetObjectByName(QString::fromLatin1(kDrawingEstratto), EObjectList::Drawings));
    CEntityPLine* best = nullptr;
    double bestArea = std::numeric_limits<double>::max();
    for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::PLine); e; e = m->NextEntityObjByType(e, EWalkClass::PLine)) {
        if (!IsParcelPolyline(e) || e == excluded)
            continue;
        CDrawing* d = e->GetDrawing();
        // Parcels in a locked drawing are not found. As d is not null past this line, a drawing
        // that does not exist, whose pointer is null, cannot match below.
        if (!d || d->IsLocked())
            continue;
        const bool allowed = ((searchFlags & kParcelsProposta) && d == proposta) ||
                             ((searchFlags & kParcelsEstratto) && d == estratto);
        if (!allowed)
            continue;
        // A polyline without parcel data counts as not a building. With neither bit set the data
        // is not read at all; with both set every polyline is rejected, since each bit excludes
        // what the other asks for.
        if (searchFlags & (kParcelsBuildings | kParcelsNotBuildings)) {
            SDatiParticellaCatasto data;
            const bool building = GetDatiParticellaCatasto(e, &data) && data.FABBRICATO;
            if (((searchFlags & kParcelsBuildings) && !building) || ((searchFlags & kParcelsNotBuildings) && building))
                continue;
        }
        auto* p = static_cast<CEntityPLine*>(e);
        if (!m_Document->IsPointInsidePLine(p, x, y))
            continue;
        const double area = p->GetArea();
        // The comparison is strict, so of two parcels with equal area the first in walking order
        // is kept.
        if (area < bestArea) {
            bestArea = area;
            best = p;
        }
    }
    return best;
}

// Lays a shape over the parcel, built from its current vertices. The shape is tied to the polyline
// it was made from, which is how PickParcels later removes it with RemoveShape(parcel).
void TGCadForm::HighlightParcel(CEntityPLine* pline)
{
    TGCADPanel* panel = GetMainCADPanel();
    if (!panel || !pline)
        return;
    CGCadView* view = panel->GetView();
    auto* shape = new CShapeArea(pline->GetVertexCount(), pline, nullptr);
    SVertex v;
    for (bool ok = pline->FirstVertex(v); ok; ok = pline->NextVertex(v)) {
        // Vertices without usable coordinates are left out, so the shape may get fewer points than
        // the vertex count it was created with.
        if (!IsUsableReal(v.X) || !IsUsableReal(v.Y))
            continue;
        const QPoint px = view ? view->RealToPixel(v.X, v.Y) : QPoint();
        shape->AddPoint(px.x(), px.y(), v.X, v.Y);
    }
    panel->AddShape(shape);
    panel->update();
}

// True when either outline has all its vertices inside the other; the order of a and b does not
// matter. Only vertices are tested, not the edges between them.
bool TGCadForm::ParcelsContainOneAnother(CDocument* document, const CEntityPLine* a, const CEntityPLine* b)
{
    if (!document || !a || !b)
        return false;
    auto inside = [document](const CEntityPLine* ring, const SVertex& v) {
        // A vertex without usable coordinates counts as outside, so a single one is enough to make
        // its outline not contained.
        return IsUsableReal(v.X) && IsUsableReal(v.Y) && document->IsPointInsidePLine(ring, v.X, v.Y);
    };
    SVertex v;
    bool all = true;
    // Stops at the first vertex of a that lies outside b.
    for (bool ok = a->FirstVertex(v); ok && all; ok = a->NextVertex(v))
        all = inside(b, v);
    if (all)
        return true;
    int count = 0;
    for (bool ok = b->FirstVertex(v); ok; ok = b->NextVertex(v))
        count += inside(a, v) ? 1 : 0;
    // All of b's vertices must lie inside a: with 4 vertices and 3 of them inside, the count is 3
    // and the answer is false.
    return count == b->GetVertexCount();
}

// Each round is two modal picks, a point of the proposal and then its target in the extract,
// followed by one translation. Leaving either pick breaks out of the loop instead of returning, so
// the clean-up below always runs: ghost off, markers cleared, point snap restored.
void TGCadForm::AdaptParcelsManually(CCatastoObject* cadastre)
{
    if (!ParcelToolsReady() || !cadastre)
        return;
    CCadManager* m = m_Document->GetCadManager();
    if (!m->GetObjectByName(QString::fromLatin1(kDrawingProposta), EObjectList::Drawings))
        return;
    TGCADPanel* panel = GetMainCADPanel();
    CGCadView* view = panel->GetView();
    CTrackGetOneEntity entityPick(m_Document, view);
    CTrackGetOneClick clickPick(m_Document, view);
    auto ghost = std::make_unique<CGhostPLine>(view);
    SSnapDataRecord& snap = m_Document->SnapData();
    // The user's point snap setting is kept here and put back after the loop. CadSettingsChanged
    // follows both changes, so the window hears of each.
    const bool pointSnap = snap.Point;
    snap.Point = true;
    CadSettingsChanged();

    const QString proposta = QString::fromLatin1(kDrawingProposta);
    const QString estratto = QString::fromLatin1(kDrawingEstratto);
    AddInfo(LoadLangString(565), 1);
    for (;;) {
        AddInfo(LoadLangString(566), 0);
        // The drawing lock spans just the pick. It is restored before the result is examined, so
        // neither a break nor a continue leaves drawings locked.
        cadastre->LockDrawingsExcept(proposta);
        const int picked = RunParcelPick(&entityPick, kSelPoints, kPickEscape);
        cadastre->RestoreDrawingsLock();
        if (picked == kPickEscape || picked == kPickEnter)
            break;
        CCadEntity* e = entityPick.GetEntitySel();
        CDrawing* d = e ? e->GetDrawing() : nullptr;
        // The pick may still deliver something other than a proposal point. That is reported, and
        // the round starts again with the first pick, before any ghost is shown.
        if (!e || e->GetObjectID() != ECadObjType::Point || !d ||
            QString::compare(d->GetName(), proposta, Qt::CaseInsensitive) != 0) {
            AddInfo(LoadLangString(568), 0);
            continue;
        }
        auto* point = static_cast<CEntityPoint*>(e);
        const uint32_t pointEUID = point->GetEUID();
        // The coordinates are copied now because the second pick runs before they are used; the
        // entity pointer is not touched again after it.
        const double px = point->GetX(), py = point->GetY();
        ghost->Clear();
        // Both vertices start on the point, so the ghost begins as a line of no length.
        ghost->AddVertex(px, py, UNDEFINED_REAL);
        ghost->AddVertex(px, py, UNDEFINED_REAL);
        panel->SetGhost(ghost.get(), 1);
        panel->DrawGhostNow();
        AddInfo(LoadLangString(567), 0);
        cadastre->LockDrawingsExcept(estratto);
        const int clicked = RunParcelPick(&clickPick, kSelPoints | kSelLines, kPickEscape);
        cadastre->RestoreDrawingsLock();
        if (clicked == kPickEscape || clicked == kPickEnter)
            break;
        const T_POINT2D to = clickPick.GetCoords();
        if (SPositionMarkerHeader* marker = panel->FindNearestPositionMarker(px, py, 0.01))
            panel->RemovePositionMarker(marker);
        // The point is found again by its EUID: the picks ran the event loop meanwhile.
        m_Document->UnselectAll();
        if (CBaseEntity* again = m->FindEntityByEUID(pointEUID)) {
            again->SetSelected(true, false);
            // This moves the whole selection, which is why everything is unselected first and only
            // the point selected. The shift is target minus old position: from (10, 20) to a click
            // at (13, 18) it is (3, -2). If the point no longer exists, nothing is moved.
            m_Document->TranslateSelection(false, nullptr, to.X - px, to.Y - py, 0);
        }
        m_Document->UnselectAll();
        ShowOnOffInfo(true);
        panel->SetGhost(nullptr, -1);
        m->InvalidateAllView();
        m->DoRepaint();
    }
    // The panel was given a plain pointer to the ghost, so it must let go of it before the ghost
    // is destroyed. A break in the second pick arrives here with the ghost still set.
    panel->SetGhost(nullptr, -1);
    ghost.reset();
    panel->ClearPositionMarkers();
    snap.Point = pointSnap;
    CadSettingsChanged();
}

// The selection itself is the result: after Enter it stays for the caller to work on, while the
// highlight shapes are removed either way. When the tools are not ready it returns 0 and leaves
// the existing selection alone.
int TGCadForm::PickParcels(int searchFlags)
{
    if (!ParcelToolsReady())
        return 0;
    TGCADPanel* panel = GetMainCADPanel();
    m_Document->UnselectAll();
    CTrackGetOneClick click(m_Document, panel->GetView());
    AddInfo(LoadLangString(570), 1);
    int result = 0;
    for (;;) {
        AddInfo(LoadLangString(571), 0);
        const int r = RunParcelPick(&click, kSelAll, kPickEnter);
        if (r == kPickEscape) {
            ShowOnOffInfo(false);
            m_Document->UnselectAll();
            result = 0;
            break;
        }
        if (r == kPickEnter) {
            ShowOnOffInfo(true);
            result = 1;
            break;
        }
        const T_POINT2D at = click.GetCoords();
        // A click that hits no allowed parcel changes nothing and simply prompts again.
        if (CEntityPLine* parcel = FindParcelAt(searchFlags, nullptr, at.X, at.Y)) {
            parcel->SetSelected(!parcel->ISSelected(), true);
            // The state is read back after the toggle, so the highlight follows what the entity
            // really reports.
            if (parcel->ISSelected())
                HighlightParcel(parcel);
            else
                panel->RemoveShape(parcel);
        }
    }
    panel->ClearShapes();
    panel->update();
    return result;
}

bool TGCadForm::PickParcelLine(CTrackGetOneEntity& pick, int prompt)
{
    for (;;) {
        AddInfo(LoadLangString(prompt), 0);
        // Any result but a completed pick ends the loop, so Enter returns false just as Escape
        // does.
        if (RunParcelPick(&pick, kSelLines, kPickEscape) != kPickDone)
            return false;
        if (IsParcelPolyline(pick.GetEntitySel()))
            return true;
        AddInfo(LoadLangString(499), 3);
    }
}

// Returns true on every path, also when the tools are not ready or the picking ends without a
// change, so the result does not tell whether anything was recoloured.
bool TGCadForm::SetParcelLineColor(const tagCOLORSTRUCT& colour)
{
    if (!ParcelToolsReady())
        return true;
    CCadManager* m = m_Document->GetCadManager();
    if (m->GetSelPLineCount() > 0) {
        // All selected lines share this one group. A polyline with two segments of their own
        // colour adds three commands: one for the polyline and one for each of those segments.
        TPendingGroup group(m_Document, cpfDefault, 574);
        for (CEntityPLine* p : SelectedParcelLines(m)) {
            group.Add(MakeUndoPropertyColor(m, kPropColor, p, colour));
            // Segments with a colour of their own take the new one too, or they would keep theirs.
            SVertex v;
            for (bool ok = p->FirstVertex(v); ok; ok = p->NextVertex(v))
                if (v.Color.kind != gcCOLOR_ASENTITY)
                    group.Add(new CCmdSetVertexAttribute(m, v, colour));
        }
        // Closes the step and lifts the update lock before the result is reported.
        group.Finish();
        ShowOnOffInfo(true);
        return true;
    }
    CTrackGetOneEntity pick(m_Document, GetMainCADPanel()->GetView());
    AddInfo(LoadLangString(572), 1);
    while (PickParcelLine(pick, 573)) {
        const SVertex& end = pick.GetSegmentEnd();
        // The segment is addressed through its end vertex; without a handle there is nothing to
        // change, and the user is asked again.
        if (!end.hVertex)
            continue;
        // The group lives for one pass of the loop, so its destructor records the step and drops
        // the update lock before the next pick waits for the user.
        TPendingGroup group(m_Document, cpfDefault, 574);
        group.Add(new CCmdSetVertexAttribute(m, end, colour));
    }
    return true;
}

// Works in the same two ways as SetParcelLineColor and likewise returns true on every path. The
// pen belongs to the polyline as a whole, so no vertex commands are needed, and a picked segment
// stands for its entire polyline.
bool TGCadForm::SetParcelLineType(CPenSymbol* penSymbol)
{
    if (!ParcelToolsReady())
        return true;
    CCadManager* m = m_Document->GetCadManager();
    // An EUID of 0 stands for no pen symbol.
    const uint32_t pen = penSymbol ? penSymbol->GetEUID() : 0;
    if (m->GetSelPLineCount() > 0) {
        TPendingGroup group(m_Document, cpfDefault, 577);
        for (CEntityPLine* p : SelectedParcelLines(m))
            group.Add(MakeUndoPropertyEUID(m, kPropPen, p, pen));
        group.Finish();
        ShowOnOffInfo(true);
        return true;
    }
    CTrackGetOneEntity pick(m_Document, GetMainCADPanel()->GetView());
    AddInfo(LoadLangString(575), 1);
    while (PickParcelLine(pick, 576)) {
        TPendingGroup group(m_Document, cpfDefault, 577);
        group.Add(MakeUndoPropertyEUID(m, kPropPen, pick.GetEntitySel(), pen));
    }
    return true;
}

// Runs in three stages: pick the building, pick the parcel until Enter, then apply everything as
// one group. The picking stages change only selection and highlights, so giving up or being
// refused leaves no undo step. Entities are remembered by EUID from one pick to the next and
// looked up again, because a pick lets other events run.
void TGCadForm::AnnexBuilding(CCatastoObject* cadastre)
{
    if (!ParcelToolsReady())
        return;
    m_Document->UnselectAll();
    if (!cadastre)
        return;
    TGCADPanel* panel = GetMainCADPanel();
    CCadManager* m = m_Document->GetCadManager();
    CTrackGetOneClick click(m_Document, panel->GetView());
    auto endAll = [&] {
        panel->ClearShapes();
        panel->update();
    };
    auto giveUp = [&] {
        ShowOnOffInfo(false);
        m_Document->UnselectAll();
        endAll();
    };
    auto refuse = [&] {
        AddInfo(LoadLangString(582), 3);
        panel->ClearShapes();
        m_Document->UnselectAll();
        endAll();
    };
    AddInfo(LoadLangString(578), 1);

    // The building, from the map extract.
    CEntityPLine* building = nullptr;
    T_POINT2D at{};
    // Clicks that hit no building are ignored and prompted again; Enter gives up here as Escape
    // does.
    while (!building) {
        AddInfo(LoadLangString(579), 0);
        if (RunParcelPick(&click, kSelAll, kPickEscape) != kPickDone)
            return giveUp();
        at = click.GetCoords();
        building = FindParcelAt(kParcelsEstratto | kParcelsBuildings, nullptr, at.X, at.Y);
    }
    HighlightParcel(building);
    building->SetSelected(true, true);
    SDatiParticellaCatasto buildingData;
    GetDatiParticellaCatasto(building, &buildingData);
    // The building itself is excluded, so this finds the smallest parcel of the extract around the
    // same click. If it already carries the building's code, the selection passes from the
    // building to it.
    if (CEntityPLine* under = FindParcelAt(kParcelsEstratto, building, at.X, at.Y))
        if (SameCode(under->GetCode(), building->GetCode())) {
            building->SetSelected(false, true);
            under->SetSelected(true, true);
        }

    // The parcels it joins; Enter or a click on the building ends the picking.
    const uint32_t buildingEUID = building->GetEUID();
    // 0 means no parcel picked yet. Each accepted pick overwrites both values, so the last one is
    // applied; a click on empty ground leaves them as they are.
    uint32_t parcelEUID = 0;
    bool mergeable = false;
    std::unique_ptr<TPendingGroup> group;
    for (;;) {
        AddInfo(LoadLangString(580), 0);
        const int r = RunParcelPick(&click, kSelAll, kPickEscape);
        if (r == kPickEscape)
            return giveUp();
        // Opened only after the pick, so the update lock is not held while waiting for the user,
        // and dropped again at the end of the round. Only the break carries the open group out of
        // the loop, ready to be filled.
        group = std::make_unique<TPendingGroup>(m_Document, kAnnexGroupFlags, 3063);
        building = dynamic_cast<CEntityPLine*>(m->FindEntityByEUID(buildingEUID));
        if (!building)
            return giveUp();
        CEntityPLine* candidate = nullptr;
        // Enter is expressed as choosing the building, so it leaves through the same test below.
        if (r == kPickEnter) {
            candidate = building;
        } else {
            at = click.GetCoords();
            candidate = FindParcelAt(kParcelsEstratto | kParcelsNotBuildings, nullptr, at.X, at.Y);
        }
        if (candidate == building)
            break;
        if (candidate) {
            parcelEUID = candidate->GetEUID();
            SDatiParticellaCatasto data;
            if (GetDatiParticellaCatasto(candidate, &data) && data.FABBRICATO)
                return refuse();
            HighlightParcel(candidate);
            candidate->SetSelected(true, true);
            // Three outcomes: one outline inside the other is accepted without a merge, and only
            // codes will change; outlines that can be joined are accepted and marked mergeable;
            // anything else is refused. The call here gets no group; the merge that is recorded
            // follows after the picking.
            const bool contained = ParcelsContainOneAnother(m_Document, candidate, building);
            std::vector<CEntityPLine*> pair{building, candidate};
            mergeable = !contained && MergePolylinesIntoParcel(cadastre, nullptr, candidate, true, &pair);
            if (!contained && !mergeable)
                return refuse();
        }
        group.reset(); // still empty: discarded
    }

    // If the picking ended without a parcel this is null, the group stays empty and Finish
    // discards it.
    auto* parcel = parcelEUID ? dynamic_cast<CEntityPLine*>(m->FindEntityByEUID(parcelEUID)) : nullptr;
    if (parcel) {
        // Both codes are read before the merge and the code changes, since the search below still
        // has to match the building's former code.
        const QString oldCode = building->GetCode();
        const QString newCode = parcel->GetCode();
        if (mergeable) {
            std::vector<CEntityPLine*> pair{building, parcel};
            // The parcel takes the joined outline; the building stays, inside it.
            MergePolylinesIntoParcel(cadastre, group->Get(), parcel, false, &pair);
        }
        // The merge has run in between, so the building is looked up again and gets the new code
        // only if it is still there.
        if (m->FindEntityByEUID(buildingEUID))
            group->Add(MakeUndoPropertyString(m, kPropCode, building, newCode));
        auto* estratto =
            dynamic_cast<CDrawing*>(m->GetObjectByName(QString::fromLatin1(kDrawingEstratto), EObjectList::Drawings));
        // Other polylines of the extract that shared the building's old code follow it to the new
        // one: if the building goes from "A" to "12", those coded "A" or "a" become "12" too. They
        // are collected first, so the walk is finished before commands are made for them.
        std::vector<CCadEntity*> sameCode;
        for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::PLine); e;
             e = m->NextEntityObjByType(e, EWalkClass::PLine))
            if (IsParcelPolyline(e) && e->GetEUID() != buildingEUID && e->GetDrawing() == estratto &&
                estratto && !estratto->IsLocked() && SameCode(e->GetCode(), oldCode))
                sameCode.push_back(e);
        for (CCadEntity* e : sameCode)
            group->Add(MakeUndoPropertyString(m, kPropCode, e, newCode));
    }
    // Highlights and selection refer to the polylines, so they are dropped before the group that
    // changes those polylines goes to the document.
    panel->ClearShapes();
    m_Document->UnselectAll();
    ShowOnOffInfo(true);
    group->Finish();
    endAll();
}
