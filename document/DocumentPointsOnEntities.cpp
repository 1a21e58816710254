// Elevations of the selection from a plane or a line, and survey points made on the selected
// entities (vertices, characteristic points, centres, steps and equal parts), each one undo
// step whose commands run as they are added, so that every point made counts as existing for
// the searches that follow it.

#include "document/Document.h"

#include "document/CalcualteElevationByPlaneOrLine.h"
#include "document/CmdEntity/CUCmd_Point_Base.h"
#include "document/CmdToggles.h"
#include "document/CommandPerformerGroup.h"
#include "document/CreatePointsParams.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/I3DModel.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/RealValue.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Derives heights and places from the selection and turns them into undoable commands.
// CreatePointsOnSelection works out candidate places for each selected entity; except at texts,
// FindPointNear tells whether a place is taken, and ElevationForNewPoint supplies the height by
// the chosen mode. These searches read the drawing itself, so the order matters: a point made for
// one entity must exist before the next is looked at, which is why the groups use this flag. Since
// the drawing changes during the loops, selections and vertex lists are copied first.
constexpr uint32_t kRunOnAdd = cpfDefault | cpfExecuteOnAdd; // 0x133

// Finite, not NaN, within -1e38..1e38.
bool ValidValue(double v)
{
    return std::isfinite(v) && std::abs(v) <= 1e38;
}

// The one number a text starts with, as "%lf" would read it; undefined when there is none.
double LeadingNumber(const QString& text)
{
    // "  12.5 m" gives 12.5 and "-.5e1x" gives -5, while "H12" gives nothing because the number
    // must come first.
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return UNDEFINED_REAL;
    bool ok = false;
    // The C locale keeps the dot as decimal sign whatever the user's language settings are.
    const double v = QLocale::c().toDouble(m.captured(1), &ok);
    return ok ? v : UNDEFINED_REAL;
}

// Chainage loops would never end, or make an absurd number of points, on a step that is too
// small for the entity: such a step (or part count) makes no points on it.
constexpr double kMaxChainagePoints = 1e7;

// A copy of the selection, because commands that run at once change the drawing while the callers
// go through the result.
std::vector<CCadEntity*> SelectedEntities(const CCadManager* m)
{
    std::vector<CCadEntity*> out;
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e))
        out.push_back(e);
    return out;
}

} // namespace

// Gives the selected points and polyline vertices the elevation that the plane or line has at
// their X and Y, which stay as they are. Other entity types are passed over.
void CDocument::SetElevationByPlaneOrLine(const T_POINT3D& p1, const T_POINT3D& p2, const T_POINT3D& p3)
{
    const CCalcualteElevationByPlaneOrLine calc(p1, p2, p3);
    CCadManager* m = GetCadManager();
    if (!calc.IsValid() || !m_UndoList || !m)
        return;
    auto group = std::make_unique<TCommandPerformerGroup>(kRunOnAdd, GetUndoName(3066));
    for (CCadEntity* e : SelectedEntities(m)) {
        if (e->GetObjectID() == ECadObjType::PLine) {
            const auto* pl = static_cast<const CEntityPLine*>(e);
            // The vertices are copied first, as each command below runs at once on the polyline
            // being read.
            std::vector<SVertex> vertices;
            SVertex v;
            for (bool ok = pl->FirstVertex(v); ok; ok = pl->NextVertex(v))
                vertices.push_back(v);
            for (const SVertex& vx : vertices) {
                // a vertex on a selected point follows the point's own command
                if (vx.pPoint && vx.pPoint->ISSelected())
                    continue;
                group->Add(new CCmdSetVertexCoord(m, vx, nullptr, vx.X, vx.Y, calc.GetElevation(vx.X, vx.Y)));
            }
        } else if (e->GetObjectID() == ECadObjType::Point) {
            double x, y, z;
            static_cast<CEntityPoint*>(e)->GetXYZ(x, y, z);
            group->Add(new CCmdPointSetPosition(e, x, y, calc.GetElevation(x, y)));
        }
    }
    AddCommand(group.release());
}

// Mode 1 takes the height from the entity, mode 2 a fixed value, mode 3 the model; anything else
// gives no elevation. A null entity is allowed, and in mode 1 it yields an undefined height.
double CDocument::ElevationForNewPoint(CCadEntity* entity, double x, double y, const SCreatePointsParams& params) const
{
    switch (params.ElevationMode) {
    case 1:
        if (entity && entity->GetObjectID() == ECadObjType::PLine)
            return static_cast<const CEntityPLine*>(entity)->GetQuotaByPoint(x, y);
        if (entity && entity->GetObjectID() == ECadObjType::Arc) {
            // An arc is taken to lie at one height, that of its vertex 0, wherever on it the new
            // point falls.
            const CCadVertex* v = static_cast<const CEntityArc*>(entity)->PrivateGetVertex(0);
            return v ? v->GetZ() : UNDEFINED_REAL;
        }
        return UNDEFINED_REAL;
    case 2:
        return params.FixedElevation;
    case 3: {
        if (!params.Model)
            return UNDEFINED_REAL;
        const double z = params.Model->I3DModel_GetElevation(x, y);
        // An unusable answer from the model is turned into UNDEFINED_REAL, so callers meet a
        // single form of "no height".
        return IsUsableReal(z) ? z : UNDEFINED_REAL;
    }
    default:
        return UNDEFINED_REAL;
    }
}

