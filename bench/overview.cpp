// SPDX-License-Identifier: GPL-3.0-or-later
// The overview's build on a folder of camera pictures at 1920 x 1080 (see README.md beside this
// file).
//
//   overview DIR                  cold build (no "Mini") of the JPEGs of DIR, beside
//                                 libjpeg-turbo at DCT 1/8 on all cores and vipsthumbnail on
//                                 all cores; the warm build with a complete "Mini"; then the
//                                 peak memory of a build of 2000 pictures (copies of DIR's)
//   overview --memory DIR N       (internal) one build of N pictures, its peak memory
//   overview --big DIR            10 000 pictures made of DIR's JPEGs, cold: the first screen,
//                                 the whole build, a scroll to the last page and back, beside
//                                 libjpeg-turbo decoding the same data on all cores; the
//                                 peak memory and the window thread's longest stall; then a
//                                 page a second, each new page's cells drawn
//   overview --heic DIR [N]       cold build of N (300) pictures made of the HEIC files of DIR,
//                                 beside libheif on all cores decoding what each cell needs
//                                 and vipsthumbnail on all cores
//
// The builds run in the real windows on a folder of links to DIR's files, so DIR itself is
// never written. Without DISPLAY the program starts a private Xvfb of 1920 x 1080.

#include "heifreference.h"
#include "median.h"
#include "privatexvfb.h"
#include "procstatus.h"
#include "turboreference.h"

#include "app/module1.h"
#include "meta/pictures.h"
#include "overview/form2.h"
#include "overview/thumbgrid.h"
#include "panel/form1.h"
#include "pictures/exifthumbnail.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

QStringList filesOf(const QString &dir, const QString &pattern = "*.jpg")
{
    QStringList paths;
    for (const QString &name : listFiles(dir, pattern, false))
        paths << joinPath(dir, name);
    return paths;
}

// A folder of `count` links to the pictures, in their order (repeated as needed).
bool linkFolder(const QString &folder, const QStringList &pictures, int count)
{
    if (!QDir().mkpath(folder) || pictures.isEmpty())
        return false;
    for (int i = 0; i < count; ++i)
        if (!QFile::link(pictures[i % pictures.size()],
                         folder + QString("/p%1.jpg").arg(i, 5, 10, QChar('0'))))
            return false;
    return true;
}

// The window thread's longest time without handling its events, from start() to stop().
class StallProbe
{
public:
    StallProbe()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longestMs = std::max(m_longestMs, m_sinceTick.nsecsElapsed() / 1e6);
            m_sinceTick.restart();
        });
    }
    void start()
    {
        m_sinceTick.start();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    [[nodiscard]] double longestMs() const { return m_longestMs; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    double m_longestMs = 0;
};

// The longest time the window thread went without handling its events during the last build.
double g_longestStallMs = 0;

// The overview of `folder` built from the panel's button until it hands the window over
// (BuildDone 1), ten minutes at most; `clock` and `stall` start just before the press.
Form2 &buildUntilHandedOver(const QString &folder, QElapsedTimer &clock, StallProbe &stall)
{
    setCommandLine(folder + " P=5");
    Form1 &panel = Form1::instance();
    panel.Reload();
    DoEvents();
    Form2 &overview = Form2::instance();
    clock.start();
    stall.start();
    // The window thread's own stalls count from the press of the button on.
    panel.CTRL_Click();
    waitWhile([&] { return overview.BuildDone != 1 && clock.elapsed() < 600000; });
    return overview;
}

// One build of the overview of `folder`, from the panel's button to the last thumbnail drawn;
// seconds, or a negative value when it did not finish.
double buildSeconds(const QString &folder)
{
    QElapsedTimer clock;
    StallProbe stall;
    Form2 &overview = buildUntilHandedOver(folder, clock, stall);
    const double seconds = clock.nsecsElapsed() / 1e9;
    stall.stop();
    g_longestStallMs = stall.longestMs();
    const bool done = overview.BuildDone == 1;
    overview.backToPanel();
    DoEvents();
    return done ? seconds : -1;
}

// The cell of the overview for `count` pictures on this screen, in device pixels.
QSize cellFor(int count)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return ThumbnailGrid::forCount(count, screen->availableGeometry().size()).cell *
           screen->devicePixelRatio();
}

// What the overview decodes for one cell: the file's embedded thumbnail where it uses it (the
// file's first ExifThumbnailReadBytes are read, the thumbnail decoded whole), else the file at
// the DCT reduction its place in the cell needs.
struct CellDecode
{
    QString path;
    int denominator = 1;
    bool thumbnail = false;
};

