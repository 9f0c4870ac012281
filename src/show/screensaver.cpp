// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/screensaver.h"

#include "platform/virtualtime.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

namespace {
const char *const Service = "org.freedesktop.ScreenSaver";
const char *const Path = "/org/freedesktop/ScreenSaver";
const char *const PortalService = "org.freedesktop.portal.Desktop";
const char *const PortalPath = "/org/freedesktop/portal/desktop";
const char *const PortalInhibit = "org.freedesktop.portal.Inhibit";
const char *const PortalRequest = "org.freedesktop.portal.Request";
// The portal's flag for "the session must not go idle" (the screen saver and blanking).
constexpr uint PortalIdleFlag = 8;
constexpr int ReplyTimeoutMs = 1000;
const char *const Application = "fotoreel";
const char *const Reason = "Diashow läuft";

// A call and its reply, waited for at most ReplyTimeoutMs. No introspection: a desktop that
// is slow to describe itself cannot hold up the show either.
QDBusMessage callDesktop(const QString &service, const QString &path, const QString &interface,
                         const QString &method, const QList<QVariant> &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, ReplyTimeoutMs);
}

void sendToDesktop(const QString &service, const QString &path, const QString &interface,
                   const QString &method, const QList<QVariant> &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    (void)QDBusConnection::sessionBus().send(call);
}

bool serviceRegistered(const QString &service)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.interface() && bus.interface()->isServiceRegistered(service).value();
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
    if (active() || !QDBusConnection::sessionBus().isConnected())
        return;
    if (serviceRegistered(Service)) {
        const QDBusMessage reply = callDesktop(Service, Path, Service, "Inhibit",
                                               {QString(Application), QString::fromUtf8(Reason)});
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            m_cookie = reply.arguments().constFirst().toUInt();
            return;
        }
        // A desktop that did not answer in time may still inhibit: asking the portal as well
        // would only wait longer.
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
            return;
    }
    const QVariantMap options{{"reason", QString::fromUtf8(Reason)}};
    const QDBusMessage reply = callDesktop(PortalService, PortalPath, PortalInhibit, "Inhibit",
                                           {QString(), PortalIdleFlag, options});
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        m_portalRequest = reply.arguments().constFirst().value<QDBusObjectPath>().path();
}

void ScreenSaverInhibitor::release()
{
    if (!active())
        return;
    if (QDBusConnection::sessionBus().isConnected()) {
        if (m_cookie != 0)
            sendToDesktop(Service, Path, Service, "UnInhibit", {m_cookie});
        if (!m_portalRequest.isEmpty())
            sendToDesktop(PortalService, m_portalRequest, PortalRequest, "Close", {});
    }
    m_cookie = 0;
    m_portalRequest.clear();
}
