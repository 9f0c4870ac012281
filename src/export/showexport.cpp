// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/showexport.h"

#include "app/commandline.h"
#include "app/module1.h"
#include "app/options.h"
#include "export/exportmedia.h"
#include "export/exportoptions.h"
#include "export/loudness.h"
#include "export/mediadecoder.h"
#include "export/videofile.h"
#include "meta/filekinds.h"
#include "meta/metafile.h"
#include "panel/form1.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/mci.h"
#include "platform/picturebox.h"
#include "platform/screen.h"
#include "platform/virtualtime.h"
#include "show/transition.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <deque>
#include <unistd.h>

namespace {

// The music fades out over the file's last seconds instead of stopping; the sound is mixed
// this far behind the picture so that the fade can still be laid over it.
constexpr qint64 FinalFadeMs = 2000;
// The second mix goes into the file in pieces of this length.
constexpr qint64 SecondMixPieceMs = 10'000;
// Progress lines at most this often.
constexpr qint64 ProgressEveryMs = 250;

volatile std::sig_atomic_t g_stopRequested = 0;

void requestStop(int)
{
    g_stopRequested = 1;
}

void catchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Standard error carries the one line of failure alone: Qt's notes about the offscreen
// platform (no window masks, no raise) and the like are dropped.
void dropQtMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The progress lines: whole percent of the estimated length, never 100 before the end.
class Progress
{
public:
    Progress() { m_sinceLine.start(); }

    void showTime(qint64 nowMs)
    {
        // The estimate is made once the show has loaded its list, at its first frame.
        if (m_estimatedMs == 0)
            m_estimatedMs = std::max<qint64>(1, estimatedShowMs(Form1::instance()));
        if (m_sinceLine.elapsed() < ProgressEveryMs)
            return;
        m_sinceLine.restart();
        line(std::min<qint64>(99, nowMs * 100 / m_estimatedMs), nowMs / 1000,
             wholeSeconds(m_estimatedMs));
    }

    void done(qint64 endMs)
    {
        line(100, wholeSeconds(endMs), wholeSeconds(endMs));
        if (m_terminal)
            print(stdout, QStringLiteral("\n"));
    }

    // Before a line on standard error: the terminal's line of progress is kept whole.
    void interrupt() const
    {
        if (m_terminal)
            print(stdout, QStringLiteral("\n"));
    }

private:
    static qint64 wholeSeconds(qint64 ms) { return (ms + 999) / 1000; }
    void line(qint64 percent, qint64 seconds, qint64 ofSeconds) const
    {
        print(stdout, QStringLiteral("Fortschritt: %1 % (%2 von %3 s)%4")
                          .arg(percent)
                          .arg(seconds)
                          .arg(ofSeconds)
                          .arg(m_terminal ? '\r' : '\n'));
    }

    qint64 m_estimatedMs = 0;
    bool m_terminal = isatty(STDOUT_FILENO) == 1;
    QElapsedTimer m_sinceLine;
};

// Every frame: the video's frame into its box, every box presented, the window rendered.
class FrameRenderer
{
public:
    FrameRenderer(Form1 &form, QSize size, const ShowRenderHooks &hooks, RenderedShow &result)
        : m_form(form), m_size(size), m_hooks(hooks), m_result(result)
    {
    }

    void operator()(qint64 index)
    {
        if ((m_hooks.cancelled && m_hooks.cancelled()) || g_stopRequested) {
            m_result.cancelled = true;
            VirtualTime::halt();
            return;
        }
        if (m_hooks.beforeFrame)
            m_hooks.beforeFrame();
        PictureBox::presentAllPending();
        QImage &image = unusedImage();
        m_form.render(&image);
        ++m_result.frames;
        QString error;
        if ((m_hooks.frame && !m_hooks.frame(image, index, &error)) ||
            (m_hooks.timePassed && !m_hooks.timePassed(VirtualTime::nowMs(), &error))) {
            m_result.error = error;
            VirtualTime::halt();
        }
    }

private:
    // An image no one else holds any more (the video file's queue keeps the frames it has not
    // encoded yet): drawn into again, a frame costs neither a new image nor the copy that a
    // painter makes of an image that is shared.
    QImage &unusedImage()
    {
        for (QImage &image : m_images)
            if (image.isDetached())
                return image;
        return m_images.emplace_back(m_size, QImage::Format_RGB32);
    }

