// Groups of the selection, references of the selection, their origin and clipping, and the
// zoomed detail: the references of an area drawn elsewhere at a larger scale.

#include "document/Document.h"

#include "app/core/LangSupport.h"

#include "document/CmdEntity/CUCmd_PLine_Base.h"
#include "document/CmdEntity/CUCmd_Reference.h"
#include "document/CmdSetEntityNodes.h"
#include "document/CmdUndoProperty.h"
#include "document/CommandList.h"
#include "document/CommandPerformerGroup.h"
#include "document/ContourStyle.h"
#include "document/ZoomedDetailParams.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/EntityReference.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace {
uint32_t EuidOf(CBaseEntity* e)
{
    return e ? e->AutoCreateEUID() : 0;
}

// A circle of 64 vertices, the first north, clockwise.
void AddCircle(CGhostPLine& ghost, double cx, double cy, double r)
{
    for (int i = 0; i < 64; ++i) {
        const double a = i * M_PI / 32.0;
        ghost.AddVertex(cx + r * std::sin(a), cy + r * std::cos(a), UNDEFINED_REAL);
    }
}
} // namespace

void CDocument::GroupSelection()
{
    CCadManager* m = GetCadManager();
    if (!m)
        return;
    // A member that would stand deeper among groups and references than a drawing is drawn (and
    // opened again) refuses the grouping whole: the user is told and nothing changes.
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e))
        if (!e->GetEntityGroup() && CadNestsTooDeep(e, 1)) {
            brvMsgBox(nullptr, LoadLangMessage(HInstance, 1192, kCadLinkDepth), QCoreApplication::applicationName(),
                      MB_OK | MB_ICONWARNING);
            return;
        }
    ClearUndo();
    TUpdateLock lock(m);
    auto* group = new CEntityGroup(m);
    group->AutoCreateEUID();
    group->SetName(QStringLiteral("GRUPPO"));
    QString code = m->GetLastCode(ECodeKind::Group);
    m->MakeNextIncrementalCode(code, ECodeKind::Group);
    group->SetCode(code);
    group->SetColor(m->GetDefaultColor());
    group->SetLayer(m->GetLayerSelected());
    std::vector<CCadEntity*> taken;
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e))
        if (group->AddEntity(e)) // an entity already in a group stays in its own
            taken.push_back(e);
    // The new group is the selection in place of its members, so that the next move or explode
    // works on it as one.
    for (CCadEntity* e : taken)
        e->SetSelected(false, false);
    group->SetSelected(true, false);
    // Groups are saved with the drawing and cannot be undone.
    SetModifiedFlag();
    m->DoRemakeDispList();
}

void CDocument::ExplodeSelectedGroups()
{
    CCadManager* m = GetCadManager();
    if (!m)
        return;
    std::vector<CEntityGroup*> groups;
    for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::Group); e;
         e = m->NextSelectEntityObjByType(e, EWalkClass::Group))
        groups.push_back(static_cast<CEntityGroup*>(e));
    if (groups.empty())
        return;
    ClearUndo();
    TUpdateLock lock(m);
    for (CEntityGroup* g : groups) {
        for (CCadEntity* e = g->FirstEntity(); e;) {
            CCadEntity* next = g->NextEntity(e);
            g->DelEntity(e);
            e = next;
        }
        delete g;
    }
    SetModifiedFlag();
    m->DoRemakeDispList();
}

bool CDocument::CanReferenceSelection()
{
    CCadManager* m = GetCadManager();
    if (!m)
        return false;
    // A reference stands in its own place, one level above what it shows: the same walk as a
    // grouping's, so that nothing the program makes opens as damaged.
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e))
        if (e->GetObjectID() != ECadObjType::Reference && CadNestsTooDeep(e, 1)) {
            brvMsgBox(nullptr, LoadLangMessage(HInstance, 1193, kCadLinkDepth), QCoreApplication::applicationName(),
                      MB_OK | MB_ICONWARNING);
            return false;
        }
    return true;
}

