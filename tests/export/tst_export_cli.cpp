// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's export, `fotoreel FOLDER … --export FILE`, run with no display at all (no
// DISPLAY, no WAYLAND_DISPLAY, no platform chosen for it), on a small folder whose show is known
// to the millisecond. The file is read back with ffprobe and ffmpeg and held against that
// timeline: its format and length, the colours of its frames at known moments (each picture in
// its pause, the wipe's edge at a step, the subtitle in its band, the video fitted between
// black bars), and its sound in windows (silence before the music, the music and the video's
// tone each at its volume, rising and falling where the fades are). Then the ways an export
// must not leave a file: a cancel, a full disk, a target that exists, wrong options. Last, a
// folder of files that cannot be read, each of which becomes what the show shows for it.
//
// The timeline of the folder, in milliseconds from the start of the show (the pause of 1 s
// comes from the command line; the music timer's first tick comes 2 s after the start):
//   0          1.jpg red, its entry makes the next change a cut
//   1000       cut to 2.jpg green, whose entry makes the next change the wipe "B"
//   2000       the wipe to 3.jpg blue: step n (0 to 300) at 2000 + 10 n uncovers n / 300 of the
//              width from the left; the music starts at volume 200
//   5000       the wipe's last step; 3.jpg's own pause of 1 s starts, its entry makes a cut
//   6000       the video 4.mpg (orange, length L): its sound rises from volume 0 to 500 by one
//              step each 4 ms (until 8004) while the music falls from 200 to 0 (until 6800)
//   4000 + L   the sound goes back: the video from 500 to 0 by one step each 2 ms, the music
//              from 0 to 200 (in 400 ms)
//   6000 + L   cut to 5.jpg purple with its subtitle and its own pause of 3 s
//   9000 + L   the end of the show and of the file; the music fades out over its last 2 s

#include "support/fixtures.h"
#include "support/media_fixtures.h"
#include "support/savefolder.h"
#include "support/smalldisk.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <span>
#include <vector>

#include <signal.h>

namespace {

const QSize kSize{1920, 1080};
constexpr int kFps = 30;
constexpr int kSampleRate = 48000;
constexpr double kMusicHz = 330; // makeTestMp3's tone
constexpr double kVideoHz = 440; // makeColourMpeg2's tone
// A video whose stated length, sound and frames all end at the same time.
constexpr double kVideoSeconds = 5.6;

const QColor kRed{200, 40, 40};
const QColor kGreen{40, 170, 60};
const QColor kBlue{40, 70, 200};
const QColor kOrange{240, 150, 20};
const QColor kPurple{130, 50, 150};
const QColor kBlack{0, 0, 0};
// The subtitle bar: yellow letters on dark grey.
const QColor kBarText{255, 255, 0};
const QColor kBar{64, 64, 64};

// The pictures' entries: a cut, the wipe "B", a cut after its own pause, the last picture's
// subtitle and pause.
const char kMetaFile[] = "1  *E=A\r\n"
                         "2  *E=B\r\n"
                         "3  *P=1 *E=A\r\n"
                         "5 Abend am See *P=3\r\n";

struct Run
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Everything in a folder, hidden entries and folders included.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

QStringList lines(const QString &text)
{
    return text.split('\n', Qt::SkipEmptyParts);
}

// Runs a tool and gives its standard output; empty when it fails.
QByteArray toolOutput(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(' ')
                             << "failed:" << tool.readAllStandardError();
        return {};
    }
    return tool.readAllStandardOutput();
}

QJsonObject probe(const QString &file)
{
    return QJsonDocument::fromJson(
               toolOutput("ffprobe", {"-v", "error", "-show_entries",
                                      "stream=codec_type,codec_name,pix_fmt,width,height,"
                                      "r_frame_rate,sample_rate,channels,duration:format=duration",
                                      "-of", "json", file}))
        .object();
}

// The length of the whole file in seconds.
double formatSeconds(const QJsonObject &probed)
{
    return probed.value("format").toObject().value("duration").toString().toDouble();
}

QJsonObject streamOf(const QJsonObject &probed, const QString &type)
{
    for (const QJsonValue stream : probed["streams"].toArray())
        if (stream["codec_type"].toString() == type)
            return stream.toObject();
    return {};
}

// The sound of a file as ffmpeg decodes it at the export's rate, its channels averaged; the
// sources' sound is mono, the export's stereo.
std::vector<float> monoSound(const QString &file, int channels)
{
    const QByteArray raw = toolOutput("ffmpeg", {"-v", "error", "-i", file, "-map", "0:a:0", "-ac",
                                                 QString::number(channels), "-ar",
                                                 QString::number(kSampleRate), "-f", "f32le", "-"});
    const auto *samples = reinterpret_cast<const float *>(raw.constData());
    std::vector<float> mono(std::size_t(raw.size()) / (channels * sizeof(float)));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += samples[channels * i + c];
        mono[i] = sum / channels;
    }
    return mono;
}

// The samples from `fromMs` to `toMs`; fewer when the sound ends before.
std::span<const float> window(const std::vector<float> &sound, double fromMs, double toMs)
{
    const auto first = std::min(sound.size(), std::size_t(fromMs * kSampleRate / 1000));
    const auto last = std::min(sound.size(), std::size_t(toMs * kSampleRate / 1000));
    return std::span<const float>(sound).subspan(first, last - first);
}

