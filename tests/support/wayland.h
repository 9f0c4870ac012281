// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Looking at the real program's windows on the headless Wayland compositor of tools/with-weston,
// for the tests named tst_*_weston.cpp. Wayland gives a client no list of other clients' windows
// and no way to move the pointer or type: these tests see the screen only through screenshots.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <functional>

// The desktop's plain background behind the windows (tools/with-weston).
inline const QColor WestonBackground(0x20, 0x40, 0x60);

// A screenshot of the whole compositor screen (weston-screenshooter), kept as `name` in the
// temporary folder; a null image when none could be taken.
[[nodiscard]] QImage westonScreenshot(const QString &name);
// Screenshots every `stepMs` until one `shows` what is wanted, for up to `ms`; the last one.
[[nodiscard]] QImage waitForWestonScreen(const QString &name,
                                         const std::function<bool(const QImage &)> &shows,
                                         int ms = 10000, int stepMs = 200);
// The smallest rectangle that holds every pixel of `shot` not near the desktop's background: the
// program's windows, wherever the compositor put them; empty when the screen shows only the
// desktop.
[[nodiscard]] QRect windowsOnDesktop(const QImage &shot);
