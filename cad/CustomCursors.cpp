/*
 * Paints the drawing tools' cursors into pixmaps and serves them from a table keyed by id.
 * LoadCustomCursors() fills the table through Make(), and GetCustomCursor() only looks things up,
 * so loading has to come first.
 */
#include "cad/CustomCursors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <map>

namespace {
std::map<int, QCursor>& Table()
{
    // Created on first use and empty until loading, so no QCursor is built before the application
    // object exists.
    static std::map<int, QCursor> table;
    return table;
}

// A cross with its hot spot at the centre, and the tool's sign in the lower right quarter.
QCursor Make(int id)
{
    // The hot spot lies at pixel 15,15. The cross arms run from 3 to 9 pixels away from it, for
    // example from x 6 to 12 on the left, which leaves the exact point uncovered.
    constexpr int S = 32, C = 15;
    QPixmap pm(S, S);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The cross is drawn white under black so that it shows on any drawing.
    for (int pass = 0; pass < 2; ++pass) {
        // The white pass is 3 pixels wide and the black one 1, so a white edge remains on both
        // sides of each arm.
        p.setPen(QPen(pass == 0 ? Qt::white : Qt::black, pass == 0 ? 3 : 1));
        // Zoom and pan draw their own picture around the hot spot, where a cross would run into
        // it.
        if (id != 14 && id != 15) {
            p.drawLine(C - 9, C, C - 3, C);
            p.drawLine(C + 3, C, C + 9, C);
            p.drawLine(C, C - 9, C, C - 3);
            p.drawLine(C, C + 3, C, C + 9);
        }
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::NoBrush);
    const QRectF sign(18, 18, 12, 12);
    switch (id) {
    case 10: // arc
        // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is a half circle, starting
        // at three o'clock and running over the top.
        p.drawArc(sign, 0, 180 * 16);
        break;
    case 11: // polyline
        p.drawPolyline(QPolygonF({QPointF(18, 30), QPointF(22, 20), QPointF(26, 27), QPointF(30, 18)}));
        break;
    case 12: // point
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(24, 24), 2.5, 2.5);
        break;
    case 13: { // text
        QFont f = p.font();
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.drawText(sign, Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    case 14: // dynamic zoom: a lens with up and down arrows
        p.drawEllipse(QPointF(C, C), 7, 7);
        p.drawLine(QPointF(C + 5, C + 5), QPointF(C + 11, C + 11));
        p.drawLine(QPointF(C, C - 4), QPointF(C, C + 4));
        p.drawLine(QPointF(C - 3, C - 1), QPointF(C, C - 4));
        p.drawLine(QPointF(C + 3, C - 1), QPointF(C, C - 4));
        break;
    case 15: // pan: four arrows
        // One upward arrow is drawn four times, turned by 0, 90, 180 and 270 degrees; save and
        // restore keep the turns from adding up.
        for (int k = 0; k < 4; ++k) {
            p.save();
            p.translate(C, C);
            p.rotate(90 * k);
            p.drawLine(0, 0, 0, -10);
            p.drawLine(-3, -7, 0, -10);
            p.drawLine(3, -7, 0, -10);
            p.restore();
        }
        break;
    case 16: // zoom window
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(sign);
        break;
    case 17: // circle
        p.drawEllipse(sign);
        break;
    case 18: // polygon
        p.drawPolygon(QPolygonF({QPointF(18, 30), QPointF(20, 19), QPointF(30, 18), QPointF(28, 29)}));
        break;
    case 19: // line
        p.drawLine(QPointF(18, 30), QPointF(30, 18));
        break;
    case 20: { // regular polygon
        QPolygonF hex;
        for (int k = 0; k < 6; ++k)
            hex << QPointF(24 + 6 * std::cos(k * M_PI / 3), 24 + 6 * std::sin(k * M_PI / 3));
        p.drawPolygon(hex);
        break;
    }
    case 21: // rectangle
        p.drawRect(QRectF(18, 20, 12, 8));
        break;
    case 22: // square
        p.drawRect(sign);
        break;
    case 23: // parallel polyline
        p.drawLine(QPointF(18, 26), QPointF(28, 18));
        p.drawLine(QPointF(20, 30), QPointF(30, 22));
        break;
    default:
        break;
    }
    // Painting must be finished before the pixmap is handed to the cursor.
    p.end();
    return QCursor(pm, C, C);
}
} // namespace

void LoadCustomCursors()
{
    // Pixmaps need a GUI application. Without one the table stays empty, so a later call can still
    // load the cursors.
    if (!Table().empty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    for (int id = kFirstCustomCursor; id <= kLastCustomCursor; ++id)
        Table().emplace(id, Make(id));
}

bool GetCustomCursor(int id, QCursor& out)
{
    auto it = Table().find(id);
    // An unknown id leaves the caller's cursor untouched.
    if (it == Table().end())
        return false;
    out = it->second;
    return true;
}
