// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keeps the screen saver and screen blanking off while a show runs. The freedesktop
// ScreenSaver interface on the session bus is asked first. Where a desktop does not offer it
// (sway, weston, a program in a sandbox) or refuses, the desktop portal's Inhibit interface is
// asked for an idle inhibition instead; its answer is a request object, and closing that object
// ends the inhibition. Without either nothing happens. Every call waits at most a second for its
// answer, so a desktop that does not answer cannot hold up the show; one that answers late keeps
// the screen awake until the process ends, when the desktop lifts every inhibition of it.

#include <QString>
#include <QtGlobal>

class ScreenSaverInhibitor
{
public:
    ScreenSaverInhibitor() = default;
    ~ScreenSaverInhibitor();
    ScreenSaverInhibitor(const ScreenSaverInhibitor &) = delete;
    ScreenSaverInhibitor &operator=(const ScreenSaverInhibitor &) = delete;

    // Asks for the inhibition once; a second call while it holds changes nothing.
    void inhibit();
    void release();
    [[nodiscard]] bool active() const { return m_cookie != 0 || !m_portalRequest.isEmpty(); }

private:
    // What the ScreenSaver interface gave.
    quint32 m_cookie = 0;
    // The portal's request object, "" when the portal holds no inhibition of ours.
    QString m_portalRequest;
};
