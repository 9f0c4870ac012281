// SPDX-License-Identifier: GPL-3.0-or-later
#include "overview/dragmarker.h"

#include <QPainter>
#include <QPaintEvent>

// Draws the feedback of a drag on a child widget laid over the whole window. begin() scales the
// thumbnail and shows the marker, follow() moves the copy and the frame and asks for a repaint of
// what changed, and end() hides the marker and drops the image. paintEvent() draws from the stored
// copy and the two rectangles alone.
DragMarker::DragMarker(QWidget *window) : QWidget(window)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

// A 480 x 270 thumbnail becomes a 240 x 135 copy, and a grab at (100, 50) in it becomes (50, 25)
// in the copy.
void DragMarker::begin(const QImage &thumbnail, QSize size, QPoint grabbed)
{
    QSize copySize = size;
    if (copySize.width() > MaxCopySize.width() || copySize.height() > MaxCopySize.height())
        copySize.scale(MaxCopySize, Qt::KeepAspectRatio);
    // Integer scaling can reduce a very flat picture to nothing: 2400 x 5 becomes 240 x 0, which
    // is raised to 240 x 1 here.
    copySize = copySize.expandedTo(QSize(1, 1));
    const qreal ratio = devicePixelRatioF();
    m_copy = thumbnail.isNull()
                 ? QImage()
                 : thumbnail.scaled(copySize * ratio, Qt::IgnoreAspectRatio,
                                    Qt::SmoothTransformation);
    m_copy.setDevicePixelRatio(ratio);
    // The pointer keeps its place on the picture, in proportion.
    m_grabbed = size.isEmpty() ? QPoint()
                               : QPoint(grabbed.x() * copySize.width() / size.width(),
                                        grabbed.y() * copySize.height() / size.height());
    // Only the size matters from here on; the first follow() puts the copy under the pointer.
    m_copyRect = QRect(QPoint(), copySize);
    m_target = QRect();
    // Covering the parent exactly makes the marker's own coordinates equal to window coordinates,
    // which follow() and paintEvent() rely on.
    setGeometry(parentWidget()->rect());
    raise();
    show();
}

void DragMarker::follow(QPoint pointer, const QRect &target)
{
    const QRect copy(pointer - m_grabbed, m_copyRect.size());
    QRegion dirty;
    // Both the old and the new place need a repaint, or the copy would leave a trail behind it.
    if (copy != m_copyRect)
        dirty = dirty.united(m_copyRect.adjusted(-1, -1, 1, 1))
                    .united(copy.adjusted(-1, -1, 1, 1));
    if (target != m_target)
        dirty = dirty.united(m_target).united(target);
    m_copyRect = copy;
    m_target = target;
    if (!dirty.isEmpty())
        update(dirty);
}

void DragMarker::end()
{
    hide();
    m_copy = QImage();
    m_target = QRect();
}

void DragMarker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_target.isEmpty()) {
        // A bright frame inside the cell, with a dark hairline inside it, so it shows on light
        // and on dark pictures.
        // A stroke is centred on its rectangle's edge: each rectangle lies half a stroke in.
        const QRectF cell(m_target);
        const double half = FrameWidth / 2.0;
        painter.setPen(QPen(DropMarkColor, FrameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(cell.adjusted(half, half, -half, -half));
        // The frame covers pixels 0 to 4 from the cell's edge, so a hairline centred at 4.5 fills
        // the next pixel inwards.
        const double inner = FrameWidth + 0.5;
        painter.setPen(QPen(QColor(0, 0, 0, 150), 1));
        painter.drawRect(cell.adjusted(inner, inner, -inner, -inner));
    }
    if (!m_copy.isNull()) {
        painter.setOpacity(CopyOpacity);
        painter.drawImage(m_copyRect, m_copy);
        painter.setOpacity(1);
        painter.setPen(QPen(QColor(255, 255, 255, 200), 1));
        // A one-pixel outline reaches one pixel beyond its rectangle at the right and bottom; the
        // smaller rectangle keeps it on the copy.
        painter.drawRect(m_copyRect.adjusted(0, 0, -1, -1));
    }
}