    Form1 &m_form;
    QSize m_size;
    std::deque<QImage> m_images;
    const ShowRenderHooks &m_hooks;
    RenderedShow &m_result;
};

// A video's length as the export's devices will play it; 0 when it cannot be read.
qint64 videoLengthMs(const QString &path)
{
    MediaDecoder decoder;
    if (decoder.open(path, MediaDecoder::Type::Video) != MediaDecoder::Result::Opened)
        return 0;
    const qint64 statedUs = decoder.statedLengthUs();
    return (statedUs > 0 ? statedUs : decoder.scanDataEndUs(path)) / 1000;
}

// The show as R=1 starts it. The program's first load starts it itself; a later run (in the
// same process) leaves the earlier show, which reloads the window, and starts it anew.
void startShow(Form1 &form, const QStringList &arguments)
{
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        Main(arguments + QStringList{QStringLiteral("R=1")});
        return;
    }
    setCommandLineArguments(arguments);
    if (form.ShowState != 0)
        form.StopShow();
    else
        form.Reload();
    form.Run_Click();
}

} // namespace

bool useExportScreen(const QTemporaryDir &dir, QSize size)
{
    const QString path = dir.filePath(QStringLiteral("screen.json"));
    QFile file(path);
    const QByteArray config = QStringLiteral(R"({"screens": [{"name": "Export", "x": 0, "y": 0, )"
                                             R"("width": %1, "height": %2, "logicalDpi": 96, )"
                                             R"("logicalBaseDpi": 96, "dpr": 1}]})")
                                  .arg(size.width())
                                  .arg(size.height())
                                  .toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size() || !file.flush())
        return false;
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + pathBytes(path));
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_ENABLE_HIGHDPI_SCALING");
    return true;
}

qint64 estimatedShowMs(const Form1 &form)
{
    const int defaultPauseMs = (61 - form.IntS->Value()) * 1000;
    const QString folder = form.Dir1->Path() + '/';
    const EffectFrame frame =
        effectFrame(form.ShowWidth, form.ShowHeight, twipsToPixelsX(form.ShowWidth),
                    twipsToPixelsY(form.ShowHeight));
    // The settings file once, for every picture's pause and effect.
    const QStringList settingsLines = readMetaFile(form.Dir1->Path());
    int effectNo = form.EffectNo;
    int effectChoice = form.EffectChoice;
    qint64 total = 0;
    for (int i = 0; i < form.File1->ListCount(); ++i) {
        const QString path = folder + form.File1->List(i);
        if (isVideoPath(path)) {
            const qint64 lengthMs = videoLengthMs(path);
            total += lengthMs > 0 ? lengthMs : defaultPauseMs;
            continue;
        }
        // A picture's pause starts with the effect that brings it; a longer effect holds the
        // next tick back until it has finished.
        qint64 effectMs = 0;
        if (i > 0) {
            if (effectChoice != 0)
                effectNo = effectChoice - 1;
            if (form.Check1->Value() != 1)
                effectNo = 0;
            effectMs = idealEffectMs(effectNo, frame);
            effectNo = (effectNo + 1) % 26;
        }
        const ShowSettings settings = showSettingsFromLines(settingsLines, MetaKey(path));
        total += std::max(effectMs, qint64(settings.pauseMilliseconds().value_or(defaultPauseMs)));
        effectChoice = settings.effectChoice().value_or(effectChoice);
    }
    return total;
}

RenderedShow renderShow(const QStringList &arguments, QSize size, int fps,
                        const ShowRenderHooks &hooks)
{
    RenderedShow result;
    Form1 &form = Form1::instance();
    // Waits take their nominal length: there is no real waiting to shorten.
    setWaitScale(1);
    bool ended = false;
    form.setRenderedShowEnd([&] {
        ended = true;
        result.endMs = VirtualTime::nowMs();
        VirtualTime::halt();
    });
    FrameRenderer renderer(form, size, hooks, result);
    VirtualTime::start(fps, [&renderer](qint64 index) { renderer(index); });
    startShow(form, arguments);
    if (form.ShowState == 0 && !ended) {
        result.error = QStringLiteral("Im Ordner %1 gibt es keine Bilder oder Videos.")
                           .arg(quoted(form.Dir1->Path()));
    } else {
        waitWhile([&] { return !ended; });
        result.complete = ended && result.error.isEmpty() && !result.cancelled;
        if (VirtualTime::stuck() && !ended)
            result.error = QStringLiteral("Die Schau wartet auf eine Eingabe und endet nicht von "
                                          "selbst; das Video wurde nicht gespeichert.");
    }
    VirtualTime::stop();
    form.setRenderedShowEnd({});
    return result;
}

