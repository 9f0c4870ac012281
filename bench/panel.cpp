// SPDX-License-Identifier: GPL-3.0-or-later
// Panel benchmark, on an X server (tools/with-xvfb build/bench/panel [24-MP JPEG]):
//   1. starting build/fotoreel on a folder of 1000 pictures until the screen shows the panel
//      with its file list and the preview (polled on the screen every 2 ms), 10 runs;
//   2. a click on a 24-megapixel picture in the file list until its preview is painted,
//      in this process, 10 runs, beside djpeg -scale 1/8 of the same file where installed;
//   3. opening a folder of 10 000 files until the file list is filled, 5 runs, beside ls.
// Without an argument the 24-MP picture is made here (noise, quality 90).

#include "median.h"

#include "app/module1.h"
#include "panel/form1.h"
#include "platform/events.h"
#include "platform/fonts.h"
#include "platform/mci.h"
#include "platform/process.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

void print(const char *what, const std::vector<double> &ms, const char *goal)
{
    std::printf("%-58s median %7.1f ms  min %7.1f  max %7.1f   (goal %s)\n", what, median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                goal);
    std::fflush(stdout);
}

QString makeBigPicture(const QString &path)
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    auto *random = QRandomGenerator::global();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = static_cast<int>(random->bounded(40));
            line[x] = qRgb(120 + n + x / 60, 80 + n, 60 + y / 50);
        }
    }
    return image.save(path, "JPG", 90) ? path : QString();
}

// A folder of `count` names that are links to one picture (the listing costs what real files
// cost; the disk holds one picture).
bool makeFolder(const QString &folder, const QString &picture, int count, const char *suffix)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < count; ++i) {
        const QString name = folder + QString("/bild_%1.%2").arg(i, 5, 10, QChar('0')).arg(suffix);
        if (::link(QFile::encodeName(picture).constData(), QFile::encodeName(name).constData()) !=
            0)
            return false;
    }
    return true;
}

// Whether the screen shows the panel with a filled file list and a painted preview: the
// preview's centre is no longer the panel colour, and the first list row has dark text.
bool panelPainted(QScreen *screen, const QRect &window)
{
    const QPoint origin = window.topLeft();
    const QImage preview =
        screen->grabWindow(0, origin.x() + 320 + 100, origin.y() + 24 + 80, 30, 20).toImage();
    const QImage row = screen->grabWindow(0, origin.x() + 170, origin.y() + 82, 40, 10).toImage();
    if (preview.isNull() || row.isNull())
        return false;
    const QColor centre = preview.pixelColor(15, 10);
    const bool pictureThere = centre != QColor(0xee, 0xf0, 0xf4) && centre != QColor(Qt::black);
    int darkest = 255;
    for (int y = 0; y < row.height(); ++y)
        for (int x = 0; x < row.width(); ++x)
            darkest = std::min(darkest, row.pixelColor(x, y).lightness());
    return pictureThere && darkest < 128;
}

void benchStart(const QString &folder)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QString binary = QCoreApplication::applicationDirPath() + "/../fotoreel";
    const QSize panelSize(569, 285);
    QRect window(screen->geometry().center() -
                     QPoint(panelSize.width() / 2, panelSize.height() / 2),
                 panelSize);
    // The panel opens in the middle of the available screen.
    window.moveCenter(screen->availableGeometry().center());
    std::vector<double> times;
    for (int run = 0; run < 10; ++run) {
        QProcess program;
        QElapsedTimer clock;
        clock.start();
        program.start(binary, {folder + " P=5"});
        if (!program.waitForStarted(5000))
            return;
        double found = -1;
        while (clock.elapsed() < 10000) {
            if (panelPainted(screen, window)) {
                found = clock.nsecsElapsed() / 1e6;
                break;
            }
            QThread::msleep(2);
        }
        program.kill();
        program.waitForFinished(5000);
        if (found < 0) {
            std::printf("start: the panel was not seen painted\n");
            return;
        }
        times.push_back(found);
        QThread::msleep(200);
    }
    print("start to panel with list and preview, 1000 pictures", times, "< 500 ms");
}

void benchClick(const QString &folder, const QString &big)
{
    setCommandLine(folder + " P=5");
    Form1 &form = Form1::instance();
    form.Form_Load();
    DoEvents();
    std::vector<double> times;
    for (int run = 0; run < 10; ++run) {
        (void)form.File1->setListIndex(0);
        DoEvents();
        QElapsedTimer clock;
        clock.start();
        (void)form.File1->setListIndex(1);
        form.Pic2->repaint();
        times.push_back(clock.nsecsElapsed() / 1e6);
        DoEvents();
    }
    print("click on a 24-MP picture to its preview painted", times, "< 100 ms");
    const QString djpeg = QStandardPaths::findExecutable("djpeg");
    if (djpeg.isEmpty())
        return;
    std::vector<double> reference;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        QProcess::execute(djpeg, {"-scale", "1/8", "-outfile", "/dev/null", big});
        reference.push_back(clock.nsecsElapsed() / 1e6);
    }
    print("  reference: djpeg -scale 1/8 of the same file (process)", reference, "-");
}

void benchLongList(const QString &folder)
{
    Form1 &form = Form1::instance();
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        (void)form.Dir1->setPath(QDir::tempPath());
        DoEvents();
        QElapsedTimer clock;
        clock.start();
        (void)form.Dir1->setPath(folder);
        form.File1->repaint();
        times.push_back(clock.nsecsElapsed() / 1e6);
        DoEvents();
    }
    std::printf("  (%d files listed)\n", form.File1->ListCount());
    print("open a folder of 10 000 files, list filled and painted", times, "< 1000 ms");
    std::vector<double> reference;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        QProcess ls;
        ls.start("ls", {"-1", folder});
        ls.waitForFinished();
        (void)ls.readAll();
        reference.push_back(clock.nsecsElapsed() / 1e6);
    }
    print("  reference: ls -1 of the same folder (process)", reference, "-");
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    installFontSubstitutions();
    QTemporaryDir work;
    const QString big =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : makeBigPicture(work.filePath("big.jpg"));
    const QString small = work.filePath("small.jpg");
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(QColor(40, 120, 200));
    QPainter(&photo).fillRect(0, 600, 1600, 600, QColor(30, 160, 80));
    if (big.isEmpty() || !photo.save(small, "JPG", 90))
        return 1;
    const QString thousand = work.filePath("tausend");
    const QString clickFolder = work.filePath("klick");
    const QString tenThousand = work.filePath("zehntausend");
    if (!makeFolder(thousand, small, 1000, "jpg") || !makeFolder(clickFolder, small, 1, "jpg") ||
        !QFile::copy(big, clickFolder + "/bild_99999.jpg") ||
        !makeFolder(tenThousand, small, 10000, "jpg"))
        return 1;
    // Media commands and restarts stay inside this process.
    MciRecorder mci;
    ProcessRecorder process;
    AppDir = work.path() + "/";
    SetName = "Set1";
    benchStart(thousand);
    benchClick(clickFolder, big);
    benchLongList(tenThousand);
    return 0;
}