// The decodes of the pictures at the places `first` to `last` of the folder of links to
// `pictures`, for cells of `cell` device pixels. Each distinct picture is looked at once.
std::vector<CellDecode> cellDecodes(const QStringList &pictures, int first, int last, QSize cell)
{
    std::vector<CellDecode> distinct;
    for (const QString &path : pictures) {
        PictureHeader header;
        if (!readPictureHeader(path, &header))
            return {};
        const bool thumbnail = !exifThumbnailForBox(path, cell).isNull();
        distinct.push_back(
            {path,
             thumbnail ? 1 : dctScaleDenominator(header.storedSize, neededStored(header, cell)),
             thumbnail});
    }
    std::vector<CellDecode> decodes;
    for (int i = first; i <= last; ++i)
        decodes.push_back(distinct[i % distinct.size()]);
    return decodes;
}

#ifdef FOTOREEL_HAVE_TURBOJPEG
// libjpeg-turbo alone making `decodes` on all cores, as turboPerSecond does; seconds, or a
// negative value when one failed.
double turboSeconds(const std::vector<CellDecode> &decodes)
{
    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    std::atomic<int> failures = 0;
    QElapsedTimer clock;
    clock.start();
    for (const CellDecode &decode : decodes) {
        pool.start([&failures, decode] {
            thread_local TurboReference turbo;
            bool done = false;
            if (decode.thumbnail) {
                QFile file(decode.path);
                ExifThumbnail thumbnail;
                done = file.open(QIODevice::ReadOnly) &&
                       readExifThumbnail(file.read(ExifThumbnailReadBytes), &thumbnail) &&
                       turbo.decodeData(thumbnail.jpeg, 1);
            } else {
                done = turbo.decode(decode.path, decode.denominator);
            }
            if (!done)
                ++failures;
        });
    }
    pool.waitForDone();
    return failures ? -1 : clock.nsecsElapsed() / 1e9;
}
#else
double turboSeconds(const std::vector<CellDecode> &)
{
    return 0;
}
#endif

// libjpeg-turbo alone at DCT 1/8 on all cores: each file read and decoded into a buffer its
// thread keeps; no placement, no scaling to the cell. The practical limit.
double turboPerSecond(const QStringList &pictures)
{
    std::vector<CellDecode> decodes;
    for (const QString &path : pictures)
        decodes.push_back({path, 8, false});
    const double seconds = turboSeconds(decodes);
    return seconds > 0 ? pictures.size() / seconds : 0;
}

// libheif alone on all cores: each file read and its embedded thumbnail decoded where it
// covers the cell, else its primary image. No placement, no scaling to the cell.
double heifPerSecond(const QStringList &pictures, int count, QSize cell)
{
    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    std::atomic<int> failures = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        pool.start([&failures, cell, path = pictures[i % pictures.size()]] {
            if (!heifReferenceDecode(path, cell, 0))
                ++failures;
        });
    }
    pool.waitForDone();
    const double seconds = clock.nsecsElapsed() / 1e9;
    return failures ? 0 : count / seconds;
}

// vipsthumbnail to the cell's size on all cores: one process per core, each with its share of
// the files (VIPS_CONCURRENCY=1), writing vips's own format into a scratch folder.
double vipsPerSecond(const QStringList &pictures, QSize cell)
{
    const QString vips = QStandardPaths::findExecutable("vipsthumbnail");
    if (vips.isEmpty())
        return 0;
    QTemporaryDir out;
    const int cores = QThread::idealThreadCount();
    std::vector<std::unique_ptr<QProcess>> processes;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VIPS_CONCURRENCY", "1");
    QElapsedTimer clock;
    clock.start();
    for (int core = 0; core < cores; ++core) {
        QStringList arguments{"-s", QString("%1x%2").arg(cell.width()).arg(cell.height()), "-o",
                              out.path() + "/%s.v"};
        for (int i = core; i < pictures.size(); i += cores)
            arguments << pictures[i];
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->start(vips, arguments);
        processes.push_back(std::move(process));
    }
    bool ok = true;
    for (auto &process : processes)
        ok = process->waitForFinished(600000) && process->exitCode() == 0 && ok;
    const double seconds = clock.nsecsElapsed() / 1e9;
    return ok ? pictures.size() / seconds : 0;
}

