#include "show/screensaver.h"

#include "platform/virtualtime.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>

namespace {
const char *const Service = "org.freedesktop.ScreenSaver";
const char *const Path = "/org/freedesktop/ScreenSaver";
constexpr int ReplyTimeoutMs = 1000;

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
    // A rendered show is on no screen.
    if (VirtualTime::isRendering())
        return;
    if (m_cookie != 0 || !serviceAvailable())
        return;
    QDBusInterface screenSaver(Service, Path, Service, QDBusConnection::sessionBus());
    // A desktop that does not answer must not hold up the start of the show.
    screenSaver.setTimeout(ReplyTimeoutMs);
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
        screenSaver.call(QDBus::NoBlock, "UnInhibit", m_cookie);
    }
    m_cookie = 0;
}
