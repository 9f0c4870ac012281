// SPDX-License-Identifier: GPL-3.0-or-later
// Memory of the real program in a long show at 1920 x 1080: 24-megapixel pictures with a video
// and background music, and beside it, at the same time on a second screen, the same pictures
// alone. Both programs run endlessly with scaled waits; their resident set size is sampled
// twice a second.
//
//   show_memory [--minutes M]          default 10
//   show_memory --program PATH         another build of the program, to compare two builds
//                                      side by side (two runs at the same time)
//
// Prints the resident size of each show every half minute (now and its peak so far), then
//   show memory peak_mb=... end_mb=... pictures_only_peak_mb=...
// (peak: the highest resident size the kernel saw, VmHWM; end: the last sample). Starts its
// own X servers; needs Xvfb and ffmpeg.

#include "ffmpegmedia.h"
#include "privatexvfb.h"
#include "procstatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kPictures = 6;
constexpr int kFfmpegMs = 300000;

// A detailed 6000 x 4000 picture as a camera makes it (about 8 MB at quality 90).
bool writeCameraJpeg(const QString &path, int seed)
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    quint32 state = 2463534242u + quint32(seed) * 7919u;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int noise = int(state & 63);
            line[x] = qRgb((x / 13 + seed * 40) % 190 + noise, (y / 9) % 190 + noise,
                           ((x + y) / 17) % 190 + noise);
        }
    }
    return image.save(path, "JPG", 90);
}

// The show's folder (pictures, a video between them, two titles of music) and a folder of the
// same pictures alone.
bool makeFolders(const QString &media, const QString &picturesOnly)
{
    for (int i = 0; i < kPictures; ++i) {
        const QString name = QString("%1.jpg").arg(i < kPictures / 2 ? i + 1 : i + 2);
        if (!writeCameraJpeg(QDir(media).filePath(name), i) ||
            !QFile::copy(QDir(media).filePath(name), QDir(picturesOnly).filePath(name)))
            return false;
    }
    const QString video = QDir(media).filePath(QString("%1.mpg").arg(kPictures / 2 + 1));
    return makePalMpeg2(video, 12, "sine=frequency=440:duration=12", kFfmpegMs) &&
           makeSineMp3(QDir(media).filePath("Musik1.mp3"), 330, 45, kFfmpegMs) &&
           makeSineMp3(QDir(media).filePath("Musik2.mp3"), 262, 45, kFfmpegMs);
}

// A figure of readProcessMemory() in MB; 0 when it was not there (the process is gone).
double megabytes(long kb)
{
    return kb < 0 ? 0 : kb / 1024.0;
}

// One show of the real program on a screen of its own.
struct Show
{
    Show(const char *showName, const QString &showFolder) : name(showName), folder(showFolder) {}
    Show(const Show &) = delete;
    Show &operator=(const Show &) = delete;

    const char *name;
    QString folder;
    PrivateXvfb xvfb;
    QProcess program;
    double peakMb = 0;
    double lastMb = 0;

    bool start(const QString &binary, double waitScale)
    {
        // The server points this process's DISPLAY at itself; the program takes it along.
        if (!xvfb.start("1920x1080x24"))
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("FOTOREEL_WAIT_SCALE", QString::number(waitScale));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(binary, {folder + " P=1 D=0 E=1 V=1 M=1 R=1"});
        return program.waitForStarted(5000);
    }
    void sample()
    {
        const ProcessMemory memory = readProcessMemory(QString::number(program.processId()));
        lastMb = megabytes(memory.residentKb);
        peakMb = std::max(peakMb, megabytes(memory.peakKb));
    }
    ~Show()
    {
        program.terminate();
        if (!program.waitForFinished(5000)) {
            program.kill();
            program.waitForFinished(5000);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = int(args.indexOf("--minutes"));
    const double minutes = at > 0 ? args.value(at + 1).toDouble() : 10.0;
    const int programAt = int(args.indexOf("--program"));
    const QString binary = programAt > 0 ? args.value(programAt + 1) : QString(FOTOREEL_BINARY);
    QTemporaryDir media;
    QTemporaryDir picturesOnly;
    if (!media.isValid() || !picturesOnly.isValid() ||
        !makeFolders(media.path(), picturesOnly.path())) {
        std::fprintf(stderr, "could not make the show's folders\n");
        return 1;
    }
    Show shows[2] = {{"media", media.path() + "/"}, {"pictures", picturesOnly.path() + "/"}};
    for (Show &show : shows)
        if (!show.start(binary, 0.2)) {
            std::fprintf(stderr, "could not start the %s show\n", show.name);
            return 1;
        }
    QElapsedTimer clock;
    clock.start();
    const qint64 endMs = qint64(minutes * 60000);
    qint64 nextReport = 0;
    while (clock.elapsed() < endMs) {
        for (Show &show : shows)
            show.sample();
        if (clock.elapsed() >= nextReport) {
            std::printf("minute %.1f media_rss_mb=%.0f media_peak_mb=%.0f pictures_rss_mb=%.0f "
                        "pictures_peak_mb=%.0f\n",
                        clock.elapsed() / 60000.0, shows[0].lastMb, shows[0].peakMb,
                        shows[1].lastMb, shows[1].peakMb);
            std::fflush(stdout);
            nextReport += 30000;
        }
        for (const Show &show : shows)
            if (show.program.state() != QProcess::Running) {
                std::fprintf(stderr, "the %s show ended early\n", show.name);
                return 1;
            }
        QThread::msleep(500);
    }
    std::printf("show memory peak_mb=%.0f end_mb=%.0f pictures_only_peak_mb=%.0f\n",
                shows[0].peakMb, shows[0].lastMb, shows[1].peakMb);
    return 0;
}
