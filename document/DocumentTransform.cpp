// Moving, rotating, scaling and mirroring entities as undo steps, the array copies and the
// building-survey transform.

#include "document/Document.h"

#include "document/CmdEntity/CUCmd_SendVoidNotify.h"
#include "document/CmdToggles.h"
#include "document/CmdUndoProperty.h"
#include "document/CommandPerformerGroup.h"
#include "document/CopySelOptions.h"
#include "platform/cadengine/DrawSelParams.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/EntityImageCorrRefGrid.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityReference.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/RealValue.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {
// Tenths of a degree in one radian (1800 / pi), the unit CEntityText escapements are converted to
// and from: a quarter turn of about 1.5708 becomes 900.
constexpr double kTenthsPerRadian = 572.9578;

// Values beyond 1e45 in size stand for "not supplied". NaN and infinity fail the comparison as
// well, so one test covers every way a caller can leave a number out.
bool Given(double v)
{
    return std::fabs(v) <= 1e45;
}

// A null command means there is nothing to add and is skipped, so callers can pass the result of a
// MakeUndoProperty call straight in.
void AddIf(TCommandPerformerGroup* group, TCommandPerformer* cmd)
{
    if (cmd)
        group->Add(cmd);
}

void AddVertexCommand(TCommandPerformerGroup* group, CCadManager* m, const SVertex& v, const SDrawSelParams& p)
{
    // A vertex on a selected point follows the point.
    if (v.pPoint && v.pPoint->ISSelected())
        return;
    // CALCULATE overwrites its arguments, so it works on local copies; the command gets the vertex
    // as it is now together with the target coordinates.
    double x = v.X, y = v.Y, z = v.Z;
    p.CALCULATE(x, y, z);
    group->Add(new CCmdSetVertexCoord(m, v, nullptr, x, y, z));
}

// Number of the undo text for an operation, with separate texts for plain and copying use except
// for PointPairs. Zero means there is no text, and DragTransformSelection then gives the group an
// empty name.
int UndoNameOf(int32_t operation, bool copy)
{
    switch (operation) {
    case SDrawSelParams::Move:
        return copy ? 3005 : 3004;
    case SDrawSelParams::Rotate:
        return copy ? 3016 : 3015;
    case SDrawSelParams::Scale:
        return copy ? 3018 : 3017;
    case SDrawSelParams::Mirror:
        return copy ? 3020 : 3019;
    case SDrawSelParams::PointPairs:
        return 3057;
    default:
        return 0;
    }
}
} // namespace

bool CDocument::DragTransformSelection(int, SDrawSelParams* params, bool copy)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || !params)
        return false;
    TUpdateLock lock(m);
    const int name = UndoNameOf(params->Operation, copy);
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, name ? GetUndoName(name) : QString());
    // Copying has to come first: TransformSelectedEntities has already changed the geometry when
    // it returns, so in the reverse order the copies would be taken from transformed entities.
    if (copy) {
        SCopySelOptions options;
        options.KeepCodes = false;
        CopySelectionToDrawing(group.get(), options);
    }
    TransformSelectedEntities(group.get(), *params);
    AddCommand(group.release());
    return true;
}

namespace {
// The transform commands of the selected entities, or of all, group members one by one.
void TransformEntities(CDocument* doc, TCommandPerformerGroup* group, const SDrawSelParams& params, bool selected)
{
    CCadManager* m = doc->GetCadManager();
    if (!doc->GetUndoList() || !m || !group)
        return;
    // The inner group runs as it is added to the outer one: the entities have their new geometry
    // when this returns, whenever the caller commits.
    auto outer = std::make_unique<TCommandPerformerGroup>(cpfDefault | cpfExecuteOnAdd, QString());
    // This group only collects. Nothing runs during the loop, so every command is computed from
    // the old geometry, whatever the order of the entities; they all run together when the group
    // is added to the outer one below.
    auto inner = std::make_unique<TCommandPerformerGroup>(cpfDefault, QString());
    for (CCadEntity* e = selected ? m->FirstSelectEntityObj() : m->FirstEntityObj(); e;
         e = selected ? m->NextSelectEntityObj(e) : m->NextEntityObj(e)) {
        // A group has no geometry command of its own here, so its members are passed on instead.
        // They are transformed even if they are not selected themselves.
        if (e->GetObjectID() == ECadObjType::Group) {
            auto* g = static_cast<CEntityGroup*>(e);
            for (CCadEntity* member = g->FirstEntity(); member; member = g->NextEntity(member))
                doc->AddEntityTransformCommands(inner.get(), member, params);
        } else {
            doc->AddEntityTransformCommands(inner.get(), e, params);
        }
    }
    outer->Add(inner.release());
    group->Add(outer.release());
}
} // namespace

