// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a drag of a thumbnail shows on the overview: a translucent copy of the dragged
// thumbnail under the pointer, and a frame around the thumbnail it would land on.
//
// The marker is a child of the overview that covers the whole window, above every other
// control. It takes no mouse event, so the window still finds the thumbnail under the pointer
// through it (QWidget::childAt passes it by). It is hidden between drags; while it shows, a
// move repaints only the places that changed.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

// The colour of what marks where a drag will land: the frame on a thumbnail here, and the
// insertion bar of the music list (overview/musicpanel.h).
inline const QColor DropMarkColor{0, 200, 255};

class DragMarker : public QWidget
{
public:
    explicit DragMarker(QWidget *window);

    // Shows the copy of `thumbnail` (its image, `size` on the screen), held at `grabbed` in the
    // thumbnail's own coordinates, and no frame yet. The copy is the thumbnail made smaller to
    // fit MaxCopySize, never larger than the thumbnail.
    void begin(const QImage &thumbnail, QSize size, QPoint grabbed);
    // The pointer is at `pointer` (window coordinates); `target` is the place the drop would
    // land on, empty when a release there would not move the picture.
    void follow(QPoint pointer, const QRect &target);
    // Hides the marker until the next begin().
    void end();

    // Where the copy and the frame are drawn now, in window coordinates.
    [[nodiscard]] QRect copyRect() const { return m_copyRect; }
    [[nodiscard]] QRect frameRect() const { return m_target; }

    static constexpr QSize MaxCopySize{240, 180};
    static constexpr double CopyOpacity = 0.65;
    static constexpr int FrameWidth = 4;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_copy;
    QPoint m_grabbed;
    QRect m_copyRect;
    QRect m_target;
};
