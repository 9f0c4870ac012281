// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark of picture preparation for the show (see README.md beside this file).
//
//   prepare FILE.jpg [--runs N]    speed for a 1920 x 1080 and a 3840 x 2160 screen, one core,
//                                  beside libjpeg-turbo's own decode and `vips thumbnail`;
//                                  then the delay from a tick to its first drawn step
//   prepare --heic FILE.heic [--runs N]
//                                  speed for a 1920 x 1080 screen with one thread per core,
//                                  beside libheif's own decode and `vips thumbnail` with as many
//   prepare --show DIR [--count N] peak memory of N (100) pictures of DIR prepared in sequence
//                                  for 1920 x 1080 through the background preparer
//
// Every round runs each candidate once, in turn, so that a slow moment of the machine hits
// them alike; the figures are medians over the rounds, wall time and CPU time of the process.

#include "procstatus.h"
#include "heifreference.h"
#include "turboreference.h"

#include "pictures/picturedecoder.h"
#include "show/pictureprep.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <vector>

namespace {

struct Sample
{
    double wall = 0;
    double cpu = 0;
};

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Runs `work` once; the CPU time counts this process and the children it waited for.
Sample measure(const std::function<bool()> &work, bool *ok)
{
    const double cpu = processCpuMs() + childrenCpuMs();
    QElapsedTimer clock;
    clock.start();
    *ok = work() && *ok;
    return {clock.nsecsElapsed() / 1e6, processCpuMs() + childrenCpuMs() - cpu};
}

// The median of the rounds; of an even count the mean of the two middle ones (median.h, for the
// other benchmarks, takes the upper one).
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

bool vipsThumbnail(const QString &vips, const QString &path, QSize box, const QString &out,
                   int threads = 1)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VIPS_CONCURRENCY"), QString::number(threads));
    process.setProcessEnvironment(environment);
    process.start(vips, {QStringLiteral("thumbnail"), path, out, QString::number(box.width()),
                         QStringLiteral("--height"), QString::number(box.height())});
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The plain way: Qt's reader asked for the placement size, orientation applied by Qt.
bool plainReader(const QString &path, QSize box)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        size.transpose();
    QSize needed = aspectPlacement(size, box).rect.size();
    if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        needed.transpose();
    reader.setScaledSize(needed);
    return !reader.read().isNull();
}