// The peak resident set of this process image. Not getrusage's ru_maxrss: a child started by
// fork and exec carries its parent's size at the fork in that figure.
long peakMegabytes()
{
    const long kb = readProcessMemory().peakKb;
    return kb < 0 ? -1 : kb / 1024;
}

int memoryRun(const QString &dir, int count)
{
    // The panel opens no overview for fewer than two pictures.
    if (count < 2) {
        std::fprintf(stderr, "usage: overview --memory DIR N (N at least 2)\n");
        return 1;
    }
    QTemporaryDir scratch;
    const QString folder = scratch.filePath("pictures");
    if (!linkFolder(folder, filesOf(dir), count)) {
        std::fprintf(stderr, "cannot make the folder of %d pictures\n", count);
        return 1;
    }
    const double seconds = buildSeconds(folder);
    std::printf("overview memory pictures=%d peak_mb=%ld\n", count, peakMegabytes());
    std::fprintf(stderr, "  (that build took %.2f s; events waited at most %.0f ms)\n", seconds,
                 g_longestStallMs);
    return seconds < 0;
}

int fullRun(const QString &dir)
{
    const QStringList pictures = filesOf(dir);
    if (pictures.size() < 2) {
        std::fprintf(stderr, "usage: overview DIR (a folder of at least two JPEGs)\n");
        return 1;
    }
    const int count = static_cast<int>(pictures.size());
    QTemporaryDir scratch;
    const QString folder = scratch.filePath("pictures");
    if (!linkFolder(folder, pictures, count))
        return 1;
    const QSize cell = cellFor(count);
    std::fprintf(stderr, "%d pictures, cells of %d x %d, %d cores\n", count, cell.width(),
                 cell.height(), QThread::idealThreadCount());

    // One round of each reads every file once, so all three find them in the page cache.
    (void)turboPerSecond(pictures);
    const double limit = turboPerSecond(pictures);
    const double vips = vipsPerSecond(pictures, cell);
    const double cold = buildSeconds(folder);
    std::fprintf(stderr, "  cold build %.3f s; events waited at most %.0f ms\n", cold,
                 g_longestStallMs);

    // One bitmap puts the cache in use; the next build fills it, the one after is warm.
    QImage seed(cell, QImage::Format_RGB32);
    seed.fill(Qt::gray);
    const QString mini = thumbnailCacheFolder(folder);
    if (!QDir().mkpath(mini) || !seed.save(thumbnailCacheFile(folder + "/p00000.jpg"), "BMP"))
        return 1;
    const double filling = buildSeconds(folder);
    const double warm = buildSeconds(folder);
    std::fprintf(stderr, "  build that fills the cache %.3f s\n", filling);

    std::printf("overview cold pictures=%d ours_per_s=%.1f limit_per_s=%.1f vips_per_s=%.1f\n",
                count, cold > 0 ? count / cold : 0, limit, vips);
    std::printf("overview warm pictures=%d seconds=%.3f\n", count, warm);
    std::fflush(stdout);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--memory", dir, "2000"});
    const bool memoryDone = child.waitForFinished(600000) && child.exitCode() == 0;
    // The big folder in a process of its own, so that its peak memory is its own.
    QProcess big;
    big.setProcessChannelMode(QProcess::ForwardedChannels);
    big.start(QCoreApplication::applicationFilePath(), {"--big", dir});
    const bool bigDone = big.waitForFinished(900000) && big.exitCode() == 0;
    return memoryDone && bigDone && cold > 0 && warm > 0 ? 0 : 1;
}

