// The document's builders of new entities: points, polylines, guide lines, arcs, texts and labels
// from what the drawing tools collect, each change made of undoable commands.

#include "document/AutoLabelScope.h"
#include "document/CreationStyle.h"
#include "document/Document.h"

#include "document/CmdEntity/CUCmd_Arc_Base.h"
#include "document/CmdEntity/CUCmd_FreeLabel.h"
#include "document/CmdEntity/CUCmd_PLine_Base.h"
#include "document/CmdEntity/CUCmd_Point_Base.h"
#include "document/CmdEntity/CUCmd_Text_Base.h"
#include "document/CmdEntity/CUCmd_Vertex_Base.h"
#include "document/CmdUndoProperty.h"
#include "document/VertexDeleteCommands.h"
#include "document/CommandList.h"
#include "document/CommandPerformerGroup.h"
#include "document/ContourStyle.h"
#include "document/CreateParamsLike.h"
#include "document/DocumentHooks.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/Font.h"
#include "platform/cadengine/GhostArc.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/numbers/RealValue.h"

#include <QRegularExpression>

#include <cmath>
#include <memory>
#include <optional>

namespace {
// Hands a group to the document; false when the undo list dropped it, so that no pointer into
// it may be used any more.
bool CommitGroup(CDocument* doc, TCommandPerformerGroup* group)
{
    // Asked before the group is handed over. If it says yes, the result is true without a look at
    // the undo list; otherwise the group has to be the list's item 0.
    const bool pending = doc->HasCommandGroup();
    doc->AddCommand(group);
    // Compares addresses without reading through the group pointer, since a dropped group no
    // longer exists here.
    return pending || (doc->GetUndoList() && doc->GetUndoList()->GetUndoItem(0) == group);
}

// A step of its own when the caller gives no group: the group, the update lock held from the
// start, and the commit.
class TOwnStep {
public:
    // Works in two modes. A caller's group is merely borrowed, with no lock taken and Commit doing
    // nothing; without one, the lock comes first and then a new group that this object owns.
    TOwnStep(CDocument* doc, TCommandPerformerGroup* callers, int messageId, bool lockFirst = true) : m_Doc(doc)
    {
        if (callers) {
            m_Group = callers;
            return;
        }
        if (lockFirst)
            m_Lock.emplace(doc->GetCadManager());
        m_Own = std::make_unique<TCommandPerformerGroup>(cpfDefault, doc->GetUndoName(messageId));
        m_Group = m_Own.get();
    }
    TCommandPerformerGroup* Group() const { return m_Group; }
    // Turns false once Commit releases the group, so a builder has to ask this before it commits.
    bool IsOwn() const { return m_Own != nullptr; }
    // Commits the own group (nothing for a caller's group). False when the undo list dropped it
    // (a member failed): its commands are gone then.
    bool Commit()
    {
        // True here means the caller's group still holds the commands; whoever owns that group
        // commits it and learns the outcome.
        if (!m_Own)
            return true;
        return CommitGroup(m_Doc, m_Own.release());
    }

private:
    CDocument* m_Doc;
    std::optional<TUpdateLock> m_Lock;
    // Declared after the lock, so it is destroyed before it: a group that was never committed goes
    // away while updates are still locked.
    std::unique_ptr<TCommandPerformerGroup> m_Own;
    TCommandPerformerGroup* m_Group = nullptr;
};

void Repaint(CCadManager* m)
{
    m->DoRepaint();
    m->DoRemakeDispList();
    m->DoRemakeDispListSel();
    m->TestAndRepaint();
}

// A code of the form PF followed by a number (the cadastral fiducial points) never becomes the
// point kind's last code.
bool IsFiducialCode(const QString& code)
{
    // Built once and reused by later calls. The pattern is tied to the start alone and needs one
    // digit, so "pf12" (upper-cased first), "PF-3" and "PF1A" match, while "PFA1" does not.
    static const QRegularExpression re(QStringLiteral("^PF[+-]?\\d"));
    return re.match(code.toUpper()).hasMatch();
}

// A null manager, a zero or unknown EUID and an entity of another kind all give null. T has to be
// the class that belongs to the given type, as the cast itself checks nothing.
template <class T> T* EntityOf(const CCadManager* m, uint32_t euid, ECadObjType type)
{
    CBaseEntity* e = m && euid ? m->FindEntityByEUID(euid) : nullptr;
    return e && e->GetObjectID() == type ? static_cast<T*>(e) : nullptr;
}

// The creation parameters take sizes in millionths of a metre: 0.002 becomes 2000.
float Microns(double metres)
{
    return float(metres * 1000000.0);
}
} // namespace

