// SPDX-License-Identifier: GPL-3.0-or-later
// The show saved as a video file, against ffmpeg encoding as many frames of a still picture.
//
//   export [--pictures DIR] [--sizes 1920x1080,3840x2160] [--fps N] [--encoder-seconds S]
//
// The show: 20 camera-size JPEGs (the first 20 of DIR, or pictures made by the corpus script
// ../shared/corpus/make_corpus.sh beside the project), pause 3, the effects in turn, one video
// of 5 s with sound, two titles of music. For each size the real program exports it
// (`fotoreel FOLDER P=3 D=0 V=1 M=1 --export FILE --size WxH --fps N`, without a display and
// with a home folder of its own) while its wall time and peak memory are taken (wait4: the
// child and its children). Beside it ffmpeg encodes the same number of frames of the first
// picture, decoded once and repeated by the loop filter, at the same size, rate and x264
// settings. Prints
//   export size=WxH show_s=<file's length> ours_s=<wall> ffmpeg_still_s=<wall> peak_mb=<MB>
// and ffmpeg's own peak memory in that run (`ffmpeg_still size=… frames=… peak_mb=…`).
// After that, the encoder alone: S seconds (default 10) of a moving picture encoded in this
// process through VideoFile, and the same frames piped raw into the ffmpeg program:
//   encoder size=WxH frames=N inprocess_fps=… pipe_fps=…
// Goals at 1920 x 1080: ours_s at most show_s / 5 and at most 1.5 x ffmpeg_still_s, peak_mb
// under 500; at 3840 x 2160 ours_s at most show_s.

#include "export/videofile.h"
#include "ffmpegmedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kPictures = 20;
constexpr int kVideoSeconds = 5;
constexpr int kFfmpegMs = 600000;
// The x264 settings of the program's encoder (export/mp4encoder.cpp).
const QStringList kX264Arguments{
    "-c:v",     "libx264",  "-preset",   "veryfast",     "-crf",
    "20",       "-threads", "6",         "-x264-params", "rc-lookahead=5",
    "-pix_fmt", "yuv420p",  "-movflags", "+faststart"};

// A child's end: whether it exited with 0, its wall time and its peak resident size (its own
// or a child's of its, whichever was larger).
struct Run
{
    bool ok = false;
    double seconds = 0;
    double peakMb = 0;
};

