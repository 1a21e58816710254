// The 2D drawing of TINs and point clouds: TIN sides in the TIN's or the vertices' colours,
// constraints highlighted, fills for coloured or shaded triangles, hull and vertices alone in
// fast draw; clouds one point in n, or their reduced DEM when its options ask.

#include "platform/cadengine/CadPainter.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/GCadPalette.h"
#include "platform/com/SmartRef.h"
#include "platform/tin/TinMesh.h"

#include <QPainter>

#include <cmath>
#include <map>

namespace {
// Which sides of the device rectangle a pixel is beyond (1 left, 2 right, 4 above, 8 below).
int OutCode(const QPointF& p, double w, double h)
{
    // The comparisons are strict, so a pixel on the border counts as inside. With w = 100 and h =
    // 50, (-3, 60) gives 1 | 8 = 9. Two codes with a common bit mean both points are beyond the
    // same side, so the line between them cannot cross the rectangle.
    return (p.x() < 0 ? 1 : 0) | (p.x() > w ? 2 : 0) | (p.y() < 0 ? 4 : 0) | (p.y() > h ? 8 : 0);
}

// The light of the shading: from the north-west, high over the horizon.
constexpr double kLight[3] = {-0.4082482904638631, 0.4082482904638631, 0.8164965809277261};

// Adding 0.5 before the cut to int rounds each channel: 255 at 0.5 gives 128. The result is opaque
// whatever the alpha of c.
QRgb Shade(QRgb c, double f)
{
    f = std::clamp(f, 0.0, 1.0);
    return qRgb(int(qRed(c) * f + 0.5), int(qGreen(c) * f + 0.5), int(qBlue(c) * f + 0.5));
}
} // namespace