// Settles the code, then adds a create command for the point and perhaps one for its label. With a
// caller's group the returned command is still uncommitted, and unlocking the drawing and
// repainting are left to the caller. Otherwise the step is committed here, and null comes back if
// it was dropped.
CUCmd_Point_CreateEntity* CDocument::CreatePoint(TCommandPerformerGroup* group, tagCOLORSTRUCT color, double x,
                                                 double y, double z, double symbolSize, CPointSymbol* symbol,
                                                 CCadVertex* vertex, char16_t suffix, CLayer* layer, CDrawing* drawing,
                                                 const QString* code)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m)
        return nullptr;
    TOwnStep step(this, group, 3009);

    QString last = m->GetLastCode(ECodeKind::Point);
    if (!code) {
        m->MakeNextIncrementalCode(last, ECodeKind::Point);
        if (suffix) {
            last += QChar(suffix);
            m->SetLastCode(ECodeKind::Point, last);
        }
    }
    // An explicit code wins, then a code reserved for the next point, which serves once, then the
    // advanced last code.
    QString requested;
    if (code) {
        requested = *code;
    } else if (!m->GetNextPointCode().isEmpty()) {
        requested = m->GetNextPointCode();
        m->SetNextPointCode(QString());
    } else {
        requested = last;
    }
    const QString unique = m->GetUniquePointCode(requested);
    // The code is remembered as finally made unique, so the next automatic code counts on from the
    // one really used.
    if (!IsFiducialCode(unique))
        m->SetLastCode(ECodeKind::Point, unique);

    CLayer* onLayer = layer ? layer : m->GetLayerSelected();
    CUCmd_Point_CreateEntity_Params p;
    p.CadManager = m;
    p.CreationVertex = vertex;
    p.Name = m_CreationName;
    p.Code = unique;
    p.X = x;
    p.Y = y;
    p.Z = z;
    p.Color = color;
    p.PenThick = m->Defaults.BrushThick;
    p.SymbolSize = Microns(symbolSize);
    p.PointFlag = 1;
    p.PointSymbol = EuidOrZero(symbol);
    p.Layer = EuidOrZero(onLayer);
    p.Select = false;
    p.UserValue = m_CreationTag;
    auto* cmd = new CUCmd_Point_CreateEntity(p);
    if (drawing)
        cmd->SetDrawing(drawing->GetEUID());
    step.Group()->Add(cmd);
    TAutoLabel label;
    // No label is made while a TNoAutoLabelScope is active, when no hook is installed, or when the
    // hook declines.
    if (!TNoAutoLabelScope::Active() && DocumentHooks().AutoLabel && DocumentHooks().AutoLabel(label)) {
        CUCmd_Text_CreateEntity_Params t;
        // The label names its parent by command because the point comes from the same uncommitted
        // group; sharing one group, both are undone together.
        t.ParentCommand = cmd;
        t.CadManager = m;
        t.Name = p.Name;
        t.Code = p.Code;
        t.Text = label.Text;
        t.X = label.DeltaX;
        t.Y = label.DeltaY;
        t.Z = 0;
        t.Color = color;
        t.Escapement = 0;
        // A size that is not positive is passed on as -1 rather than converted; 0.002 would give
        // 2000.
        t.FontSize = label.Size > 0 ? Microns(label.Size) : -1.0f;
        t.Alignment = m->GetDefaultTextAlign();
        t.Font = EuidOrZero(m->GetFontSelected());
        t.Layer = m->GetLayerToAutoLabel() ? m->GetLayerToAutoLabel()->GetEUID() : p.Layer;
        t.UserValue = m_CreationTag;
        auto* text = new CUCmd_Text_CreateEntity(t);
        if (drawing)
            text->SetDrawing(drawing->GetEUID());
        step.Group()->Add(text);
    }
    if (step.IsOwn()) {
        if (!step.Commit())
            cmd = nullptr;
        UnlockDrawingZero();
        Repaint(m);
    }
    return cmd;
}

