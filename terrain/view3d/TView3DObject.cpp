/*
 * Turns the entities of a CAD drawing into the lines, faces and points of a 3D scene, and passes
 * changes of the drawing on to the host window. UpdateExtents measures what is shown and sets
 * centre_ and s_, which ToScene uses for the coordinates drawn, so a change of extents needs the
 * scene built again. For polylines and points StyleFor picks plain, marked or skipped from the
 * display list kind. TINs pass through the shared buffers tinVertices_ and arrays_, refilled for
 * each model. Entities are drawn under their EUID as name, and the depth test goes back to gdLess
 * after a change.
 */
#include "terrain/view3d/TView3DObject.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/com/SmartRef.h"
#include "platform/scene3d/TBrvWalkPath.h"
#include "platform/tin/TinMesh.h"
#include "platform/cadengine/Layer.h"
#include "terrain/view3d/IView3DHost.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>

namespace {

constexpr TBrvGLDisplayListsSet SelectedAndHighlight = DisplayListBit(dltSelected) | DisplayListBit(dltHighlight);

bool Valid3(double x, double y, double z)
{
    return TView3DObject::IsValidCoord(x) && TView3DObject::IsValidCoord(y) && TView3DObject::IsValidCoord(z);
}

struct SVertexXYZ {
    double x, y, z;
};

// Copies the vertices out of the polyline's first/next enumeration so that callers can index them
// and wrap round at the end. Undefined coordinates are copied too; callers test them with Valid3
// or IsValidCoord.
std::vector<SVertexXYZ> Vertices(const CEntityPLine* p)
{
    std::vector<SVertexXYZ> out;
    SVertex v;
    for (bool ok = p->FirstVertex(v); ok; ok = p->NextVertex(v))
        out.push_back({v.X, v.Y, v.Z});
    return out;
}

} // namespace

TView3DObject::TView3DObject(IView3DHost* host, CCadManager* mgr) : CViewObject(mgr, QStringLiteral("View3D")), host_(host)
{
    if (m_Mgr) {
        m_Mgr->IGetNotifyManager()->RegisterReceiver(this);
        registered_ = true;
    }
}

TView3DObject::~TView3DObject()
{
    if (m_Mgr && registered_)
        m_Mgr->IGetNotifyManager()->UnregisterReceiver(this);
}

void TView3DObject::OnManagerGone()
{
    // Lowered first, so the destructor does not unregister from a manager that has gone.
    registered_ = false;
    CViewObject::OnManagerGone();
}

void TView3DObject::OnNotify(const SGCadNotice& notice)
{
    // Other codes are ignored. inNotice_ is up just while the host refills its list, which marks
    // that call as coming from a notice.
    if ((notice.Code == 1 || notice.Code == 2) && host_) {
        inNotice_ = true;
        host_->FillModelsList();
        inNotice_ = false;
    }
}

HRESULT TView3DObject::QueryInterface(REFIID, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return E_NOINTERFACE;
}

// The changed boxes are not used: a full change rebuilds the whole scene, and a selection change
// updates the selected and highlight lists. An update lock holds back the rebuilding but not the
// repaint.
void TView3DObject::OnDrawingChanged(bool full, const std::vector<SCadBox>&, bool selection)
{
    if (!host_)
        return;
    if (selection && !IsLockUpdate())
        host_->UpdateDisplayLists(false, SelectedAndHighlight);
    if (full && !IsLockUpdate())
        host_->RegenerateScene(false);
    host_->RepaintScene();
}

int32_t TView3DObject::SetPaperColor(const tagCOLORSTRUCT& background, const tagCOLORSTRUCT& foreground,
                                     uint32_t tolerance)
{
    CViewObject::SetPaperColor(background, foreground, tolerance);
    if (host_) {
        host_->PaperColorChanged(TBrvGLColor::FromColorRef(BrvRGB(background.value[0], background.value[1], background.value[2])));
        if (!IsLockUpdate())
            host_->RegenerateScene(false);
    }
    return 0;
}

// Looks the entity up by its EUID on each call, so no pointer to it is held between calls. 0 means
// none, and entities other than polylines and points count as none too.
CCadEntity* TView3DObject::Highlighted() const
{
    if (!m_Mgr || highlightEUID_ == 0)
        return nullptr;
    CBaseEntity* b = m_Mgr->FindEntityByEUID(highlightEUID_);
    if (!b || (b->GetObjectID() != ECadObjType::PLine && b->GetObjectID() != ECadObjType::Point))
        return nullptr;
    return static_cast<CCadEntity*>(b);
}

// Moves the centre of the box to the origin and scales the axes alike, with zFactor on heights
// alone. With s_ = 0.01, centre height 100 and zFactor 2, a height of 110 becomes 0.2.
TBrv3DVector TView3DObject::ToScene(double x, double y, double z) const
{
    return {(x - centre_.x) * s_, (y - centre_.y) * s_, (z - centre_.z) * s_ * zFactor};
}

// Undoes ToScene, so neither s_ nor zFactor may be 0.
TBrv3DVector TView3DObject::FromScene(double X, double Y, double Z) const
{
    return {X / s_ + centre_.x, Y / s_ + centre_.y, Z / (zFactor * s_) + centre_.z};
}

// Box and scale -----------------------------------------------------------------------------------

void TView3DObject::UpdateExtents()
{
    if (!m_Mgr)
        return;
    ComputeBoundingBox(box_);
    centre_ = box_.GetCenter();
    box_.GetScalesToUnit(scales_[0], scales_[1], scales_[2]);
    // The smallest of the three scales serves all axes, so the box fits in each direction and
    // keeps its proportions: 0.01, 0.02 and 0.05 give 0.01.
    s_ = scales_[0];
    for (double sc : {scales_[1], scales_[2]})
        if (sc < s_)
            s_ = sc;
    if (host_)
        host_->RegenerateScene(true);
}