// Asks the spatial index for what lies in a square around the place, then measures the points
// among it. Returns null when nothing is near enough or the input is unusable.
CEntityPoint* CDocument::FindPointNear(double tolerance, double x, double y) const
{
    CCadManager* m = GetCadManager();
    if (!m || !ValidValue(tolerance) || !IsUsableReal(x) || !IsUsableReal(y))
        return nullptr;
    const double limit = tolerance * tolerance;
    const T_POINT2D at{x, y};
    CEntityPoint* best = nullptr;
    double bestD = 0;
    uint64_t bestOrder = 0;
    const SCadBox box{x - tolerance, y - tolerance, x + tolerance, y + tolerance};
    m->GetSpatialIndex().Query(box, [&](CCadEntity* e) {
        if (e->GetObjectID() != ECadObjType::Point)
            return true;
        auto* p = static_cast<CEntityPoint*>(e);
        double px, py, pz;
        p->GetXYZ(px, py, pz);
        if (std::abs(px) > kCadCoordLimit || std::abs(py) > kCadCoordLimit)
            return true;
        const double d = lcCalcDistance(at, T_POINT2D{px, py});
        // The comparison is strict, so with a tolerance of 0 no point counts as near, not even one
        // at the very same place.
        if (!(d < limit))
            return true;
        // the nearest; of equally near ones the first in drawing order
        const uint64_t order = CCadManager::GetOrderKey(e);
        // The drawing order settles ties, which makes the result independent of the order in which
        // the index reports the entities.
        if (!best || d < bestD || (d == bestD && order < bestOrder)) {
            best = p;
            bestD = d;
            bestOrder = order;
        }
        return true;
    });
    return best;
}