int runExport(int argc, char *argv[], const ProgramOptions &options)
{
    const ExportOptions chosen = *exportOptions(options);
    const QString target = QFileInfo(chosen.target).absoluteFilePath();
    if (QFileInfo::exists(target) && !chosen.overwrite) {
        print(stderr, QStringLiteral("Die Datei %1 gibt es schon; --overwrite ersetzt sie.\n")
                          .arg(quoted(target)));
        return 1;
    }
    // The show of a folder that is not there would be the default folder's, as on the screen;
    // a file of another show than the one asked for is no help.
    if (const QString folder = readArguments(options.arguments).folder;
        !folder.isEmpty() && !QFileInfo(folder).isDir()) {
        print(stderr, QStringLiteral("Den Ordner %1 gibt es nicht.\n").arg(quoted(folder)));
        return 1;
    }
    catchStopSignals();
    qInstallMessageHandler(dropQtMessages);
    const QTemporaryDir screenDir;
    if (!screenDir.isValid() || !useExportScreen(screenDir, chosen.size)) {
        print(stderr, QStringLiteral("Der Bildschirm für das Video lässt sich nicht anlegen.\n"));
        return 1;
    }
    QApplication app(argc, argv);
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("Fotoreel");
    installFontSubstitutions();

    ExportMedia media([] { return VirtualTime::nowMs(); });
    setMediaDeviceFactory([&media](MediaDevice::Kind kind, QObject *parent) {
        return media.makeDevice(kind, parent);
    });
    VideoFormat format;
    format.size = chosen.size;
    format.fps = chosen.fps;
    format.rateFactor = qualityRateFactor(chosen.quality);
    QString error;
    std::unique_ptr<VideoFile> video = VideoFile::create(target, format, &error);
    if (!video) {
        print(stderr, error + '\n');
        return 1;
    }

    Form1::instance().setUnreadablePictureSink(
        [&media](const QString &path) { media.addUnreadablePicture(path); });
    const auto forgetSink = qScopeGuard([] { Form1::instance().setUnreadablePictureSink({}); });
    Progress progress;
    std::vector<float> sound;
    qint64 mixedMs = 0;
    // The sound is mixed twice: the first time measured while the show is rendered, the
    // second time with the gain that gives it a video's loudness, into the file. With the
    // show's own levels it goes into the file the first time.
    LoudnessMeter meter(format.sampleRate);
    bool measuring = !chosen.keepLevels;
    const auto addSound = [&](QString *why) {
        if (measuring)
            meter.add(sound.data(), qsizetype(sound.size() / 2));
        const bool ok = measuring || sound.empty() ||
                        video->addSound(sound.data(), qsizetype(sound.size() / 2), why);
        sound.clear();
        return ok;
    };
    ShowRenderHooks hooks;
    hooks.beforeFrame = [&media] { media.presentVideo(); };
    hooks.frame = [&](const QImage &frame, qint64, QString *why) {
        return video->addFrame(frame, why);
    };
    hooks.timePassed = [&](qint64 nowMs, QString *why) {
        progress.showTime(nowMs);
        // In pieces of half a second or more, so that the mixing runs seldom.
        if (nowMs - FinalFadeMs < mixedMs + 500)
            return true;
        mixedMs = nowMs - FinalFadeMs;
        media.mixUntil(mixedMs, sound);
        return addSound(why);
    };
    // The temporary file goes before the line says why.
    const auto fail = [&](const QString &reason) {
        video.reset();
        progress.interrupt();
        print(stderr, reason + '\n');
        return 1;
    };
    const RenderedShow show = renderShow(options.arguments, chosen.size, chosen.fps, hooks);
    if (!show.complete)
        return fail(show.cancelled
                        ? QStringLiteral("Abgebrochen: das Video wurde nicht gespeichert.")
                        : show.error);
    media.finish(show.endMs, FinalFadeMs, sound);
    if (!addSound(&error))
        return fail(error);
    if (measuring) {
        measuring = false;
        media.startOver(videoLoudnessGain(meter.integratedLufs(), meter.truePeakDb()));
        for (qint64 ms = SecondMixPieceMs; ms < show.endMs - FinalFadeMs; ms += SecondMixPieceMs) {
            media.mixUntil(ms, sound);
            if (!addSound(&error))
                return fail(error);
        }
        media.finish(show.endMs, FinalFadeMs, sound);
        if (!addSound(&error))
            return fail(error);
    }
    if (!video->finish(chosen.overwrite, &error))
        return fail(error);
    progress.done(show.endMs);
    // What the video lacks is said, but the file is there: the exit code stays 0.
    for (const QString &problem : media.problems())
        print(stderr, problem + '\n');
    print(stdout, QStringLiteral("Gespeichert: %1\n").arg(target));
    return 0;
}
