#pragma once

// Driving the real program's windows on an X server with xdotool and ImageMagick, for the
// tests named tst_*_xvfb.cpp.
//
// Qt keeps a hidden 1 x 1 leader window named after the application, so windows are looked
// up among the visible ones only.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

// Runs a program, waits up to 10 s and gives its standard output without blanks at the ends.
QString runTool(const QString &program, const QStringList &arguments);
// The geometry of an X window, by its id.
[[nodiscard]] QRect windowGeometry(const QString &window);
// The first visible window whose name matches the pattern `name` and whose size `accept`s,
// waited for up to 10 s; "" when none came.
[[nodiscard]] QString waitForWindow(const QString &name, const std::function<bool(QSize)> &accept,
                                    QRect *geometry);
// A screenshot of the whole screen, kept as `name` in the temporary folder.
[[nodiscard]] QImage screenshot(const QString &name);
// xdotool with these arguments ("mousemove", "--sync", x, y, "click", "1", ...).
void xdotool(const QStringList &arguments);
