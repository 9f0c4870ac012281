// SPDX-License-Identifier: GPL-3.0-or-later
// A 720 x 576, 25 fps MPEG-2 video painted full screen at 1920 x 1080 for 10 s: frames that
// reached the screen per second, frames dropped, and CPU used, beside the mpv player playing
// the same file to the same size (its software X11 output) in the same run.
//
//   cmake --build build --target bench_mci_play
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/mci_play
// Needs an X server (it measures real presentation); mpv must be installed for the reference.

#include "eventloop.h"
#include "ffmpegmedia.h"
#include "mpvreference.h"

#include "platform/events.h"
#include "platform/mci.h"
#include "platform/picturebox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScreen>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>

namespace {

// The measured playing time, given both to our own player and to mpv so that their figures
// compare.
constexpr int kSeconds = 10;
constexpr int kSleepSeconds = 2;

// Counts the paints of a box that carry a video frame.
class PaintCounter : public QObject
{
public:
    using QObject::QObject;
    int paints = 0;

protected:
    // The cast is unchecked, so this filter may be installed on a PictureBox only. It counts
    // before the box handles the event and returns false, so the box still paints.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && static_cast<PictureBox *>(watched)->hasVideoFrame())
            ++paints;
        return false;
    }
};

void report(const MpvDeviceState &after, const MpvDeviceState &before, int paints, double wall,
            double cpu, const char *phase)
{
    const auto rendered = after.framesRendered - before.framesRendered;
    const auto presented = after.framesPresented - before.framesPresented;
    std::printf("fotoreel, %s: %.1f frames/s painted (%d paints, %llu rendered, %llu handed to "
                "the box, %lld dropped by libmpv) over %.1f s; CPU %.2f cores\n",
                phase, paints / wall, paints, static_cast<unsigned long long>(rendered),
                static_cast<unsigned long long>(presented),
                static_cast<long long>(after.framesDropped - before.framesDropped), wall,
                cpu / wall);
}

void measureOurs(const QString &file)
{
    QWidget window;
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    auto *box = new PictureBox(&window);
    const double tpp = 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    // At 96 logical dots per inch `tpp` is 15, so the box gets a width of 28800 and a height of
    // 16200 in the units Move takes.
    box->Move(0, 0, 1920 * tpp, 1080 * tpp);
    // Declared after `window`, its parent, so that it is destroyed first and leaves the parent's
    // list of children; in the other order the window would delete an object on the stack.
    PaintCounter counter(&window);
    box->installEventFilter(&counter);
    window.show();
    runEvents(500);

    mciSendString(QStringLiteral("open %1 alias VIDEO parent %2 style child")
                      .arg(shortPath(file))
                      .arg(box->hWnd()));
    mciSendString(QStringLiteral(" put VIDEO window at 0 0 1920 1080"));
    // The baselines are taken between opening and playing, which keeps the cost of the open and
    // the paints it causes out of the figures.
    const MpvDeviceState before = mciDeviceState(QStringLiteral("VIDEO"));
    const int paintsBefore = counter.paints;
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    clock.start();
    mciSendString(QStringLiteral("play VIDEO"));
    runEvents(kSeconds * 1000);
    // The time that really passed, which can exceed kSeconds when the last events run long.
    const double wall = clock.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    const MpvDeviceState after = mciDeviceState(QStringLiteral("VIDEO"));
    report(after, before, counter.paints - paintsBefore, wall, cpu, "event loop");

    // The cross-fades: volume commands between blocking 4 ms sleeps, no event running.
    const MpvDeviceState sleepBefore = mciDeviceState(QStringLiteral("VIDEO"));
    const int sleepPaints = counter.paints;
    const double sleepCpu = cpuSeconds(RUSAGE_SELF);
    clock.restart();
    // The clock ends the loop, not `i`; the volume climbs from 0 to 500 and would then start again
    // at 0. Paints counted here can come only from inside the two calls of the body.
    for (int i = 0; clock.elapsed() < kSleepSeconds * 1000; ++i) {
        mciSendString(QStringLiteral("setaudio VIDEO volume to %1").arg(i % 501));
        Sleep(4);
    }
    report(mciDeviceState(QStringLiteral("VIDEO")), sleepBefore, counter.paints - sleepPaints,
           clock.nsecsElapsed() / 1e9, cpuSeconds(RUSAGE_SELF) - sleepCpu, "blocking Sleep(4)");
    mciSendString(QStringLiteral("close VIDEO"));
}

void measureMpv(const QString &file, const QString &scriptPath)
{
    const MpvFigures mpv = playWithMpv(file, scriptPath, kSeconds);
    if (!mpv.ok) {
        // A missing or failing mpv costs only the reference line; the exit code stays as it is.
        std::printf("mpv: %s\n", qPrintable(mpv.failure));
        return;
    }
    std::printf("mpv (vo=x11): %.1f frames/s shown (%s dropped, %s dropped by the decoder) over "
                "%.1f s of playing; CPU %.2f cores (process start included)\n",
                mpv.framesPerSecond, qPrintable(mpv.dropped), qPrintable(mpv.decoderDropped),
                mpv.played, mpv.cores);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Has to follow the QApplication, whose constructor takes the locale from the environment on
    // Unix; libmpv needs the "C" number format.
    std::setlocale(LC_NUMERIC, "C");
    mciSetAudioOutput(QStringLiteral("null"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pal.mpg"));
    // 10 + 2 + 3 = 15 s, so the video outlasts both measured phases and does not end during the
    // second.
    const int videoSeconds = kSeconds + kSleepSeconds + 3;
    if (!dir.isValid() ||
        !makePalMpeg2(file, videoSeconds, QStringLiteral("sine=duration=%1").arg(videoSeconds),
                      60000)) {
        std::fprintf(stderr, "ffmpeg could not make the test video\n");
        return 1;
    }
    std::printf("720x576 25 fps MPEG-2 painted at 1920x1080 (goal: at least 24 frames/s, none "
                "dropped, under one core)\n");
    // One after the other, so that the two players do not compete for the cores.
    measureOurs(file);
    measureMpv(file, dir.filePath(QStringLiteral("mpv_stats.lua")));
    const QStringList errors = mciLoggedErrors();
    for (const QString &e : errors)
        std::printf("libmpv error: %s\n", qPrintable(e));
    // Only errors logged by libmpv fail the run; the goal printed above is for the reader and is
    // not tested.
    return errors.isEmpty() ? 0 : 1;
}
