// SPDX-License-Identifier: GPL-3.0-or-later
// Phone videos in a running show at 1920 x 1080: a 1080p H.264 MP4 and a 4K HEVC MOV at 30 fps,
// each as filmed across (no rotation) and held upright (a display rotation of 90 degrees, which
// the media layer turns with a video filter). For each, the frames handed to the show surface
// per second, the frames libmpv dropped and the CPU used, beside the mpv player playing the same
// file to the same size in the same run:
//
//   phone video file=NAME fps=… dropped=… cores=… mpv_cores=… mpv_fps=… mpv_dropped=…
//
//   cmake --build build --target bench_phone_video
//   taskset -c 0-9 build/bench/phone_video [seconds]
// Starts its own Xvfb of 1920 x 1080 when DISPLAY is unset; mpv must be installed for the
// reference (Debian package mpv).

#include "eventloop.h"
#include "ffmpegmedia.h"
#include "mpvreference.h"
#include "privatexvfb.h"

#include "app/module1.h"
#include "panel/form1.h"
#include "platform/events.h"
#include "platform/mci.h"
#include "platform/picturebox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <sched.h>

#include <clocale>
#include <cstdio>

namespace {

// Encoding 12 s of 4K HEVC takes about a minute on one core.
constexpr int kFfmpegMs = 600000;

struct PhoneVideo
{
    const char *name;
    const char *codec; // the encoder and its options
    const char *size;
    const char *bitrate; // what phones write at this size
    int rotation;
};

// Bit rates as phones record them: about 17 Mbit/s for 1080p H.264, 40 Mbit/s for 4K HEVC.
const PhoneVideo kVideos[] = {
    {"h264_1080p.mp4", "libx264", "1920x1080", "17M", 0},
    {"h264_1080p_upright.mp4", "libx264", "1920x1080", "17M", 90},
    {"hevc_4k.mov", "libx265", "3840x2160", "40M", 0},
    {"hevc_4k_upright.mov", "libx265", "3840x2160", "40M", 90},
};

// ffmpeg's moving test picture with an AAC sine tone, then the rotation given while copying, as
// phones' files are made.
bool makePhoneVideo(const PhoneVideo &video, const QString &path, int seconds)
{
    const bool hevc = QByteArray(video.codec) == "libx265";
    const QString muxer = hevc ? QStringLiteral("mov") : QStringLiteral("mp4");
    const QString stored = path + QStringLiteral(".stored.") + muxer;
    const QString picture = QStringLiteral("testsrc2=size=%1:rate=30:duration=%2")
                                .arg(QLatin1String(video.size))
                                .arg(seconds);
    const QString sound =
        QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds);
    QStringList encode{"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", sound};
    encode += {"-c:v", video.codec, "-preset", "ultrafast", "-b:v", video.bitrate};
    encode += {"-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k"};
    if (hevc)
        encode += {"-x265-params", "log-level=error", "-tag:v", "hvc1"};
    encode += {"-f", muxer, stored};
    QStringList rotate{"-i", stored, "-c", "copy"};
    rotate += {"-metadata:s:v:0", QStringLiteral("rotate=%1").arg(video.rotation)};
    rotate += {"-f", muxer, path};
    const bool made = runFfmpeg(encode, kFfmpegMs) && runFfmpeg(rotate, kFfmpegMs);
    QFile::remove(stored);
    return made;
}

// The cores this process may run on, as "N (list)".
QString allowedCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return QStringLiteral("?");
    QStringList cores;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &set))
            cores << QString::number(i);
    return QStringLiteral("%1 (%2)").arg(cores.size()).arg(cores.join(QLatin1Char(',')));
}

struct OurFigures
{
    double framesPerSecond = 0;
    qint64 dropped = 0;
    double cores = 0;
};