// The amplitude of the tone of `hz` in the samples (a single-bin Fourier transform; windows of
// whole tenths of a second hold whole periods of both tones, so one does not leak into the
// other).
double toneLevel(std::span<const float> samples, double hz)
{
    if (samples.empty())
        return 0;
    std::complex<double> sum;
    for (std::size_t n = 0; n < samples.size(); ++n)
        sum += double(samples[n]) *
               std::polar(1.0, -2 * std::numbers::pi * hz * double(n) / kSampleRate);
    return 2 * std::abs(sum) / double(samples.size());
}

double rms(std::span<const float> samples)
{
    double sum = 0;
    for (const float sample : samples)
        sum += double(sample) * sample;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

// The frames of a file with these numbers (in presentation order), decoded by ffmpeg.
QMap<int, QImage> decodeFrames(const QString &file, const QList<int> &numbers, QSize size)
{
    QStringList selection;
    for (const int n : numbers)
        selection += QStringLiteral("eq(n\\,%1)").arg(n);
    const QByteArray raw = toolOutput(
        "ffmpeg", {"-v", "error", "-i", file, "-vf", "select=" + selection.join('+'), "-fps_mode",
                   "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    const qsizetype frameBytes = qsizetype(size.width()) * size.height() * 3;
    QMap<int, QImage> frames;
    for (qsizetype i = 0; i < numbers.size() && (i + 1) * frameBytes <= raw.size(); ++i)
        frames.insert(numbers[i],
                      QImage(reinterpret_cast<const uchar *>(raw.constData()) + i * frameBytes,
                             size.width(), size.height(), size.width() * 3, QImage::Format_RGB888)
                          .copy());
    return frames;
}

// The top-level boxes of an MP4 file, in file order.
QStringList topLevelBoxes(const QString &path)
{
    QFile file(path);
    QStringList boxes;
    if (!file.open(QIODevice::ReadOnly))
        return boxes;
    while (!file.atEnd()) {
        const qint64 start = file.pos();
        const QByteArray header = file.read(16);
        if (header.size() < 8)
            break;
        qint64 size = qFromBigEndian<quint32>(header.constData());
        if (size == 1 && header.size() == 16)
            size = qint64(qFromBigEndian<quint64>(header.constData() + 8));
        boxes += QString::fromLatin1(header.mid(4, 4));
        if (size < 8 || !file.seek(start + size))
            break;
    }
    return boxes;
}

struct ColourProbe
{
    QPoint at;
    QColor colour;
};

// The frame shown at a time of the show (the one at or before it).
int frameAt(double ms)
{
    return int(std::floor(ms * kFps / 1000));
}

// Frames of the file with colours at places, for a video of `videoMs`. Frames right at a
// change are left out: each change is checked by the frames on either side of it.
struct FrameCheck
{
    const char *name;
    int frame;
    QList<ColourProbe> probes;
};

QList<FrameCheck> frameChecks(int videoMs)
{
    const QPoint centre(960, 540);
    const int lastPicture = 6000 + videoMs;
    // 720 x 576 fitted into 1920 x 1080: 1350 wide, from x = 285.
    return {
        {"first picture, first frame", 0, {{centre, kRed}, {{8, 8}, kRed}, {{1911, 8}, kRed}}},
        {"first picture before the cut", frameAt(1000) - 1, {{centre, kRed}}},
        {"second picture after the cut", frameAt(1000) + 1, {{centre, kGreen}}},
        {"second picture: no information line",
         frameAt(1500),
         {{centre, kGreen}, {{1911, 8}, kGreen}, {{1911, 1071}, kGreen}}},
        {"third picture after the wipe",
         frameAt(5500),
         {{{8, 540}, kBlue}, {centre, kBlue}, {{1911, 540}, kBlue}}},
        {"video between black bars",
         frameAt(7500),
         {{{140, 540}, kBlack},
          {{400, 540}, kOrange},
          {centre, kOrange},
          {{1520, 540}, kOrange},
          {{1780, 540}, kBlack}}},
        {"video before its end", frameAt(lastPicture) - 1, {{centre, kOrange}}},
        {"last picture after the video",
         frameAt(lastPicture) + 1,
         {{centre, kPurple}, {{140, 540}, kPurple}}},
        {"last frame: no end screen",
         frameAt(9000 + videoMs) - 1,
         {{centre, kPurple}, {{960, 300}, kPurple}}},
    };
}

// The wipe "B" at frames during it: step n is drawn at 2000 + 10 n ms, and its new picture
// covers the columns left of n / 300 of the width.
struct WipeCheck
{
    int frame;
    int step;
    int edge;
};

QList<WipeCheck> wipeChecks()
{
    QList<WipeCheck> checks;
    for (const int frame : {80, 100, 130}) {
        const int step = (frame * 1000 / kFps - 2000) / 10;
        checks.append({frame, step, qRound(kSize.width() * step / 300.0)});
    }
    return checks;
}

// The subtitle of the last picture, well inside its pause.
int subtitleFrame(int videoMs)
{
    return frameAt(6000 + videoMs + 1700);
}

} // namespace

Q_DECLARE_METATYPE(QList<ColourProbe>)

class ExportCliTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void savedFile();
    void frames_data();
    void frames();
    void wipeEdge_data();
    void wipeEdge();
    void subtitleInItsBand();
    void sound_data();
    void sound();
    void volumesOfTheTones();
    void keyFramesAtMostTwoSecondsApart();
    void pictureAndSoundInTurn();
    void loudness_data();
    void loudness();
    void interrupted_data();
    void interrupted();
    void fullDisk();
    void existingTarget();
    void wrongOptions_data();
    void wrongOptions();
    void missingFolder();
    void unreadableFiles();

private:
    [[nodiscard]] QProcessEnvironment environment() const;
    [[nodiscard]] Run runExport(const QStringList &arguments, const QString &workingFolder = {});
    [[nodiscard]] bool startExport(QProcess &program, const QStringList &arguments);
    void verifyFolderUnchanged() const;
    // The show's length, from the video's length as the file states it.
    [[nodiscard]] int endMs() const { return 9000 + m_videoMs; }

    QTemporaryDir m_root;
    QString m_program;
    QString m_home;
    QString m_folder;
    QString m_target;
    QStringList m_folderNames;
    QMap<QString, QByteArray> m_folderContents;
    int m_videoMs = 0;
    Run m_export;
    QJsonObject m_probe;
    QMap<int, QImage> m_frames;
    std::vector<float> m_sound;
    // The tones' full levels in the file: each source's tone at the volume of its steady part.
    double m_musicLevel = 0;
    double m_videoLevel = 0;
    // The same from the sources: what the volumes 200 and 500 of 1000 make of them.
    double m_musicExpected = 0;
    double m_videoExpected = 0;
};

QProcessEnvironment ExportCliTest::environment() const
{
    // As over ssh: no display of any kind and no session bus; settings of a home of its own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY",
                             "DBUS_SESSION_BUS_ADDRESS", "FOTOREEL_WAIT_SCALE"})
        environment.remove(name);
    environment.insert("HOME", m_home);
    environment.insert("XDG_CONFIG_HOME", QDir(m_home).filePath(".config"));
    // What a login gives, so that nothing on standard error is the environment's doing.
    environment.insert("XDG_RUNTIME_DIR", QDir(m_home).filePath(".run"));
    return environment;
}

