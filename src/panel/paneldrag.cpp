#include "panel/paneldrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

bool PanelDrag::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_window->mask().isEmpty())
        return handleMouse(*static_cast<QMouseEvent *>(event)) ||
               QObject::eventFilter(watched, event);
    return QObject::eventFilter(watched, event);
}

bool PanelDrag::handleMouse(const QMouseEvent &mouse)
{
    switch (mouse.type()) {
    case QEvent::MouseButtonPress:
        if (mouse.button() != Qt::LeftButton)
            return false;
        m_grab.reset();
        if (m_window->windowHandle() && m_window->windowHandle()->startSystemMove())
            return true;
        m_grab = mouse.globalPosition().toPoint() - m_window->pos();
        return true;
    case QEvent::MouseMove:
        if (m_grab && (mouse.buttons() & Qt::LeftButton)) {
            m_window->move(mouse.globalPosition().toPoint() - *m_grab);
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
        m_grab.reset();
        return false;
    default:
        return false;
    }
}
