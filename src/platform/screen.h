// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Screens and twips.
//
// Window positions and sizes are written in twips, 1440 per inch. A logical pixel is
// 1440 / logical DPI twips wide (15 at 96 dpi); on HiDPI screens Qt draws each logical pixel
// with several device pixels, so twips stay tied to the size the user sees. All factors are
// those of the primary screen, read afresh on every call (a DPI change applies at once); with
// no screen at all they fall back to 96 dpi.

#include <QSize>

class QScreen;
class QWidget;

// Twips per logical pixel of the primary screen, horizontally and vertically.
[[nodiscard]] double TwipsPerPixelX();
[[nodiscard]] double TwipsPerPixelY();

// Size of the primary screen in logical pixels.
[[nodiscard]] QSize primaryScreenPixels();

// The second screen as the system lists it: the first screen in QGuiApplication::screens()
// that is not the primary one; nullptr when there is only one screen.
[[nodiscard]] QScreen *secondScreen();

// Whether the program runs natively on Wayland (Qt's wayland platform), not on X11 or through
// XWayland. There a window cannot choose its place on the screen, a mask does not cut the window
// (it only limits where it takes input), and the pointer cannot be moved by the program.
[[nodiscard]] bool isWayland();

// Conversions, rounded to the nearest pixel.
[[nodiscard]] int twipsToPixelsX(double twips);
[[nodiscard]] int twipsToPixelsY(double twips);
[[nodiscard]] double pixelsToTwipsX(int pixels);
[[nodiscard]] double pixelsToTwipsY(int pixels);

// Sets the widget's geometry from twips: position relative to its parent (for a window: to the
// virtual desktop) and size, each rounded to the nearest pixel.
void placeTwips(QWidget *widget, double left, double top, double width, double height);
