// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A private D-Bus session bus for a test process: started before the application object, so
// that Qt connects to it, and stopped when the object goes. Nothing registered on it reaches
// the desktop, and no real desktop service answers the test.

#include <QProcess>
#include <QTemporaryDir>

class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // False when dbus-daemon could not be started.
    [[nodiscard]] bool isRunning() const { return m_running; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    bool m_running = false;
};
