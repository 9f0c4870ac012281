#include "support/xwindows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QRect windowGeometry(const QString &window)
{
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
    while (clock.elapsed() < 10000) {
        for (const QString &window :
             runTool("xdotool", {"search", "--onlyvisible", "--name", name}).split('\n')) {
            if (window.isEmpty())
                continue;
            const QRect rect = windowGeometry(window);
            if (accept(rect.size())) {
                *geometry = rect;
                return window;
            }
        }
        QThread::msleep(50);
    }
    return {};
}

QImage screenshot(const QString &name)
{
    const QString path = QDir::temp().filePath(name);
    runTool("import", {"-window", "root", path});
    return QImage(path);
}

void xdotool(const QStringList &arguments)
{
    runTool("xdotool", arguments);
}