// The overview of a phone's folder: `count` HEIC pictures, linked under the names today's
// lists take; the program tells the kind by the content.
int heicRun(const QString &dir, int count)
{
    const QStringList pictures = filesOf(dir, "*.heic");
    if (pictures.isEmpty() || count < 2) {
        std::fprintf(stderr, "usage: overview --heic DIR [N] (a folder of HEIC files)\n");
        return 1;
    }
    QTemporaryDir scratch;
    const QString folder = scratch.filePath("pictures");
    if (!linkFolder(folder, pictures, count))
        return 1;
    // vipsthumbnail names its output after its input: the links have a name each.
    const QStringList linked = filesOf(folder);
    const QSize cell = cellFor(count);
    std::fprintf(stderr, "%d pictures (of %lld HEIC files), cells of %d x %d, %d cores\n", count,
                 qlonglong(pictures.size()), cell.width(), cell.height(),
                 QThread::idealThreadCount());
    // Each round runs the three in turn, so that a slow moment of the machine hits them alike;
    // a build without "Mini" writes none, so every build is cold.
    constexpr int kRounds = 5;
    std::vector<double> limit;
    std::vector<double> vips;
    std::vector<double> ours;
    (void)heifPerSecond(pictures, count, cell);
    for (int round = 0; round < kRounds; ++round) {
        limit.push_back(heifPerSecond(pictures, count, cell));
        vips.push_back(vipsPerSecond(linked, cell));
        const double cold = buildSeconds(folder);
        ours.push_back(cold > 0 ? count / cold : 0);
        std::fprintf(stderr, "  cold build %.3f s; events waited at most %.0f ms\n", cold,
                     g_longestStallMs);
    }
    std::printf("phone heic_overview pictures=%d ours_per_s=%.1f limit_per_s=%.1f "
                "vips_per_s=%.1f\n",
                count, median(ours), median(limit), median(vips));
    return *std::min_element(ours.begin(), ours.end()) > 0 && median(limit) > 0 ? 0 : 1;
}

// --- The big folder --------------------------------------------------------------------------

// Lets events run for `milliseconds`. A timer wakes the wait, which sleeps until an event comes.
void waitMilliseconds(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(5);
    waitWhile([&] { return clock.elapsed() < milliseconds; });
}

// A key pressed and released on the overview, as the keyboard sends it.
void pressKey(Form2 &overview, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&overview, &press);
    QApplication::sendEvent(&overview, &release);
}

// The thumbnails whose centre lies in the window, with that centre in window pixels.
std::vector<std::pair<int, QPoint>> cellsInView(Form2 &overview)
{
    std::vector<std::pair<int, QPoint>> cells;
    const QRect window = overview.rect();
    for (int i = 0; i < PictureCount && i < overview.Pic.size(); ++i) {
        PictureBox *box = overview.Pic[i];
        if (!box->isVisible())
            continue;
        const QPoint centre = box->mapTo(&overview, box->rect().center());
        if (window.contains(centre))
            cells.emplace_back(i, centre);
    }
    return cells;
}

// How many of `cells` the screen shows still empty: the thumbnails' background at the centre
// and around it, where every picture of the corpus has something of its own.
int emptyCells(Form2 &overview, const std::vector<std::pair<int, QPoint>> &cells)
{
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(overview.winId()).toImage();
    const QSize cell = overview.grid().cell;
    const auto isBackground = [&shown](QPoint at) {
        const QColor colour = shown.pixelColor(at);
        const QColor &background = Form2::BackgroundColor;
        return std::abs(colour.red() - background.red()) < 6 &&
               std::abs(colour.green() - background.green()) < 6 &&
               std::abs(colour.blue() - background.blue()) < 6;
    };
    int empty = 0;
    for (const auto &[index, centre] : cells) {
        bool drawn = false;
        for (const QPoint offset :
             {QPoint(0, 0), QPoint(cell.width() / 8, 0), QPoint(-cell.width() / 8, 0),
              QPoint(0, cell.height() / 6), QPoint(0, -cell.height() / 6)}) {
            const QPoint at = (centre + offset) * shown.devicePixelRatio();
            if (shown.rect().contains(at) && !isBackground(at))
                drawn = true;
        }
        empty += drawn ? 0 : 1;
    }
    return empty;
}

// Milliseconds from now until the screen shows every cell in view drawn; negative after
// `limitMs` without.
double msUntilDrawn(Form2 &overview, const QElapsedTimer &since, int limitMs)
{
    const auto cells = cellsInView(overview);
    for (;;) {
        DoEvents();
        if (emptyCells(overview, cells) == 0)
            return since.nsecsElapsed() / 1e6;
        if (since.elapsed() > limitMs)
            return -1;
        QThread::msleep(2);
    }
}

// The better of two runs; the build has read every file into the page cache already.
double bestTurboSeconds(const std::vector<CellDecode> &decodes)
{
    return std::min(turboSeconds(decodes), turboSeconds(decodes));
}

