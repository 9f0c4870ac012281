// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/xwindows.h"

#include "support/fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

// Drives a program's windows from outside by running command line tools, a new process for each
// question or action. Window searches give ids, ids give geometries, and geometries give the
// screen points to click. The waiting functions poll until a time limit and report a miss by an
// empty id, false or the last picture taken, which their callers have to check.
QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The result is not checked: a tool that cannot start gives an empty text, and one that takes
    // too long gives what it has printed so far.
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QList<QPair<int, QString>> processesWith(const QString &text)
{
    QList<QPair<int, QString>> found;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        QFile file("/proc/" + entry + "/cmdline");
        // Skips names in /proc that are not pids, and processes that ended since the listing.
        if (!ok || !file.open(QIODevice::ReadOnly))
            continue;
        // The kernel separates arguments with zero bytes; as blanks they let `text` span several
        // arguments, such as "sleep 5".
        const QString commandLine = QString::fromUtf8(file.readAll()).replace(QChar(0), ' ');
        if (commandLine.contains(text))
            found.append({pid, commandLine});
    }
    return found;
}

bool startProgram(QProcess &program, const QString &binary, const QString &home,
                  const QStringList &arguments, const QList<std::pair<QString, QString>> &extra)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", QDir(home).filePath(".config"));
    // Inserted last, so `extra` can also replace HOME or XDG_CONFIG_HOME.
    for (const auto &[name, value] : extra)
        environment.insert(name, value);
    program.setProcessEnvironment(environment);
    program.start(binary, arguments);
    return program.waitForStarted(5000);
}

void stopProgram(QProcess &program)
{
    program.kill();
    program.waitForFinished(5000);
}

void xdotool(const QStringList &arguments)
{
    runTool("xdotool", arguments);
}

void sendKeyTo(const QString &window, const QString &key)
{
    // One xdotool run does both steps in order, so the key is typed only after the focus has
    // arrived.
    xdotool({"windowfocus", "--sync", window, "key", key});
}

void sendKey(const QString &key)
{
    sendKeyTo(waitForWindow("^Fotoreel$"), key);
}

QStringList visibleWindows(const QString &name)
{
    QStringList windows =
        runTool("xdotool", {"search", "--onlyvisible", "--name", name}).split('\n');
    // Splitting an empty output gives one empty string, which would otherwise pass for a window
    // id.
    windows.removeAll(QString());
    return windows;
}

QRect windowGeometry(const QString &window)
{
    // Starts with size 0 x 0. Moving an edge keeps the size and setting a size keeps the top left
    // corner, so the order of the output lines does not matter.
    QRect rect;
    for (const QString &line :
         runTool("xdotool", {"getwindowgeometry", "--shell", window}).split('\n')) {
        const int value = line.section('=', 1).toInt();
        if (line.startsWith("X="))
            rect.moveLeft(value);
        else if (line.startsWith("Y="))
            rect.moveTop(value);
        else if (line.startsWith("WIDTH="))
            rect.setWidth(value);
        else if (line.startsWith("HEIGHT="))
            rect.setHeight(value);
    }
    return rect;
}

QString waitForWindow(const QString &name, const std::function<bool(QSize)> &accept,
                      QRect *geometry)
{
    QElapsedTimer clock;
    clock.start();
    // The limit is checked only between rounds, and each round runs several tools, so the call can
    // last somewhat longer than 10 s.
    while (clock.elapsed() < 10000) {
        for (const QString &window : visibleWindows(name)) {
            const QRect rect = windowGeometry(window);
            // Calling an empty std::function throws, so it is tested first.
            if (!accept || accept(rect.size())) {
                if (geometry)
                    *geometry = rect;
                return window;
            }
        }
        QThread::msleep(50);
    }
    return {};
}

bool isPanelSize(QSize size)
{
    // Both sides must be below their limit: 999 x 599 passes, 1000 x 500 does not.
    return size.width() < 1000 && size.height() < 600;
}

bool isScreenSize(QSize size)
{
    return size == QSize(1920, 1080);
}

QString waitForPanel(QRect *geometry)
{
    const QString panel = waitForWindow("^Fotoreel$", isPanelSize, geometry);
    if (!panel.isEmpty())
        QThread::msleep(500);
    return panel;
}

QString waitForShowWindow()
{
    return waitForWindow("^Fotoreel$", isScreenSize);
}

