// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/dialogicons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QPixmap canvas(int size, qreal dpr)
{
    QPixmap pixmap(qRound(size * dpr), qRound(size * dpr));
    pixmap.setDevicePixelRatio(dpr);
    // A new QPixmap has undefined content, so it must be filled before painting.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The line width grows with the picture: size 21 gives a width of 3. The divisor is a
// floating-point number, so small sizes are not rounded down.
QPen stroke(const QColor &colour, int size)
{
    return QPen(colour, size / 7.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

} // namespace

QIcon crossIcon(int size, qreal dpr)
{
    QPixmap pixmap = canvas(size, dpr);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(stroke(QColor(192, 0, 0), size));
    painter.drawLine(QPointF(size * 0.25, size * 0.25), QPointF(size * 0.75, size * 0.75));
    painter.drawLine(QPointF(size * 0.75, size * 0.25), QPointF(size * 0.25, size * 0.75));
    return QIcon(pixmap);
}

QIcon tickIcon(int size, qreal dpr)
{
    QPixmap pixmap = canvas(size, dpr);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(stroke(QColor(0, 96, 0), size));
    const QPointF tick[] = {
        {size * 0.18, size * 0.52}, {size * 0.42, size * 0.76}, {size * 0.84, size * 0.24}};
    painter.drawPolyline(tick, 3);
    return QIcon(pixmap);
}

QPixmap arrowPicture(int size, qreal dpr, ArrowDirection direction)
{
    QPixmap pixmap = canvas(size, dpr);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (direction == ArrowDirection::Down) {
        // The turn is about the origin and alone would carry the arrow off the canvas. With the
        // shift before it, a point (x, y) lands on (size - x, size - y), so the tip moves from
        // 0.06 to 0.94 of the height.
        painter.translate(size, size);
        painter.rotate(180);
    }
    // A broad arrow pointing up: head over the upper half, shaft below it.
    QPainterPath path;
    path.moveTo(size * 0.5, size * 0.06);
    path.lineTo(size * 0.9, size * 0.5);
    path.lineTo(size * 0.65, size * 0.5);
    path.lineTo(size * 0.65, size * 0.94);
    path.lineTo(size * 0.35, size * 0.94);
    path.lineTo(size * 0.35, size * 0.5);
    path.lineTo(size * 0.1, size * 0.5);
    path.closeSubpath();
    painter.setPen(QPen(QColor(0, 0, 96), 1));
    painter.setBrush(QColor(255, 255, 0));
    painter.drawPath(path);
    return pixmap;
}