CEntityPoint* CDocument::CreatePointWithCode(double x, double y, double z, const QString& code)
{
    CCadManager* m = GetCadManager();
    if (!m)
        return nullptr;
    // The default size is kept in millionths while CreatePoint expects metres: 2000 is passed as
    // 0.002 and turned back into 2000 there. An empty code becomes a null pointer, which asks for
    // automatic numbering.
    CUCmd_Point_CreateEntity* cmd =
        CreatePoint(nullptr, m->GetDefaultColor(), x, y, z, m->Defaults.PointSymbolSize / 1000000.0,
                    m->GetPointSymbolSelected(), nullptr, 0, nullptr, nullptr, code.isEmpty() ? nullptr : &code);
    return cmd ? EntityOf<CEntityPoint>(m, cmd->GetEntity(), ECadObjType::Point) : nullptr;
}

CEntityPoint* CDocument::CreatePointFromTracker(double x, double y, double z)
{
    return CreatePointWithCode(x, y, z, QString());
}

// Adds one create command for the polyline, then one for each vertex that is kept. The look comes
// from the template if there is one, otherwise from the style, otherwise from the current
// settings. A command put into a caller's group is returned uncommitted.
CUCmd_PLine_CreateEntity* CDocument::CreatePLineFromGhost(TCommandPerformerGroup* group, const CGhostPLine* ghost,
                                                          bool closed, bool contour, SContourStyle* style,
                                                          const CEntityPLine* templ, bool indexContour, bool perimeter,
                                                          bool select, CDrawing* drawing, const QString* code,
                                                          const gcUNIQUEID* contourSource)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || !ghost)
        return nullptr;
    TOwnStep step(this, group, 3010);

    CUCmd_PLine_CreateEntity_Params p;
    p.CadManager = m;
    // Contour lines get a fixed code by kind and leave the polyline numbering alone; an explicit
    // code is ignored for them.
    if (contour) {
        p.Code = indexContour ? QStringLiteral("CDD") : QStringLiteral("CDL");
    } else if (code) {
        p.Code = *code;
    } else {
        QString last = m->GetLastCode(ECodeKind::PLine);
        m->MakeNextIncrementalCode(last, ECodeKind::PLine);
        p.Code = last;
    }
    // A template also decides the guide-line and contour flags and the tag, so style and perimeter
    // have no effect here and contour matters for the code alone.
    if (templ) {
        TakePLineLook(p, templ);
        p.GuideLine = templ->IsGuideLine();
        p.CDL = templ->IsCDL();
        p.UserValue = templ->GetTag();
    } else {
        // An EUID that does not lead to an entity of the right kind is replaced by the selected
        // one. The replacement is written into the caller's style and stays there.
        if (style) {
            if (!EntityOf<CPenSymbol>(m, style->PenSymbolEUID, ECadObjType::PenSymbol))
                style->PenSymbolEUID = EuidOrZero(m->GetPenSymbolSelected());
            if (!EntityOf<CBrushSymbolBrevant>(m, style->BrushSymbolEUID, ECadObjType::BrushSymbol))
                style->BrushSymbolEUID = EuidOrZero(m->GetBrushSymbolSelected());
            if (!EntityOf<CLayer>(m, style->LayerEUID, ECadObjType::Layer))
                style->LayerEUID = EuidOrZero(m->GetLayerSelected());
            p.PenSymbol = style->PenSymbolEUID;
            p.BrushSymbol = style->BrushSymbolEUID;
            p.Layer = style->LayerEUID;
            p.Color = style->Color;
            p.PenSymbolSize = Microns(style->PenSymbolSize);
            p.BrushSymbolSize = Microns(style->BrushSymbolSize);
            p.PenThick = Microns(style->PenThick);
            p.BrushThick = Microns(style->BrushThick);
            p.SmoothLevel = style->SmoothLevel;
            p.SmoothParam = style->SmoothParam;
            // Lets CCDLManager find the lines computed from one model later on. In the branch
            // without a style no source is recorded.
            p.IsoLineSource = contourSource;
        } else {
            TakeCurrentStyle(p, m);
            p.SmoothParam = 15;
        }
        p.Name = m_CreationName;
        p.VertexDrawFlags = 0;
        p.VertexDrawSize = 2000.0f;
        p.Flags[0] = 1;
        p.Flags[1] = 1;
        p.Flags[2] = 0;
        p.Flags[3] = perimeter ? 1 : 0;
        p.GuideLine = false;
        p.CDL = contour;
        p.UserValue = m_CreationTag;
    }
    p.Closed = closed;
    p.Select = select;
    auto* cmd = new CUCmd_PLine_CreateEntity(p);
    if (drawing)
        cmd->SetDrawing(drawing->GetEUID());
    TCommandPerformerGroup* g = step.Group();
    g->Add(cmd);

    int count = ghost->GetVertexCount();
    // Closed already joins the last vertex to the first, so a repeated one would add a segment of
    // no length. For (0,0), (10,0), (10,10), (0,0) the count drops from 4 to 3. X and Y must each
    // differ by less than 0.0001, Z is not compared, and two vertices are left whole.
    if (closed && count > 2) {
        const auto* a = ghost->VertexAt(0);
        const auto* b = ghost->VertexAt(count - 1);
        if (std::fabs(a->X - b->X) < 0.0001 && std::fabs(a->Y - b->Y) < 0.0001)
            --count; // the closing vertex repeats the first
    }
    for (int i = 0; i < count; ++i) {
        const auto* v = ghost->VertexAt(i);
        g->Add(new CUCmd_Vertex_Create(m, v->X, v->Y, v->Z, i, cmd, v->PointRef, v->Color, v->Thick));
    }
    if (step.IsOwn()) {
        if (!step.Commit())
            cmd = nullptr;
        UnlockDrawingZero();
    }
    return cmd;
}

