// SPDX-License-Identifier: GPL-3.0-or-later
// A video in a running show at 1920 x 1080: the time from the show's tick to the video's first
// frame painted on the show surface, and the frames painted per second while the tick's
// blocking FadeToVideoSound runs, while the video plays on, and during the fade back
// (FadeToMusic). The show has background music playing, so the fades drive two devices.
//
//   cmake --build build --target bench_show_video
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/show_video [runs]
// Needs an X server; the video is a 720 x 576, 25 fps MPEG-2 file with sound.

#include "eventloop.h"
#include "ffmpegmedia.h"
#include "median.h"

#include "app/module1.h"
#include "panel/form1.h"
#include "platform/events.h"
#include "platform/mci.h"
#include "platform/picturebox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

namespace {

constexpr int kFfmpegMs = 120000;

bool makeMedia(const QTemporaryDir &dir)
{
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    return picture.save(dir.filePath("1.jpg")) &&
           makePalMpeg2(dir.filePath("2.mpg"), 14, "sine=frequency=440:duration=14", kFfmpegMs) &&
           runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=330:duration=60", "-c:a", "libmp3lame",
                      "-b:a", "96k", dir.filePath("Musik.mp3")},
                     kFfmpegMs);
}

// Times of the paints of the show surface that carry a video frame.
class PaintClock : public QObject
{
public:
    PaintClock(QObject *parent, const QElapsedTimer &clock) : QObject(parent), m_clock(clock) {}
    std::vector<qint64> paints; // ns on the clock

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && static_cast<PictureBox *>(watched)->hasVideoFrame())
            paints.push_back(m_clock.nsecsElapsed());
        return false;
    }

private:
    const QElapsedTimer &m_clock;
};

double perSecond(const std::vector<qint64> &paints, qint64 from, qint64 to)
{
    const auto n =
        std::count_if(paints.begin(), paints.end(), [&](qint64 t) { return t >= from && t < to; });
    return n / ((to - from) / 1e9);
}

// Loads the show over the folder and runs it with its ticks held back.
Form1 &startShow(const QString &folder)
{
    setCommandLine(folder + " P=30 V=1 M=1");
    Form1 &form = Form1::instance();
    form.Reload();
    form.Run_Click();
    form.Timer1->setEnabled(false);
    return form;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    mciSetAudioOutput(QStringLiteral("null"));
    QTemporaryDir dir, appDir;
    if (!dir.isValid() || !appDir.isValid() || !makeMedia(dir)) {
        std::fprintf(stderr, "ffmpeg could not make the media\n");
        return 1;
    }
    AppDir = appDir.path() + "/";
    SetName = "Set1";

    Form1 &form = startShow(dir.path());
    runEvents(2500); // the music timer's first tick starts the title
    QElapsedTimer clock;
    clock.start();
    PaintClock paints(&form, clock);
    form.Pic2->installEventFilter(&paints);
    std::printf("show at %dx%d, music playing: %s\n", form.Pic2->width(), form.Pic2->height(),
                mciDeviceState("AUDIO").open ? "yes" : "no");

    // Tick to first frame. Each run goes back to the picture, then the tick opens the video.
    std::vector<double> firstFrame;
    std::vector<double> fadeRates;
    std::vector<double> playRates;
    std::vector<double> backRates;
    std::vector<double> fadeFrames, playFrames, backFrames;
    qint64 dropped = 0;
    auto presented = [] { return mciDeviceState("VIDEO").framesPresented; };
    for (int run = 0; run < runs; ++run) {
        form.ShowPos = 0;
        form.IsVideo = 0;
        paints.paints.clear();
        const qint64 tick = clock.nsecsElapsed();
        const qint64 droppedBefore = mciDeviceState("VIDEO").framesDropped;
        const quint64 framesBefore = presented();
        form.Timer1->fire();
        const qint64 tickEnd = clock.nsecsElapsed();
        const quint64 framesAtTickEnd = presented();
        form.Timer1->setEnabled(false);
        form.Timer4->setEnabled(false);
        if (paints.paints.empty()) {
            std::printf("run %d: no video frame painted during the tick\n", run);
            return 1;
        }
        const qint64 first = paints.paints.front();
        firstFrame.push_back((first - tick) / 1e6);
        fadeRates.push_back(perSecond(paints.paints, first, tickEnd));
        fadeFrames.push_back((framesAtTickEnd - framesBefore) / ((tickEnd - first) / 1e9));
        runEvents(3000);
        const qint64 playEnd = clock.nsecsElapsed();
        const quint64 framesAtPlayEnd = presented();
        playRates.push_back(perSecond(paints.paints, tickEnd, playEnd));
        playFrames.push_back((framesAtPlayEnd - framesAtTickEnd) / ((playEnd - tickEnd) / 1e9));
        form.Timer4_Timer();
        const qint64 backEnd = clock.nsecsElapsed();
        backRates.push_back(perSecond(paints.paints, playEnd, backEnd));
        backFrames.push_back((presented() - framesAtPlayEnd) / ((backEnd - playEnd) / 1e9));
        dropped += mciDeviceState("VIDEO").framesDropped - droppedBefore;
        mciSendString("stop VIDEO");
        mciSendString("close VIDEO");
        runEvents(200);
    }
    const auto [minFirst, maxFirst] = std::minmax_element(firstFrame.begin(), firstFrame.end());
    std::printf("tick to first video frame painted, %d runs: median %.1f ms, min %.1f ms, max "
                "%.1f ms (goal: under 150 ms)\n",
                runs, median(firstFrame), *minFirst, *maxFirst);
    // New frames handed to the show surface, and paints of the surface with a video frame.
    auto rates = [](const char *phase, const std::vector<double> &frames,
                    const std::vector<double> &painted) {
        std::printf("%s: new frames presented per second median %.1f, lowest %.1f; paints per "
                    "second median %.1f (goal: at least 24 frames/s)\n",
                    phase, median(frames), *std::min_element(frames.begin(), frames.end()),
                    median(painted));
    };
    rates("during FadeToVideoSound (blocking, 2 s)", fadeFrames, fadeRates);
    rates("after it, the event loop running (3 s)", playFrames, playRates);
    rates("during FadeToMusic (blocking, 1 s)", backFrames, backRates);
    std::printf("frames dropped by libmpv over all runs: %lld\n", static_cast<long long>(dropped));
    const QStringList errors = mciLoggedErrors();
    for (const QString &e : errors)
        std::printf("libmpv error: %s\n", qPrintable(e));
    mciShutdown();
    return errors.isEmpty() ? 0 : 1;
}
