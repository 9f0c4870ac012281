// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>

namespace {

// An image of size x size logical pixels, painted on a 64 x 64 design grid.
QImage painted(int size, qreal dpr, const std::function<void(QPainter &)> &draw)
{
    // Physical pixels, rounded and at least 1, so even a size of 0 gives an image that can be
    // painted on: 25 at a ratio of 1.5 is 37.5, which becomes 38.
    const int pixels = std::max(1, static_cast<int>(std::lround(size * dpr)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The factor comes from the pixel count because the image still has the ratio 1 here: 38
        // pixels give 0.59375 pixels per design unit.
        painter.scale(pixels / 64.0, pixels / 64.0);
        painter.setPen(Qt::NoPen);
        draw(painter);
    }
    // Set only after the painter has ended. Set earlier, the ratio would scale the painting a
    // second time.
    image.setDevicePixelRatio(dpr);
    return image;
}

// A small landscape: sky, two hills and a sun, inside `frame`.
void landscape(QPainter &p, const QRectF &frame)
{
    // The clip and the brush must not outlast this call: overviewPicture() goes on painting tiles
    // with the same painter, and a clip left behind would cut them off.
    p.save();
    p.setClipRect(frame);
    p.fillRect(frame, QColor(0x8e, 0xca, 0xe6));
    // Maps fractions of the frame to points, y growing downwards: in the frame (9, 16, 46, 32) the
    // first peak (0.35, 0.41) lands at (25.1, 29.12).
    const auto at = [&frame](double x, double y) {
        return QPointF(frame.left() + x * frame.width(), frame.top() + y * frame.height());
    };
    QPainterPath hills;
    hills.moveTo(at(0, 1));
    hills.lineTo(at(0.35, 0.41));
    hills.lineTo(at(0.56, 0.74));
    hills.lineTo(at(0.72, 0.50));
    hills.lineTo(at(1, 1));
    hills.closeSubpath();
    p.setBrush(QColor(0x2a, 0x9d, 0x8f));
    p.drawPath(hills);
    p.setBrush(QColor(0xff, 0xb7, 0x03));
    const double r = frame.height() * 0.15;
    p.drawEllipse(at(0.76, 0.24), r, r);
    p.restore();
}

} // namespace

QImage programPicture(int size, qreal dpr)
{
    return painted(size, dpr, [](QPainter &p) {
        // A film frame with its perforation around a landscape.
        p.setBrush(QColor(0x1d, 0x2b, 0x4f));
        p.drawRoundedRect(QRectF(4, 10, 56, 44), 6, 6);
        landscape(p, QRectF(9, 16, 46, 32));
        p.setBrush(QColor(0xf1, 0xf1, 0xf1));
        // x takes the values 8, 18, 28, 38 and 48, so the last hole ends at 53, inside the film's
        // right edge at 60.
        for (int x = 8; x < 58; x += 10) {
            p.drawRoundedRect(QRectF(x, 11.5, 5, 3), 1, 1);
            p.drawRoundedRect(QRectF(x, 49.5, 5, 3), 1, 1);
        }
    });
}

QImage overviewPicture(int size, qreal dpr)
{
    return painted(size, dpr, [](QPainter &p) {
        // Four thumbnails in a grid.
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column) {
                // Tiles start at x 4 or 34 and y 8 or 34, which leaves a gap of 4 units both ways.
                const QRectF tile(4 + column * 30, 8 + row * 26, 26, 22);
                p.setBrush(QColor(0x1d, 0x2b, 0x4f));
                p.drawRoundedRect(tile, 3, 3);
                landscape(p, tile.adjusted(3, 3, -3, -3));
            }
        }
    });
}

QImage savePicture(int size, qreal dpr)
{
    return painted(size, dpr, [](QPainter &p) {
        // A floppy disk: body, shutter, label.
        QPainterPath body;
        body.moveTo(8, 6);
        body.lineTo(48, 6);
        body.lineTo(58, 16);
        body.lineTo(58, 56);
        body.quadTo(58, 58, 56, 58);
        body.lineTo(8, 58);
        body.quadTo(6, 58, 6, 56);
        body.lineTo(6, 8);
        body.quadTo(6, 6, 8, 6);
        p.setBrush(QColor(0x27, 0x4c, 0x9a));
        p.drawPath(body);
        p.setBrush(QColor(0xc9, 0xd1, 0xdc));
        p.drawRect(QRectF(17, 6, 28, 17));
        p.setBrush(QColor(0x27, 0x4c, 0x9a));
        p.drawRect(QRectF(35, 9, 6, 11));
        p.setBrush(QColor(0xfa, 0xfa, 0xfa));
        p.drawRoundedRect(QRectF(13, 31, 38, 23), 2, 2);
        p.setBrush(QColor(0xd6, 0x3a, 0x3a));
        p.drawRect(QRectF(13, 31, 38, 4));
    });
}

QImage quitPicture(int size, qreal dpr)
{
    return painted(size, dpr, [](QPainter &p) {
        // A red round button with the power sign.
        QRadialGradient shine(QPointF(26, 22), 34);
        shine.setColorAt(0, QColor(0xf0, 0x5a, 0x4f));
        shine.setColorAt(1, QColor(0xb0, 0x1e, 0x1e));
        p.setBrush(shine);
        p.drawEllipse(QPointF(32, 32), 28, 28);
        // The pen comes after the disc, which would otherwise get a white outline; painted()
        // starts without a pen.
        QPen pen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock: from 120
        // over 300 degrees leaves a gap from 60 to 120 at the top, where the stroke goes through.
        p.drawArc(QRectF(18, 19, 28, 28), 120 * 16, 300 * 16);
        p.drawLine(QPointF(32, 14), QPointF(32, 31));
    });
}

QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(programPicture(size, 1.0)));
    return icon;
}