// Starts `program` with `arguments` and `environment`, its standard input from `input` (-1:
// /dev/null) and its output into the files `output` and `errors`; its pid or -1.
pid_t spawn(const QString &program, const QStringList &arguments, const QStringList &environment,
            int input, const QString &output, const QString &errors)
{
    QList<QByteArray> strings{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        strings << argument.toLocal8Bit();
    QList<QByteArray> environmentStrings;
    for (const QString &entry : environment)
        environmentStrings << entry.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &string : strings)
        argv.push_back(string.data());
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (QByteArray &string : environmentStrings)
        envp.push_back(string.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const QByteArray out = QFile::encodeName(output);
    const QByteArray err = QFile::encodeName(errors);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

Run waitFor(pid_t pid, const QElapsedTimer &clock)
{
    Run run;
    int status = 0;
    struct rusage usage = {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMb = usage.ru_maxrss / 1024.0;
    return run;
}

Run runChild(const QString &program, const QStringList &arguments, const QStringList &environment,
             const QString &output, const QString &errors)
{
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = spawn(program, arguments, environment, -1, output, errors);
    return pid < 0 ? Run{} : waitFor(pid, clock);
}

QStringList systemEnvironment()
{
    return QProcessEnvironment::systemEnvironment().toStringList();
}

// The corpus script beside the project (in ../shared/corpus/), from the source folder or the
// folder above it (a worktree).
QString corpusScript()
{
    for (const char *up : {"/../shared", "/../../shared"}) {
        const QString script =
            QDir::cleanPath(QStringLiteral(FOTOREEL_SOURCE_DIR) + up + "/corpus/make_corpus.sh");
        if (QFileInfo::exists(script))
            return script;
    }
    return {};
}

// The first kPictures JPEGs of `pictures`, or of pictures the corpus script makes in `work`.
QStringList cameraPictures(QString pictures, const QString &work)
{
    if (pictures.isEmpty()) {
        const QString script = corpusScript();
        if (script.isEmpty()) {
            std::fprintf(stderr, "no corpus script in ../shared/corpus; give --pictures DIR\n");
            return {};
        }
        std::printf("making %d camera pictures with %s …\n", kPictures, qPrintable(script));
        std::fflush(stdout);
        const QString out = QDir(work).filePath("corpus");
        // One large picture too: the script's summary expects at least one.
        if (!runChild("bash", {script, out, QString::number(kPictures), "1"}, systemEnvironment(),
                      QDir(work).filePath("corpus.out"), QDir(work).filePath("corpus.err"))
                 .ok)
            return {};
        pictures = out + "/corpus/12mp";
    }
    QStringList files;
    for (const QString &name :
         QDir(pictures).entryList({"*.jpg", "*.JPG"}, QDir::Files, QDir::Name))
        files << QDir(pictures).filePath(name);
    return files.mid(0, kPictures);
}

// The show's folder: the pictures as 01.jpg … 20.jpg (links), the video between them, two
// titles of music.
bool makeShowFolder(const QStringList &pictures, const QString &folder)
{
    for (int i = 0; i < pictures.size(); ++i)
        if (!QFile::link(pictures[i], QDir(folder).filePath(
                                          QString("%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0')))))
            return false;
    const QString video = QDir(folder).filePath("10a.mpg");
    return makePalMpeg2(video, kVideoSeconds,
                        QString("sine=frequency=440:duration=%1").arg(kVideoSeconds), kFfmpegMs) &&
           makeSineMp3(QDir(folder).filePath("Musik1.mp3"), 330, 40, kFfmpegMs) &&
           makeSineMp3(QDir(folder).filePath("Musik2.mp3"), 262, 40, kFfmpegMs);
}

double fileSeconds(const QString &path)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                            "default=noprint_wrappers=1:nokey=1", path});
    probe.waitForFinished(60000);
    return probe.readAllStandardOutput().trimmed().toDouble();
}

QString sizeText(QSize size)
{
    return QString("%1x%2").arg(size.width()).arg(size.height());
}

// The real program's export, without a display and with a home of its own.
Run exportShow(const QString &folder, QSize size, int fps, const QString &work, QString *target)
{
    *target = QDir(work).filePath(QString("show-%1.mp4").arg(sizeText(size)));
    const QString home = QDir(work).filePath("home");
    QDir().mkpath(home);
    QStringList environment;
    for (const QString &entry : systemEnvironment())
        if (!entry.startsWith("DISPLAY=") && !entry.startsWith("WAYLAND_DISPLAY=") &&
            !entry.startsWith("HOME=") && !entry.startsWith("XDG_CONFIG_HOME="))
            environment << entry;
    environment << "HOME=" + home;
    const QString errors = QDir(work).filePath("export.err");
    return runChild(FOTOREEL_BINARY,
                    {folder + "/", "P=3", "D=0", "V=1", "M=1", "--export", *target, "--size",
                     sizeText(size), "--fps", QString::number(fps), "--overwrite"},
                    environment, QDir(work).filePath("export.out"), errors);
}

QString firstLineOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readLine()).trimmed()
                                          : QString();
}

// ffmpeg encoding `frames` frames of `picture` fitted into `size`, decoded once.
Run ffmpegStill(const QString &picture, QSize size, int fps, qint64 frames, const QString &work)
{
    const QString fit = QString("scale=%1:%2:force_original_aspect_ratio=decrease,"
                                "pad=%1:%2:(ow-iw)/2:(oh-ih)/2,loop=loop=-1:size=1:start=0,"
                                "setpts=N/(%3*TB)")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(fps);
    return runChild(
        "ffmpeg",
        QStringList{"-hide_banner", "-loglevel", "error", "-y", "-i", picture, "-vf", fit,
                    "-frames:v", QString::number(frames), "-r", QString::number(fps)} +
            kX264Arguments + QStringList{QDir(work).filePath("still.mp4")},
        systemEnvironment(), QDir(work).filePath("still.out"), QDir(work).filePath("still.err"));
}

// Frame n of a picture moving across the frame by two pixels a frame, as a pan would.
QImage movingFrame(const QImage &picture, int n)
{
    QImage frame(picture.size(), QImage::Format_RGB32);
    QPainter painter(&frame);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const int shift = (2 * n) % picture.width();
    painter.drawImage(-shift, 0, picture);
    painter.drawImage(picture.width() - shift, 0, picture);
    return frame;
}

double inProcessFps(const QImage &picture, int fps, int frames, const QString &work)
{
    VideoFormat format;
    format.size = picture.size();
    format.fps = fps;
    QString error;
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<VideoFile> file =
        VideoFile::create(QDir(work).filePath("inprocess.mp4"), format, &error);
    bool ok = file != nullptr;
    for (int n = 0; ok && n < frames; ++n)
        ok = file->addFrame(movingFrame(picture, n), &error);
    ok = ok && file->finish(true, &error);
    if (!ok) {
        std::fprintf(stderr, "in-process encoding failed: %s\n", qPrintable(error));
        return 0;
    }
    return frames / (clock.nsecsElapsed() / 1e9);
}

// The same frames written raw into the ffmpeg program's standard input.
double pipeFps(const QImage &picture, int fps, int frames, const QString &work)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return 0;
    QElapsedTimer clock;
    clock.start();
    const pid_t pid =
        spawn("ffmpeg",
              QStringList{"-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt",
                          "bgra", "-video_size", sizeText(picture.size()), "-framerate",
                          QString::number(fps), "-i", "-"} +
                  kX264Arguments + QStringList{QDir(work).filePath("pipe.mp4")},
              systemEnvironment(), pipeEnds[0], QDir(work).filePath("pipe.out"),
              QDir(work).filePath("pipe.err"));
    ::close(pipeEnds[0]);
    bool ok = pid > 0;
    for (int n = 0; ok && n < frames; ++n) {
        const QImage frame = movingFrame(picture, n);
        const char *data = reinterpret_cast<const char *>(frame.constBits());
        qsizetype left = frame.sizeInBytes();
        while (ok && left > 0) {
            const ssize_t written = ::write(pipeEnds[1], data, std::size_t(left));
            ok = written > 0 || (written < 0 && errno == EINTR);
            if (written > 0) {
                data += written;
                left -= written;
            }
        }
    }
    ::close(pipeEnds[1]);
    const Run run = pid > 0 ? waitFor(pid, clock) : Run{};
    return ok && run.ok ? frames / run.seconds : 0;
}

QImage fittedPicture(const QString &path, QSize size)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(Qt::black);
    QPainter painter(&frame);
    const QImage fitted = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawImage((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2,
                      fitted);
    return frame;
}

QList<QSize> parseSizes(const QString &text)
{
    QList<QSize> sizes;
    for (const QString &item : text.split(',', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split('x');
        sizes << QSize(parts.value(0).toInt(), parts.value(1).toInt());
    }
    return sizes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const QString &name, const QString &fallback) {
        const qsizetype at = args.indexOf(name);
        return at > 0 ? args.value(at + 1) : fallback;
    };
    const QList<QSize> sizes = parseSizes(option("--sizes", "1920x1080,3840x2160"));
    const int fps = option("--fps", "30").toInt();
    const int encoderFrames = option("--encoder-seconds", "10").toInt() * fps;
    QTemporaryDir work;
    const QString folder = QDir(work.path()).filePath("Schau");
    const QStringList pictures = cameraPictures(option("--pictures", ""), work.path());
    if (!work.isValid() || pictures.size() < kPictures || !QDir().mkpath(folder) ||
        !makeShowFolder(pictures, folder)) {
        std::fprintf(stderr, "could not make the show's folder of %d pictures\n", kPictures);
        return 1;
    }
    bool allExported = true;
    for (const QSize size : sizes) {
        QString target;
        const Run ours = exportShow(folder, size, fps, work.path(), &target);
        // Without a file of the show, its planned length: the pictures' pauses and the video.
        const double showSeconds =
            ours.ok ? fileSeconds(target) : double(kPictures * 3 + kVideoSeconds);
        const Run still =
            ffmpegStill(pictures.first(), size, fps, qint64(showSeconds * fps), work.path());
        if (!ours.ok) {
            allExported = false;
            std::printf("export size=%s failed: %s\n", qPrintable(sizeText(size)),
                        qPrintable(firstLineOf(QDir(work.path()).filePath("export.err"))));
        }
        std::printf("export size=%s show_s=%.1f ours_s=%s ffmpeg_still_s=%.1f peak_mb=%s\n",
                    qPrintable(sizeText(size)), showSeconds,
                    ours.ok ? qPrintable(QString::number(ours.seconds, 'f', 1)) : "failed",
                    still.ok ? still.seconds : 0.0,
                    ours.ok ? qPrintable(QString::number(ours.peakMb, 'f', 0)) : "failed");
        std::printf("ffmpeg_still size=%s frames=%lld peak_mb=%.0f\n", qPrintable(sizeText(size)),
                    qint64(showSeconds * fps), still.peakMb);
        std::fflush(stdout);
    }
    // The encoder alone comes last: a child's peak memory as wait4 gives it includes the memory
    // this process had when it started the child, and encoding here makes this process large.
    for (const QSize size : sizes) {
        const QImage picture = fittedPicture(pictures.first(), size);
        std::printf("encoder size=%s frames=%d inprocess_fps=%.1f pipe_fps=%.1f\n",
                    qPrintable(sizeText(size)), encoderFrames,
                    inProcessFps(picture, fps, encoderFrames, work.path()),
                    pipeFps(picture, fps, encoderFrames, work.path()));
        std::fflush(stdout);
    }
    return allExported ? 0 : 1;
}
