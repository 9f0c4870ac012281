#include "show/screensaver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>

namespace {
const char *const Service = "org.freedesktop.ScreenSaver";
const char *const Path = "/org/freedesktop/ScreenSaver";

bool serviceAvailable()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(Service).value();
}
} // namespace

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    release();
}

void ScreenSaverInhibitor::inhibit()
{
    if (m_cookie != 0 || !serviceAvailable())
        return;
    QDBusInterface screenSaver(Service, Path, Service, QDBusConnection::sessionBus());
    const QDBusReply<quint32> reply =
        screenSaver.call("Inhibit", QStringLiteral("fotoreel"), QStringLiteral("Diashow läuft"));
    if (reply.isValid())
        m_cookie = reply.value();
}

void ScreenSaverInhibitor::release()
{
    if (m_cookie == 0)
        return;
    if (QDBusConnection::sessionBus().isConnected()) {
        QDBusInterface screenSaver(Service, Path, Service, QDBusConnection::sessionBus());
        screenSaver.call("UnInhibit", m_cookie);
    }
    m_cookie = 0;
}