// Measures the entities that the show flags let through. It returns false only without a manager;
// a drawing with nothing to measure still gives true, with the box as FixMinMax leaves it.
bool TView3DObject::ComputeBoundingBox(TBrv3DBoundingBox& box) const
{
    if (!m_Mgr)
        return false;
    box.Reset();
    // A point without valid x and y is dropped whole; one that lacks only its height still widens
    // the box in plan.
    auto widen = [&box](double x, double y, double z) {
        if (!IsValidCoord(x) || !IsValidCoord(y))
            return;
        box.xmin = std::min(box.xmin, x);
        box.xmax = std::max(box.xmax, x);
        box.ymin = std::min(box.ymin, y);
        box.ymax = std::max(box.ymax, y);
        if (IsValidCoord(z)) {
            box.zmin = std::min(box.zmin, z);
            box.zmax = std::max(box.zmax, z);
        }
    };
    for (CCadEntity* e = m_Mgr->FirstEntityObj(); e; e = m_Mgr->NextEntityObj(e)) {
        // Models have their own hidden flag, which IsModelShown reads; the other entities go by
        // the manager's visibility test.
        const bool model = e->GetObjectID() == ECadObjType::Triangles || e->GetObjectID() == ECadObjType::PointCloud;
        if (model ? !IsModelShown(e) : !m_Mgr->EntityIsVisible(e))
            continue;
        switch (e->GetObjectID()) {
        case ECadObjType::Point:
            if (showPoints) {
                double x, y, z;
                static_cast<const CEntityPoint*>(e)->GetXYZ(x, y, z);
                widen(x, y, z);
            }
            break;
        case ECadObjType::PLine: {
            const auto* p = static_cast<const CEntityPLine*>(e);
            if (p->IsCDL() ? !showContourLines : !showPolylines)
                break;
            for (const SVertexXYZ& v : Vertices(p))
                widen(v.x, v.y, v.z);
            break;
        }
        case ECadObjType::Triangles:
        case ECadObjType::PointCloud: {
            if (!showTINs)
                break;
            auto* model = dynamic_cast<I3DModel*>(e);
            double x0, y0, z0, x1, y1, z1;
            if (!model || !model->I3DModel_Get3DExtents(x0, y0, z0, x1, y1, z1))
                break;
            if (!IsValidCoord(x0) || !IsValidCoord(y0) || !IsValidCoord(x1) || !IsValidCoord(y1))
                break;
            // One undefined height discards both, so the model widens the plan but not the height
            // range.
            const bool zValid = IsValidCoord(z0) && IsValidCoord(z1);
            widen(x0, y0, zValid ? z0 : UNDEFINED_REAL);
            widen(x1, y1, zValid ? z1 : UNDEFINED_REAL);
            break;
        }
        default:
            break;
        }
    }
    // Stretches the heights about their middle, which keeps the centre a true drawing height for
    // ToScene to subtract: 100 to 200 with zFactor 2 becomes 50 to 250. Without any valid height
    // there is nothing to stretch.
    if (box.zmin <= box.zmax) {
        const double zm = (box.zmin + box.zmax) * 0.5;
        box.zmin = zm + (box.zmin - zm) * zFactor;
        box.zmax = zm + (box.zmax - zm) * zFactor;
    }
    box.FixMinMax(50.0);
    return true;
}

tagCOLORSTRUCT TView3DObject::ResolveEntityColor(tagCOLORSTRUCT color, const CCadEntity* entity) const
{
    return ResolveColor(color, entity, false);
}

tagCOLORSTRUCT TView3DObject::ResolveFaceColor(tagCOLORSTRUCT color, const CCadEntity* entity) const
{
    return ResolveColor(color, entity, true);
}

// Follows the colour from layer to palette to plain RGB and then compares it with the paper.
// Without a manager the colour comes back as given.
tagCOLORSTRUCT TView3DObject::ResolveColor(tagCOLORSTRUCT color, const CCadEntity* entity, bool face) const
{
    if (!m_Mgr)
        return color;
    if (color.kind == gcCOLOR_BYLAYER) {
        color = tagCOLORSTRUCT::Rgb(255, 255, 255);
        if (entity && entity->GetLayer())
            color = entity->GetLayer()->GetColor();
    }
    // Tested after the layer step, since a layer's colour may itself be a palette index.
    if (color.kind == gcCOLOR_PALETTE) {
        const QRgb c = m_Mgr->GetPalette().GetScreenColor(color.value[0]);
        color = tagCOLORSTRUCT::Rgb(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c)));
    }
    // Too close to the paper to be seen: the contrast colour instead. A lit face takes halfway
    // between the two: it must neither vanish into the paper where the light falls full on it, nor
    // take a contrast colour that no light shows (black on white paper would draw a surface as a
    // flat black shape without relief).
    const int diff = std::abs(int(color.value[0]) - m_PaperColor.value[0]) +
                     std::abs(int(color.value[1]) - m_PaperColor.value[1]) +
                     std::abs(int(color.value[2]) - m_PaperColor.value[2]);
    // Maps the largest difference, 3 * 255 = 765, to 1000, with half the divisor added before
    // dividing. A difference of 77 gives 101, so a tolerance of 101 replaces the colour and one of
    // 100 keeps it.
    const int d = int((int64_t(diff) * 1000 + 765 / 2) / 765); // MulDiv rounds
    if (int64_t(m_ColorTolerance) >= d)
        for (int i = 0; i < 3; ++i)
            color.value[i] = face ? std::uint8_t((color.value[i] + m_ContrastColor.value[i] + 1) / 2)
                                  : m_ContrastColor.value[i];
    return color;
}

// Drawing -----------------------------------------------------------------------------------

void TView3DObject::Marked(IBrvGLDraw& gl, TBrvGLDisplayListType kind, bool second)
{
    gl.LineWidth(kind == dltHighlight ? 2.0f : 1.0f);
    // The two patterns are complements, so the second pass fills the gaps of the first and the
    // line shows both colours in turn. Factor 3 makes each dash 4 * 3 = 12 pixels long.
    gl.LineStipple(true, 3, second ? 0xF0F0 : 0x0F0F);
    ColorOf(gl, second ? selColor2 : selColor1);
}