void CDocument::TransformSelectedEntities(TCommandPerformerGroup* group, SDrawSelParams params)
{
    TransformEntities(this, group, params, true);
}

void CDocument::TransformAllEntities(TCommandPerformerGroup* group, SDrawSelParams params)
{
    TransformEntities(this, group, params, false);
}

namespace {
// A label keeps its place beside its parent: when the parent is transformed, each of its labels
// moves by the distance its parent's reference point moves (its angle and size stay). Labels
// hold their own positions, so without this they stayed behind whenever their parent moved.
void AddLabelFollowCommands(TCommandPerformerGroup* group, CCadEntity* entity, const SDrawSelParams& p)
{
    // Texts are left out because AddEntityTransformCommands handles them in its own case.
    if (entity->GetObjectID() == ECadObjType::Text || !entity->GetFirstLabel())
        return;
    double x = 0, y = 0, z = 0;
    if (!entity->GetReferencePoint(x, y, z) || !IsUsableReal(x) || !IsUsableReal(y))
        return;
    // A missing elevation is replaced by 0 just to give CALCULATE a usable number; nz is not used
    // afterwards.
    double nx = x, ny = y, nz = IsUsableReal(z) ? z : 0;
    p.CALCULATE(nx, ny, nz);
    // The shift is that of the reference point alone. If a rotation takes it from (10, 0) to (0,
    // 10), the shift is (-10, 10) and a label at (12, 1) goes to (2, 11). A parent turned about
    // its own reference point gives no shift and no commands.
    const double dx = nx - x, dy = ny - y;
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0))
        return;
    for (CEntityText* t = entity->GetFirstLabel(); t; t = entity->GetNextLabel(t)) {
        if (t->IsPositionLocked() || t->IsNoChange())
            continue;
        double lx, ly, lz;
        t->GetXYZ(lx, ly, lz);
        // The label keeps its own elevation, even when the parent's changes.
        if (IsUsableReal(lx) && IsUsableReal(ly))
            group->Add(new CCmdTextSetPosition(t, lx + dx, ly + dy, lz));
    }
}
} // namespace