void CDocument::CreatePointsOnSelection(SCreatePointsParams params)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m)
        return;
    // The layer for automatic labels is switched for this run and put back at the end. A return
    // added between the two would leave the drawing on the wrong layer.
    CLayer* savedAutoLabel = m->GetLayerToAutoLabel();
    if (params.Layer)
        m->SetLayerToAutoLabel(params.Layer);
    {
        TUpdateLock lock(m);
        auto group = std::make_unique<TCommandPerformerGroup>(kRunOnAdd, GetUndoName(3046));
        TCommandPerformerGroup* g = group.get();
        const auto newPoint = [&](double x, double y, double z, CCadVertex* vertex) {
            CreatePoint(g, params.Color, x, y, z, params.SymbolSize, params.Symbol, vertex, 0, params.Layer, nullptr,
                        nullptr);
        };
        // a point unless one is there already or only links are wanted
        const auto pointIfFree = [&](double x, double y, double z) {
            // With LinkOnly set the search is not even made, since no point may be created.
            if (!params.LinkOnly && !FindPointNear(params.OverlapDistance, x, y))
                newPoint(x, y, z, nullptr);
        };
        // c counts from the beginning of the entity, while StrToAbs wants its chainage: with a
        // start of 100, c = 25 asks for 125. A chainage without a place makes no point.
        const auto alongChainage = [&](CCadEntity* e, double start, double c) {
            double x, y;
            if (e->StrToAbs(start + c, 0.0, x, y))
                pointIfFree(x, y, ElevationForNewPoint(e, x, y, params));
        };

        for (CCadEntity* e : SelectedEntities(m)) {
            const double length = e->GetLength();
            const double start = e->GetProgStart();
            const ECadObjType type = e->GetObjectID();

            if (params.CharPoints) {
                if (type == ECadObjType::PLine) {
                    auto* pl = static_cast<CEntityPLine*>(e);
                    // Linking a vertex changes the polyline at once, so the loop below works on
                    // copies.
                    std::vector<SVertex> vertices;
                    SVertex v;
                    for (bool ok = pl->FirstVertex(v); ok; ok = pl->NextVertex(v))
                        vertices.push_back(v);
                    for (const SVertex& vx : vertices) {
                        // The copy may be older than the drawing, as commands of this same loop
                        // have run since it was taken; the live vertex is therefore asked as well.
                        if (vx.pPoint || (vx.hVertex && vx.hVertex->Point))
                            continue;
                        // In mode 1 the vertex's own Z is used instead of a search by X and Y,
                        // which could not tell two passes of the polyline over the same place
                        // apart.
                        const double z =
                            params.ElevationMode == 1 ? vx.Z : ElevationForNewPoint(pl, vx.X, vx.Y, params);
                        // A point already near is tied to the vertex instead of being doubled,
                        // also with LinkOnly. The vertex keeps its coordinates.
                        if (CEntityPoint* near = FindPointNear(params.OverlapDistance, vx.X, vx.Y))
                            g->Add(new CCmdSetVertexCoord(m, vx, near, vx.X, vx.Y, vx.Z));
                        else if (!params.LinkOnly && IsUsableReal(vx.X) && IsUsableReal(vx.Y))
                            newPoint(vx.X, vx.Y, z, vx.hVertex);
                    }
                } else if (type == ECadObjType::Arc) {
                    auto* arc = static_cast<CEntityArc*>(e);
                    double cx, cy;
                    arc->GetCenter(cx, cy);
                    if (arc->IsCircle()) {
                        // A circle gets its four quadrant points. The radius is used without its
                        // sign; for centre (10,20) and radius 5 they are (15,20), (10,25), (5,20)
                        // and (10,15).
                        const double r = std::abs(arc->GetRay());
                        const double q[4][2] = {{cx + r, cy}, {cx, cy + r}, {cx - r, cy}, {cx, cy - r}};
                        for (const auto& p : q)
                            if (IsUsableReal(p[0]) && IsUsableReal(p[1]))
                                pointIfFree(p[0], p[1], ElevationForNewPoint(arc, p[0], p[1], params));
                    } else if (IsUsableReal(cx) && IsUsableReal(cy)) {
                        double p[3][2];
                        arc->GetPtStart(p[0][0], p[0][1]);
                        arc->GetPtMiddle(p[1][0], p[1][1]);
                        arc->GetPtEnd(p[2][0], p[2][1]);
                        // The start, middle and end are passed without the arc, so in mode 1 they
                        // get no elevation; modes 2 and 3 work as usual.
                        for (const auto& pt : p)
                            if (IsUsableReal(pt[0]) && IsUsableReal(pt[1]))
                                pointIfFree(pt[0], pt[1], ElevationForNewPoint(nullptr, pt[0], pt[1], params));
                    }
                } else if (type == ECadObjType::Text) {
                    auto* text = static_cast<CEntityText*>(e);
                    // a label sits by its parent: its position is not a place of its own
                    if (!text->GetParent()) {
                        double x, y, z;
                        text->GetXYZ(x, y, z);
                        // A text without a valid height takes it from its content: one reading
                        // "104.35" gives a point at 104.35. If that yields nothing either, no
                        // point is made.
                        if (ValidValue(x) && ValidValue(y)) {
                            if (!ValidValue(z))
                                z = LeadingNumber(text->GetParsedText());
                            if (ValidValue(z))
                                newPoint(x, y, z, nullptr);
                        }
                    }
                }
            }

            if (params.Center) {
                double x, y;
                if (type == ECadObjType::PLine) {
                    if (e->GetCentroid(x, y))
                        pointIfFree(x, y, ElevationForNewPoint(e, x, y, params));
                } else if (type == ECadObjType::Arc) {
                    static_cast<CEntityArc*>(e)->GetCenter(x, y);
                    if (IsUsableReal(x) && IsUsableReal(y))
                        pointIfFree(x, y, ElevationForNewPoint(nullptr, x, y, params));
                }
            }

            // Inverted tests would let NaN through; written this way, a NaN step or length fails
            // the condition and the loop is not entered.
            if (params.ByStep && params.Step > 0 && std::isfinite(params.Step) && std::isfinite(length) &&
                length / params.Step < kMaxChainagePoints) {
                for (int64_t k = 0;; ++k) {
                    const double c = double(k) * params.Step;
                    // The margin of a third of a step keeps the end point despite rounding. With
                    // length 10 and step 2.5, c = 10 is below 10.83 and is used; with step 3 the
                    // values are 0, 3, 6 and 9, as 12 is not below 11.
                    if (!(c < length + params.Step / 3))
                        break;
                    alongChainage(e, start, c);
                }
            }

            if (params.EqualParts && params.PartCount >= 0 && params.PartCount < kMaxChainagePoints &&
                std::isfinite(length)) {
                // A count of 0 stands for one part as long as the entity, which gives a point at
                // its start alone.
                const double segment = params.PartCount == 0 ? length : length / params.PartCount;
                if (segment > 0) {
                    for (int64_t k = 0;; ++k) {
                        const double c = double(k) * segment;
                        // The far end gets no point. Length 12 in 4 parts gives 0, 3, 6 and 9; c =
                        // 12 is not below 11.25. The quarter of a part absorbs rounding, so the
                        // end does not slip in.
                        if (!(c < length - segment / 4))
                            break;
                        alongChainage(e, start, c);
                    }
                }
            }
        }
        AddCommand(group.release());
    }
    m->SetLayerToAutoLabel(savedAutoLabel);
}
