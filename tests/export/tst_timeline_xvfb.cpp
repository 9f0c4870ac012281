// SPDX-License-Identifier: GPL-3.0-or-later
// The show played on a screen with real timers and real media (libmpv, sound to the null
// driver) and the same show rendered on the virtual clock, in this process on one Xvfb screen:
// both write their timeline (platform/timeline.h), which picture comes on, which title starts,
// every volume step, and the show's end, and the two must agree event for event within the
// live timers' own drift. The folders put picture changes into the music's fades: a title
// requested by a picture, the music stopped by "<", a video after a request, effects longer
// than the pause, pictures with a pause of their own. For the first folders the real program's
// export is also heard: the requested title sounds in the file where the live show opened it.

#include "app/module1.h"
#include "export/exportmedia.h"
#include "export/showexport.h"
#include "panel/form1.h"
#include "platform/events.h"
#include "platform/mci.h"
#include "platform/timeline.h"
#include "platform/virtualtime.h"
#include "support/fixtures.h"
#include "support/media_fixtures.h"
#include "support/mediashow_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

using Kind = TimelineEvent::Kind;
using Timeline = std::vector<TimelineEvent>;

// What the live show's waits drift from their nominal times between two picture changes or
// title starts (a fade of 501 waits of 10 ms takes about 5.15 s instead of 5.01 s).
constexpr qint64 DriftMs = 200;
// The two titles: sines of different pitch, so the file tells which one plays.
constexpr int EinsHz = 330;
constexpr int ZweiHz = 660;
constexpr int TitleSeconds = 40;
constexpr int SampleRate = 8000;

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Start: return QStringLiteral("start");
    case Kind::Picture: return QStringLiteral("picture");
    case Kind::Title: return QStringLiteral("title");
    case Kind::Volume: return QStringLiteral("volume");
    case Kind::End: return QStringLiteral("end");
    }
    return {};
}

QString describe(const TimelineEvent &event)
{
    return QStringLiteral("%1 ms %2 %3 %4")
        .arg(event.ms)
        .arg(kindName(event.kind), event.what)
        .arg(event.value);
}

// The events after the timed show's start, timed from it.
Timeline fromStart(const Timeline &events)
{
    const auto start = std::find_if(events.begin(), events.end(),
                                    [](const TimelineEvent &e) { return e.kind == Kind::Start; });
    if (start == events.end())
        return {};
    Timeline out;
    for (auto e = start + 1; e != events.end(); ++e) {
        TimelineEvent event = *e;
        event.ms -= start->ms;
        out.push_back(event);
    }
    return out;
}

// Each event's time from the last picture change or title start before it: the live show's
// waits (Sleep) run a little longer than they say, and that drift would otherwise add up over
// the show, where the timers that change pictures and start titles set it back.
std::vector<qint64> sinceLastStart(const Timeline &events)
{
    std::vector<qint64> out;
    qint64 lastStart = 0;
    for (const TimelineEvent &e : events) {
        out.push_back(e.ms - lastStart);
        if (e.kind == Kind::Picture || e.kind == Kind::Title)
            lastStart = e.ms;
    }
    return out;
}

// Empty when both timelines hold the same events in the same order, each within `toleranceMs`
// of the other from the last start before it; else the first difference. `largestMs`
// receives the largest difference in time.
QString compareTimelines(const Timeline &live, const Timeline &rendered, qint64 toleranceMs,
                         qint64 *largestMs)
{
    *largestMs = 0;
    const std::vector<qint64> liveMs = sinceLastStart(live);
    const std::vector<qint64> renderedMs = sinceLastStart(rendered);
    for (std::size_t i = 0; i < std::max(live.size(), rendered.size()); ++i) {
        if (i >= live.size() || i >= rendered.size())
            return QStringLiteral("event %1: live %2, export %3")
                .arg(i)
                .arg(i < live.size() ? describe(live[i]) : QStringLiteral("none"),
                     i < rendered.size() ? describe(rendered[i]) : QStringLiteral("none"));
        const TimelineEvent &a = live[i];
        const TimelineEvent &b = rendered[i];
        const qint64 differenceMs = std::abs(liveMs[i] - renderedMs[i]);
        if (a.kind != b.kind || a.what != b.what || a.value != b.value ||
            differenceMs > toleranceMs)
            return QStringLiteral("event %1: live %2, export %3").arg(i).arg(describe(a), describe(b));
        *largestMs = std::max(*largestMs, differenceMs);
    }
    return {};
}