// Picks by list kind. dltHighlight marks whatever it is handed, so the caller must pass just the
// entity to be highlighted.
TView3DObject::EStyle TView3DObject::StyleFor(TBrvGLDisplayListType kind, bool selected, bool plainShown)
{
    switch (kind) {
    case dltNormalNonTIN:
    case dltSelectable:
        return plainShown ? EStyle::Plain : EStyle::Skip;
    case dltSelected:
        return selected ? EStyle::Marked : EStyle::Skip;
    case dltHighlight:
        return EStyle::Marked;
    default:
        return EStyle::Skip;
    }
}

// A marked style leaves line stippling on, and the caller has to switch it off after its last
// vertex.
void TView3DObject::ApplyStyle(IBrvGLDraw& gl, TBrvGLDisplayListType kind, EStyle style, const CCadEntity* e)
{
    if (style == EStyle::Marked) {
        Marked(gl, kind, false);
        return;
    }
    gl.LineWidth(1.0f);
    const tagCOLORSTRUCT c = ResolveEntityColor(e->GetColor(), e);
    gl.Color(c.value[0], c.value[1], c.value[2]);
}

void TView3DObject::DrawPolylines(IBrvGLDraw& gl, TBrvGLDisplayListType kind)
{
    if (!m_Mgr || !(showPolylines || showContourLines))
        return;
    for (CCadEntity* e = m_Mgr->FirstEntityObjByType(EWalkClass::PLine); e;
         e = m_Mgr->NextEntityObjByType(e, EWalkClass::PLine))
        DrawPolyline(gl, kind, static_cast<const CEntityPLine*>(e));
    gl.LineWidth(1.0f);
}

// Draws an extruded polyline as one outlined panel for each segment and a flat one as strips.
// Fewer than two vertices end it at once, so n - 1 below cannot wrap round.
void TView3DObject::DrawPolyline(IBrvGLDraw& gl, TBrvGLDisplayListType kind, const CEntityPLine* p)
{
    if (!p || !p->IsVisible() || p->GetVertexCount() < 2)
        return;
    const bool C = p->IsCDL(), S = p->ISSelected();
    const double H = p->GetQuotaEstrusione();
    const int T = p->GetTipoEstrusione();
    // For picking, the kind must be shown and the host must also allow its selection; no host
    // means no picking.
    const bool plainShown = kind == dltSelectable
                                ? (C ? showContourLines && host_ && host_->CanSelectContourLines()
                                     : showPolylines && host_ && host_->CanSelectPolylines())
                                : (C ? showContourLines : showPolylines);
    const EStyle style = StyleFor(kind, S, plainShown);
    if (style == EStyle::Skip)
        return;
    const bool marked = style == EStyle::Marked;
    const uint32_t name = p->GetEUID();
    ApplyStyle(gl, kind, style, p);
    const std::vector<SVertexXYZ> v = Vertices(p);
    const size_t n = v.size();
    if (IsValidCoord(H) && T != 0) {
        // Type 1 takes H as a height above the vertex, type 2 as an absolute level: at z = 100
        // with H = 5 the top is 105 or 5. DrawWalls uses the same rule, so change both together or
        // outline and face part.
        auto top = [&](double z) { return T == 1 ? z + H : T == 2 ? H : z; };
        // A closed polyline has one segment more, from the last vertex back to the first, which
        // the modulo below provides.
        const size_t segs = p->IsClosed() ? n : n - 1;
        for (size_t i = 0; i < segs; ++i) {
            const SVertexXYZ& a = v[i];
            const SVertexXYZ& b = v[(i + 1) % n];
            const double ta = top(a.z), tb = top(b.z);
            // A bad end skips this segment alone, as each panel is a strip of its own, closed by
            // repeating its first corner.
            if (!Valid3(a.x, a.y, a.z) || !Valid3(b.x, b.y, b.z) || !IsValidCoord(ta) || !IsValidCoord(tb))
                continue;
            gl.LoadName(name);
            gl.Begin(gpLineStrip);
            for (const TBrv3DVector& q : {ToScene(a.x, a.y, a.z), ToScene(b.x, b.y, b.z), ToScene(b.x, b.y, tb),
                                          ToScene(a.x, a.y, ta), ToScene(a.x, a.y, a.z)})
                gl.Vertex(q.x, q.y, q.z);
            gl.End();
        }
    } else {
        gl.EnableLighting(false);
        // Marked lines and contour lines are raised by 0.001 drawing units and may win at equal
        // depth, so a surface at the same height does not hide them. With SelectionOnTop the depth
        // test lets them through everywhere.
        const bool lifted = kind == dltSelected || kind == dltHighlight || C;
        if (lifted)
            gl.DepthFunc(host_ && host_->SelectionOnTop() ? gdAlways : gdLessOrEqual);
        const double lift = lifted ? 0.001 : 0.0;
        for (int pass = 0; pass < (marked ? 2 : 1); ++pass) {
            if (pass == 1)
                Marked(gl, kind, true);
            gl.LoadName(name);
            bool open = false;
            // An undefined vertex ends the strip and the next valid one opens another, so A, B,
            // bad, C, D draws A-B and C-D. LoadName stands before Begin because OpenGL does not
            // allow it inside a Begin/End pair.
            auto vertex = [&](const SVertexXYZ& q) {
                if (!Valid3(q.x, q.y, q.z)) {
                    if (open)
                        gl.End();
                    open = false;
                    return;
                }
                if (!open) {
                    gl.LoadName(name);
                    gl.Begin(gpLineStrip);
                    open = true;
                }
                const TBrv3DVector s = ToScene(q.x, q.y, q.z + lift);
                gl.Vertex(s.x, s.y, s.z);
            };
            // Starting from the last vertex draws the closing side: four vertices go out as 3, 0,
            // 1, 2, 3.
            if (p->IsClosed() && Valid3(v[n - 1].x, v[n - 1].y, v[n - 1].z))
                vertex(v[n - 1]);
            for (const SVertexXYZ& q : v)
                vertex(q);
            if (open)
                gl.End();
        }
        if (lifted)
            gl.DepthFunc(gdLess);
        gl.RestoreLighting();
    }
    if (marked)
        gl.LineStipple(false);
}

