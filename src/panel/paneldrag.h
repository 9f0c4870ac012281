// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Moves the frameless panel when it is dragged by its background or its title.
//
// Installed as an event filter on the widgets that act as handles. It acts only while the
// window has a mask (the rounded panel outline); a show clears the mask, and with it the drag.
// Every event type reaches an event filter: the filter looks at an event's type before it
// reads the event as a mouse event.

#include <QObject>
#include <QPoint>

#include <optional>

class QEvent;
class QMouseEvent;
class QWidget;

class PanelDrag : public QObject
{
public:
    PanelDrag(QWidget *window, QObject *parent) : QObject(parent), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // True when the mouse event was taken for the drag.
    bool handleMouse(const QMouseEvent &mouse);

    QWidget *m_window;
    std::optional<QPoint> m_grab;
};