bool CDocument::CreateReferences(TCommandPerformerGroup* group, CCmdEntityPerformer* clip, bool absolute, double x,
                                 double y, double scaleX, double scaleY)
{
    CCadManager* m = GetCadManager();
    if (!m || !CanReferenceSelection())
        return false;
    TUpdateLock lock(m);
    std::unique_ptr<TCommandPerformerGroup> own;
    if (!group) {
        own = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3047));
        group = own.get();
    }
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e)) {
        if (e->GetObjectID() == ECadObjType::Reference)
            continue; // no references of references
        QString code = m->GetLastCode(ECodeKind::Reference);
        m->MakeNextIncrementalCode(code, ECodeKind::Reference);
        group->Add(new CUCmd_Reference(
            m, absolute, QStringLiteral("R:") + e->GetCodeView().toString(), code, e->AutoCreateEUID(), clip,
            EuidOf(m->GetPenSymbolSelected()), EuidOf(m->GetBrushSymbolSelected()), EuidOf(m->GetLayerSelected()),
            m->Defaults.PenThick, m->Defaults.BrushThick, m->Defaults.PenSymbolSize, m->Defaults.BrushSymbolSize,
            m->GetDefaultColor(), x, y, UNDEFINED_REAL, scaleX, scaleY, 0.0, m_CreationTag));
    }
    if (own) {
        if (own->GetCount() > 0)
            AddCommand(own.release());
        m->DoRemakeDispList();
    }
    return true;
}

void CDocument::SetSelectionOrigin(double x, double y)
{
    CCadManager* m = GetCadManager();
    if (!m || !IsUsableReal(x) || !IsUsableReal(y))
        return;
    TUpdateLock lock(m);
    bool changed = false;
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e)) {
        if (e->GetObjectID() == ECadObjType::Reference)
            continue;
        e->SetNodeCoords(x, y, UNDEFINED_REAL);
        changed = true;
    }
    if (!changed)
        return;
    // Nodes are saved with the drawing: a new origin is a change to keep.
    SetModifiedFlag();
    CCmdSetEntityNodes::RefreshReferences(m);
}

void CDocument::SetClipEntityOfSelectedReferences(CCadEntity* clip)
{
    CCadManager* m = GetCadManager();
    if (!m || !clip || clip->GetObjectID() != ECadObjType::PLine)
        return;
    TUpdateLock lock(m);
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3048));
    const uint32_t euid = clip->AutoCreateEUID();
    for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::Reference); e;
         e = m->NextSelectEntityObjByType(e, EWalkClass::Reference)) {
        if (e->GetObjectID() != ECadObjType::Reference)
            continue;
        if (auto* cmd = MakeUndoPropertyEUID(m, gcPROP_REF_CLIPPING, e, euid))
            group->Add(cmd);
    }
    if (group->GetCount() > 0)
        AddCommand(group.release());
    m->DoRemakeDispList();
}

T_POINT2D CDocument::NearestGhostVertex(const CGhostPLine* ghost, T_POINT2D start, T_POINT2D point)
{
    T_POINT2D best = start;
    double bestD = DBL_MAX;
    const int n = ghost ? ghost->GetVertexCount() : 0;
    for (int i = 0; i < n; ++i) {
        const auto* v = ghost->VertexAt(i);
        const T_POINT2D p{v->X, v->Y};
        const double d = lcCalcDistance(p, point);
        if (d < bestD) {
            bestD = d;
            best = p;
        }
    }
    return best;
}

bool CDocument::IsZoomedDetailUsable(const SZoomedDetailParams& p)
{
    for (double v : {p.X, p.Y, p.X1, p.Y1, p.X2, p.Y2})
        if (!IsUsableReal(v))
            return false;
    for (double f : {p.ScaleX, p.ScaleY})
        if (!std::isfinite(f) || !(f > 0))
            return false;
    return p.X1 != p.X2 && p.Y1 != p.Y2;
}