void TView3DObject::DrawPoints(IBrvGLDraw& gl, TBrvGLDisplayListType kind)
{
    if (!m_Mgr || (kind == dltSelectable && !(host_ && host_->CanSelectPoints())))
        return;
    for (CCadEntity* e = m_Mgr->FirstEntityObjByType(EWalkClass::Point); e;
         e = m_Mgr->NextEntityObjByType(e, EWalkClass::Point))
        DrawPoint(gl, kind, static_cast<const CEntityPoint*>(e));
}

void TView3DObject::DrawPoint(IBrvGLDraw& gl, TBrvGLDisplayListType kind, const CEntityPoint* p)
{
    if (!p || !p->IsVisible())
        return;
    const EStyle style = StyleFor(kind, p->ISSelected(), true);
    if (style == EStyle::Skip)
        return;
    const bool marked = style == EStyle::Marked;
    ApplyStyle(gl, kind, style, p);
    gl.EnableLighting(false);
    gl.DepthFunc(host_ && host_->SelectionOnTop() ? gdAlways : gdLessOrEqual);
    double x, y, z;
    p->GetXYZ(x, y, z);
    if (Valid3(x, y, z)) {
        const uint32_t name = p->GetEUID();
        // Two strokes one drawing unit long: at x = 10 the first runs from 9.5 to 10.5.
        auto cross = [&] {
            gl.LoadName(name);
            gl.Begin(gpLineStrip);
            for (const TBrv3DVector& q : {ToScene(x - 0.5, y, z), ToScene(x + 0.5, y, z)})
                gl.Vertex(q.x, q.y, q.z);
            gl.End();
            gl.Begin(gpLineStrip);
            for (const TBrv3DVector& q : {ToScene(x, y - 0.5, z), ToScene(x, y + 0.5, z)})
                gl.Vertex(q.x, q.y, q.z);
            gl.End();
        };
        if (pointsAsDots) {
            gl.LoadName(name);
            gl.Begin(gpPoints);
            const TBrv3DVector q = ToScene(x, y, z);
            gl.Vertex(q.x, q.y, q.z);
            gl.End();
        } else {
            cross();
        }
        // The second pattern fills the gaps left by the first; a marked dot gets this cross too,
        // so its marking shows as well.
        if (marked) {
            Marked(gl, kind, true);
            cross();
        }
    }
    gl.DepthFunc(gdLess);
    gl.RestoreLighting();
    if (marked)
        gl.LineStipple(false);
}

// Terrain models and point clouds -------------------------------------------------------------

bool TView3DObject::IsModelShown(const CCadEntity* e)
{
    return e && !e->IsHidden();
}

void TView3DObject::SetModelShown(CCadEntity* e, bool shown)
{
    if (e)
        e->SetHidden(!shown);
}

void TView3DObject::FaceColor(IBrvGLDraw& gl, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // Both ways give about a fifth of the channel: 255 becomes 51 of 255, or 0.199 of 1.
    if (gl.IsColorMaterial())
        gl.Color(r / 5, g / 5, b / 5);
    else
        gl.Material(r * 0.00078125f, g * 0.00078125f, b * 0.00078125f);
}

// Returns false and leaves rgb alone when the value stands for no colour, so callers put their
// default in rgb beforehand. With a non-zero top byte the value is the colour itself, red lowest:
// 0x01332211 gives 17, 34, 51.
bool TView3DObject::ModelColor(std::uint32_t value, std::uint8_t fallback, std::uint8_t rgb[3]) const
{
    if (value == tin::kNoColor || value == 0xFFFFFFFFu || value == 0)
        return false;
    if (value & 0xFF000000u) {
        rgb[0] = std::uint8_t(value & 0xFF);
        rgb[1] = std::uint8_t((value >> 8) & 0xFF);
        rgb[2] = std::uint8_t((value >> 16) & 0xFF);
        return true;
    }
    // A palette index; an index the palette does not have shows the fallback grey.
    rgb[0] = rgb[1] = rgb[2] = fallback;
    if (m_Mgr && value < 256) {
        const QRgb c = m_Mgr->GetPalette().GetScreenColor(int(value));
        rgb[0] = std::uint8_t(qRed(c));
        rgb[1] = std::uint8_t(qGreen(c));
        rgb[2] = std::uint8_t(qBlue(c));
    }
    return true;
}

// Render type 0 draws edges, 1 faces, 2 faces with edges and 3 vertices; any other value draws
// nothing. In selection mode edges and point clouds are left out, while faces and vertices are
// still drawn.
void TView3DObject::DrawModels(IBrvGLDraw& gl, int renderType, bool selectionMode, bool showNormals)
{
    switch (renderType) {
    case 0:
        gl.EnableLighting(false);
        DrawTinEdges(gl, 1.0f, selectionMode);
        gl.RestoreLighting();
        gl.DepthFunc(gdLess);
        DrawPointClouds(gl, 0, selectionMode, showNormals);
        break;
    case 1:
        DrawShadedTins(gl);
        gl.DepthFunc(gdLess);
        DrawPointClouds(gl, 1, selectionMode, showNormals);
        break;
    case 2:
        gl.DepthFunc(gdLess);
        DrawShadedTins(gl);
        // Edges follow the faces: DrawTinEdges lets equal depth pass, so an edge shows on top of
        // the face it bounds.
        gl.EnableLighting(false);
        DrawTinEdges(gl, 0.9f, selectionMode);
        gl.RestoreLighting();
        DrawPointClouds(gl, 2, selectionMode, showNormals);
        break;
    case 3:
        gl.DepthFunc(gdLess);
        DrawTinVertices(gl);
        gl.DepthFunc(gdLess);
        DrawPointClouds(gl, 3, selectionMode, showNormals);
        break;
    default:
        break;
    }
}