int bigRun(const QString &dir)
{
    constexpr int Count = 10000;
    const QStringList pictures = filesOf(dir);
    QTemporaryDir scratch;
    const QString folder = scratch.filePath("pictures");
    if (pictures.isEmpty() || !linkFolder(folder, pictures, Count)) {
        std::fprintf(stderr, "usage: overview --big DIR (a folder of JPEGs)\n");
        return 1;
    }
    // The files into the page cache, as for the other builds.
    for (const QString &path : pictures) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            (void)file.readAll();
    }
    StallProbe stall;
    QElapsedTimer clock;
    Form2 &overview = buildUntilHandedOver(folder, clock, stall);
    const double handedOver = clock.nsecsElapsed() / 1e9;
    const auto firstCells = cellsInView(overview);
    const int emptyAtFirst = emptyCells(overview, firstCells);
    // The first screen is there once the screen shows every cell in view drawn.
    const double firstScreen = msUntilDrawn(overview, clock, 600000) / 1e3;
    std::fprintf(stderr,
                 "  BuildDone after %.3f s with %d of %zu cells in view still empty; all drawn "
                 "after %.3f s\n",
                 handedOver, emptyAtFirst, firstCells.size(), firstScreen);
    waitWhile([&] { return overview.building() && clock.elapsed() < 600000; });
    const double all = clock.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "  every thumbnail after %.3f s\n", all);
    // The last place in view; -1 for none.
    const auto lastShown = [&overview] {
        const auto cells = cellsInView(overview);
        return cells.empty() ? -1 : cells.back().first;
    };
    // From the first page to the last, a page at a time as fast as the keys repeat.
    for (int step = 0; step < Count && lastShown() < PictureCount - 1; ++step) {
        pressKey(overview, Qt::Key_PageDown);
        waitMilliseconds(30);
    }
    const bool reachedEnd = lastShown() == PictureCount - 1;
    stall.stop();
    const long peak = peakMegabytes();

    // A page a second from the top: the new page's cells on the screen.
    pressKey(overview, Qt::Key_Home);
    waitMilliseconds(1000);
    std::vector<double> pageMs;
    for (int page = 0; page < 10; ++page) {
        QElapsedTimer since;
        since.start();
        pressKey(overview, Qt::Key_PageDown);
        pageMs.push_back(msUntilDrawn(overview, since, 5000));
        waitMilliseconds(std::max(0, 1000 - int(since.elapsed())));
    }
    const QSize cell = overview.grid().cell * overview.devicePixelRatioF();
    const int inView = int(firstCells.size());
    overview.backToPanel();
    DoEvents();

    const int lastInView = firstCells.empty() ? -1 : firstCells.back().first;
    const std::vector<CellDecode> allDecodes = cellDecodes(pictures, 0, Count - 1, cell);
    const auto thumbnails = std::count_if(allDecodes.begin(), allDecodes.end(),
                                          [](const CellDecode &d) { return d.thumbnail; });
    std::fprintf(stderr, "  %lld of %d cells from their embedded thumbnail\n",
                 qlonglong(thumbnails), Count);
    const double firstLimit = bestTurboSeconds(cellDecodes(pictures, 0, lastInView, cell));
    const double limit = bestTurboSeconds(allDecodes);
    std::fprintf(stderr, "  %d cells of %d x %d in view; last page %sreached\n", inView,
                 cell.width(), cell.height(), reachedEnd ? "" : "NOT ");
    std::printf("overview big pictures=%d first_screen_s=%.3f first_limit_s=%.3f all_s=%.3f "
                "limit_s=%.3f peak_mb=%ld stall_ms=%.0f\n",
                Count, firstScreen, firstLimit, all, limit, peak, stall.longestMs());
    const double worst = *std::max_element(pageMs.begin(), pageMs.end());
    const bool allDrawn = std::find(pageMs.begin(), pageMs.end(), -1.0) == pageMs.end();
    std::printf("overview big_pages pages=%zu median_ms=%.0f worst_ms=%.0f%s\n", pageMs.size(),
                median(pageMs), allDrawn ? worst : -1.0, allDrawn ? "" : " (a page not drawn)");
    return firstScreen > 0 && reachedEnd && allDrawn ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // The process settings of the program's own main().
    prepareProcess();
    PrivateXvfb xvfb;
    if (!xvfb.startUnlessDisplay("1920x1080x24"))
        return 1;
    QApplication app(argc, argv);
    QTemporaryDir appDir;
    AppDir = appDir.path() + "/";
    SetName = "Set1";
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == "--memory")
        return memoryRun(args.value(1), args.value(2).toInt());
    if (args.value(0) == "--big")
        return bigRun(args.value(1));
    if (args.value(0) == "--heic")
        return heicRun(args.value(1), args.size() > 2 ? args.value(2).toInt() : 300);
    return fullRun(args.value(0));
}
