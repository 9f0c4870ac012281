#pragma once

// Keeps the screen saver and screen blanking off while a show runs, through the freedesktop
// ScreenSaver interface on the session bus where a desktop offers it; without one it does
// nothing. The desktop lifts the inhibition by itself when the process ends.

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
    [[nodiscard]] bool active() const { return m_cookie != 0; }

private:
    quint32 m_cookie = 0;
};