bool ExportCliTest::startExport(QProcess &program, const QStringList &arguments)
{
    program.setProcessEnvironment(environment());
    program.start(m_program, arguments);
    return program.waitForStarted(5000);
}

Run ExportCliTest::runExport(const QStringList &arguments, const QString &workingFolder)
{
    QProcess program;
    program.setWorkingDirectory(workingFolder.isEmpty() ? m_root.path() : workingFolder);
    Run run;
    if (!startExport(program, arguments))
        return run;
    run.finished = program.waitForFinished(240000);
    if (!run.finished) {
        program.kill();
        program.waitForFinished(5000);
    }
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

void ExportCliTest::verifyFolderUnchanged() const
{
    QCOMPARE(namesIn(m_folder), m_folderNames);
    QVERIFY(folderContents(m_folder) == m_folderContents);
}

void ExportCliTest::initTestCase()
{
    QVERIFY(m_root.isValid());
    // A copy of the program of its own: beside the build's program lies the settings file
    // that other tests may write.
    m_program = m_root.filePath("bin/fotoreel");
    QVERIFY(QDir().mkpath(m_root.filePath("bin")));
    QVERIFY(QFile::copy(FOTOREEL_BINARY, m_program));
    m_home = m_root.filePath("home");
    QVERIFY(QDir().mkpath(QDir(m_home).filePath(".run")));
    QVERIFY(QFile::setPermissions(QDir(m_home).filePath(".run"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // Pictures of the screen's shape, so that each fills the screen.
    m_folder = makeJpegFolder(
        m_root.filePath("Bilder"),
        {{"1.jpg", kRed}, {"2.jpg", kGreen}, {"3.jpg", kBlue}, {"5.jpg", kPurple}}, {480, 270});
    QVERIFY(!m_folder.isEmpty());
    QVERIFY(makeColourMpeg2(QDir(m_folder).filePath("4.mpg"), kOrange, Mpeg2Form::Ac3Sound,
                            kVideoSeconds));
    QVERIFY(makeTestMp3(QDir(m_folder).filePath("Musik.mp3"), 20));
    QVERIFY(writeBytes(QDir(m_folder).filePath("Fotoreel.txt"), kMetaFile));
    m_folderNames = namesIn(m_folder);
    m_folderContents = folderContents(m_folder);

    const QJsonObject video = probe(QDir(m_folder).filePath("4.mpg"));
    m_videoMs = qRound(formatSeconds(video) * 1000);
    QVERIFY2(std::abs(m_videoMs - kVideoSeconds * 1000) <= 1,
             qPrintable(QString::number(m_videoMs)));
    const std::vector<float> music = monoSound(QDir(m_folder).filePath("Musik.mp3"), 1);
    m_musicExpected = 0.2 * toneLevel(window(music, 1000, 3000), kMusicHz);
    const std::vector<float> videoSound = monoSound(QDir(m_folder).filePath("4.mpg"), 1);
    m_videoExpected = 0.5 * toneLevel(window(videoSound, 1000, 3000), kVideoHz);
    QVERIFY(m_musicExpected > 0.005 && m_videoExpected > 0.005);

    // The target is given relative to the working folder; the program names it in full.
    const QString out = m_root.filePath("Filme");
    QVERIFY(QDir().mkpath(out));
    m_target = QDir(out).filePath("Schau.mp4");
    m_export = runExport({m_folder, "P=1", "D=0", "V=1", "M=1", "--export", "Schau.mp4"}, out);
    QVERIFY2(m_export.exitCode == 0, qPrintable(m_export.out + m_export.err));

    m_probe = probe(m_target);
    QList<int> numbers{subtitleFrame(m_videoMs)};
    for (const FrameCheck &check : frameChecks(m_videoMs))
        numbers.append(check.frame);
    for (const WipeCheck &check : wipeChecks())
        numbers.append(check.frame);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    m_frames = decodeFrames(m_target, numbers, kSize);
    m_sound = monoSound(m_target, 2);
    // The steady parts: the music alone while the pictures change, the video's sound alone
    // between its two fades.
    m_musicLevel = toneLevel(window(m_sound, 3000, 5000), kMusicHz);
    m_videoLevel = toneLevel(window(m_sound, 8200, 4000 + m_videoMs - 100), kVideoHz);
    QVERIFY(m_musicLevel > 0 && m_videoLevel > 0);
}

void ExportCliTest::savedFile()
{
    QVERIFY(m_export.finished);
    QCOMPARE(m_export.exitCode, 0);
    QCOMPARE(m_export.err, QString());
    QStringList output = lines(m_export.out);
    QVERIFY(!output.isEmpty());
    QCOMPARE(output.takeLast(), "Gespeichert: " + m_target);
    // Progress in whole percent of the show, never 100 before the file is complete (after
    // it, a last line may say 100); the show's seconds never beyond the length they are
    // counted against.
    static const QRegularExpression progress(
        QStringLiteral("^Fortschritt: (\\d+) % \\((\\d+) von (\\d+) s\\)$"));
    QVERIFY2(output.size() >= 2, qPrintable(m_export.out));
    int lastPercent = 0;
    for (qsizetype i = 0; i < output.size(); ++i) {
        const QString &line = output.at(i);
        const QRegularExpressionMatch match = progress.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        const int percent = match.captured(1).toInt();
        const int highest = i == output.size() - 1 ? 100 : 99;
        QVERIFY2(percent >= lastPercent && percent <= highest, qPrintable(line));
        QVERIFY2(match.captured(2).toInt() <= match.captured(3).toInt(), qPrintable(line));
        lastPercent = percent;
    }

    // Nothing else was written: no temporary file beside the target, nothing in the picture
    // folder, no settings.
    QCOMPARE(namesIn(QFileInfo(m_target).absolutePath()), QStringList{"Schau.mp4"});
    verifyFolderUnchanged();
    QCOMPARE(namesIn(m_root.filePath("bin")), QStringList{"fotoreel"});
    QStringList settings;
    for (QDirIterator it(QDir(m_home).filePath(".config"), QDir::Files | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        settings.append(it.next());
    QCOMPARE(settings, QStringList());

    const QJsonObject video = streamOf(m_probe, "video");
    QCOMPARE(video["codec_name"].toString(), "h264");
    QCOMPARE(video["pix_fmt"].toString(), "yuv420p");
    QCOMPARE(video["width"].toInt(), kSize.width());
    QCOMPARE(video["height"].toInt(), kSize.height());
    QCOMPARE(video["r_frame_rate"].toString(), "30/1");
    const QJsonObject audio = streamOf(m_probe, "audio");
    QCOMPARE(audio["codec_name"].toString(), "aac");
    QCOMPARE(audio["sample_rate"].toString(), "48000");
    QCOMPARE(audio["channels"].toInt(), 2);
    const double seconds = endMs() / 1000.0;
    for (const double duration : {video["duration"].toString().toDouble(), formatSeconds(m_probe)})
        QVERIFY2(std::abs(duration - seconds) <= 1.0 / kFps + 1e-3,
                 qPrintable(QStringLiteral("%1 s, the show is %2 s").arg(duration).arg(seconds)));
    // The index before the media data, so that players start at once.
    const QStringList boxes = topLevelBoxes(m_target);
    QVERIFY2(boxes.contains("moov") && boxes.indexOf("moov") < boxes.indexOf("mdat"),
             qPrintable(boxes.join(' ')));
}

void ExportCliTest::frames_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<QList<ColourProbe>>("probes");
    for (const FrameCheck &check : frameChecks(m_videoMs))
        QTest::newRow(check.name) << check.frame << check.probes;
}

void ExportCliTest::frames()
{
    QFETCH(int, frame);
    QFETCH(QList<ColourProbe>, probes);
    const QImage image = m_frames.value(frame);
    QVERIFY2(!image.isNull(), qPrintable(QStringLiteral("no frame %1").arg(frame)));
    for (const ColourProbe &probe : probes) {
        const QColor seen = image.pixelColor(probe.at);
        QVERIFY2(nearColour(seen, probe.colour),
                 qPrintable(QStringLiteral("frame %1 at %2,%3: %4 instead of %5")
                                .arg(frame)
                                .arg(probe.at.x())
                                .arg(probe.at.y())
                                .arg(seen.name(), probe.colour.name())));
    }
}

void ExportCliTest::wipeEdge_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("edge");
    for (const WipeCheck &check : wipeChecks())
        QTest::addRow("frame %d, step %d", check.frame, check.step) << check.frame << check.edge;
}

void ExportCliTest::wipeEdge()
{
    QFETCH(int, frame);
    QFETCH(int, edge);
    const QImage image = m_frames.value(frame);
    QVERIFY(!image.isNull());
    // The new picture (blue) left of the edge, the old one (green) right of it, the edge
    // straight from top to bottom.
    for (const int y : {20, 540, 1060}) {
        int seen = 0;
        while (seen < image.width() && image.pixelColor(seen, y).green() < 120)
            ++seen;
        QVERIFY2(
            std::abs(seen - edge) <= 2,
            qPrintable(
                QStringLiteral("row %1: edge at %2 instead of %3").arg(y).arg(seen).arg(edge)));
        for (int x = 0; x < image.width(); x += 4) {
            if (std::abs(x - edge) <= 3)
                continue;
            const QColor expected = x < edge ? kBlue : kGreen;
            QVERIFY2(nearColour(image.pixelColor(x, y), expected),
                     qPrintable(QStringLiteral("row %1, x %2: %3")
                                    .arg(y)
                                    .arg(x)
                                    .arg(image.pixelColor(x, y).name())));
        }
    }
}

void ExportCliTest::subtitleInItsBand()
{
    const QImage image = m_frames.value(subtitleFrame(m_videoMs));
    QVERIFY(!image.isNull());
    // The bar is 495 twips high (33 pixels at 15 twips a pixel), its top two bar heights above
    // the bottom of the screen, across the whole width.
    const int barHeight = 33;
    const int top = kSize.height() - 2 * barHeight;
    QList<int> barRows;
    for (int y = 0; y < image.height(); ++y)
        if (nearColour(image.pixelColor(8, y), kBar, 24))
            barRows.append(y);
    QVERIFY(!barRows.isEmpty());
    QVERIFY2(
        std::abs(barRows.first() - top) <= 2 &&
            std::abs(barRows.last() - (top + barHeight - 1)) <= 2,
        qPrintable(QStringLiteral("bar from %1 to %2").arg(barRows.first()).arg(barRows.last())));
    QVERIFY(nearColour(image.pixelColor(1911, top + barHeight / 2), kBar, 24));

    // Its letters in their colour inside the bar, centred, and none outside it.
    const QRect bar(0, top, kSize.width(), barHeight);
    QRect letters;
    for (int y = bar.top(); y <= bar.bottom(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (nearColour(image.pixelColor(x, y), kBarText, 60))
                letters |= QRect(x, y, 1, 1);
    QVERIFY(countColour(image, bar, kBarText, 60) > 300);
    QVERIFY2(
        std::abs(letters.center().x() - kSize.width() / 2) <= 30,
        qPrintable(
            QStringLiteral("letters from x %1 to %2").arg(letters.left()).arg(letters.right())));
    QCOMPARE(countColour(image, QRect(0, 0, kSize.width(), top - 2), kBarText, 60), 0);
    QCOMPARE(countColour(
                 image,
                 QRect(0, top + barHeight + 2, kSize.width(), kSize.height() - top - barHeight - 2),
                 kBarText, 60),
             0);
    QVERIFY(nearColour(image.pixelColor(960, top - 10), kPurple));
    QVERIFY(nearColour(image.pixelColor(960, kSize.height() - 8), kPurple));
}

void ExportCliTest::sound_data()
{
    // Each row: a window of 0.1 s around `at`, and the ranges of the music's and the video's
    // tone there as parts of their steady levels; or silence there.
    QTest::addColumn<double>("at");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<double>("musicLow");
    QTest::addColumn<double>("musicHigh");
    QTest::addColumn<double>("videoLow");
    QTest::addColumn<double>("videoHigh");
    const auto silence = [](const char *name, double at) {
        QTest::newRow(name) << at << true << 0.0 << 0.0 << 0.0 << 0.0;
    };
    const auto levels = [](const char *name, double at, double music, double video) {
        QTest::newRow(name) << at << false << music - 0.1 << music + 0.1 << video - 0.1
                            << video + 0.1;
    };
    // The last fade may be linear or keep the power; either is within these ranges.
    const auto fading = [](const char *name, double at, double low, double high) {
        QTest::newRow(name) << at << false << low << high << -0.1 << 0.1;
    };
    const double back = 4000 + m_videoMs;
    const double last = 6000 + m_videoMs;
    const double end = endMs();
    silence("first picture: no music yet", 500);
    silence("second picture: no music yet", 1700);
    levels("music alone", 3500, 1, 0);
    levels("music alone, wipe ending", 4900, 1, 0);
    levels("video opened: music falls, its sound rises", 6400, 0.5, 0.2);
    levels("music silent, video's sound rising", 7000, 0, 0.5);
    levels("video's sound still rising", 7500, 0, 0.75);
    levels("video's sound alone", back - 300, 0, 1);
    levels("fade back: video's sound falls, music rises", back + 200, 0.5, 0.8);
    levels("fade back: music up again", back + 700, 1, 0.3);
    levels("music alone again, video ending", last - 300, 1, 0);
    levels("last picture: music alone", last + 500, 1, 0);
    fading("music fading out, a quarter in", end - 1500, 0.65, 0.98);
    fading("music fading out, half way", end - 1000, 0.4, 0.8);
    fading("music fading out, three quarters in", end - 500, 0.15, 0.6);
    fading("music fading out, at the end", end - 100, 0, 0.3);
}

void ExportCliTest::sound()
{
    QFETCH(double, at);
    QFETCH(bool, silent);
    QFETCH(double, musicLow);
    QFETCH(double, musicHigh);
    QFETCH(double, videoLow);
    QFETCH(double, videoHigh);
    const std::span<const float> samples = window(m_sound, at - 50, at + 50);
    QCOMPARE(qsizetype(samples.size()), qsizetype(kSampleRate / 10));
    if (silent) {
        QVERIFY2(rms(samples) < 1e-3, qPrintable(QString::number(rms(samples))));
        return;
    }
    const double music = toneLevel(samples, kMusicHz) / m_musicLevel;
    const double video = toneLevel(samples, kVideoHz) / m_videoLevel;
    QVERIFY2(music >= musicLow && music <= musicHigh, qPrintable(QString::number(music)));
    QVERIFY2(video >= videoLow && video <= videoHigh, qPrintable(QString::number(video)));
}

void ExportCliTest::volumesOfTheTones()
{
    // The file has the loudness of a video, by one gain for the whole mix: the music keeps
    // its ratio to the video's sound, 200 to 500 of 1000 on a linear scale of the amplitude.
    const double ratio = (m_musicLevel / m_videoLevel) / (m_musicExpected / m_videoExpected);
    QVERIFY2(ratio > 0.9 && ratio < 1.1, qPrintable(QString::number(ratio)));
    // With the show's own levels the steady levels are what those volumes make of the
    // sources. The mono sources may reach each channel whole or 3 dB down.
    const QString kept = m_root.filePath("Filme/Eigene.mp4");
    const Run run = runExport({m_folder, "P=1", "D=0", "V=1", "M=1", "--keep-levels", "--size",
                               "320x240", "--export", kept});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const std::vector<float> sound = monoSound(kept, 2);
    QVERIFY(QFile::remove(kept));
    const double music = toneLevel(window(sound, 3000, 5000), kMusicHz);
    const double video = toneLevel(window(sound, 8200, 4000 + m_videoMs - 100), kVideoHz);
    for (const auto &[level, expected] :
         {std::pair{music, m_musicExpected}, std::pair{video, m_videoExpected}})
        QVERIFY2(level > 0.65 * expected && level < 1.1 * expected,
                 qPrintable(QStringLiteral("%1 for %2 at full level").arg(level).arg(expected)));
}

void ExportCliTest::keyFramesAtMostTwoSecondsApart()
{
    const QByteArray times =
        toolOutput("ffprobe", {"-v", "error", "-select_streams", "v", "-skip_frame", "nokey",
                               "-show_entries", "frame=pts_time", "-of", "csv=p=0", m_target});
    QList<double> keys;
    for (const QByteArray &line : times.split('\n'))
        if (!line.trimmed().isEmpty())
            keys.append(line.trimmed().toDouble());
    QVERIFY2(keys.size() >= 2 && keys.first() == 0, times.constData());
    keys.append(endMs() / 1000.0);
    for (qsizetype i = 1; i < keys.size(); ++i)
        QVERIFY2(keys[i] - keys[i - 1] <= 2.0 + 1e-3, times.constData());
}

void ExportCliTest::pictureAndSoundInTurn()
{
    // The sound is made after the show (its second mix), yet the file holds picture and
    // sound in turn, as players that read it from start to end need: no stream's packets run
    // on for more than a second of it in the file's order.
    const QByteArray packets =
        toolOutput("ffprobe", {"-v", "error", "-show_entries", "packet=stream_index,pos,duration_time",
                               "-of", "csv=p=0", m_target});
    std::vector<std::tuple<qint64, int, double>> byPlace;
    for (const QByteArray &line : packets.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() == 3)
            byPlace.emplace_back(fields[2].toLongLong(), fields[0].toInt(), fields[1].toDouble());
    }
    QVERIFY(byPlace.size() > 100);
    std::sort(byPlace.begin(), byPlace.end());
    double run = 0;
    int stream = -1;
    for (const auto &[place, index, seconds] : byPlace) {
        run = index == stream ? run + seconds : seconds;
        stream = index;
        QVERIFY2(run <= 1.0, qPrintable(QStringLiteral("stream %1 runs on for %2 s at byte %3")
                                            .arg(index)
                                            .arg(run)
                                            .arg(place)));
    }
}

// Columns: the folder's music (empty: none); whether the folder has the video with sound;
// the integrated loudness expected (nothing: silence) and whether the true peak sets the gain.
void ExportCliTest::loudness_data()
{
    QTest::addColumn<QString>("music");
    QTest::addColumn<bool>("withVideo");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("peakLimited");
    QTest::newRow("music and a video's sound") << "" << true << false << false;
    // Short loud clicks: brought to -16 LUFS they would peak far above full scale.
    QTest::newRow("clicks: the peak wins") << "aevalsrc=if(lt(mod(t\\,1)\\,0.005)\\,0.9\\,0):s=44100:d=20"
                                           << false << false << true;
    QTest::newRow("pictures alone stay silent") << "none" << false << true << false;
}

void ExportCliTest::loudness()
{
    QFETCH(QString, music);
    QFETCH(bool, withVideo);
    QFETCH(bool, silent);
    QFETCH(bool, peakLimited);
    QString file = m_target;
    if (!music.isEmpty()) {
        // A folder of its own: the pictures, the video where asked, the music given.
        const QTemporaryDir folder;
        for (const char *name : {"1.jpg", "2.jpg", "3.jpg"})
            QVERIFY(QFile::copy(QDir(m_folder).filePath(name), folder.filePath(name)));
        if (withVideo)
            QVERIFY(QFile::copy(QDir(m_folder).filePath("4.mpg"), folder.filePath("4.mpg")));
        if (music != "none")
            QVERIFY(runFfmpeg({"-f", "lavfi", "-i", music, "-c:a", "libmp3lame", "-b:a", "192k"},
                              folder.filePath("Klick.mp3")));
        file = m_root.filePath("Filme/Laut.mp4");
        const Run run = runExport({folder.path(), "P=3", "D=0", "V=1", "M=1", "--size",
                                   "320x240", "--overwrite", "--export", file});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    }
    // The meter's summary goes to standard error.
    QProcess meter;
    meter.setProcessChannelMode(QProcess::MergedChannels);
    meter.start("ffmpeg", {"-nostats", "-i", file, "-af", "ebur128=peak=true", "-f", "null", "-"});
    QVERIFY(meter.waitForFinished(120000) && meter.exitCode() == 0);
    const QString report = QString::fromUtf8(meter.readAll());
    if (file != m_target)
        QVERIFY(QFile::remove(file));
    const QString summary = report.mid(report.lastIndexOf("Summary:"));
    static const QRegularExpression integrated(QStringLiteral("I:\\s+(-?[0-9.inf]+) LUFS"));
    static const QRegularExpression peak(QStringLiteral("Peak:\\s+(-?[0-9.inf]+) dBFS"));
    const QString lufs = integrated.match(summary).captured(1);
    const QString peakDb = peak.match(summary).captured(1);
    QVERIFY2(!lufs.isEmpty() && !peakDb.isEmpty(), qPrintable(summary));
    qInfo("integrated %s LUFS, true peak %s dBTP", qPrintable(lufs), qPrintable(peakDb));
    if (silent) {
        QCOMPARE(peakDb, QString("-inf"));
        return;
    }
    QVERIFY2(peakDb.toDouble() <= -1.0 + 0.5, qPrintable(summary));
    if (peakLimited) {
        QVERIFY2(std::abs(peakDb.toDouble() + 1.0) <= 0.5, qPrintable(summary));
        QVERIFY2(lufs.toDouble() < -17, qPrintable(summary));
    } else {
        QVERIFY2(std::abs(lufs.toDouble() + 16.0) <= 1.0, qPrintable(summary));
    }
}

void ExportCliTest::interrupted_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGKILL") << int(SIGKILL);
}

void ExportCliTest::interrupted()
{
    QFETCH(int, signal);
    QTemporaryDir out(m_root.filePath("cancel-XXXXXX"));
    QVERIFY(out.isValid());
    const QString target = out.filePath("Film.mp4");
    // The leftover of an export killed where the file system has no unnamed files: the next
    // export clears it away.
    const QString stale = out.filePath(".Film.mp4.fotoreel-export-k1ll3d");
    QVERIFY(writeBytes(stale, QByteArray(64 * 1024, 'v')));
    QProcess program;
    // A longer show (pause 5), stopped while its file is being written.
    QVERIFY(startExport(program, {m_folder, "P=5", "V=1", "M=1", "--export", target}));
    QString output;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000 && program.state() == QProcess::Running &&
           !output.contains(QRegularExpression("Fortschritt: [1-9]"))) {
        program.waitForReadyRead(100);
        output += QString::fromUtf8(program.readAllStandardOutput());
    }
    QVERIFY2(program.state() == QProcess::Running, qPrintable(output));
    QCOMPARE(namesIn(out.path()), QStringList());
    QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
    QVERIFY(program.waitForFinished(30000));
    if (signal == SIGKILL) {
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    } else {
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(program.readAllStandardError()),
                 "Abgebrochen: das Video wurde nicht gespeichert.\n");
    }
    QVERIFY(!QString::fromUtf8(program.readAllStandardOutput()).contains("Gespeichert"));
    QCOMPARE(namesIn(out.path()), QStringList());
    verifyFolderUnchanged();
}

void ExportCliTest::fullDisk()
{
    SmallDisk disk(1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    // The sound alone takes more than this.
    QVERIFY(disk.leaveFree(16 * 1024));
    const Run run =
        runExport({m_folder, "P=1", "V=1", "M=1", "--export", disk.filePath("Film.mp4")});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(lines(run.err).size(), qsizetype(1));
    QVERIFY2(run.err.contains("kein Platz mehr frei"), qPrintable(run.err));
    QVERIFY(!run.out.contains("Gespeichert"));
    QCOMPARE(namesIn(disk.path()), QStringList{".smalldisk-filler"});
    verifyFolderUnchanged();
}

void ExportCliTest::existingTarget()
{
    QTemporaryDir out(m_root.filePath("existing-XXXXXX"));
    QVERIFY(out.isValid());
    const QString target = out.filePath("Film.mp4");
    const QByteArray old("kein Video");
    QVERIFY(writeBytes(target, old));

    const Run refused = runExport({m_folder, "P=1", "--export", target});
    QVERIFY(refused.finished);
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(lines(refused.err).size(), qsizetype(1));
    QCOMPARE(readBytes(target), old);
    QCOMPARE(namesIn(out.path()), QStringList{"Film.mp4"});

    // Replaced, with the other way of giving values, another size and rate, and the list
    // position and the endless show, which an export leaves aside: one pass from the first file.
    const Run replaced =
        runExport({m_folder, "P=1", "V=1", "M=1", "L=2", "E=1", "--export=" + target,
                   "--size=320x240", "--fps", "25", "--overwrite"});
    QVERIFY(replaced.finished);
    QVERIFY2(replaced.exitCode == 0, qPrintable(replaced.err));
    QCOMPARE(lines(replaced.out).last(), "Gespeichert: " + target);
    QCOMPARE(namesIn(out.path()), QStringList{"Film.mp4"});
    const QJsonObject probed = probe(target);
    const QJsonObject video = streamOf(probed, "video");
    QCOMPARE(video["codec_name"].toString(), "h264");
    QCOMPARE(video["width"].toInt(), 320);
    QCOMPARE(video["height"].toInt(), 240);
    QCOMPARE(video["r_frame_rate"].toString(), "25/1");
    const double duration = video["duration"].toString().toDouble();
    QVERIFY2(std::abs(duration - endMs() / 1000.0) <= 1.0 / 25 + 1e-3,
             qPrintable(QString::number(duration)));
    const QImage first = decodeFrames(target, {0}, {320, 240}).value(0);
    QVERIFY(!first.isNull());
    QVERIFY2(nearColour(first.pixelColor(160, 120), kRed),
             qPrintable(first.pixelColor(160, 120).name()));
    verifyFolderUnchanged();
}

void ExportCliTest::wrongOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("odd width") << QStringList{"--size", "641x360"};
    QTest::newRow("below the smallest") << QStringList{"--size", "318x240"};
    QTest::newRow("above the largest") << QStringList{"--size", "3842x2160"};
    QTest::newRow("no size") << QStringList{"--size=1920*1080"};
    QTest::newRow("rate not offered") << QStringList{"--fps", "24"};
    QTest::newRow("rate not a number") << QStringList{"--fps=dreißig"};
}

void ExportCliTest::wrongOptions()
{
    QFETCH(QStringList, options);
    QTemporaryDir out(m_root.filePath("wrong-XXXXXX"));
    QVERIFY(out.isValid());
    const Run run =
        runExport(QStringList{m_folder, "P=1", "--export", out.filePath("Film.mp4")} + options);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 2);
    const QStringList errors = lines(run.err);
    QCOMPARE(errors.size(), qsizetype(2));
    QVERIFY2(errors.first().startsWith("fotoreel: "), qPrintable(errors.first()));
    QCOMPARE(errors.last(), "Hilfe: fotoreel --help");
    QCOMPARE(run.out, QString());
    QCOMPARE(namesIn(out.path()), QStringList());
}

void ExportCliTest::missingFolder()
{
    // Not the default folder's show in its place: the folder is named, and nothing is written.
    QTemporaryDir out(m_root.filePath("missing-XXXXXX"));
    QVERIFY(out.isValid());
    const QString folder = out.filePath("Urlaub 2026");
    const Run run = runExport({folder, "P=1", "--export", out.filePath("Film.mp4")});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(lines(run.err), QStringList{"Den Ordner „" + folder + "“ gibt es nicht."});
    QCOMPARE(namesIn(out.path()), QStringList());
}

void ExportCliTest::unreadableFiles()
{
    // Pictures that do not decode are black for their pause; a video that does not open keeps
    // the pause with the picture before it, as the show does; cuts throughout. Video sound is
    // off: its fades, which the show runs for a video that did not open as well, take longer
    // than the pause.
    const QString folder =
        makeJpegFolder(m_root.filePath("Unlesbar"),
                       {{"1.jpg", kRed}, {"3.jpg", kGreen}, {"6.jpg", kBlue}}, {320, 240});
    QVERIFY(!folder.isEmpty());
    QVERIFY(writeBytes(QDir(folder).filePath("2.jpg"),
                       readBytes(QDir(folder).filePath("1.jpg")).left(60)));
    QVERIFY(writeBytes(QDir(folder).filePath("4.mpg"), QByteArray(4096, 'x')));
    QVERIFY(writeBytes(QDir(folder).filePath("5.heic"), "Dies ist kein Bild.\n"));
    QVERIFY(writeBytes(QDir(folder).filePath("Fotoreel.txt"), "1  *E=A\r\n"));
    const QString target = m_root.filePath("Unlesbar.mp4");
    const Run run = runExport({folder, "P=1", "V=0", "--export", target, "--size", "320x240"});
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Said, one line a file, and saved all the same.
    const auto said = [&](const char *name, const char *why) {
        return "„" + QDir(folder).filePath(name) + "“ ließ sich nicht zeigen: " + why;
    };
    const QStringList expected{said("2.jpg", "das Bild lässt sich nicht lesen"),
                               said("4.mpg", "die Datei lässt sich nicht abspielen"),
                               said("5.heic", "das Bild lässt sich nicht lesen")};
    QCOMPARE(lines(run.err), expected);
    QVERIFY(run.out.contains("Gespeichert: " + target));

    const double seconds = formatSeconds(probe(target));
    QVERIFY2(std::abs(seconds - 6.0) <= 1.0 / kFps + 1e-3, qPrintable(QString::number(seconds)));
    const QList<std::pair<const char *, QColor>> shown{
        {"1.jpg", kRed},        {"2.jpg cut short", kBlack}, {"3.jpg", kGreen},
        {"4.mpg junk", kGreen}, {"5.heic no HEIF", kBlack},  {"6.jpg", kBlue}};
    QList<int> numbers;
    for (qsizetype i = 0; i < shown.size(); ++i)
        numbers.append(frameAt(1000.0 * double(i) + 500));
    const QMap<int, QImage> frames = decodeFrames(target, numbers, {320, 240});
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QImage frame = frames.value(numbers[i]);
        QVERIFY2(!frame.isNull(), shown[i].first);
        const QRect all = frame.rect();
        QVERIFY2(countColour(frame, all, shown[i].second) == all.width() * all.height(),
                 qPrintable(QStringLiteral("%1: %2 at the centre")
                                .arg(shown[i].first, frame.pixelColor(160, 120).name())));
    }
}

QTEST_GUILESS_MAIN(ExportCliTest)
#include "tst_export_cli.moc"