// Aims at the button's middle: 4447 and 3367 twips become 296 and 224 pixels from the panel's top
// left corner.
void clickOverviewButton(const QRect &panel)
{
    // CTRL: twips 4320, 3240, 255 square.
    clickAt(atTwips(panel, 4320 + 127, 3240 + 127));
}

QString openOverviewFromPanel(QRect *panel)
{
    // A local rectangle, because the click needs the geometry even when the caller passes no
    // `panel`.
    QRect geometry;
    if (waitForPanel(&geometry).isEmpty())
        return {};
    if (panel)
        *panel = geometry;
    clickOverviewButton(geometry);
    return waitForWindow("Übersicht", isScreenSize);
}

bool waitForWindowGone(const QString &name, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && !visibleWindows(name).isEmpty())
        QThread::msleep(50);
    // Asks once more, so a window that closes during the last pause still counts as gone.
    return visibleWindows(name).isEmpty();
}

QImage screenshot(const QString &name)
{
    const QString path = QDir::temp().filePath(name);
    runTool("import", {"-window", "root", path});
    return QImage(path);
}

QImage waitForScreen(const QString &name, const std::function<bool(const QImage &)> &shows, int ms,
                     int stepMs)
{
    return waitForShot([&] { return screenshot(name); }, shows, ms, stepMs);
}

// The time is checked before `shows`, so a shot taken after the limit is returned untested; the
// caller must judge the returned picture itself.
QImage waitForShot(const std::function<QImage()> &shoot,
                   const std::function<bool(const QImage &)> &shows, int ms, int stepMs)
{
    QElapsedTimer clock;
    clock.start();
    QImage shot;
    do {
        // Pausing first gives the screen time to change after the caller's last action. The loop
        // body runs at least once, so there is a shot even when `ms` is 0.
        QThread::msleep(stepMs);
        shot = shoot();
    } while (clock.elapsed() < ms && !shows(shot));
    return shot;
}

bool showsInCells(const QImage &shot, std::span<const QColor> colours, const QList<int> &order)
{
    // With `order` 2, 0, 1, 3 the first cell must show colours[2] and the second colours[0].
    // `order` needs at least four entries, each a valid index into `colours`.
    for (int k = 0; k < 4; ++k)
        if (!nearColour(shot.pixelColor(InFourCells[k]), colours[order[k]], 50))
            return false;
    return true;
}

QImage waitForCells(const QString &name, std::span<const QColor> colours, const QList<int> &order,
                    int ms)
{
    return waitForScreen(
        name, [&](const QImage &shot) { return showsInCells(shot, colours, order); }, ms, 200);
}

QPoint atTwips(const QRect &window, int x, int y)
{
    return window.topLeft() + QPoint(x / 15, y / 15);
}

QPoint pointerPosition()
{
    QPoint at;
    for (const QString &line : runTool("xdotool", {"getmouselocation", "--shell"}).split('\n')) {
        if (line.startsWith("X="))
            at.setX(line.section('=', 1).toInt());
        else if (line.startsWith("Y="))
            at.setY(line.section('=', 1).toInt());
    }
    return at;
}

void movePointer(const QPoint &at)
{
    // "mousemove --sync" waits until the pointer has moved, so about 15 s for a move to where
    // it already is.
    if (pointerPosition() != at)
        xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
}

void clickAt(const QPoint &at, int button, int clicks)
{
    movePointer(at);
    QStringList arguments{"click"};
    if (clicks > 1)
        arguments << "--repeat" << QString::number(clicks) << "--delay"
                  << "80";
    xdotool(arguments << QString::number(button));
}

void slowClickAt(const QPoint &at, int holdMs)
{
    movePointer(at);
    // Press, pause and release share one xdotool run, so starting another process does not
    // lengthen the hold. Dividing by 1000.0 keeps the fraction: 250 ms become 0.25 s.
    xdotool({"mousedown", "1", "sleep", QString::number(holdMs / 1000.0), "mouseup", "1"});
}

void dragWithMouse(const QPoint &from, const QPoint &to, int steps)
{
    movePointer(from);
    xdotool({"mousedown", "1"});
    // Each point is computed from the start, so rounding does not add up: 100 pixels in 12 steps
    // give 8, 17 and so on, and the last step lands exactly on `to`.
    for (int step = 1; step <= steps; ++step)
        movePointer(from + (to - from) * step / steps);
    xdotool({"mouseup", "1"});
}