// Passes no group, so the step is committed before the EUID is read and the entity can be looked
// up at once.
CEntityPLine* CDocument::CreatePLineEntityFromGhost(const CGhostPLine* ghost, bool closed, bool contour,
                                                    SContourStyle* style, bool indexContour,
                                                    const gcUNIQUEID* contourSource)
{
    CUCmd_PLine_CreateEntity* cmd = CreatePLineFromGhost(nullptr, ghost, closed, contour, style, nullptr, indexContour,
                                                         false, false, nullptr, nullptr, contourSource);
    return cmd ? EntityOf<CEntityPLine>(GetCadManager(), cmd->GetEntity(), ECadObjType::PLine) : nullptr;
}

CEntityPLine* CDocument::CreatePLineFromTracker(CGhostPLine* ghost, bool closed, bool contour)
{
    return CreatePLineEntityFromGhost(ghost, closed, contour, nullptr, false, nullptr);
}

CEntityPLine* CDocument::CreateSegment3D(TCommandPerformerGroup* group, double x1, double y1, double z1, double x2,
                                         double y2, double z2)
{
    // A ghost of two vertices sends the segment through the common polyline builder: open, with
    // automatic code and current style.
    CGhostPLine ghost;
    ghost.AddVertex(x1, y1, z1);
    ghost.AddVertex(x2, y2, z2);
    CUCmd_PLine_CreateEntity* cmd = CreatePLineFromGhost(group, &ghost, false, false, nullptr, nullptr, false, false,
                                                         false, nullptr, nullptr, nullptr);
    return cmd ? EntityOf<CEntityPLine>(GetCadManager(), cmd->GetEntity(), ECadObjType::PLine) : nullptr;
}

