#include "terrain/view3d/TView3DObject.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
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
    registered_ = false;
    CViewObject::OnManagerGone();
}

void TView3DObject::OnNotify(const SGCadNotice& notice)
{
    if ((notice.Code == 1 || notice.Code == 2) && host_)
        host_->FillModelsList();
}

HRESULT TView3DObject::QueryInterface(REFIID, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return E_NOINTERFACE;
}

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

CCadEntity* TView3DObject::Highlighted() const
{
    if (!m_Mgr || highlightEUID_ == 0)
        return nullptr;
    CBaseEntity* b = m_Mgr->FindEntityByEUID(highlightEUID_);
    if (!b || (b->GetObjectID() != ECadObjType::PLine && b->GetObjectID() != ECadObjType::Point))
        return nullptr;
    return static_cast<CCadEntity*>(b);
}

TBrv3DVector TView3DObject::ToScene(double x, double y, double z) const
{
    return {(x - centre_.x) * s_, (y - centre_.y) * s_, (z - centre_.z) * s_ * zFactor};
}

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
    s_ = scales_[0];
    for (double sc : {scales_[1], scales_[2]})
        if (sc < s_)
            s_ = sc;
    if (host_)
        host_->RegenerateScene(true);
}

bool TView3DObject::ComputeBoundingBox(TBrv3DBoundingBox& box) const
{
    if (!m_Mgr)
        return false;
    box.Reset();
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
        if (!m_Mgr->EntityIsVisible(e))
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
        default: // terrain models and point clouds are drawn by their own engine
            break;
        }
    }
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
    if (!m_Mgr)
        return color;
    if (color.kind == gcCOLOR_BYLAYER) {
        color = tagCOLORSTRUCT::Rgb(255, 255, 255);
        if (entity && entity->GetLayer())
            color = entity->GetLayer()->GetColor();
    }
    if (color.kind == gcCOLOR_PALETTE) {
        const QRgb c = m_Mgr->GetPalette().GetScreenColor(color.value[0]);
        color = tagCOLORSTRUCT::Rgb(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c)));
    }
    // Too close to the paper to be seen: the contrast colour instead.
    const int diff = std::abs(int(color.value[0]) - m_PaperColor.value[0]) +
                     std::abs(int(color.value[1]) - m_PaperColor.value[1]) +
                     std::abs(int(color.value[2]) - m_PaperColor.value[2]);
    const int d = int((int64_t(diff) * 1000 + 765 / 2) / 765); // MulDiv rounds
    if (int64_t(m_ColorTolerance) >= d)
        for (int i = 0; i < 3; ++i)
            color.value[i] = m_ContrastColor.value[i];
    return color;
}

// Drawing -----------------------------------------------------------------------------------

void TView3DObject::Marked(IBrvGLDraw& gl, TBrvGLDisplayListType kind, bool second)
{
    gl.LineWidth(kind == dltHighlight ? 2.0f : 1.0f);
    gl.LineStipple(true, 3, second ? 0xF0F0 : 0x0F0F);
    ColorOf(gl, second ? selColor2 : selColor1);
}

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

void TView3DObject::DrawPolyline(IBrvGLDraw& gl, TBrvGLDisplayListType kind, const CEntityPLine* p)
{
    if (!p || !p->IsVisible() || p->GetVertexCount() < 2)
        return;
    const bool C = p->IsCDL(), S = p->ISSelected();
    const double H = p->GetQuotaEstrusione();
    const int T = p->GetTipoEstrusione();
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
        auto top = [&](double z) { return T == 1 ? z + H : T == 2 ? H : z; };
        const size_t segs = p->IsClosed() ? n : n - 1;
        for (size_t i = 0; i < segs; ++i) {
            const SVertexXYZ& a = v[i];
            const SVertexXYZ& b = v[(i + 1) % n];
            const double ta = top(a.z), tb = top(b.z);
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
        const bool lifted = kind == dltSelected || kind == dltHighlight || C;
        if (lifted)
            gl.DepthFunc(host_ && host_->SelectionOnTop() ? gdAlways : gdLessOrEqual);
        const double lift = lifted ? 0.001 : 0.0;
        for (int pass = 0; pass < (marked ? 2 : 1); ++pass) {
            if (pass == 1)
                Marked(gl, kind, true);
            gl.LoadName(name);
            bool open = false;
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
