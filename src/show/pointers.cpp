// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/pointers.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace {

constexpr QPoint kCursor101HotSpot{13, 13};

// The four-way arrow around the centre (13, 13): a cross of bars 3 pixels wide with an
// arrow head at the end of each arm.
QPainterPath fourWayArrow()
{
    const int c = kCursor101HotSpot.x();
    QPolygon arm;
    // One arm pointing up, as offsets from the centre; the others are this one turned.
    arm << QPoint(-1, -1) << QPoint(-1, -8) << QPoint(-4, -8) << QPoint(0, -12) << QPoint(4, -8)
        << QPoint(1, -8) << QPoint(1, -1);
    QPainterPath path;
    for (int quarter = 0; quarter < 4; ++quarter) {
        QTransform turn;
        turn.translate(c, c);
        turn.rotate(90.0 * quarter);
        path.addPolygon(turn.map(arm));
        path.closeSubpath();
    }
    path.addRect(c - 1, c - 1, 2, 2);
    return path.simplified();
}

// The classic arrow pointer with its tip at (0, 0).
QPolygon arrowShape()
{
    QPolygon arrow;
    arrow << QPoint(0, 0) << QPoint(0, 21) << QPoint(5, 16) << QPoint(9, 25) << QPoint(13, 23)
          << QPoint(9, 15) << QPoint(16, 15);
    return arrow;
}

QImage drawCursor101()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawPath(fourWayArrow());
    return image;
}

QImage drawIcon101()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPolygon arrow = arrowShape().translated(kIcon101HotSpot);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(128, 128, 128));
    painter.drawPolygon(arrow.translated(3, 3));
    painter.setPen(QPen(QColor(128, 0, 128), 1));
    painter.setBrush(QColor(0, 0, 255));
    painter.drawPolygon(arrow);
    return image;
}

} // namespace

QImage cursorResource101Image()
{
    static const QImage image = drawCursor101();
    return image;
}

QImage iconResource101Image()
{
    static const QImage image = drawIcon101();
    return image;
}

QCursor cursorResource101()
{
    // A monochrome cursor: black where the outline is, white inside, transparent elsewhere.
    const QImage image = cursorResource101Image();
    QImage ink(image.size(), QImage::Format_ARGB32);
    ink.fill(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(0, 0, 0))
                ink.setPixel(x, y, qRgb(0, 0, 0));
    const QBitmap bitmap = QBitmap::fromImage(ink.createAlphaMask());
    const QBitmap mask = QBitmap::fromImage(image.createAlphaMask());
    return QCursor(bitmap, mask, kCursor101HotSpot.x(), kCursor101HotSpot.y());
}

QCursor iconResource101()
{
    return QCursor(QPixmap::fromImage(iconResource101Image()), kIcon101HotSpot.x(),
                   kIcon101HotSpot.y());
}