// Makes a polyline marked as a guide line, with a fixed pen and colour and the system layer in
// place of the current ones. Its code still comes from the common polyline numbering.
void CDocument::CreateGuideLineFromGhost(TCommandPerformerGroup* group, const CGhostPLine* ghost)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || !ghost)
        return;
    TOwnStep step(this, group, 3021);
    QString last = m->GetLastCode(ECodeKind::PLine);
    m->MakeNextIncrementalCode(last, ECodeKind::PLine);
    CUCmd_PLine_CreateEntity_Params p;
    p.CadManager = m;
    p.Name = m_CreationName;
    p.Code = last;
    p.PenSymbol = EuidOrZero(m->GetPenSymbolByName(QStringLiteral("Solido")));
    p.BrushSymbol = EuidOrZero(m->GetBrushSymbolSelected());
    p.Layer = EuidOrZero(GetSystemLayer());
    // The defaults go in without Microns because they are already in the parameters' unit;
    // converting would make them a million times too large.
    p.PenThick = m->Defaults.PenThick;
    p.BrushThick = m->Defaults.BrushThick;
    p.PenSymbolSize = m->Defaults.PenSymbolSize;
    p.BrushSymbolSize = m->Defaults.BrushSymbolSize;
    p.Color = tagCOLORSTRUCT::Palette(1);
    p.VertexDrawSize = 0;
    for (uint8_t& f : p.Flags)
        f = 0;
    p.GuideLine = true;
    p.UserValue = m_CreationTag;
    auto* cmd = new CUCmd_PLine_CreateEntity(p);
    TCommandPerformerGroup* g = step.Group();
    g->Add(cmd);
    // In the ghost's order: each vertex goes last.
    for (int i = 0; i < ghost->GetVertexCount(); ++i) {
        const auto* v = ghost->VertexAt(i);
        // The zero after cmd stands where other polylines pass the vertex's point reference: a
        // guide line is not tied to the points it was drawn through.
        g->Add(new CUCmd_Vertex_Create(m, v->X, v->Y, v->Z, gcVERTEXPOS_LAST, cmd, 0, v->Color, 0.0f));
    }
    if (step.IsOwn()) {
        step.Commit();
        UnlockDrawingZero();
    }
}

// Collects the deletion of each guide line into one group, so that one undo brings them back
// together.
void CDocument::DeleteAllGuideLines()
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m)
        return;
    TUpdateLock lock(m);
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3022));
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e)) {
        if (e->GetObjectID() != ECadObjType::PLine || !static_cast<CEntityPLine*>(e)->IsGuideLine())
            continue;
        auto* p = static_cast<CEntityPLine*>(e);
        // Commands go in from the dependants to the owner: labels, then vertices, then the
        // polyline, which must still exist while the others are handled.
        for (CEntityText* t = p->GetFirstLabel(); t; t = p->GetNextLabel(t))
            group->Add(new CUCmd_FreeLabel(t));
        AddVertexDeleteCommands(group.get(), m, p);
        group->Add(new CUCmd_PLine_DeleteEntity(p));
    }
    if (group->GetCount() == 0)
        return; // nothing to undo
    AddCommand(group.release());
}

namespace {
// Fills all three vertices whatever the arc's mode. A point reference that is zero, or does not
// lead to a point, becomes null and leaves the vertex with its coordinates alone.
void ArcVertices(const CCadManager* m, const CGhostArc* ghost, SVertex (&v)[3])
{
    for (int i = 0; i < 3; ++i) {
        v[i] = SVertex();
        ghost->GetVertex(i, v[i].X, v[i].Y, v[i].Z);
        v[i].pPoint = EntityOf<CEntityPoint>(m, ghost->GetPointRef(i), ECadObjType::Point);
        v[i].Color = tagCOLORSTRUCT::Kind(gcCOLOR_ASENTITY);
        v[i].Thick = 100.0f;
    }
}

int32_t ArcModeOf(const CGhostArc* ghost)
{
    // Modes 1 to 6 pass unchanged; anything else becomes 0, for example 7 or -1.
    const int mode = int(ghost->GetMode());
    return mode >= 1 && mode <= 6 ? mode : 0;
}
} // namespace

