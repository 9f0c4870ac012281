/*
 * Drives X windows by starting a command line tool for each action and parsing the text it prints.
 * Everything goes through runTool, which blocks until the tool ends, so one action is over before
 * the next begins. Clicks and drags build on movePointer, which reads the position first;
 * waitForWindow polls the search and geometry queries until a window fits.
 */
#include "support/xdriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

QString runTool(const QString &program, const QStringList &arguments)
{
    // A tool that cannot start gives an empty string, the same as one that prints nothing.
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString xdotool(const QStringList &arguments)
{
    return runTool("xdotool", arguments);
}

QRect windowGeometry(const QString &window)
{
    // Moving keeps the size and setting the size keeps the corner, so the order of the printed
    // lines does not matter. Without output the rectangle stays null.
    QRect rect;
    for (const QString &line : xdotool({"getwindowgeometry", "--shell", window}).split('\n')) {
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
    while (clock.elapsed() < 10000) {
        for (const QString &window :
             xdotool({"search", "--onlyvisible", "--name", name}).split('\n')) {
            // Splitting empty output still gives one empty string.
            if (window.isEmpty())
                continue;
            const QRect rect = windowGeometry(window);
            if (accept(rect.size())) {
                if (geometry)
                    *geometry = rect;
                return window;
            }
        }
        QThread::msleep(50);
    }
    return {};
}

QPoint pointerPosition()
{
    QPoint at;
    for (const QString &line : xdotool({"getmouselocation", "--shell"}).split('\n')) {
        if (line.startsWith("X="))
            at.setX(line.section('=', 1).toInt());
        else if (line.startsWith("Y="))
            at.setY(line.section('=', 1).toInt());
    }
    return at;
}

void movePointer(QPoint point)
{
    // "mousemove --sync" waits for the pointer to move, so never for a move to where it is.
    if (pointerPosition() != point)
        xdotool({"mousemove", "--sync", QString::number(point.x()), QString::number(point.y())});
}

void clickAt(QPoint point, int button)
{
    movePointer(point);
    xdotool({"click", QString::number(button)});
}

void dragWithMouse(QPoint from, QPoint to, int steps)
{
    movePointer(from);
    xdotool({"mousedown", "1"});
    // Multiplies before dividing, so the last step lands exactly on `to`. For 30 pixels in 12
    // steps, step 6 is 15 pixels along.
    for (int step = 1; step <= steps; ++step)
        movePointer(from + (to - from) * step / steps);
    xdotool({"mouseup", "1"});
}

QImage screenshot(const QString &name)
{
    const QString path = QDir::temp().filePath(name);
    runTool("import", {"-window", "root", path});
    return QImage(path);
}
