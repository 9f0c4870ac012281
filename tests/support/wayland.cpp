// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/wayland.h"

#include "support/fixtures.h"
#include "support/xwindows.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

QImage westonScreenshot(const QString &name)
{
    // The tool writes a file named after the time into its working folder: a folder of its own
    // each time, so two shots within one second never meet.
    QTemporaryDir folder;
    QProcess tool;
    tool.setWorkingDirectory(folder.path());
    tool.start("weston-screenshooter", {});
    if (!tool.waitForFinished(10000))
        return {};
    const QStringList files = QDir(folder.path()).entryList({"*.png"}, QDir::Files);
    if (files.isEmpty())
        return {};
    const QString path = QDir::temp().filePath(name);
    QFile::remove(path);
    if (!QFile::rename(QDir(folder.path()).filePath(files.first()), path))
        return {};
    return QImage(path);
}

QImage waitForWestonScreen(const QString &name, const std::function<bool(const QImage &)> &shows,
                           int ms, int stepMs)
{
    return waitForShot([&] { return westonScreenshot(name); }, shows, ms, stepMs);
}

QRect windowsOnDesktop(const QImage &shot)
{
    QRect found;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (!nearColour(shot.pixelColor(x, y), WestonBackground, 8))
                found |= QRect(x, y, 1, 1);
    return found;
}
