// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/paneldrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

// Turns left-button mouse events on the watched widgets into moves of the window, either handed to
// the window manager or followed here through m_grab, which a press sets, the moves read and the
// release clears.
bool PanelDrag::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (!m_window->mask().isEmpty() && handleMouse(*static_cast<QMouseEvent *>(event)))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool PanelDrag::handleMouse(const QMouseEvent &mouse)
{
    switch (mouse.type()) {
    case QEvent::MouseButtonPress:
        if (mouse.button() != Qt::LeftButton)
            return false;
        // The window manager moves the window where it can (Wayland needs that); else the
        // panel follows the pointer itself.
        m_grab.reset();
        if (m_window->windowHandle() && m_window->windowHandle()->startSystemMove())
            return true;
        // The pointer's offset from the window's position: a press at (500, 300) on a window at
        // (450, 280) stores (50, 20), so a move to (510, 300) puts the window at (460, 280).
        m_grab = mouse.globalPosition().toPoint() - m_window->pos();
        return true;
    case QEvent::MouseMove:
        if (m_grab && (mouse.buttons() & Qt::LeftButton)) {
            m_window->move(mouse.globalPosition().toPoint() - *m_grab);
            return true;
        }
        return false;
    default: // the release
        m_grab.reset();
        return false;
    }
}
