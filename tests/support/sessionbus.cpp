// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/sessionbus.h"

#include <QFile>

// Starts a dbus-daemon in a temporary folder, points this process's session bus address at it, and
// ends the daemon with the object. A step that fails returns early and leaves isRunning() false.
PrivateSessionBus::PrivateSessionBus()
{
    const QString config = m_dir.filePath("bus.conf");
    QFile configFile(config);
    if (!m_dir.isValid() || !configFile.open(QIODevice::WriteOnly))
        return;
    configFile.write("<busconfig><type>session</type><listen>unix:dir=" + m_dir.path().toUtf8() +
                     "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                     "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
    configFile.close();
    // Without forking the daemon stays this QProcess's own child, so the destructor's terminate()
    // reaches it.
    m_daemon.start("dbus-daemon", {"--nofork", "--print-address", "--config-file=" + config});
    // The printed address is the sign that the daemon listens.
    if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000))
        return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_daemon.readLine().trimmed());
    m_running = true;
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    m_daemon.waitForFinished(5000);
}
