#pragma once

// Driving the real program on the test's X server from outside, as a user would: windows found
// by name with xdotool, the mouse moved and clicked, keys typed, the screen photographed.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

// Runs `program` with `arguments` (at most 10 s) and returns its output, trimmed.
QString runTool(const QString &program, const QStringList &arguments);
// xdotool with `arguments`; its output, trimmed.
QString xdotool(const QStringList &arguments);

// The geometry of an X window (an id from xdotool search).
[[nodiscard]] QRect windowGeometry(const QString &window);
// The first visible window whose name matches `name` (a regular expression) and whose size
// `accept`s; waits up to 10 s. Its id, or "" when none came.
[[nodiscard]] QString waitForWindow(const QString &name, const std::function<bool(QSize)> &accept,
                                    QRect *geometry = nullptr);

// Where the pointer is, and moving it there (and waiting until it is).
[[nodiscard]] QPoint pointerPosition();
void movePointer(QPoint point);
// Moves the pointer to `point` and taps `button` (press and release back to back).
void clickAt(QPoint point, int button);
// Presses the left button at `from`, moves in `steps` small moves to `to` and releases there.
void dragWithMouse(QPoint from, QPoint to, int steps = 12);

// The whole screen, also saved as `name` in the temporary folder for a look.
[[nodiscard]] QImage screenshot(const QString &name);
