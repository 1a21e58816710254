/*
 * Draws the small icons with QPainter when they are first asked for and keeps them for later
 * calls. Get checks the index, looks in its static cache and calls Make for an empty slot; Make
 * picks the drawing routine and turns the index into a switch state. The routines share one mesh
 * outline and one set of greys, so the same state looks alike across the icon groups. Coordinates
 * are fixed for a 16 by 16 canvas and do not follow kSize.
 */
#include "terrain/models/ImageListTIN.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>

namespace {
// Three states of a switch: on, off, and not in use (fast draw makes it meaningless).
enum class EState { On, Off, Unused };

// Darker means more available: near black for on, mid grey for off, pale grey for not in use.
// Unused leaves the switch and takes the last return, which also covers a value outside the enum.
QColor Ink(EState s)
{
    switch (s) {
    case EState::On:
        return QColor(30, 30, 30);
    case EState::Off:
        return QColor(150, 150, 150);
    case EState::Unused:
        break;
    }
    return QColor(215, 215, 215);
}

// Two triangles sharing a side, the outline of a small mesh.
QPolygonF Mesh()
{
    return QPolygonF({QPointF(2, 13), QPointF(8, 2), QPointF(14, 13)});
}

void Strike(QPainter& p)
{
    p.setPen(QPen(QColor(200, 0, 0), 1.5));
    p.drawLine(QPointF(2, 14), QPointF(14, 2));
}

void Lock(QPainter& p)
{
    p.setPen(QPen(QColor(90, 70, 10), 1.4));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half. It ends at y
    // = 6 (1.5 plus half of 9), where the two straight legs start.
    p.drawArc(QRectF(4.5, 1.5, 7, 9), 0, 180 * 16);
    p.drawLine(QPointF(4.5, 6), QPointF(4.5, 8));
    p.drawLine(QPointF(11.5, 6), QPointF(11.5, 8));
    p.setBrush(QColor(230, 180, 40));
    p.drawRoundedRect(QRectF(3, 7.5, 10, 7), 1.5, 1.5);
    p.setPen(QPen(QColor(90, 70, 10), 1.2));
    p.drawLine(QPointF(8, 10), QPointF(8, 12.5));
}

void Bolt(QPainter& p, bool on)
{
    const QPolygonF bolt({QPointF(9.5, 1), QPointF(3.5, 9), QPointF(7.5, 9), QPointF(6, 15), QPointF(12.5, 6.5),
                          QPointF(8.5, 6.5), QPointF(10.5, 1)});
    p.setPen(QPen(on ? QColor(120, 80, 0) : Ink(EState::Off), 1));
    p.setBrush(on ? QColor(255, 200, 0) : QColor(225, 225, 225));
    p.drawPolygon(bolt);
}

void Edges(QPainter& p, EState s)
{
    QPen pen(Ink(s), 1.2);
    if (s == EState::Off)
        pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(Mesh());
    // From the apex to the middle of the base, this line splits the outline into the two
    // triangles.
    p.drawLine(QPointF(8, 2), QPointF(8, 13));
}

void Constraints(QPainter& p, EState s)
{
    // On and off share a light grey mesh so that the thick lines stand out; not in use paints mesh
    // and lines in the same pale ink.
    p.setPen(QPen(s == EState::Unused ? Ink(s) : QColor(170, 170, 170), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(Mesh());
    const QColor line = s == EState::On ? QColor(210, 0, 0) : Ink(s);
    p.setPen(QPen(line, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 13), QPointF(13, 13));
    p.drawLine(QPointF(8, 2.5), QPointF(8, 13));
}

void Shading(QPainter& p, EState s)
{
    p.setPen(QPen(Ink(s), 1));
    if (s == EState::On) {
        QLinearGradient g(QPointF(2, 13), QPointF(14, 2));
        g.setColorAt(0, QColor(20, 90, 40));
        g.setColorAt(1, QColor(170, 230, 140));
        p.setBrush(g);
    } else {
        p.setBrush(Qt::NoBrush);
    }
    p.drawPolygon(Mesh());
}

void Copy(QPainter& p, bool on)
{
    const QColor ink = on ? QColor(30, 60, 140) : Ink(EState::Off);
    p.setPen(QPen(ink, 1.1));
    p.setBrush(on ? QColor(255, 255, 255) : QColor(240, 240, 240));
    p.drawRect(QRectF(2.5, 1.5, 8, 10));
    // The second sheet is filled and drawn later, so it hides the corner of the first.
    p.drawRect(QRectF(5.5, 4.5, 8, 10));
    if (!on)
        Strike(p);
}

QPixmap Make(int index)
{
    QPixmap pm(ImageListTIN::kSize, ImageListTIN::kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 0:
        Lock(p);
        break;
    case 1:
    case 2:
        Bolt(p, index == 1);
        break;
    case 3:
    case 4:
    case 5:
        // The subtraction relies on the order On, Off, Unused in EState: index 4 gives 1, which is
        // Off. The two groups below do the same from 6 and 9.
        Edges(p, EState(index - 3));
        break;
    case 6:
    case 7:
    case 8:
        Constraints(p, EState(index - 6));
        break;
    case 9:
    case 10:
    case 11:
        Shading(p, EState(index - 9));
        break;
    default:
        Copy(p, index == 12);
        break;
    }
    return pm;
}
} // namespace

const QPixmap& ImageListTIN::Get(int index)
{
    static std::array<QPixmap, kCount> icons;
    static const QPixmap none;
    if (index < 0 || index >= kCount)
        return none;
    // A null pixmap marks an icon not drawn yet. The returned reference points into the static
    // array, so it stays valid between calls.
    if (icons[size_t(index)].isNull())
        icons[size_t(index)] = Make(index);
    return icons[size_t(index)];
}