int speed(const QString &path, int runs)
{
    PictureHeader header;
    if (!readPictureHeader(path, &header)) {
        std::fprintf(stderr, "prepare: %s is no readable picture\n", qPrintable(path));
        return 1;
    }
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vips"));
    const QTemporaryDir scratch;
    const QString vipsOut = scratch.filePath(QStringLiteral("out.v"));
    std::printf("file %s: %d x %d stored, %.1f MB, orientation transform %d\n",
                qPrintable(QFileInfo(path).fileName()), header.storedSize.width(),
                header.storedSize.height(), QFileInfo(path).size() / 1e6,
                int(header.transformation));
    std::printf("rounds %d, Qt global thread pool limited to %d thread\n\n", runs,
                QThreadPool::globalInstance()->maxThreadCount());

    for (const QSize box : {QSize(1920, 1080), QSize(3840, 2160)}) {
        const int denominator = dctScaleDenominator(header.storedSize, neededStored(header, box));
        PictureDecoder decoder;
        PictureDecoder released;
        std::map<QString, std::vector<Sample>> samples;
        std::vector<QString> order;
        bool ok = true;
        int round = -1; // round -1 warms the caches and is not counted
        auto add = [&](const QString &name, const std::function<bool()> &work) {
            const Sample sample = measure(work, &ok);
            if (round < 0)
                order.push_back(name);
            else
                samples[name].push_back(sample);
        };
#ifdef FOTOREEL_HAVE_TURBOJPEG
        TurboReference turbo;
#endif
        for (; round < runs; ++round) {
#ifdef FOTOREEL_HAVE_TURBOJPEG
            add(QStringLiteral("limit: libjpeg-turbo 1/%1").arg(denominator),
                [&] { return turbo.decode(path, denominator); });
#endif
            if (!vips.isEmpty())
                add(QStringLiteral("libvips: vips thumbnail"),
                    [&] { return vipsThumbnail(vips, path, box, vipsOut); });
            add(QStringLiteral("ours: PictureDecoder::prepareFrame"),
                [&] { return !decoder.prepareFrame(path, box, 1).isNull(); });
            add(QStringLiteral("ours, idle buffers released"), [&] {
                const bool made = !released.prepareFrame(path, box, 1).isNull();
                released.releaseIdleBuffers();
                return made;
            });
            add(QStringLiteral("ours, fresh buffers: prepareFrame()"),
                [&] { return !prepareFrame(path, box, 1).isNull(); });
            add(QStringLiteral("plain scaled QImageReader"),
                [&] { return plainReader(path, box); });
        }
        if (!ok) {
            std::fprintf(stderr, "prepare: a candidate failed\n");
            return 1;
        }
        const QString limitName = QStringLiteral("limit: libjpeg-turbo 1/%1").arg(denominator);
        const QString vipsName = QStringLiteral("libvips: vips thumbnail");
        auto wallOf = [&](const QString &name) {
            std::vector<double> wall;
            for (const Sample &s : samples[name])
                wall.push_back(s.wall);
            return median(wall);
        };
        const QSize placed = aspectPlacement(header.uprightSize(), box).rect.size();
        std::printf("screen %d x %d: picture placed at %d x %d, DCT scale 1/%d\n", box.width(),
                    box.height(), placed.width(), placed.height(), denominator);
        std::printf("  %-40s %9s %9s %9s %9s %9s\n", "", "wall ms", "CPU ms", "best ms", "/limit",
                    "/libvips");
        for (const QString &name : order) {
            std::vector<double> cpu;
            double best = 1e9;
            for (const Sample &s : samples[name]) {
                cpu.push_back(s.cpu);
                best = std::min(best, s.wall);
            }
            const double wall = wallOf(name);
            const double limit = samples.count(limitName) ? wall / wallOf(limitName) : 0;
            const double vipsRatio = samples.count(vipsName) ? wall / wallOf(vipsName) : 0;
            std::printf("  %-40s %9.1f %9.1f %9.1f %9.3f %9.3f\n", qPrintable(name), wall,
                        median(cpu), best, limit, vipsRatio);
        }
        std::printf("\n");
    }
    return 0;
}

// A phone's HEIC picture for a 1920 x 1080 screen. libheif decodes a tiled picture on threads
// of its own and Qt scales on its global pool, so all three get one thread per core.
int heicSpeed(const QString &path, int runs)
{
    const int threads = QThread::idealThreadCount();
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    PictureHeader header;
    if (!readPictureHeader(path, &header) || !header.isHeif) {
        std::fprintf(stderr, "prepare: %s is no readable HEIF picture\n", qPrintable(path));
        return 1;
    }
    const QSize box(1920, 1080);
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vips"));
    const QTemporaryDir scratch;
    const QString vipsOut = scratch.filePath(QStringLiteral("out.v"));
    const QSize needed = aspectPlacement(header.uprightSize(), box).rect.size();
    PictureDecoder decoder;
    std::vector<double> ours;
    std::vector<double> libheif;
    std::vector<double> others;
    bool ok = true;
    for (int round = -1; round < runs; ++round) {
        const double oursMs =
            measure([&] { return !decoder.prepareFrame(path, box, 1).isNull(); }, &ok).wall;
        decoder.releaseIdleBuffers();
        const double libheifMs =
            measure([&] { return heifReferenceDecode(path, needed, threads); }, &ok).wall;
        const double vipsMs =
            vips.isEmpty()
                ? 0
                : measure([&] { return vipsThumbnail(vips, path, box, vipsOut, threads); }, &ok)
                      .wall;
        if (round < 0)
            continue; // warms the caches
        ours.push_back(oursMs);
        libheif.push_back(libheifMs);
        others.push_back(vipsMs);
    }
    if (!ok) {
        std::fprintf(stderr, "prepare: a candidate failed\n");
        return 1;
    }
    std::fprintf(stderr, "%s: %d x %d, placed at %d x %d, %d threads, %d rounds\n",
                 qPrintable(QFileInfo(path).fileName()), header.storedSize.width(),
                 header.storedSize.height(), needed.width(), needed.height(), threads, runs);
    std::printf("phone heic_prepare ours_ms=%.0f libheif_ms=%.0f vips_ms=%.0f\n", median(ours),
                median(libheif), median(others));
    return 0;
}