namespace {

// Walks the shown TINs that have a triangulation, with the manager held for the call.
template <class F> void ForEachShownTin(CCadManager* mgr, F&& f)
{
    for (CCadEntity* e = mgr->FirstEntityObjByType(EWalkClass::Triangles); e;
         e = mgr->NextEntityObjByType(e, EWalkClass::Triangles)) {
        auto* tinEntity = static_cast<CEntityTriangles*>(e);
        if (!TView3DObject::IsModelShown(tinEntity))
            continue;
        TSmartRef<ITrgManager> trg;
        trg.Attach(tinEntity->GetTRGManagerObject());
        if (trg)
            f(tinEntity, trg.Get());
    }
}

// Handle 0 means no vertex. A vertex with an undefined height counts as unreadable, which in turn
// drops the sides and triangles that use it.
bool ReadVertex(ITrgManager* trg, std::uint32_t h, STrgVertex& v)
{
    v = STrgVertex();
    return h != 0 && trg->GetVertex(h, &v) >= 0 && TView3DObject::IsValidCoord(v.x) &&
           TView3DObject::IsValidCoord(v.y) && TView3DObject::IsValidCoord(v.z);
}

TBrv3DVector Unit(TBrv3DVector n)
{
    const double l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (l > 0)
        n = {n.x / l, n.y / l, n.z / l};
    return n;
}

// The direction follows the corner order: counter-clockwise seen from above points up, as (0,0),
// (1,0), (1,1) gives z = 1. Corners in one line give a zero vector, which Unit returns unchanged.
TBrv3DVector FaceNormal(const TBrv3DVector& a, const TBrv3DVector& b, const TBrv3DVector& c)
{
    const TBrv3DVector u{a.x - b.x, a.y - b.y, a.z - b.z}, w{b.x - c.x, b.y - c.y, b.z - c.z};
    return Unit({u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x});
}

} // namespace

// Fills tinVertices_ with scene positions and raw colours. slot maps a handle to its index plus
// one, with 0 for a handle that has no usable vertex: if handles 3 and 7 are the first two read,
// slot[3] is 1 and slot[7] is 2.
void TView3DObject::ReadTinVertices(ITrgManager* trg)
{
    STinVertices& tv = tinVertices_;
    tv.at.clear();
    tv.colour.clear();
    // Zeroed instead of emptied, so the table keeps its size for the next TIN while no handle of
    // the previous one survives.
    std::fill(tv.slot.begin(), tv.slot.end(), 0u);
    for (std::uint32_t h = trg->FirstVertex(); h; h = trg->NextVertex(h)) {
        STrgVertex v;
        if (!ReadVertex(trg, h, v))
            continue;
        if (h >= tv.slot.size())
            tv.slot.resize(std::max<size_t>(size_t(h) + 1, 2 * tv.slot.size()), 0u);
        tv.at.push_back(ToScene(v.x, v.y, v.z));
        tv.colour.push_back(v.color);
        tv.slot[h] = std::uint32_t(tv.at.size());
    }
}

// Appends in the order of tinVertices_, so with arrays_ cleared beforehand an index into one is an
// index into the other. A vertex without a colour keeps c.
void TView3DObject::PushTinVertexColours(const tagCOLORSTRUCT& c)
{
    TBrvGLVertexArrays& a = arrays_;
    for (size_t i = 0; i < tinVertices_.at.size(); ++i) {
        const TBrv3DVector& q = tinVertices_.at[i];
        a.positions.insert(a.positions.end(), {float(q.x), float(q.y), float(q.z)});
        std::uint8_t rgb[3] = {c.value[0], c.value[1], c.value[2]};
        ModelColor(tinVertices_.colour[i], 255, rgb);
        a.colours.insert(a.colours.end(), {rgb[0], rgb[1], rgb[2]});
    }
}

void TView3DObject::DrawTinEdges(IBrvGLDraw& gl, float width, bool selectionMode)
{
    if (!showTINs || !m_Mgr || selectionMode)
        return;
    gl.DepthFunc(gdLessOrEqual);
    ForEachShownTin(m_Mgr, [&](CEntityTriangles* tinEntity, ITrgManager* trg) {
        gl.LineWidth(width);
        const tagCOLORSTRUCT c = ResolveEntityColor(tinEntity->GetColor(), tinEntity);
        gl.Color(c.value[0], c.value[1], c.value[2]);
        gl.LoadName(tinEntity->GetEUID());
        // Each vertex once, each side two indices. A side with one coloured end shows the other
        // end white: such sides take the second copies of the vertices, after all the first ones,
        // in which a vertex without colour is white.
        ReadTinVertices(trg);
        TBrvGLVertexArrays& a = arrays_;
        a.Clear();
        PushTinVertexColours(c);
        const std::uint32_t n = std::uint32_t(tinVertices_.at.size());
        auto coloured = [&](std::uint32_t i) {
            std::uint8_t rgb[3];
            return ModelColor(tinVertices_.colour[i], 255, rgb);
        };
        bool whiteCopies = false;
        for (std::uint32_t h = trg->FirstSide(); h; h = trg->NextSide(h)) {
            STrgSide side;
            if (trg->GetSide(h, &side) < 0)
                continue;
            // Find gives a negative index for a vertex that ReadTinVertices left out, and the side
            // is dropped with it.
            const std::int64_t ia = tinVertices_.Find(side.vertex[0]), ib = tinVertices_.Find(side.vertex[1]);
            if (ia < 0 || ib < 0)
                continue;
            std::uint32_t i = std::uint32_t(ia), j = std::uint32_t(ib);
            if (coloured(i) || coloured(j)) {
                // The copies are made at the first side that needs them and once for each TIN.
                // With n = 100 a side from 4 to 9 then uses 104 and 109; sides without colour stay
                // with the first set.
                if (!whiteCopies) {
                    a.positions.resize(6 * size_t(n));
                    a.colours.resize(6 * size_t(n));
                    std::copy_n(a.positions.begin(), 3 * size_t(n), a.positions.begin() + 3 * size_t(n));
                    for (size_t k = 0; k < n; ++k) {
                        const bool has = coloured(std::uint32_t(k));
                        for (size_t ch = 0; ch < 3; ++ch)
                            a.colours[3 * (n + k) + ch] = has ? a.colours[3 * k + ch] : std::uint8_t(255);
                    }
                    whiteCopies = true;
                }
                i += n;
                j += n;
            }
            a.indices.insert(a.indices.end(), {i, j});
        }
        gl.DrawArrays(gpLines, a);
        gl.LineWidth(1.0f);
    });
    gl.DepthFunc(gdLess);
}