// The picture changes and titles, for the log.
QString summary(const Timeline &events)
{
    QStringList parts;
    for (const TimelineEvent &e : events)
        if (e.kind != Kind::Volume)
            parts += QStringLiteral("%1 %2@%3").arg(kindName(e.kind), e.what).arg(e.ms);
    return parts.join(QStringLiteral(", "));
}

bool makeTone(const QString &path, int hz)
{
    return runFfmpeg({"-f", "lavfi", "-i",
                      QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2")
                          .arg(hz)
                          .arg(TitleSeconds),
                      "-c:a", "libmp3lame", "-b:a", "96k"},
                     path);
}

Timeline renderedTimeline(const QStringList &arguments)
{
    MediaShowFixture::resetShowState(Form1::instance());
    TimelineRecorder recorder;
    ExportMedia media([] { return VirtualTime::nowMs(); });
    setMediaDeviceFactory([&media](MediaDevice::Kind kind, QObject *parent) {
        return media.makeDevice(kind, parent);
    });
    const RenderedShow show =
        renderShow(arguments, QGuiApplication::primaryScreen()->size(), 25, {});
    setMediaDeviceFactory({});
    if (!show.complete)
        qWarning("export: %s", qPrintable(show.error));
    return show.complete ? recorder.events() : Timeline{};
}

// The same show on the screen, the way startShow() starts a later run, to its last file.
Timeline liveTimeline(const QStringList &arguments)
{
    MediaShowFixture::resetShowState(Form1::instance());
    Form1 &form = Form1::instance();
    setCommandLineArguments(arguments);
    if (form.ShowState != 0)
        form.StopShow();
    else
        form.Reload();
    TimelineRecorder recorder;
    bool ended = false;
    form.setRenderedShowEnd([&ended] { ended = true; });
    form.Run_Click();
    QElapsedTimer wall;
    wall.start();
    while (!ended && wall.elapsed() < 120'000)
        QTest::qWait(20);
    form.setRenderedShowEnd({});
    form.StopShow();
    return ended ? recorder.events() : Timeline{};
}

// The mono sound of a video file at SampleRate, by ffmpeg.
std::vector<float> decodeSound(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", path, "-ac", "1", "-ar",
                            QString::number(SampleRate), "-f", "f32le", "-"});
    if (!ffmpeg.waitForFinished(60'000) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    std::vector<float> samples(std::size_t(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

// The amplitude of the `hz` sine in the 100 ms from `first` (Goertzel).
double toneAmplitude(const std::vector<float> &samples, std::size_t first, int hz)
{
    const std::size_t n = SampleRate / 10;
    const double w = 2 * M_PI * hz / SampleRate;
    double s1 = 0, s2 = 0;
    for (std::size_t i = first; i < first + n && i < samples.size(); ++i) {
        const double s0 = samples[i] + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2)) / n;
}

// Where the `hz` tone first sounds (above a tenth of its loudest), in ms; -1 when never.
qint64 toneOnsetMs(const std::vector<float> &samples, int hz)
{
    double loudest = 0;
    std::vector<double> amplitudes;
    for (std::size_t first = 0; first + SampleRate / 10 <= samples.size();
         first += SampleRate / 10)
        loudest = std::max(loudest, amplitudes.emplace_back(toneAmplitude(samples, first, hz)));
    for (std::size_t i = 0; i < amplitudes.size(); ++i)
        if (loudest > 1e-3 && amplitudes[i] > loudest / 10)
            return qint64(i) * 100;
    return -1;
}

} // namespace

class TimelineTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void liveAndExportAgree_data();
    void liveAndExportAgree();

private:
    QTemporaryDir m_appDir;
    QTemporaryDir m_media;
    int m_beeps = 0;
};

void TimelineTest::initTestCase()
{
    setWaitScale(1);
    setBeepCounter(&m_beeps);
    mciSetAudioOutput("null");
    AppDir = m_appDir.path() + "/";
    SetName = "Set1";
    QVERIFY(makeTone(m_media.filePath("Eins.mp3"), EinsHz));
    QVERIFY(makeTone(m_media.filePath("Zwei.mp3"), ZweiHz));
    QVERIFY(makeTestVideo(m_media.filePath("video.mpg"), 3.0));
}