CEntityArc* CDocument::CreateArcFromGhost(CGhostArc* ghost)
{
    CCadManager* m = GetCadManager();
    // The other overload checks the manager and the ghost, so m may be null until its result has
    // been tested.
    CUCmd_Arc_CreateEntity* cmd = CreateArcFromGhost(nullptr, ghost, nullptr);
    if (!cmd)
        return nullptr;
    Repaint(m);
    return EntityOf<CEntityArc>(m, cmd->GetEntity(), ECadObjType::Arc);
}

CUCmd_Arc_CreateEntity* CDocument::CreateArcFromGhost(TCommandPerformerGroup* group, const CGhostArc* ghost,
                                                      const CEntityArc* templ)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || !ghost)
        return nullptr;
    TOwnStep step(this, group, 3012);
    SVertex v[3];
    ArcVertices(m, ghost, v);
    QString last = m->GetLastCode(ECodeKind::Arc);
    m->MakeNextIncrementalCode(last, ECodeKind::Arc);
    CUCmd_Arc_CreateEntity_Params p;
    if (templ) {
        p = ArcCreateParamsLike(m, templ);
        p.UserValue = templ->GetTag();
        p.Select = false;
    } else {
        p.CadManager = m;
        p.Name = m_CreationName;
        TakeCurrentStyle(p, m);
        p.UserValue = m_CreationTag;
    }
    // Assigned after the template branch so that the new arc gets its own code and not the
    // template's.
    p.Code = last;
    p.Vertex1 = v[0];
    p.Vertex2 = v[1];
    p.Vertex3 = v[2];
    p.Mode = ArcModeOf(ghost);
    p.Circle = ghost->IsCircle();
    p.Radius = ghost->GetRay();
    p.StartAngle = ghost->GetAlfa();
    p.EndAngle = ghost->GetBeta();
    // Direction has no meaning for a full circle, so it is stored as false there.
    p.Invert = ghost->IsCircle() ? false : ghost->GetArcDirection();
    auto* cmd = new CUCmd_Arc_CreateEntity(p);
    step.Group()->Add(cmd);
    if (step.IsOwn() && !step.Commit())
        cmd = nullptr;
    return cmd;
}

// Gives an existing arc new geometry in place: the command carries its EUID, and neither code nor
// look is passed. True means that the change was handed to the document; the command's outcome is
// not examined.
bool CDocument::SetArcFromGhost(CEntityArc* arc, CGhostArc* ghost)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || !arc || !ghost || arc->GetObjectID() != ECadObjType::Arc)
        return false;
    SVertex v[3];
    ArcVertices(m, ghost, v);
    CUCmd_Arc_SetBuildParam::Params p;
    p.CadManager = m;
    p.Arc = arc->GetEUID();
    p.Vertex1 = v[0];
    p.Vertex2 = v[1];
    p.Vertex3 = v[2];
    p.Mode = ArcModeOf(ghost);
    p.Circle = ghost->IsCircle();
    p.Radius = ghost->GetRay();
    p.StartAngle = ghost->GetAlfa();
    p.EndAngle = ghost->GetBeta();
    p.Invert = ghost->GetArcDirection();
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3014));
    group->Add(new CUCmd_Arc_SetBuildParam(p));
    AddCommand(group.release());
    Repaint(m);
    return true;
}

bool CDocument::ReplacePLineFromGhost(CEntityPLine* pline, CGhostPLine* ghost, bool closed)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || !pline || !ghost)
        return false;
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3013));
    // Listeners are told before the old vertices are touched and again after the hand-over, so the
    // pair has to enclose both calls.
    m->Notify(gcNOTIFY_BEFORE_PLINEEDIT, m, 1);
    ReplacePLineVertices(group.get(), pline, closed, ghost);
    AddCommand(group.release());
    m->Notify(gcNOTIFY_AFTER_PLINEEDIT, m, 1);
    return true;
}