// Appends the commands that transform one entity, without running them. The new values are worked
// out here from the current geometry, so that geometry must not change between this call and the
// moment the group runs.
void CDocument::AddEntityTransformCommands(TCommandPerformerGroup* group, CCadEntity* entity, SDrawSelParams p)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || !group || !entity)
        return;
    // Tested before the labels are handled, so a locked entity keeps its labels in place too.
    if (entity->IsPositionLocked() || entity->IsNoChange())
        return;
    AddLabelFollowCommands(group, entity, p);
    switch (entity->GetObjectID()) {
    case ECadObjType::Image:
        AddImageTransformCommand(group, entity, p);
        break;
    case ECadObjType::Text: {
        auto* t = static_cast<CEntityText*>(entity);
        double x, y, z;
        t->GetXYZ(x, y, z);
        CBaseEntity* parent = t->GetParent();
        auto* parentEntity = dynamic_cast<CCadEntity*>(parent);
        // A parent also counts as moving when the group it belongs to is selected, because
        // TransformEntities passes on all members of a selected group.
        const bool parentMoves = parent && (parent->ISSelected() || (parentEntity && parentEntity->GetEntityGroup() &&
                                                                      parentEntity->GetEntityGroup()->ISSelected()));
        if (!parent) {
            // A free text is transformed like a point, elevation included. A label whose parent
            // stays put is handled only for Move, by the plain X and Y offset, and keeps its
            // elevation; other operations give it no command.
            p.CALCULATE(x, y, z);
        } else if (parentMoves || p.Operation != SDrawSelParams::Move) {
            // A label of a parent that is transformed too follows it (AddLabelFollowCommands).
            break;
        } else {
            x += p.MoveX;
            y += p.MoveY;
        }
        group->Add(new CCmdTextSetPosition(t, x, y, z));
        // The escapement is in tenths of a degree while CALCULATE_ANG works in radians, hence the
        // division here and the multiplication below. The angle is brought back into one full turn
        // first, since the result has to fit an unsigned 16-bit value.
        const double angle = angRound0_2PIGRE(p.CALCULATE_ANG(t->GetEscapement() / kTenthsPerRadian));
        group->Add(new CCmdSetTextEscapement(t, uint16_t(int32_t(angle * kTenthsPerRadian))));
        break;
    }
    case ECadObjType::Reference: {
        auto* r = static_cast<CEntityReference*>(entity);
        double x, y, z;
        r->GetInsertionPoint(x, y, z);
        p.CALCULATE(x, y, z);
        AddIf(group, MakeUndoPropertyDouble(m, gcPROP_REF_X, r, x));
        AddIf(group, MakeUndoPropertyDouble(m, gcPROP_REF_Y, r, y));
        // If the entity shown by the reference is selected as well, it gets the rotation or scale
        // itself. Changing the reference too would apply it twice, so only the insertion point
        // moves.
        CCadEntity* shown = r->GetReferenced();
        if (shown && shown->ISSelected())
            break;
        if (p.Operation == SDrawSelParams::Rotate) {
            AddIf(group, MakeUndoPropertyDouble(m, gcPROP_REF_ROTATION, r, p.CALCULATE_ANG(r->GetRotation())));
        } else if (p.Operation == SDrawSelParams::Scale) {
            double sx, sy;
            r->GetScale(sx, sy);
            AddIf(group, MakeUndoPropertyDouble(m, gcPROP_REF_SCALEX, r, p.CALCULATE_DIST_X(sx)));
            AddIf(group, MakeUndoPropertyDouble(m, gcPROP_REF_SCALEY, r, p.CALCULATE_DIST_Y(sy)));
        }
        break;
    }
    case ECadObjType::Arc: {
        auto* a = static_cast<CEntityArc*>(entity);
        const EArcMode mode = a->GetArcMode();
        // Only a ByAngle arc has its start and end angles set here; in the other modes the
        // transformed vertices below carry the rotation or mirroring.
        if ((p.Operation == SDrawSelParams::Rotate || p.Operation == SDrawSelParams::Mirror) &&
            mode == EArcMode::ByAngle) {
            AddIf(group, MakeUndoPropertyDouble(m, gcPROP_ARC_START, a, p.CALCULATE_ANG(a->GetAlfa())));
            AddIf(group, MakeUndoPropertyDouble(m, gcPROP_ARC_END, a, p.CALCULATE_ANG(a->GetBeta())));
        }
        // The radius is a stored value in these two modes, so moving the vertices would not scale
        // it.
        if (p.Operation == SDrawSelParams::Scale && (mode == EArcMode::ByRay || mode == EArcMode::ByAngle))
            AddIf(group, MakeUndoPropertyDouble(m, gcPROP_ARC_RADIUS, a, p.CALCULATE_DIST(a->GetRay())));
        // Mirroring reverses the sense in which an arc runs, so the flag is flipped to keep the
        // same piece of the circle. A full circle has no such piece to choose.
        if (p.Operation == SDrawSelParams::Mirror && !a->IsCircle())
            AddIf(group, MakeUndoPropertyBool(m, gcPROP_ARC_INVERTED, a, !a->GetInvert()));
        for (int i = 0; i < 3; ++i) {
            SVertex v;
            // How many vertices an arc has depends on how it is defined; a getter that returns
            // false has none to offer and is skipped.
            if (i == 0 ? a->GetVertex_1(v) : i == 1 ? a->GetVertex_2(v) : a->GetVertex_3(v))
                AddVertexCommand(group, m, v, p);
        }
        break;
    }
    case ECadObjType::PLine: {
        auto* pl = static_cast<CEntityPLine*>(entity);
        // The vertex commands are bracketed by a pair of notifications. Undo runs the commands
        // backwards, so the closing command below has the two codes swapped: it is then undone
        // first and sends the "before" code, and this one sends "after" last.
        group->Add(new CUCmd_SendVoidNotify(m, gcNOTIFY_BEFORE_VERTEXGROUP, gcNOTIFY_AFTER_VERTEXGROUP));
        SVertex v;
        for (bool ok = pl->FirstVertex(v); ok; ok = pl->NextVertex(v))
            AddVertexCommand(group, m, v, p);
        group->Add(new CUCmd_SendVoidNotify(m, gcNOTIFY_AFTER_VERTEXGROUP, gcNOTIFY_BEFORE_VERTEXGROUP));
        break;
    }
    case ECadObjType::Point: {
        auto* pt = static_cast<CEntityPoint*>(entity);
        double x, y, z;
        pt->GetXYZ(x, y, z);
        p.CALCULATE(x, y, z);
        group->Add(new CCmdPointSetPosition(pt, x, y, z));
        break;
    }
    case ECadObjType::ImageCorrRefGrid: {
        auto* g = static_cast<CEntityImageCorrRefGrid*>(entity);
        for (int r = 0; r < g->GetRowCount(); ++r) {
            for (int c = 0; c < g->GetColCount(); ++c) {
                T_POINT2D pt;
                if (!g->GetGridPtCoordsByRC(r, c, pt))
                    continue;
                // Grid points are flat; the elevation is a dummy that CALCULATE requires and is
                // dropped.
                double z = 0;
                p.CALCULATE(pt.X, pt.Y, z);
                group->Add(new CCmdImageCorrRefGridEditGridPt(m, g, r, c, pt));
            }
        }
        break;
    }
    default:
        break;
    }
}

