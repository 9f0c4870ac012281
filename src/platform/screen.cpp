// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

// Converts between twips and logical pixels and answers questions about the screens. Every
// conversion goes through TwipsPerPixelX or TwipsPerPixelY, which ask Qt for the primary screen
// again and keep nothing between calls.
constexpr double TwipsPerInch = 1440.0;
constexpr double FallbackDpi = 96.0;

double dpiOrFallback(double dpi)
{
    // Callers pass 0 when there is no screen, which must not reach the division: 1440 / 96 gives
    // 15 instead.
    return dpi > 0 ? dpi : FallbackDpi;
}

int roundToPixel(double value)
{
    // Halves round away from zero, so at 15 twips per pixel 22.5 becomes 2 and -22.5 becomes -2.
    return static_cast<int>(std::lround(value));
}

} // namespace

double TwipsPerPixelX()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return TwipsPerInch / dpiOrFallback(screen ? screen->logicalDotsPerInchX() : 0);
}

double TwipsPerPixelY()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return TwipsPerInch / dpiOrFallback(screen ? screen->logicalDotsPerInchY() : 0);
}

QSize primaryScreenPixels()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen the result is an invalid QSize, not 0 × 0.
    return screen ? screen->geometry().size() : QSize();
}

QScreen *secondScreen()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            return screen;
    }
    return nullptr;
}

bool isWayland()
{
    return QGuiApplication::platformName().startsWith("wayland");
}

int twipsToPixelsX(double twips)
{
    return roundToPixel(twips / TwipsPerPixelX());
}

int twipsToPixelsY(double twips)
{
    return roundToPixel(twips / TwipsPerPixelY());
}

double pixelsToTwipsX(int pixels)
{
    return pixels * TwipsPerPixelX();
}

double pixelsToTwipsY(int pixels)
{
    return pixels * TwipsPerPixelY();
}

void placeTwips(QWidget *widget, double left, double top, double width, double height)
{
    // Position and size are rounded separately, so edges can differ by a pixel: at 15 twips, left
    // 22 and width 22 give 1 + 1 = 2, though 44 rounds to 3.
    widget->setGeometry(twipsToPixelsX(left), twipsToPixelsY(top), twipsToPixelsX(width),
                        twipsToPixelsY(height));
}