// Columns: the folder's files (pictures are made, "v…" files are the test video), its
// settings file (lines split at "|"), the command line's keys, and whether the real program's
// file must sound the title "Zwei" where the live show opened it.
void TimelineTest::liveAndExportAgree_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("hearZwei");
    const QStringList four{"a01.jpg", "a02.jpg", "a03.jpg", "a04.jpg"};
    // A cut into the picture that asks for the title: the fade runs inside that tick, and the
    // next picture waits for it.
    QTest::newRow("request") << four << "a02 *M=Zwei" << QStringList{"P=4"} << true;
    // The picture that stops the music comes after the requested title has started.
    QTest::newRow("request, then <") << four << "a02 *M=Zwei|a04 *M=<" << QStringList{"P=4"}
                                     << true;
    // The video after the request fades to its sound and back (V=1).
    QTest::newRow("video after a request")
        << QStringList{"a01.jpg", "a02.jpg", "v03.mpg", "a04.jpg"} << "a02 *M=Zwei"
        << QStringList{"P=4", "V=1"} << false;
    // Wipes of 3 s with a pause of 2: the request's fade runs inside a wipe, the ticks due
    // meanwhile are kept back. "Y" lets events run after its copies.
    QTest::newRow("long effects") << four << "a01 *E=B|a02 *M=Zwei|a03 *E=Y"
                                  << QStringList{"P=2"} << false;
    // Pictures with their own pause; the second request comes during the first one's fade.
    QTest::newRow("own pauses") << four << "a01 *P=3|a02 *M=Zwei *P=1|a03 *M=Eins *P=6"
                                << QStringList{"P=4"} << false;
}

void TimelineTest::liveAndExportAgree()
{
    QFETCH(QStringList, files);
    QFETCH(QString, settings);
    QFETCH(QStringList, keys);
    QFETCH(bool, hearZwei);
    const QTemporaryDir folder;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
    for (int i = 0; i < files.size(); ++i) {
        const QString path = folder.filePath(files[i]);
        QVERIFY(files[i].startsWith('v') ? QFile::copy(m_media.filePath("video.mpg"), path)
                                         : writeTestJpeg(path, {320, 240}, colours[i % 4]));
    }
    for (const char *title : {"Eins.mp3", "Zwei.mp3"})
        QVERIFY(QFile::copy(m_media.filePath(title), folder.filePath(title)));
    QVERIFY(writeBytes(folder.filePath("Fotoreel.txt"), settings.replace('|', "\r\n").toUtf8()));
    const QStringList arguments = QStringList{folder.path(), "M=1"} + keys;

    const Timeline rendered = fromStart(renderedTimeline(arguments));
    const Timeline live = fromStart(liveTimeline(arguments));
    QVERIFY(!rendered.empty());
    QVERIFY(!live.empty());
    qInfo("live:   %s", qPrintable(summary(live)));
    qInfo("export: %s", qPrintable(summary(rendered)));
    qint64 largestMs = 0;
    const QString difference = compareTimelines(live, rendered, DriftMs, &largestMs);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    qInfo("%zu events agree, the largest difference %lld ms", live.size(), largestMs);

    if (!hearZwei)
        return;
    // The real program's file: "Zwei" sounds within a second of where the live show opened it.
    const auto opened = std::find_if(live.begin(), live.end(), [](const TimelineEvent &e) {
        return e.kind == Kind::Title && e.what == "Zwei.mp3";
    });
    QVERIFY(opened != live.end());
    const QString video = folder.filePath("Schau.mp4");
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", m_appDir.path());
    program.setProcessEnvironment(environment);
    program.start(FOTOREEL_BINARY, arguments + QStringList{"--export", video, "--size", "320x240"});
    QVERIFY(program.waitForFinished(120'000));
    QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());
    const std::vector<float> sound = decodeSound(video);
    QVERIFY(!sound.empty());
    const qint64 heardMs = toneOnsetMs(sound, ZweiHz);
    qInfo("Zwei opened live at %lld ms, heard in the file from %lld ms", opened->ms, heardMs);
    QVERIFY2(heardMs >= 0 && std::abs(heardMs - opened->ms) <= 1000,
             qPrintable(QString::number(heardMs)));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    TimelineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_timeline_xvfb.moc"