// Returns false with rgb untouched when the value names no colour, so callers can preset their
// default. The override is looked at only after that test: an uncoloured item stays uncoloured
// even while an override is set.
bool CCadPainter::ModelColor(uint32_t value, QRgb& rgb) const
{
    if (value == tin::kNoColor || value == 0xFFFFFFFFu || value == 0)
        return false;
    if (m_Override.isValid()) {
        rgb = m_Override.rgb();
        return true;
    }
    // For example, 0x010000FF is pure red. Values 1 to 255 are palette indexes, and 256 to
    // 0xFFFFFF, with an empty top byte, are refused.
    if (value & 0xFF000000u) // a colour reference: red in the low byte
        rgb = qRgb(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
    else if (value < 256)
        rgb = m_Mgr.GetPalette().GetScreenColor(int(value)) | 0xFF000000u;
    else
        return false;
    return true;
}

// Maps and classifies all vertices first, then works from those two arrays alone to place and
// cull. The passes run from bottom to top: fills, sides, highlighted constraints.
void CCadPainter::DrawTriangles(const CEntityTriangles* e)
{
    TSmartRef<ITrgManager> mgr = TSmartRef<ITrgManager>::Adopt(e->GetTRGManagerObject());
    tin::CTinMesh* mesh = mgr ? mgr->Mesh() : nullptr;
    if (!mesh)
        return;
    const QRgb rgb = ResolveColor(e->GetColor(), e);
    const double width = PenWidthOf(e);
    const QPaintDevice* dev = m_P.device();
    // Without a device the bounds equal the pixel limit tested below, so no usable vertex is
    // beyond the right or bottom.
    const double w = dev ? dev->width() : 1e7, h = dev ? dev->height() : 1e7;
    const uint32_t slotCount = mesh->TriangleSlots();
    // Pixels of the vertices, mapped once.
    const uint32_t nv = mesh->VertexCount();
    // Vertices are numbered from 1, hence the extra slot; slot 0 is never filled.
    m_ModelPixels.resize(size_t(nv) + 1);
    m_ModelOut.resize(size_t(nv) + 1);
    for (uint32_t v = 1; v <= nv; ++v) {
        const tin::SVertex& p = mesh->Vertex(v);
        const QPointF q = Map(p.x, p.y);
        // A NaN fails these comparisons too, so it ends as unusable like a far-off vertex.
        const bool ok = std::fabs(p.x) < kCadCoordLimit && std::fabs(p.y) < kCadCoordLimit &&
                        std::fabs(q.x()) < 1e7 && std::fabs(q.y()) < 1e7;
        m_ModelPixels[v] = q;
        // 0xFF cannot be a real out code, as those use the low four bits only.
        m_ModelOut[v] = ok ? uint8_t(OutCode(q, w, h)) : uint8_t(0xFF);
    }
    // This may keep a line that only passes a corner outside (codes 1 and 4 share no bit), but it
    // never drops one that crosses the device.
    auto sideVisible = [&](uint32_t a, uint32_t b) {
        const uint8_t oa = m_ModelOut[a], ob = m_ModelOut[b];
        return oa != 0xFF && ob != 0xFF && (oa & ob) == 0;
    };

    if (e->GetFastDraw()) {
        // The hull and the vertices alone.
        UsePen(rgb, width);
        for (uint32_t t = 0; t < slotCount; ++t) {
            if (!mesh->TriangleAlive(t))
                continue;
            for (int i = 0; i < 3; ++i)
                if (mesh->Neighbor(t, i) == tin::kNone) {
                    // Neighbour i lies across the side opposite corner i, so for i = 2 the side
                    // runs between corners 0 and 1.
                    const uint32_t a = mesh->Corner(t, (i + 1) % 3), b = mesh->Corner(t, (i + 2) % 3);
                    if (sideVisible(a, b))
                        m_Lines.append(QLineF(m_ModelPixels[a], m_ModelPixels[b]));
                }
        }
        // Vertices become half-pixel lines so that they share the batch and pen of the hull.
        for (uint32_t v = 1; v <= nv; ++v)
            if (m_ModelOut[v] == 0)
                m_Lines.append(QLineF(m_ModelPixels[v], m_ModelPixels[v] + QPointF(0.5, 0)));
        return;
    }

    // Fills: triangles of their own colour, and with shading every triangle by its face.
    const bool shade = e->GetShade();
    QPointF tri[3];
    bool filled = false;
    // A highlighted (selected) TIN shows its sides only.
    for (uint32_t t = 0; t < slotCount && !m_Override.isValid(); ++t) {
        if (!mesh->TriangleAlive(t))
            continue;
        QRgb fill = rgb;
        const bool own = ModelColor(mesh->TriangleColor(t), fill);
        if (!own && !shade)
            continue;
        uint32_t c[3];
        // Starts with all four bits, and the corners' codes clear them. Codes 1, 5 and 9 leave 1,
        // so the triangle is wholly to the left and skipped; 1, 4 and 0 leave 0 and it is drawn.
        int out = 0xF;
        bool ok = true;
        for (int i = 0; i < 3; ++i) {
            c[i] = mesh->Corner(t, i);
            ok = ok && m_ModelOut[c[i]] != 0xFF;
            out &= m_ModelOut[c[i]];
            tri[i] = m_ModelPixels[c[i]];
        }
        if (!ok || out)
            continue;
        if (shade) {
            const tin::SVertex &a = mesh->Vertex(c[0]), &b = mesh->Vertex(c[1]), &d = mesh->Vertex(c[2]);
            // A corner without a height gives no face to light, and the triangle keeps its flat
            // colour.
            if (tin::IsDefinedZ(a.z) && tin::IsDefinedZ(b.z) && tin::IsDefinedZ(d.z)) {
                const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
                const double vx = d.x - a.x, vy = d.y - a.y, vz = d.z - a.z;
                double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
                const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
                if (len > 0) {
                    // The normal is turned upwards, so the light does not depend on the order of
                    // the corners.
                    if (nz < 0)
                        nx = -nx, ny = -ny, nz = -nz;
                    const double lit = (nx * kLight[0] + ny * kLight[1] + nz * kLight[2]) / len;
                    // The 0.35 keeps faces turned from the light visible. A level triangle has lit
                    // = 0.816, hence a factor of 0.88: a channel of 200 becomes 176.
                    fill = Shade(fill, 0.35 + 0.65 * std::max(0.0, lit));
                }
            }
        }
        // Waiting lines go out before the pen changes, and clearing m_HasBatchPen makes the sides'
        // pen be set anew after Qt::NoPen.
        if (!filled) {
            Flush();
            m_HasBatchPen = false;
            m_P.setPen(Qt::NoPen);
            filled = true;
        }
        m_P.setBrush(QColor::fromRgb(fill));
        m_P.drawConvexPolygon(tri, 3);
    }
    if (filled)
        m_P.setBrush(Qt::NoBrush);

    // Sides: in the colour of their first vertex when it has one, else the TIN's.
    const bool hilite = e->GetHiliteConstraints();
    if (!e->GetHideEdges())
        for (uint32_t t = 0; t < slotCount; ++t) {
            if (!mesh->TriangleAlive(t))
                continue;
            for (int i = 0; i < 3; ++i) {
                const uint32_t n = mesh->Neighbor(t, i);
                // n / 3 is the neighbour's slot, so a shared side is drawn from the lower one:
                // triangle 4 with n = 17 draws it, and triangle 5 skips it.
                if (n != tin::kNone && n / 3 <= t)
                    continue; // drawn from the other triangle
                if (hilite && mesh->EdgeConstrained(t, i))
                    continue; // drawn below, highlighted
                const uint32_t a = mesh->Corner(t, (i + 1) % 3), b = mesh->Corner(t, (i + 2) % 3);
                if (!sideVisible(a, b))
                    continue;
                QRgb side = rgb;
                if (!ModelColor(mesh->VertexColor(a), side))
                    side = rgb;
                UsePen(side, width);
                m_Lines.append(QLineF(m_ModelPixels[a], m_ModelPixels[b]));
                if (m_Lines.size() >= m_PartAt)
                    DrawPart();
            }
        }
    if (hilite) {
        // Outside the test for hidden edges, so constraints show even then. Width 0 gives 2, width
        // 3 gives 4.
        UsePen(rgb, std::max(2.0, width + 1.0));
        for (uint32_t t = 0; t < slotCount; ++t) {
            if (!mesh->TriangleAlive(t))
                continue;
            for (int i = 0; i < 3; ++i) {
                const uint32_t n = mesh->Neighbor(t, i);
                if ((n != tin::kNone && n / 3 <= t) || !mesh->EdgeConstrained(t, i))
                    continue;
                const uint32_t a = mesh->Corner(t, (i + 1) % 3), b = mesh->Corner(t, (i + 2) % 3);
                if (sideVisible(a, b))
                    m_Lines.append(QLineF(m_ModelPixels[a], m_ModelPixels[b]));
            }
        }
    }
}

void CCadPainter::DrawPointCloud(const CEntityPointCloud* e)
{
    const QRgb rgb = ResolveColor(e->GetColor(), e);
    const QPaintDevice* dev = m_P.device();
    const double w = dev ? dev->width() : 1e7, h = dev ? dev->height() : 1e7;
    const gcPTCLOUDSIMPLIFIEDDRAWOPTIONS o = e->GetSimplifiedDrawOptions();
    if (o.showAsReducedDem) {
        SPtCloudSimplifiedMesh mesh;
        if (!e->GetSimplifiedMesh(mesh))
            return;
        // Vertices are flat x, y, z triples relative to the mesh's origin; the height is not used
        // here.
        const size_t n = mesh.vertices.size() / 3;
        std::vector<QPointF> px(n);
        for (size_t i = 0; i < n; ++i)
            px[i] = Map(mesh.originX + mesh.vertices[3 * i], mesh.originY + mesh.vertices[3 * i + 1]);
        UsePen(rgb);
        if (o.showEdges)
            for (size_t k = 0; k + 1 < mesh.edges.size(); k += 2) {
                const QPointF &a = px[mesh.edges[k]], &b = px[mesh.edges[k + 1]];
                if ((OutCode(a, w, h) & OutCode(b, w, h)) == 0)
                    m_Lines.append(QLineF(a, b));
            }
        // With neither option set the vertices are drawn, so the cloud does not vanish.
        if (o.showVertices || !o.showEdges)
            for (const QPointF& p : px)
                if (OutCode(p, w, h) == 0)
                    m_Lines.append(QLineF(p, p + QPointF(0.5, 0)));
        return;
    }
    // A step of 0 would never end the loop.
    const uint32_t every = std::max<uint32_t>(1, e->GetDrawOnePointAnyX());
    const uint32_t dot = std::clamp<uint32_t>(e->GetDotSizeInPixels(), 1, 64);
    // A dot centred just outside the device can still reach into it.
    const double margin = dot;
    // One batch per colour, drawn at the end (a map: the batches stay where they are).
    std::map<QRgb, QVector<QPointF>> batches;
    QVector<QPointF>* plain = &batches[rgb];
    QRgb lastRgb = rgb;
    QVector<QPointF>* last = plain;
    const bool own = e->Store().HasColors() && !m_Override.isValid();
    // Only the points drawn are read: one in n, by index.
    const tin::CPointCloudStore& store = e->Store();
    const uint64_t count = store.GetPointCount();
    tin::SCloudPoint p;
    for (uint64_t i = 0; i < count; i += every) {
        if (!store.GetPoint(i, p))
            continue;
        const QPointF q = Map(p.x, p.y);
        // Written as a negated "inside" so that NaN pixels are dropped as well.
        if (!(q.x() >= -margin && q.x() <= w + margin && q.y() >= -margin && q.y() <= h + margin))
            continue;
        QVector<QPointF>* into = plain;
        if (own && p.color >= 0) {
            const QRgb c = QRgb(p.color) | 0xFF000000u;
            // A run of points in one colour looks up the map once. The pointer in last stays good
            // because map nodes do not move on insertion.
            if (c != lastRgb) {
                lastRgb = c;
                last = &batches[c];
            }
            into = last;
        }
        into->append(q);
    }
    Flush();
    m_HasBatchPen = false;
    // Batches go out by colour value, not point order, which decides the dot on top where they
    // overlap.
    for (const auto& [rgbKey, points] : batches) {
        if (points.isEmpty())
            continue;
        // Width 0 is Qt's cosmetic pen, one pixel at any scale; the square cap makes larger points
        // square.
        QPen pen(QColor::fromRgb(rgbKey), dot > 1 ? double(dot) : 0.0);
        pen.setCapStyle(Qt::SquareCap);
        m_P.setPen(pen);
        m_P.drawPoints(points.constData(), int(points.size()));
    }
}