void CDocument::TranslateSelection(bool setElevation, I3DModel* model, double dx, double dy, double dz)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m)
        return;
    TUpdateLock lock(m);
    SDrawSelParams p;
    p.Operation = SDrawSelParams::Move;
    p.MoveX = dx;
    p.MoveY = dy;
    // A missing dz wins over everything else and leaves elevations alone, even when a model is
    // passed. With a model, setElevation has no effect; without one it decides between dz as the
    // new elevation and dz as an amount to add.
    if (!Given(dz)) {
        p.Variant = SDrawSelParams::KeepZ;
    } else if (model) {
        p.Variant = SDrawSelParams::ModelZ;
        p.Model = model;
    } else {
        p.Variant = setElevation ? SDrawSelParams::SetZ : SDrawSelParams::AddZ;
    }
    p.Elevation = dz;
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3029));
    TransformSelectedEntities(group.get(), p);
    AddCommand(group.release());
}

namespace {
// Array copies mark their copies with tag -1 while they run.
class TMarkCopies {
public:
    explicit TMarkCopies(CDocument* doc) : m_Doc(doc) { doc->SetCreationTag(-1); }
    // The tag goes back to 0, not to an earlier value, so these objects must not be nested. As a
    // destructor it also runs when the copying is left early.
    ~TMarkCopies() { m_Doc->SetCreationTag(0); }

private:
    CDocument* m_Doc;
};
} // namespace