// Swaps the vertices while keeping the entity, and with it its EUID. The commands join the
// caller's group and nothing is committed here.
void CDocument::ReplacePLineVertices(TCommandPerformerGroup* group, CEntityPLine* pline, bool closed,
                                     const CGhostPLine* ghost)
{
    CCadManager* m = GetCadManager();
    if (!m || !group || !pline || !ghost || pline->GetObjectID() != ECadObjType::PLine)
        return;
    TUpdateLock lock(m);
    AddVertexDeleteCommands(group, m, pline);
    for (int i = 0; i < ghost->GetVertexCount(); ++i) {
        const auto* g = ghost->VertexAt(i);
        // The polyline exists already, so it is named by EUID and not by a create command.
        group->Add(new CUCmd_Vertex_CreateForExistingPline(m, g->X, g->Y, g->Z, i, pline->GetEUID(), g->PointRef,
                                                           g->Color, g->Thick));
    }
    // The closed state is changed in the same group, so an undo restores it together with the old
    // vertices.
    group->Add(MakeUndoPropertyBool(m, gcPROP_PLINE_CLOSED, pline, closed));
}

CEntityText* CDocument::CreateTextEntity(const QString& text, uint16_t escapement, double x, double y, double z,
                                         float size, uint32_t parentEUID, int)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m)
        return nullptr;
    // Outlives the block below, which releases the update lock before the repaint. If the step is
    // dropped it stays zero, and the final lookup returns null.
    uint32_t euid = 0;
    {
        auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3011));
        QString last = m->GetLastCode(ECodeKind::Text);
        m->MakeNextIncrementalCode(last, ECodeKind::Text);
        TUpdateLock lock(m);
        if (parentEUID)
            x = y = z = 0; // at its parent
        CUCmd_Text_CreateEntity_Params p;
        p.CadManager = m;
        p.Name = m_CreationName;
        p.Code = last;
        p.Text = text;
        p.X = x;
        p.Y = y;
        p.Z = z;
        p.Color = m->GetDefaultColor();
        p.Escapement = escapement;
        // Passed on without conversion, so the caller gives it in the parameter's own unit, unlike
        // the label size in CreatePoint.
        p.FontSize = size;
        p.Alignment = m->GetDefaultTextAlign();
        p.Font = EuidOrZero(m->GetFontSelected());
        p.Layer = EuidOrZero(m->GetLayerSelected());
        p.Parent = parentEUID;
        p.UserValue = m_CreationTag;
        auto* cmd = new CUCmd_Text_CreateEntity(p);
        cmd->SetLabelFlag(false);
        group->Add(cmd);
        // The command belongs to the group, so it may be asked for its entity only once the group
        // is known to have survived.
        if (CommitGroup(this, group.release()))
            euid = cmd->GetEntity();
    }
    Repaint(m);
    return EntityOf<CEntityText>(m, euid, ECadObjType::Text);
}

// Adds the same text as a label to each selected polyline, point and arc, passing over other
// kinds. The labels share one group; a caller's group is left uncommitted.
void CDocument::AddLabelsToSelection(TCommandPerformerGroup* group, CLayer* layer, CFont* font, tagCOLORSTRUCT color,
                                     double dx, double dy, const QString& text, uint16_t escapement, float size,
                                     uint32_t alignment, uint32_t textFlags, bool labelFlag)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m)
        return;
    TOwnStep step(this, group, 3030);
    if (!layer)
        layer = m->GetLayerSelected();
    if (!font)
        font = m->GetFontSelected();
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e)) {
        const ECadObjType t = e->GetObjectID();
        if (t != ECadObjType::PLine && t != ECadObjType::Point && t != ECadObjType::Arc)
            continue;
        CUCmd_Text_CreateEntity_Params p;
        p.CadManager = m;
        p.Name = m_CreationName;
        // The label carries its entity's code instead of taking a new text code.
        p.Code = e->GetCode();
        p.Text = text;
        // With a parent, the coordinates are an offset from it, not a place in the drawing.
        p.X = dx;
        p.Y = dy;
        p.Z = 0;
        p.Color = color;
        p.Escapement = escapement;
        p.FontSize = size;
        p.Alignment = alignment;
        p.TextFlags = textFlags;
        p.Font = EuidOrZero(font);
        p.Layer = EuidOrZero(layer);
        p.Parent = e->GetEUID();
        p.UserValue = m_CreationTag;
        auto* cmd = new CUCmd_Text_CreateEntity(p);
        cmd->SetLabelFlag(labelFlag);
        if (e->GetDrawing())
            cmd->SetDrawing(e->GetDrawing()->GetEUID());
        step.Group()->Add(cmd);
    }
    step.Commit();
}

