#include "platform/ui/ImageListLayer.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

namespace {
QPixmap Make(int index)
{
    QPixmap pm(ImageListLayer::kSize, ImageListLayer::kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 40);
    const QColor off(170, 170, 170);
    auto strike = [&p] {
        p.setPen(QPen(QColor(200, 0, 0), 1.5));
        p.drawLine(QPointF(2, 14), QPointF(14, 2));
    };
    switch (index) {
    case 0:
    case 1: { // an eye, open or struck through
        p.setPen(QPen(index ? ink : off, 1.2));
        QPainterPath eye;
        eye.moveTo(1, 8);
        eye.quadTo(8, 1, 15, 8);
        eye.quadTo(8, 15, 1, 8);
        p.drawPath(eye);
        p.setBrush(index ? QColor(30, 90, 200) : off);
        p.drawEllipse(QPointF(8, 8), 2.5, 2.5);
        if (!index)
            strike();
        break;
    }
    case 2:
    case 3: { // a snow flake, blue when frozen
        p.setPen(QPen(index == 2 ? QColor(0, 120, 220) : off, 1.4));
        p.drawLine(8, 1, 8, 15);
        p.drawLine(2, 4, 14, 12);
        p.drawLine(2, 12, 14, 4);
        break;
    }
    case 4:
    case 5: { // a printer
        p.setPen(QPen(index == 5 ? ink : off, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2, 6, 12, 6));
        p.drawRect(QRectF(4, 2, 8, 4));
        p.drawRect(QRectF(4, 10, 8, 4));
        if (index == 4)
            strike();
        break;
    }
    default: { // font styles: I, U, B in the order of the font's flags
        static const char* letters[] = {"I", "U", "B"};
        const int which = (index - 6) / 2;
        const bool set = index % 2 == 1;
        // a family text of its own: Qt's font cache keeps it after a plug-in holding this code is unloaded
        QFont f(QString::fromLatin1("DejaVu Sans"));
        f.setPixelSize(12);
        f.setItalic(which == 0);
        f.setUnderline(which == 1);
        f.setBold(which == 2);
        p.setFont(f);
        p.setPen(set ? ink : off);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(letters[which]));
        break;
    }
    }
    return pm;
}
} // namespace

const QPixmap& ImageListLayer::Get(int index)
{
    static std::array<QPixmap, kCount> icons;
    static const QPixmap none;
    if (index < 0 || index >= kCount)
        return none;
    if (icons[size_t(index)].isNull())
        icons[size_t(index)] = Make(index);
    return icons[size_t(index)];
}