// The show steps from the picture before to the video at `index` of the list and plays it;
// measured over `seconds` once the tick (with its blocking fade) is done.
OurFigures playInShow(Form1 &form, int index, int seconds)
{
    form.ShowPos = index - 1;
    form.IsVideo = 0;
    form.Timer1->fire();
    form.Timer1->setEnabled(false);
    form.Timer4->setEnabled(false);
    const MpvDeviceState before = mciDeviceState(QStringLiteral("VIDEO"));
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    clock.start();
    runEvents(seconds * 1000);
    const double wall = clock.nsecsElapsed() / 1e9;
    const MpvDeviceState after = mciDeviceState(QStringLiteral("VIDEO"));
    OurFigures figures;
    figures.framesPerSecond = (after.framesPresented - before.framesPresented) / wall;
    figures.dropped = after.framesDropped - before.framesDropped;
    figures.cores = (cpuSeconds(RUSAGE_SELF) - cpuBefore) / wall;
    mciSendString(QStringLiteral("stop VIDEO"));
    mciSendString(QStringLiteral("close VIDEO"));
    runEvents(300);
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    PrivateXvfb xvfb;
    if (!xvfb.startUnlessDisplay("1920x1080x24"))
        return 1;
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int seconds = argc > 1 ? std::max(2, atoi(argv[1])) : 8;
    mciSetAudioOutput(QStringLiteral("null"));
    QTemporaryDir dir, appDir;
    if (!dir.isValid() || !appDir.isValid())
        return 1;
    // The picture the show starts with, then the videos in list order. They are named ".mpg"
    // for the lists; libmpv goes by the content. The fade into a video takes 2 s, so each
    // file runs that much longer than it is measured.
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    if (!picture.save(dir.filePath(QStringLiteral("1.jpg"))))
        return 1;
    for (int i = 0; i < int(std::size(kVideos)); ++i) {
        if (!makePhoneVideo(kVideos[i], dir.filePath(QStringLiteral("%1.mpg").arg(i + 2)),
                            seconds + 4)) {
            std::fprintf(stderr, "ffmpeg could not make %s\n", kVideos[i].name);
            return 1;
        }
    }
    AppDir = appDir.path() + "/";
    SetName = QStringLiteral("Set1");
    setCommandLine(dir.path() + QStringLiteral(" P=60 V=1 M=0"));
    Form1 &form = Form1::instance();
    form.Reload();
    form.Run_Click();
    form.Timer1->setEnabled(false);
    runEvents(1000);
    std::printf("phone videos in the show at %dx%d, %d s each, on cores %s (goal: 30 fps, none "
                "dropped)\n",
                form.Pic2->width(), form.Pic2->height(), seconds, qPrintable(allowedCores()));
    for (int i = 0; i < int(std::size(kVideos)); ++i) {
        const QString file = dir.filePath(QStringLiteral("%1.mpg").arg(i + 2));
        const OurFigures ours = playInShow(form, i + 1, seconds);
        const MpvFigures mpv =
            playWithMpv(file, dir.filePath(QStringLiteral("mpv_stats.lua")), seconds);
        std::printf("phone video file=%s fps=%.1f dropped=%lld cores=%.2f mpv_cores=%s "
                    "mpv_fps=%s mpv_dropped=%s\n",
                    kVideos[i].name, ours.framesPerSecond, static_cast<long long>(ours.dropped),
                    ours.cores, mpv.ok ? qPrintable(QString::number(mpv.cores, 'f', 2)) : "-",
                    mpv.ok ? qPrintable(QString::number(mpv.framesPerSecond, 'f', 1)) : "-",
                    mpv.ok ? qPrintable(mpv.dropped) : "-");
        if (!mpv.ok)
            std::printf("mpv: %s\n", qPrintable(mpv.failure));
        std::fflush(stdout);
    }
    const QStringList errors = mciLoggedErrors();
    for (const QString &e : errors)
        std::printf("libmpv error: %s\n", qPrintable(e));
    mciShutdown();
    return errors.isEmpty() ? 0 : 1;
}