bool CDocument::CreateZoomedDetail(const SZoomedDetailParams& p)
{
    CCadManager* m = GetCadManager();
    // Without an undo list the node changes could not be taken back with the step: nothing.
    if (!m || !p.View || !m_UndoList || !IsZoomedDetailUsable(p))
        return false;
    const T_POINT2D rect[4] = {{p.X1, p.Y1}, {p.X2, p.Y1}, {p.X2, p.Y2}, {p.X1, p.Y2}};
    const double w = std::fabs(p.X1 - p.X2), h = std::fabs(p.Y1 - p.Y2);
    const T_POINT2D c{(p.X1 + p.X2) * 0.5, (p.Y1 + p.Y2) * 0.5};
    const T_POINT2D at{p.X, p.Y};
    TUpdateLock lock(m);
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3049));

    // Everything that reaches into the area is referenced, and the detail's frame clips it: a
    // detail of part of a long polyline shows that part (whole entities alone would leave the
    // frame empty whenever the area cuts a line).
    std::vector<CCadEntity*> selected;
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e))
        selected.push_back(e);
    m->UnselectAllEntity();
    m->SelectEntityByRect(rect, 4, m_SelFilter, true, false);
    // Refused before anything is made, the user's selection given back.
    if (!CanReferenceSelection()) {
        m->UnselectAllEntity();
        for (CCadEntity* e : selected)
            e->SetSelected(true, false);
        return false;
    }

    // The nodes move with the step, so that undo puts them back.
    auto nodes = std::make_unique<CCmdSetEntityNodes>(m, c.X, c.Y, UNDEFINED_REAL);
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e))
        if (e->GetObjectID() != ECadObjType::Reference)
            nodes->AddEntity(e);
    if (nodes->GetCount() > 0)
        group->Add(nodes.release());

    SContourStyle style;
    style.SmoothLevel = 0;
    style.SmoothParam = 20;
    style.PenSymbolEUID = EuidOf(m->GetPenSymbolByName(QStringLiteral("Solido")));
    style.BrushSymbolEUID = EuidOf(m->GetBrushSymbolSelected());
    style.LayerEUID = EuidOf(p.Layer);
    style.Color = p.FrameColor;
    style.PenSymbolSize = 0.0005;
    style.BrushSymbolSize = 0.005;
    style.PenThick = p.FrameThick;
    style.BrushThick = 0.0001;

    const double hx = w * 0.5 * p.ScaleX, hy = h * 0.5 * p.ScaleY;
    T_POINT2D s = c, d = c;
    if (p.SourceFrame) {
        CGhostPLine ghost(p.View);
        if (p.ClipKind == 1)
            for (const T_POINT2D& q : rect)
                ghost.AddVertex(q.X, q.Y, UNDEFINED_REAL);
        else if (p.ClipKind == 2)
            AddCircle(ghost, c.X, c.Y, std::max(w * 0.5, h * 0.5));
        CreatePLineFromGhost(group.get(), &ghost, true, false, &style, nullptr, false, false, false, nullptr, nullptr,
                             nullptr);
        s = NearestGhostVertex(&ghost, at, at);
    }
    CGhostPLine frame(p.View);
    if (p.ClipKind == 1) {
        frame.AddVertex(at.X - hx, at.Y - hy, UNDEFINED_REAL);
        frame.AddVertex(at.X + hx, at.Y - hy, UNDEFINED_REAL);
        frame.AddVertex(at.X + hx, at.Y + hy, UNDEFINED_REAL);
        frame.AddVertex(at.X - hx, at.Y + hy, UNDEFINED_REAL);
    } else if (p.ClipKind == 2) {
        AddCircle(frame, at.X, at.Y, std::max(hx, hy));
    }
    d = NearestGhostVertex(&frame, c, c);
    CUCmd_PLine_CreateEntity* clip = CreatePLineFromGhost(group.get(), &frame, true, false, &style, nullptr, false,
                                                          false, false, nullptr, nullptr, nullptr);
    if (p.LinkLine) {
        style.Color = p.LinkColor;
        style.PenThick = p.LinkThick;
        CGhostPLine link(p.View);
        link.AddVertex(d.X, d.Y, UNDEFINED_REAL);
        link.AddVertex(s.X, s.Y, UNDEFINED_REAL);
        CreatePLineFromGhost(group.get(), &link, false, false, &style, nullptr, false, false, false, nullptr, nullptr,
                             nullptr);
    }
    CreateReferences(group.get(), clip, false, at.X, at.Y, p.ScaleX, p.ScaleY);
    m->UnselectAllEntity();
    AddCommand(group.release());
    m->DoRemakeDispList();
    return true;
}