void CDocument::ArrayCopyRectangular(int rows, int perRow, double rowSpacing, double spacing, double angle,
                                     double rowDz, double dz)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m)
        return;
    TUpdateLock lock(m);
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3027));
    {
        TMarkCopies mark(this);
        // The angle is an azimuth, clockwise from the Y axis, hence the minus sign. With spacing
        // 10, angle 0 gives a step of (0, 10) along a row and angle pi/2 gives (10, 0); rows are
        // stepped at right angles to that.
        const double ca = std::cos(-angle), sa = std::sin(-angle);
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < perRow; ++col) {
                // The first cell is the selection itself, so rows * perRow cells need one copy
                // fewer.
                if (row == 0 && col == 0)
                    continue;
                CopySelectionInPlace(group.get());
                const bool rowStep = col == 0;
                double r = 0, c = 0, step = 0;
                if (rowStep) {
                    r = rowSpacing;
                    if (Given(rowDz))
                        step += rowDz;
                } else {
                    // The cells are visited in a snake, because each move starts from the cell
                    // before. With perRow = 3, row 0 goes +spacing twice, one row step follows,
                    // and row 1 goes -spacing twice. The elevation step dz changes sign in the
                    // same way, while rowDz is added at every row change.
                    c = spacing * (row % 2 ? -1 : 1);
                    if (Given(dz))
                        step += row % 2 ? -dz : dz;
                }
                SDrawSelParams p;
                p.Operation = SDrawSelParams::Move;
                p.MoveX = ca * r - sa * c;
                p.MoveY = sa * r + ca * c;
                p.Variant = step != 0 ? SDrawSelParams::AddZ : SDrawSelParams::KeepZ;
                p.Elevation = step;
                TransformSelectedEntities(group.get(), p);
            }
        }
    }
    // A one by one array makes no copies and should leave no empty undo step.
    if (group->GetCount() > 0)
        AddCommand(group.release());
    UnselectAll();
    SelectMarkedCopies();
}

void CDocument::ArrayCopyRadial(bool alongCircle, int copies, double cx, double cy, double rx, double ry, double step,
                                double dz)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || !Given(cx) || !Given(cy))
        return;
    if (alongCircle && (!Given(rx) || !Given(ry)))
        return;
    // With the reference point on the centre the circle has no radius and no azimuth, so the
    // copies are rotated about the centre instead.
    if (lcIsEqual(rx, cx) && lcIsEqual(ry, cy))
        alongCircle = false;
    TUpdateLock lock(m);
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3028));
    SDrawSelParams p;
    double radius = 0, azimuth = 0, px = rx, py = ry;
    if (alongCircle) {
        // Along the circle the copies are shifted and keep their orientation; in the other branch
        // they turn with the rotation about the centre.
        p.Operation = SDrawSelParams::Move;
        radius = lcCalcSqrtDistanceEx(cx, cy, rx, ry);
        azimuth = angRound0_2PIGRE(lcAzimut(cx, cy, rx, ry));
    } else {
        p.Operation = SDrawSelParams::Rotate;
        p.Angle = -step;
        p.X1 = cx;
        p.Y1 = cy;
    }
    {
        TMarkCopies mark(this);
        for (int i = 0; i < copies; ++i) {
            if (alongCircle) {
                azimuth += step;
                // Azimuths start at the Y axis, so sine goes with X and cosine with Y. Around (0,
                // 0) from (0, 10), a step of pi/2 leads to (10, 0).
                const double nx = cx + radius * std::sin(azimuth), ny = cy + radius * std::cos(azimuth);
                // The move is measured from the previous position, not from the start, as the
                // selection has already been moved there. For the same reason dz adds up: the
                // third copy step is 3 * dz above the start.
                p.MoveX = nx - px;
                p.MoveY = ny - py;
                px = nx;
                py = ny;
            }
            CopySelectionInPlace(group.get());
            const bool lift = Given(dz) && dz != 0;
            p.Variant = lift ? SDrawSelParams::AddZ : SDrawSelParams::KeepZ;
            p.Elevation = lift ? dz : 0;
            TransformSelectedEntities(group.get(), p);
        }
    }
    AddCommand(group.release());
    UnselectAll();
    SelectMarkedCopies();
}

void CDocument::TransformBuildingSurvey(double x1, double y1, double x2, double y2)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m)
        return;
    TUpdateLock lock(m);
    m->Notify(gcNOTIFY_BEFORE_TRANSFORM, m, 1);
    // Sends the closing notification on every way out of the function. It is declared after the
    // lock, so it is destroyed first and the notification still goes out under the lock.
    struct TAfter {
        CCadManager* m;
        ~TAfter() { m->Notify(gcNOTIFY_AFTER_TRANSFORM, m, 1); }
    } after{m};
    SDrawSelParams p;
    p.Operation = SDrawSelParams::PointPairs;
    p.X1 = x1;
    p.Y1 = y1;
    p.X2 = x2;
    p.Y2 = y2;
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3057));
    TransformAllEntities(group.get(), p);
    AddCommand(group.release());
}