// From a tick to the first drawn step of its transition: the frame is taken from the
// preparer and drawn onto a screen-sized surface in one go (a cut, the largest first step).
int tickDelay(const QString &path, int runs)
{
    const QSize box(1920, 1080);
    PicturePreparer preparer(nullptr);
    QImage screen(box, QImage::Format_RGB32);
    std::vector<double> ahead;
    std::vector<double> cold;
    for (int round = 0; round < runs; ++round) {
        for (const bool background : {true, false}) {
            if (background) {
                preparer.request(path, box, 1);
                QThread::msleep(400); // the picture before it is on screen meanwhile
            }
            QElapsedTimer clock;
            clock.start();
            const QImage frame = preparer.take(path, box, 1);
            QPainter painter(&screen);
            painter.drawImage(0, 0, frame);
            painter.end();
            (background ? ahead : cold).push_back(clock.nsecsElapsed() / 1e6);
        }
    }
    std::printf("tick to first drawn step at 1920 x 1080, median (max) over %d ticks:\n", runs);
    std::printf("  prepared in the background: %.2f ms (%.2f ms)\n", median(ahead),
                *std::max_element(ahead.begin(), ahead.end()));
    std::printf("  without background preparation: %.1f ms\n", median(cold));
    return 0;
}

int show(const QString &folder, int count)
{
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*.jpg"), QStringLiteral("*.JPG")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "prepare: no JPG files in %s\n", qPrintable(folder));
        return 1;
    }
    const QSize box(1920, 1080);
    const long baseline = readProcessMemory().peakKb;
    PicturePreparer preparer(nullptr);
    // Pic2 and Pic3 of the show: the screen surface and the incoming picture.
    QImage screen(box, QImage::Format_RGB32);
    QImage incoming;
    int failed = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        incoming = preparer.take(files[i % files.size()].filePath(), box, 1);
        preparer.request(files[(i + 1) % files.size()].filePath(), box, 1);
        failed += incoming.isNull();
        QPainter painter(&screen);
        painter.drawImage(0, 0, incoming);
    }
    std::printf("%d pictures of %s (%lld files) for 1920 x 1080 in %.1f s, %d failed\n", count,
                qPrintable(folder), qlonglong(files.size()), clock.elapsed() / 1e3, failed);
    std::printf("peak RSS: %.1f MB at start (Qt and the program), %.1f MB after the show\n",
                baseline / 1024.0, readProcessMemory().peakKb / 1024.0);
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QStringList args = app.arguments().mid(1);
    auto option = [&](const QString &name, int fallback) {
        const qsizetype at = args.indexOf(name);
        if (at < 0 || at + 1 >= args.size())
            return fallback;
        const int value = args[at + 1].toInt();
        args.remove(at, 2);
        return value > 0 ? value : fallback;
    };
    const int runs = option(QStringLiteral("--runs"), 15);
    const int count = option(QStringLiteral("--count"), 100);
    if (args.size() == 2 && args[0] == QLatin1String("--show"))
        return show(args[1], count);
    if (args.size() == 2 && args[0] == QLatin1String("--heic"))
        return heicSpeed(args[1], runs);
    if (args.size() != 1) {
        std::fprintf(stderr,
                     "usage: prepare FILE.jpg [--runs N] | prepare --show DIR [--count N]\n");
        return 2;
    }
    const int result = speed(args[0], runs);
    return result ? result : tickDelay(args[0], std::max(5, runs / 2));
}