// Draws the extruded polylines as filled walls. m_Mgr is not tested here, so the caller must do
// so, as DrawShadedTins does.
void TView3DObject::DrawWalls(IBrvGLDraw& gl)
{
    for (CCadEntity* e = m_Mgr->FirstEntityObjByType(EWalkClass::PLine); e;
         e = m_Mgr->NextEntityObjByType(e, EWalkClass::PLine)) {
        const auto* p = static_cast<const CEntityPLine*>(e);
        const double H = p->GetQuotaEstrusione();
        const int T = p->GetTipoEstrusione();
        if (!IsValidCoord(H) || T == 0 || p->GetVertexCount() < 2)
            continue;
        const std::vector<SVertexXYZ> v = Vertices(p);
        const size_t n = v.size();
        auto top = [&](double z) { return T == 1 ? z + H : T == 2 ? H : z; };
        const tagCOLORSTRUCT c = ResolveFaceColor(p->GetColor(), p);
        FaceColor(gl, c.value[0], c.value[1], c.value[2]);
        gl.LoadName(p->GetEUID());
        gl.Begin(gpQuads);
        const size_t segs = p->IsClosed() ? n : n - 1;
        for (size_t i = 0; i < segs; ++i) {
            const SVertexXYZ& a = v[i];
            const SVertexXYZ& b = v[(i + 1) % n];
            const double ta = top(a.z), tb = top(b.z);
            if (!Valid3(a.x, a.y, a.z) || !Valid3(b.x, b.y, b.z) || !IsValidCoord(ta) || !IsValidCoord(tb))
                continue;
            const TBrv3DVector q[4] = {ToScene(a.x, a.y, a.z), ToScene(b.x, b.y, b.z), ToScene(b.x, b.y, tb),
                                       ToScene(a.x, a.y, ta)};
            const TBrv3DVector nrm = FaceNormal(q[0], q[1], q[2]);
            // Both faces, so the wall is lit from either side.
            gl.Normal(nrm.x, nrm.y, nrm.z);
            for (int k = 0; k < 4; ++k)
                gl.Vertex(q[k].x, q[k].y, q[k].z);
            gl.Normal(-nrm.x, -nrm.y, -nrm.z);
            // Reverse order, so that the winding of the back face agrees with its turned normal.
            for (int k = 3; k >= 0; --k)
                gl.Vertex(q[k].x, q[k].y, q[k].z);
        }
        gl.End();
    }
}

// Writes three vertices of their own for each triangle, without indices, since neighbours may
// differ in normal and colour at a shared corner. Shading type 0 uses the triangle's colour and
// face normal, 1 the vertex colours, 2 the engine's vertex normals as well.
void TView3DObject::DrawShadedTins(IBrvGLDraw& gl)
{
    if (!showTINs || !m_Mgr)
        return;
    gl.DepthFunc(gdLess);
    gl.PolygonSmooth(false);
    DrawWalls(gl);
    ForEachShownTin(m_Mgr, [&](CEntityTriangles* tinEntity, ITrgManager* trg) {
        const tagCOLORSTRUCT base = ResolveFaceColor(tinEntity->GetColor(), tinEntity);
        gl.LoadName(tinEntity->GetEUID());
        // The lit colour goes with each vertex; a drawing that does not colour the material with
        // it gets the TIN's colour as material.
        if (!gl.IsColorMaterial())
            FaceColor(gl, base.value[0], base.value[1], base.value[2]);
        ReadTinVertices(trg);
        TBrvGLVertexArrays& a = arrays_;
        a.Clear();
        // An unknown shading type starts the loop at handle 0, so no triangle is added.
        const bool known = shadingType >= 0 && shadingType <= 2;
        for (std::uint32_t h = known ? trg->FirstTriangle() : 0; h; h = trg->NextTriangle(h)) {
            STrgTriangle t;
            // The vertex normals only when they are shown: the engine works them out on request.
            t.size = shadingType == 2 ? sizeof(STrgTriangle) : 32;
            if (trg->GetTriangle(h, &t) < 0)
                continue;
            std::int64_t idx[3];
            for (int k = 0; k < 3; ++k)
                idx[k] = tinVertices_.Find(t.vertex[k]);
            if (idx[0] < 0 || idx[1] < 0 || idx[2] < 0)
                continue;
            std::uint8_t tc[3] = {base.value[0], base.value[1], base.value[2]};
            ModelColor(t.color, 255, tc);
            const TBrv3DVector q[3] = {tinVertices_.at[size_t(idx[0])], tinVertices_.at[size_t(idx[1])],
                                       tinVertices_.at[size_t(idx[2])]};
            const TBrv3DVector n = FaceNormal(q[0], q[1], q[2]);
            for (int k = 0; k < 3; ++k) {
                std::uint8_t vc[3] = {tc[0], tc[1], tc[2]};
                // Here the vertex's own colour comes first, then the triangle's, and the TIN's
                // only where neither has one.
                if (shadingType != 0) {
                    vc[0] = base.value[0], vc[1] = base.value[1], vc[2] = base.value[2];
                    if (!ModelColor(tinVertices_.colour[size_t(idx[k])], 255, vc))
                        std::copy(tc, tc + 3, vc);
                }
                TBrv3DVector nk = n;
                if (shadingType == 2) {
                    // The engine's normal is of the drawing; the scene stretches heights by the Z
                    // factor, which tilts a normal as (k nx, k ny, nz), as it does the faces'.
                    const double* vn = t.vertexNormal[k];
                    // A vertex whose normal is all zero keeps the face normal, as there is no
                    // direction to use.
                    if (vn[0] != 0 || vn[1] != 0 || vn[2] != 0)
                        nk = Unit({zFactor * vn[0], zFactor * vn[1], vn[2]});
                }
                a.positions.insert(a.positions.end(), {float(q[k].x), float(q[k].y), float(q[k].z)});
                a.normals.insert(a.normals.end(), {float(nk.x), float(nk.y), float(nk.z)});
                // A fifth of each channel, given back by the light.
                a.colours.insert(a.colours.end(),
                                 {std::uint8_t(vc[0] / 5), std::uint8_t(vc[1] / 5), std::uint8_t(vc[2] / 5)});
            }
        }
        gl.DrawArrays(gpTriangles, a);
    });
}