// Uses all points of the drawing with usable coordinates, selected or not. When it returns false,
// first and second are left untouched.
bool CDocument::FitLineToPoints(T_POINT2D& first, T_POINT2D& second) const
{
    CCadManager* m = GetCadManager();
    if (!m)
        return false;
    // The line of least perpendicular distances: a fit of y on x turns a north-south building
    // by a wrong angle and has no line at all for a vertical row.
    std::vector<T_POINT2D> pts;
    for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::Point); e;
         e = m->NextEntityObjByType(e, EWalkClass::Point)) {
        auto* pt = static_cast<CEntityPoint*>(e);
        const double x = pt->GetX(), y = pt->GetY();
        if (IsUsableReal(x) && IsUsableReal(y))
            pts.push_back({x, y});
    }
    if (pts.size() < 2)
        return false;
    double mx = 0, my = 0;
    for (const T_POINT2D& p : pts) {
        mx += p.X;
        my += p.Y;
    }
    mx /= double(pts.size());
    my /= double(pts.size());
    double sxx = 0, syy = 0, sxy = 0;
    for (const T_POINT2D& p : pts) {
        // Sums are taken about the mean, since squaring large map coordinates directly would lose
        // the small differences that give the direction.
        const double dx = p.X - mx, dy = p.Y - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    // The limit grows with the coordinates, as their rounding error does: around 5,000,000 a
    // typical spread below about 0.000005 counts as a single position. The 1.0 keeps the limit
    // above zero near the origin.
    const double scale = std::max({1.0, std::fabs(mx), std::fabs(my)});
    if (sxx + syy <= 1e-24 * scale * scale * double(pts.size()))
        return false; // one position only
    // The direction of largest spread (principal axis of the scatter).
    const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
    const double ux = std::cos(angle), uy = std::sin(angle);
    double tMin = 0, tMax = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        // Signed distance of the point along the line, measured from the mean. The smallest and
        // largest give the two ends, so these lie on the fitted line and need not coincide with
        // any point.
        const double t = (pts[i].X - mx) * ux + (pts[i].Y - my) * uy;
        if (i == 0 || t < tMin)
            tMin = t;
        if (i == 0 || t > tMax)
            tMax = t;
    }
    T_POINT2D a{mx + tMin * ux, my + tMin * uy}, b{mx + tMax * ux, my + tMax * uy};
    // The smaller X first; on a vertical line the smaller Y.
    const bool vertical = std::fabs(ux) <= 1e-12;
    if (vertical ? b.Y < a.Y : b.X < a.X)
        std::swap(a, b);
    if (vertical) {
        a.X = b.X = mx;
    }
    first = a;
    second = b;
    return true;
}

// Counts how many edges lie to the right of the point at its height; an odd number means inside.
// Edges are taken as straight lines between vertices.
bool CDocument::IsPointInsidePLine(const CEntityPLine* pline, double x, double y) const
{
    if (!pline || pline->GetVertexCount() < 3)
        return false;
    bool inside = false;
    // Starting with the last vertex adds the edge from last to first, so the polyline is treated
    // as closed.
    const CCadVertex* last = pline->VertexAt(pline->GetVertexCount() - 1);
    for (const CCadVertex* v = pline->VertexAt(0); v; last = v, v = v->Next) {
        const double xi = v->GetX(), yi = v->GetY(), xj = last->GetX(), yj = last->GetY();
        // The first test skips horizontal edges, so yj - yi is never zero in the division, and
        // counts a shared vertex consistently. For a square from 0 to 10 and the point (5, 5),
        // only the edge at X = 10 counts: inside. On the border the result depends on the side:
        // (0, 5) is inside, (10, 5) is not.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}
