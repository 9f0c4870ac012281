// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Driving the real program's windows on an X server with xdotool and ImageMagick, for the
// tests named tst_*_xvfb.cpp.
//
// Qt keeps a hidden 1 x 1 leader window named after the application, so windows are looked
// up among the visible ones only.

#include <QColor>
#include <QList>
#include <QPair>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <span>
#include <utility>

class QProcess;

// Starts the program file `binary` with `arguments`, HOME at `home` and its settings below it
// in .config, with the variables `extra` added to the environment; whether it started within
// 5 s.
[[nodiscard]] bool startProgram(QProcess &program, const QString &binary, const QString &home,
                                const QStringList &arguments,
                                const QList<std::pair<QString, QString>> &extra = {});
// Ends a program started for a test: killed, then waited for up to 5 s.
void stopProgram(QProcess &program);
// Command lines of the running processes that contain `text`, with their pids: a program the
// test's program started of its own, such as a restart.
[[nodiscard]] QList<QPair<int, QString>> processesWith(const QString &text);

// Runs a program, waits up to 10 s and gives its standard output without blanks at the ends.
QString runTool(const QString &program, const QStringList &arguments);
// xdotool with these arguments ("mousemove", "--sync", x, y, "click", "1", ...).
void xdotool(const QStringList &arguments);
// Gives `window` the focus, waiting until it has it, and sends it `key` (an xdotool key name).
void sendKeyTo(const QString &window, const QString &key);
// Sends `key` to the program's visible window. The window is looked up anew each time: going
// full screen gives the program a new native window.
void sendKey(const QString &key);

// The ids of the visible windows whose name matches the pattern `name`, now.
[[nodiscard]] QStringList visibleWindows(const QString &name);
// The geometry of an X window, by its id.
[[nodiscard]] QRect windowGeometry(const QString &window);
// The first visible window whose name matches the pattern `name` and whose size `accept`s (any
// size when `accept` is empty), waited for up to 10 s; "" when none came. Its geometry goes to
// `geometry` when given.
[[nodiscard]] QString waitForWindow(const QString &name,
                                    const std::function<bool(QSize)> &accept = {},
                                    QRect *geometry = nullptr);
// Whether a window of the program with this size is the panel, not a window covering the screen.
[[nodiscard]] bool isPanelSize(QSize size);
// Whether a window of this size covers the 1920 x 1080 screen.
[[nodiscard]] bool isScreenSize(QSize size);
// The program's panel, waited for as waitForWindow does and then given 500 ms to draw itself;
// its window id, "" when it did not come. Its geometry goes to `geometry` when given.
[[nodiscard]] QString waitForPanel(QRect *geometry = nullptr);
// The show's window: with R=1 the panel shows first and the show then covers the screen with a
// window of its own, so keys must go to the full-screen one. Waited for as waitForWindow does.
[[nodiscard]] QString waitForShowWindow();
// Clicks the panel's overview button (CTRL, beside the preview) of the panel at `panel`.
void clickOverviewButton(const QRect &panel);
// From the program's panel to its overview: waits for the panel, clicks the overview button
// (CTRL, beside the preview) and waits for the overview to cover the 1920 x 1080 screen. The
// overview's window id, "" when it did not come; the panel's geometry goes to `panel` when
// given.
[[nodiscard]] QString openOverviewFromPanel(QRect *panel = nullptr);
// Waits up to `ms` until no visible window's name matches `name`; whether none is left.
[[nodiscard]] bool waitForWindowGone(const QString &name, int ms = 5000);

// A screenshot of the whole screen, kept as `name` in the temporary folder.
[[nodiscard]] QImage screenshot(const QString &name);
// Screenshots every `stepMs` until one `shows` what is wanted, for up to `ms`; the last one.
[[nodiscard]] QImage waitForScreen(const QString &name,
                                   const std::function<bool(const QImage &)> &shows, int ms = 5000,
                                   int stepMs = 100);
// The same with the screenshots of `shoot`, for screens that are not an X server's.
[[nodiscard]] QImage waitForShot(const std::function<QImage()> &shoot,
                                 const std::function<bool(const QImage &)> &shows, int ms,
                                 int stepMs);

// The overview of four pictures on the 1920 x 1080 screen has 2 x 2 cells of 960 x 540, a 4:3
// picture in the middle of its 16:9 cell. A point in each cell, above and left of its centre,
// clear of a tooltip below the pointer.
inline constexpr QPoint InFourCells[] = {QPoint(380, 170), QPoint(1340, 170), QPoint(380, 710),
                                         QPoint(1340, 710)};
// Whether `shot` shows the pictures of `colours` in the four cells in `order`: cell k the colour
// colours[order[k]].
[[nodiscard]] bool showsInCells(const QImage &shot, std::span<const QColor> colours,
                                const QList<int> &order);
// Screenshots every 200 ms until one showsInCells, for up to `ms`; the last one.
[[nodiscard]] QImage waitForCells(const QString &name, std::span<const QColor> colours,
                                  const QList<int> &order, int ms = 10000);

// A point given in twips of `window` (15 twips a pixel at 96 dpi), on the screen; each
// coordinate is rounded down to the pixel.
[[nodiscard]] QPoint atTwips(const QRect &window, int x, int y);

// Where the pointer is, and moving it to `at` (waiting until it is there; a move to where it
// is already does nothing).
[[nodiscard]] QPoint pointerPosition();
void movePointer(const QPoint &at);
// The pointer moved to `at`, then `clicks` clicks of `button` 80 ms apart, each press and
// release back to back as a touchpad tap sends them.
void clickAt(const QPoint &at, int button = 1, int clicks = 1);
// The pointer moved to `at`, then the left button held for `holdMs` milliseconds.
void slowClickAt(const QPoint &at, int holdMs);
// Presses the left button at `from`, moves in `steps` small moves to `to` and releases there.
void dragWithMouse(const QPoint &from, const QPoint &to, int steps = 12);