// Sends the vertices straight from tinVertices_, without looking at sides or triangles. arrays_
// also serves the edges and faces, so it is emptied first.
void TView3DObject::DrawTinVertices(IBrvGLDraw& gl)
{
    if (!showTINs || !m_Mgr)
        return;
    gl.DepthFunc(gdLess);
    gl.PointSize(float(pointSize));
    ForEachShownTin(m_Mgr, [&](CEntityTriangles* tinEntity, ITrgManager* trg) {
        const tagCOLORSTRUCT c = ResolveEntityColor(tinEntity->GetColor(), tinEntity);
        gl.Color(c.value[0], c.value[1], c.value[2]);
        gl.LoadName(tinEntity->GetEUID());
        ReadTinVertices(trg);
        arrays_.Clear();
        PushTinVertexColours(c);
        gl.DrawArrays(gpPoints, arrays_);
    });
}

void TView3DObject::DrawPointClouds(IBrvGLDraw& gl, int renderType, bool selectionMode, bool showNormals)
{
    if (!showTINs || !m_Mgr || selectionMode)
        return;
    for (CCadEntity* e = m_Mgr->FirstEntityObjByType(EWalkClass::PointCloud); e;
         e = m_Mgr->NextEntityObjByType(e, EWalkClass::PointCloud)) {
        const auto* cloud = static_cast<const CEntityPointCloud*>(e);
        if (!IsModelShown(cloud))
            continue;
        const gcPTCLOUDSIMPLIFIEDDRAWOPTIONS o = cloud->GetSimplifiedDrawOptions();
        SPtCloudSimplifiedMesh mesh;
        // The mesh is asked for only when both options are on; if it cannot be had, the cloud
        // falls back to its points.
        if (!o.showAsReducedDem || !o.demIn3DView || !cloud->GetSimplifiedMesh(mesh)) {
            DrawCloudPoints(gl, cloud, showNormals);
        } else if (renderType == 2) {
            DrawCloudMesh(gl, cloud, mesh, 1);
            DrawCloudMesh(gl, cloud, mesh, 0);
        } else {
            DrawCloudMesh(gl, cloud, mesh, renderType == 3 ? 3 : renderType);
        }
    }
    gl.PointSize(float(pointSize));
}

void TView3DObject::DrawCloudPoints(IBrvGLDraw& gl, const CEntityPointCloud* cloud, bool showNormals)
{
    gl.DepthFunc(gdLess);
    gl.PointSize(float(pointSize * (showNormals ? 3 : 1)));
    const tagCOLORSTRUCT c = ResolveEntityColor(cloud->GetColor(), cloud);
    gl.Color(c.value[0], c.value[1], c.value[2]);
    gl.LoadName(cloud->GetEUID());
    // At least 1, since it divides below; a value of 10 keeps the points with index 0, 10, 20 and
    // so on.
    const std::uint64_t every = std::max<std::uint32_t>(1, cloud->GetDrawOnePointAnyX());
    // Holds the colour last sent, packed in one number, so that a run of points with one colour
    // causes a single Color call. It carries over into the loop for the normals, as the drawing
    // colour does.
    std::uint32_t last = c.value[0] | (c.value[1] << 8) | (c.value[2] << 16);
    auto colour = [&](int32_t value) {
        std::uint8_t rgb[3] = {c.value[0], c.value[1], c.value[2]};
        if (value != -1)
            ModelColor(std::uint32_t(value), 255, rgb);
        const std::uint32_t now = rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
        if (now != last) {
            gl.Color(rgb[0], rgb[1], rgb[2]);
            last = now;
        }
    };
    SPtCloudEnum it;
    double x, y, z;
    int32_t col;
    std::uint64_t index;
    gl.Begin(gpPoints);
    cloud->BeginEnumPoints(it);
    while (cloud->ContinueEnumPoints(it, x, y, z, col, index)) {
        if (index % every != 0 || !Valid3(x, y, z))
            continue;
        colour(col);
        const TBrv3DVector q = ToScene(x, y, z);
        gl.Vertex(q.x, q.y, q.z);
    }
    gl.End();
    if (!showNormals)
        return;
    gl.PointSize(float(pointSize));
    gl.Begin(gpLines);
    // A second run is needed because points and lines cannot share one Begin/End pair.
    cloud->BeginEnumPoints(it);
    while (cloud->ContinueEnumPoints(it, x, y, z, col, index)) {
        double nx, ny, nz;
        if (!Valid3(x, y, z) || !cloud->GetPointNormal(index, nx, ny, nz))
            continue;
        colour(col);
        const TBrv3DVector q = ToScene(x, y, z);
        // Scaled like the coordinates, so normalsFactor is a length in drawing units: with s_ =
        // 0.01 a factor of 5 draws a unit normal 0.05 long in the scene.
        const double k = s_ * normalsFactor;
        gl.Vertex(q.x, q.y, q.z);
        gl.Vertex(q.x + k * nx, q.y + k * ny, q.z + k * nz);
    }
    gl.End();
}