// The closed result reports the entity's state and is set to false on failure; the close argument
// asks for the first vertex to be repeated at the end.
bool CDocument::PLineToGhost(const CEntityPLine* pline, CGhostPLine* ghost, bool close, bool& closed) const
{
    closed = false;
    if (!pline || !GetCadManager() || !ghost)
        return false;
    closed = pline->IsClosed();
    ghost->Clear();
    for (const CCadVertex* v = pline->VertexAt(0); v; v = v->Next) {
        const int i = ghost->AddVertex(v->GetX(), v->GetY(), v->GetZ());
        ghost->SetPointRef(i, v->Point ? v->Point->GetEUID() : 0);
        ghost->SetColor(i, v->Color);
        ghost->SetThick(i, v->Thick);
    }
    // A closed triangle yields four vertices, the last equal to the first; CreatePLineFromGhost
    // drops that vertex again when told to close. The added vertex gets coordinates but not the
    // first one's point, colour or thickness.
    if (close && closed && pline->GetVertexCount() > 0) {
        const CCadVertex* first = pline->VertexAt(0);
        if (IsUsableReal(first->GetX()))
            ghost->AddVertex(first->GetX(), first->GetY(), first->GetZ());
    }
    return true;
}

bool CDocument::SelPLineToGhost(CGhostPLine* ghost, bool& closed, bool close) const
{
    closed = false;
    CCadManager* m = GetCadManager();
    // Exactly one entity has to be selected; with two polylines the call fails and does not take
    // the first.
    if (!m || !ghost || m->GetSelEntityCount() != 1)
        return false;
    CCadEntity* e = m->FirstSelectEntityObj();
    if (!e || e->GetObjectID() != ECadObjType::PLine)
        return false;
    // The two bools stand in the opposite order in PLineToGhost: close first, then the result
    // closed.
    return PLineToGhost(static_cast<CEntityPLine*>(e), ghost, close, closed);
}

// Takes mode, radius and angles as the arc stores them instead of working them out from the
// vertices. A failed check leaves the ghost untouched.
bool CDocument::SelArcToGhost(CGhostArc* ghost) const
{
    CCadManager* m = GetCadManager();
    if (!m || !ghost || m->GetSelEntityCount() != 1)
        return false;
    CCadEntity* e = m->FirstSelectEntityObj();
    if (!e || e->GetObjectID() != ECadObjType::Arc)
        return false;
    auto* a = static_cast<CEntityArc*>(e);
    ghost->SetMode(a->GetArcMode());
    ghost->SetCircle(a->IsCircle());
    ghost->SetArcDirection(a->GetInvert());
    ghost->SetRay(a->GetRay());
    ghost->SetAlfa(a->GetAlfa());
    ghost->SetBeta(a->GetBeta());
    for (int i = 0; i < a->GetVertexCount(); ++i) {
        // A missing vertex is skipped, and this loop leaves the ghost's entry at that index alone.
        const CCadVertex* v = a->PrivateGetVertex(i);
        if (!v)
            continue;
        ghost->SetVertex(i, v->GetX(), v->GetY(), v->GetZ());
        ghost->SetPointRef(i, v->Point ? v->Point->GetEUID() : 0);
    }
    return true;
}