// The last argument picks the part: 0 edges, 1 faces, anything else the vertices. Edges and
// triangles with an index at or past nv are skipped, so the lookup does not read beyond the
// vertices.
void TView3DObject::DrawCloudMesh(IBrvGLDraw& gl, const CEntityPointCloud* cloud, const SPtCloudSimplifiedMesh& mesh,
                                  int what)
{
    const tagCOLORSTRUCT c = ResolveEntityColor(cloud->GetColor(), cloud);
    const size_t nv = mesh.vertices.size() / 3;
    // Mesh vertices are stored relative to an origin, which has to be added before ToScene takes
    // the box centre away.
    auto at = [&](std::uint32_t i) {
        return ToScene(mesh.originX + mesh.vertices[3 * i], mesh.originY + mesh.vertices[3 * i + 1],
                       mesh.originZ + mesh.vertices[3 * i + 2]);
    };
    gl.LoadName(cloud->GetEUID());
    if (what == 0) {
        gl.DepthFunc(gdLessOrEqual);
        gl.LineWidth(1.0f);
        gl.Color(c.value[0], c.value[1], c.value[2]);
        gl.Begin(gpLines);
        for (size_t i = 0; i + 1 < mesh.edges.size(); i += 2) {
            if (mesh.edges[i] >= nv || mesh.edges[i + 1] >= nv)
                continue;
            for (std::uint32_t k : {mesh.edges[i], mesh.edges[i + 1]}) {
                const TBrv3DVector q = at(k);
                gl.Vertex(q.x, q.y, q.z);
            }
        }
        gl.End();
        gl.DepthFunc(gdLess);
    } else if (what == 1) {
        gl.PolygonSmooth(false);
        const tagCOLORSTRUCT f = ResolveFaceColor(cloud->GetColor(), cloud);
        FaceColor(gl, f.value[0], f.value[1], f.value[2]);
        gl.Begin(gpTriangles);
        for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
            if (mesh.triangles[i] >= nv || mesh.triangles[i + 1] >= nv || mesh.triangles[i + 2] >= nv)
                continue;
            const TBrv3DVector q[3] = {at(mesh.triangles[i]), at(mesh.triangles[i + 1]), at(mesh.triangles[i + 2])};
            const TBrv3DVector n = FaceNormal(q[0], q[1], q[2]);
            gl.Normal(n.x, n.y, n.z);
            for (const TBrv3DVector& p : q)
                gl.Vertex(p.x, p.y, p.z);
        }
        gl.End();
    } else {
        gl.DepthFunc(gdLess);
        gl.PointSize(float(pointSize));
        gl.Color(c.value[0], c.value[1], c.value[2]);
        gl.Begin(gpPoints);
        for (std::uint32_t i = 0; i < nv; ++i) {
            const TBrv3DVector q = at(i);
            gl.Vertex(q.x, q.y, q.z);
        }
        gl.End();
    }
}

// Walk path ----------------------------------------------------------------------------------

void TView3DObject::DrawWalkPath(IBrvGLDraw& gl, const TBrvWalkPath& path)
{
    const TBrvWalkPathElem* current = path.GetCurrElem();
    if (!current)
        return;
    gl.EnableLighting(false);
    // The path stays visible through the terrain, and the second pass is not rejected at the depth
    // of the first.
    gl.DepthFunc(gdAlways);
    auto vertex = [&](const TBrvWalkPathElem* e, double t) {
        const TBrv3DVector p = e->Interpolate(t);
        const TBrv3DVector q = ToScene(p.x, p.y, p.z);
        gl.Vertex(q.x, q.y, q.z);
    };
    for (int pass = 0; pass < 2; ++pass) {
        gl.LineStipple(true, 10, pass == 0 ? 0x0F0F : 0xF0F0);
        ColorOf(gl, pass == 0 ? selColor1 : selColor2);
        gl.LineWidth(pass == 0 ? 0.5f : 1.0f);
        // Name 0 keeps the path apart from the entities, which are drawn under their EUID.
        gl.LoadName(0);
        // Forward from the current element through its starts, and back through its ends; each
        // strip closes at the path's far point.
        for (bool forward : {true, false}) {
            auto step = [forward](const TBrvWalkPathElem* e) { return forward ? e->GetNext() : e->GetPrev(); };
            gl.Begin(gpLineStrip);
            // With straight elements A, B, C and B current, the forward strip runs B start, C
            // start, C end and the backward one B end, A end, A start. An element that is not
            // straight adds no point, so between straight ones the strip bridges it with a
            // straight line.
            for (const TBrvWalkPathElem* e = current; e; e = step(e)) {
                if (e->GetType() != wpetStraight)
                    continue;
                vertex(e, forward ? 0.0 : 1.0);
                if (!step(e))
                    vertex(e, forward ? 1.0 : 0.0);
            }
            gl.End();
        }
    }
    gl.LineStipple(false);
    gl.DepthFunc(gdLess);
    gl.RestoreLighting();
}

void TView3DObject::DrawWalkPosition(IBrvGLDraw& gl, const TBrvWalkPath& path)
{
    gl.DepthFunc(gdAlways);
    const TBrv3DVector p = path.GetCurrPos();
    const TBrv3DVector q = ToScene(p.x, p.y, p.z);
    for (int pass = 0; pass < 2; ++pass) {
        // A white dot of 8 under a red one of 4 leaves a white rim, which needs gdAlways since
        // both lie at the same depth.
        gl.PointSize(pass == 0 ? 8.0f : 4.0f);
        pass == 0 ? gl.Color(255, 255, 255) : gl.Color(255, 0, 0);
        gl.Begin(gpPoints);
        gl.Vertex(q.x, q.y, q.z);
        gl.End();
    }
    gl.PointSize(float(pointSize));
    gl.DepthFunc(gdLess);
}
