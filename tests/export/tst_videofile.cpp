// SPDX-License-Identifier: GPL-3.0-or-later
// The export's video file, read back by ffprobe and decoded by ffmpeg: its streams, its
// pictures and sound, its index at the front, and that no file is left under the target's name
// or beside it unless the file was completed.

#include "export/videofile.h"
#include "platform/pendingfile.h"

#include "support/fixtures.h"
#include "support/smalldisk.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <numbers>
#include <vector>

namespace {

// The writer and the checks share these values. A frame decoded as RGB takes 320 * 240 * 3 =
// 230400 bytes, and one video frame lasts 48000 / 25 = 1920 sample frames of sound.
constexpr QSize kSize{320, 240};
constexpr int kFps = 25;
constexpr int kRate = 48000;
// Each colour has a different strongest channel, so swapped red and blue or frames out of order
// fail the colour check. At kFramesPerColour, frames 0 to 9 show the first colour, 10 to 19 the
// second and 20 to 29 the third.
const QColor kColours[] = {QColor(220, 30, 30), QColor(30, 200, 60), QColor(40, 60, 230)};
constexpr int kFramesPerColour = 10;

// The standard output of `program` with `arguments`; empty when it fails.
QByteArray runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, QStringList{"-v", "error"} + arguments);
    // A program that cannot be started also ends here, since waitForFinished() then returns false.
    // The callers get no bytes and fail on their own counts: no streams, no frames, no sound.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

QJsonObject probe(const QString &path)
{
    // Empty or broken output parses to a null document, whose object is empty, so a failed probe
    // shows as zero streams.
    return QJsonDocument::fromJson(
               runTool("ffprobe", {"-show_entries",
                                   "stream=codec_name,pix_fmt,sample_rate,channels:format=duration",
                                   "-of", "json", path}))
        .object();
}

// The names of the file's top-level boxes, in order.
QStringList topLevelBoxes(const QString &path)
{
    const QByteArray bytes = readBytes(path);
    QStringList names;
    qsizetype at = 0;
    while (at + 8 <= bytes.size()) {
        // Bytes pass through quint8 because a plain char of 0x80 or more may be negative and would
        // fill the upper bits of the size.
        const auto byte = [&](qsizetype i) { return quint64(quint8(bytes[at + i])); };
        // A box starts with its length, big-endian and counting the header, then a four-letter
        // name. The bytes 00 00 00 20 give 32, so the next box starts 32 bytes further on.
        quint64 size = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        // Length 1 means that the real length follows the name as 64 bits, which large boxes use.
        if (size == 1 && at + 16 <= bytes.size()) {
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = size << 8 | byte(i);
        }
        names << QString::fromLatin1(bytes.mid(at + 4, 4));
        // Length 0 means that the box runs to the end of the file. It stops the walk, as does any
        // length shorter than the header, which would otherwise loop forever or land inside the
        // same header. The name is already noted, so such a last box is still listed.
        if (size < 8)
            break;
        at += qsizetype(size);
    }
    return names;
}

// The frames of `path` decoded as RGB of kSize.
QList<QImage> decodedFrames(const QString &path)
{
    const QByteArray raw =
        runTool("ffmpeg", {"-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    // ffmpeg writes the frames back to back with no marks between them, so they can only be cut by
    // size. Nothing here scales, so a video of another size would come out as a wrong number of
    // frames or as skewed pictures.
    const qsizetype frameBytes = qsizetype(kSize.width()) * kSize.height() * 3;
    QList<QImage> frames;
    // The QImage only borrows the bytes of raw, which are gone when the function returns; copy()
    // gives each frame its own. An incomplete frame at the end is dropped.
    for (qsizetype at = 0; at + frameBytes <= raw.size(); at += frameBytes)
        frames << QImage(reinterpret_cast<const uchar *>(raw.constData() + at), kSize.width(),
                         kSize.height(), kSize.width() * 3, QImage::Format_RGB888)
                      .copy();
    return frames;
}

// The sound of `path` decoded as stereo interleaved floats at kRate.
std::vector<float> decodedSound(const QString &path)
{
    // ffmpeg is told to deliver two channels at kRate whatever the file holds, so a wrong channel
    // count or rate does not show here; the test reads those from ffprobe.
    const QByteArray raw = runTool("ffmpeg", {"-i", path, "-vn", "-f", "f32le", "-ac", "2", "-ar",
                                              QString::number(kRate), "-"});
    std::vector<float> samples(std::size_t(raw.size()) / sizeof(float));
    // Copied rather than cast, as a byte array promises no alignment for floats. The f32le bytes
    // are taken as the machine's own floats, which needs a little-endian machine.
    std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
    return samples;
}

// The root mean square of one channel over the sample frames [from, to).
double channelRms(const std::vector<float> &stereo, int channel, qsizetype from, qsizetype to)
{
    // Needs from < to, since an empty range divides by zero, and at least 2 * to samples in the
    // vector. Sample frame i of a channel lies at 2 * i + channel.
    double sum = 0;
    for (qsizetype i = from; i < to; ++i)
        sum += double(stereo[std::size_t(2 * i + channel)]) * stereo[std::size_t(2 * i + channel)];
    return std::sqrt(sum / double(to - from));
}

QImage solidFrame(const QColor &colour)
{
    QImage frame(kSize, QImage::Format_RGB32);
    frame.fill(colour);
    return frame;
}

// A 440 Hz tone of amplitude 0.5 on the left and silence on the right, so that a swapped or
// mixed channel shows.
std::vector<float> leftTone(qsizetype sampleFrames)
{
    std::vector<float> stereo(std::size_t(2 * sampleFrames), 0.0f);
    for (qsizetype i = 0; i < sampleFrames; ++i)
        stereo[std::size_t(2 * i)] =
            float(0.5 * std::sin(2 * std::numbers::pi * 440.0 * double(i) / kRate));
    return stereo;
}

VideoFormat smallFormat()
{
    // Fields not set here keep the defaults of VideoFormat.
    VideoFormat format;
    format.size = kSize;
    format.fps = kFps;
    format.sampleRate = kRate;
    return format;
}

// Writes the coloured frames and their length of tone; the error, or "" when it worked.
QString writeShortVideo(const QString &target, bool replaceTarget)
{
    QString error;
    std::unique_ptr<VideoFile> file = VideoFile::create(target, smallFormat(), &error);
    if (!file)
        return error;
    const int frames = kFramesPerColour * int(std::size(kColours));
    // 30 frames make 30 * 48000 / 25 = 57600 sample frames, or 1.2 s. Multiplying before dividing
    // keeps the integer arithmetic exact.
    const std::vector<float> tone = leftTone(qsizetype(frames) * kRate / kFps);
    // Sound in pieces that fit no encoder frame, as the mixer hands it over.
    constexpr qsizetype kPiece = 777;
    qsizetype soundAt = 0;
    for (int n = 0; n < frames; ++n) {
        if (!file->addFrame(solidFrame(kColours[n / kFramesPerColour]), &error))
            return error;
        const qsizetype until = std::min(qsizetype(tone.size() / 2), soundAt + kPiece);
        if (n % 2 == 1 && !file->addSound(tone.data() + 2 * soundAt, until - soundAt, &error))
            return error;
        soundAt = until;
    }
    const qsizetype rest = qsizetype(tone.size() / 2) - soundAt;
    if (!file->addSound(tone.data() + 2 * soundAt, rest, &error) ||
        !file->finish(replaceTarget, &error))
        return error;
    return {};
}

// The entries of `folder`, hidden ones too, but for the small disk's filler.
QStringList entries(const QString &folder)
{
    // Hidden entries have to be listed because the export's named temporary file starts with a
    // dot; without the flag a leftover would go unnoticed.
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral(".smalldisk-filler"));
    return names;
}

} // namespace

// Qt Test runs the private slots in turn, and a slot ending in _data supplies the rows for the one
// it is named after. Each run works in a folder or small disk of its own. Most write through
// VideoFile, then compare the folder's entries with the exact list expected, so a stray temporary
// file fails the test as surely as a missing target.
class TestVideoFile : public QObject
{
    Q_OBJECT

private slots:
    void holdsTheFramesAndTheSound();
    void replacesAnExistingTargetOnlyWhenAsked_data();
    void replacesAnExistingTargetOnlyWhenAsked();
    void fullDiskSaysSoAndLeavesNoFile();
    void unfinishedFileLeavesNothing_data();
    void unfinishedFileLeavesNothing();
    void leftoversOfKilledExportsGo();
};

void TestVideoFile::holdsTheFramesAndTheSound()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("Urlaub.mp4");
    QCOMPARE(writeShortVideo(target, false), QString());
    QCOMPARE(entries(dir.path()), QStringList{"Urlaub.mp4"});

    const QJsonObject info = probe(target);
    const QJsonArray streams = info.value("streams").toArray();
    QCOMPARE(streams.size(), 2);
    QCOMPARE(streams[0]["codec_name"].toString(), "h264");
    QCOMPARE(streams[0]["pix_fmt"].toString(), "yuv420p");
    QCOMPARE(streams[1]["codec_name"].toString(), "aac");
    QCOMPARE(streams[1]["sample_rate"].toString(), "48000");
    QCOMPARE(streams[1]["channels"].toInt(), 2);
    // 30 frames at 25 a second last 1.2 s, and the check allows 0.04 s either way.
    const double seconds = 30.0 / kFps;
    // Within a frame of the video; the sound ends on a whole encoder frame.
    QVERIFY2(std::abs(info["format"]["duration"].toString().toDouble() - seconds) <= 1.0 / kFps,
             qPrintable(info["format"]["duration"].toString()));

    const QStringList boxes = topLevelBoxes(target);
    // With moov, the index, before mdat, the media data, a player can start before it has the
    // whole file. The contains() is needed because a missing moov has index -1, which would pass
    // as being before mdat.
    QVERIFY2(boxes.contains("moov") && boxes.indexOf("moov") < boxes.indexOf("mdat"),
             qPrintable(boxes.join(' ')));

    const QList<QImage> frames = decodedFrames(target);
    // This count also protects the loop below: with 30 frames, n / kFramesPerColour stays within
    // the three colours.
    QCOMPARE(frames.size(), 30);
    for (int n = 0; n < frames.size(); ++n) {
        const QColor expected = kColours[n / kFramesPerColour];
        // Two opposite corners and the centre, so a shifted, cropped or padded picture shows. The
        // tolerance of 12 leaves room for the lossy coding and the conversion to YUV and back.
        for (const QPoint at : {QPoint(2, 2), QPoint(160, 120), QPoint(317, 237)})
            QVERIFY2(nearColour(frames[n].pixelColor(at), expected, 12),
                     qPrintable(QString("frame %1 at %2,%3: %4 instead of %5")
                                    .arg(n)
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(frames[n].pixelColor(at).name(), expected.name())));
    }

    const std::vector<float> sound = decodedSound(target);
    const qsizetype soundFrames = qsizetype(sound.size() / 2);
    // AAC codes 1024 samples at a time. The 57600 sample frames fill 56.25 such blocks; rounded up
    // to 57 they make 58368, which is 768 too many and still within the limit.
    QVERIFY2(std::abs(soundFrames - seconds * kRate) < 1024 + 1,
             qPrintable(QString::number(soundFrames)));
    // The middle, away from the encoder's ramps at the start and the end.
    const double left = channelRms(sound, 0, kRate / 10, soundFrames - kRate / 10);
    const double right = channelRms(sound, 1, kRate / 10, soundFrames - kRate / 10);
    // A sine's root mean square is its amplitude divided by the square root of 2, here 0.5 / 1.414
    // = 0.354. A tone mixed into both channels would lower the left and raise the right.
    QVERIFY2(std::abs(left - 0.5 / std::sqrt(2.0)) < 0.03, qPrintable(QString::number(left)));
    QVERIFY2(right < 0.01, qPrintable(QString::number(right)));
}

void TestVideoFile::replacesAnExistingTargetOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("replaceTarget");
    QTest::newRow("kept") << false;
    QTest::newRow("replaced") << true;
}

void TestVideoFile::replacesAnExistingTargetOnlyWhenAsked()
{
    QFETCH(bool, replaceTarget);
    QTemporaryDir dir;
    const QString target = dir.filePath("Film.mp4");
    QVERIFY(writeBytes(target, "the old file"));
    const QString error = writeShortVideo(target, replaceTarget);
    // Holds for both rows: whether the export replaced the target or was refused, its temporary
    // file must be gone.
    QCOMPARE(entries(dir.path()), QStringList{"Film.mp4"});
    if (replaceTarget) {
        QCOMPARE(error, QString());
        QCOMPARE(probe(target)["streams"].toArray().size(), 2);
    } else {
        QVERIFY2(error.contains("schon vorhanden"), qPrintable(error));
        QCOMPARE(readBytes(target), QByteArray("the old file"));
    }
}

void TestVideoFile::fullDiskSaysSoAndLeavesNoFile()
{
    SmallDisk disk(4096);
    // Without a mounted small disk the test is skipped with the reason, not failed.
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    QVERIFY(disk.leaveFree(96 * 1024));
    QString error;
    std::unique_ptr<VideoFile> file =
        VideoFile::create(disk.filePath("Film.mp4"), smallFormat(), &error);
    QVERIFY2(file, qPrintable(error));
    // Noise does not compress: the disk fills within a few dozen frames.
    QImage noise(kSize, QImage::Format_RGB32);
    // A fixed start value gives the same noise in every run. The state carries on from frame to
    // frame, so no picture repeats an earlier one and the encoder gains nothing from prediction.
    quint32 state = 1;
    bool ok = true;
    for (int n = 0; ok && n < 500; ++n) {
        for (int y = 0; y < noise.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x) {
                state = state * 1664525u + 1013904223u;
                // The low bits of such a generator repeat after short cycles, so the colour is
                // taken from the upper 24.
                line[x] = state >> 8;
            }
        }
        ok = file->addFrame(noise, &error);
    }
    // The error may come from a frame or, when the encoder still holds data back, from finish().
    // If 500 frames and finish() all succeed, the next check fails.
    ok = ok && file->finish(false, &error);
    QVERIFY(!ok);
    QVERIFY2(error.contains("kein Platz mehr frei"), qPrintable(error));
    QCOMPARE(error.count('\n'), 0);
    // The VideoFile object still exists here, so the failure itself must leave the folder empty,
    // without waiting for the destructor.
    QCOMPARE(entries(disk.path()), QStringList());
}

void TestVideoFile::unfinishedFileLeavesNothing_data()
{
    QTest::addColumn<bool>("unnamed");
    QTest::newRow("unnamed file") << true;
    QTest::newRow("named and locked") << false;
}

void TestVideoFile::unfinishedFileLeavesNothing()
{
    QFETCH(bool, unnamed);
    PendingFile::setUnnamedAllowed(unnamed);
    // The switch is static and would outlast this test. The guard sets it back even when a failed
    // check returns early.
    const auto restore = qScopeGuard([] { PendingFile::setUnnamedAllowed(true); });
    QTemporaryDir dir;
    QString error;
    std::unique_ptr<VideoFile> file =
        VideoFile::create(dir.filePath("Film.mp4"), smallFormat(), &error);
    QVERIFY2(file, qPrintable(error));
    for (int n = 0; n < 10; ++n)
        QVERIFY2(file->addFrame(solidFrame(kColours[0]), &error), qPrintable(error));
    if (unnamed) {
        // Nothing a kill could leave behind.
        QCOMPARE(file->temporaryPath(), QString());
        QCOMPARE(entries(dir.path()), QStringList());
    } else {
        // Hidden, beside the target, named as the program's own, and held locked.
        const QFileInfo temporary(file->temporaryPath());
        QCOMPARE(temporary.absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        QVERIFY2(temporary.fileName().startsWith(".Film.mp4.fotoreel-export-"),
                 qPrintable(temporary.fileName()));
        QCOMPARE(entries(dir.path()), QStringList{temporary.fileName()});
        // A flock lock belongs to one opening of the file, so this second opening conflicts with
        // the export's lock although both are in the same process. LOCK_NB makes the call return
        // -1 at once instead of waiting.
        const int fd = ::open(QFile::encodeName(temporary.filePath()).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), -1);
        ::close(fd);
    }
    // Destroying the object without finish() abandons the export, and the named temporary file
    // must go with it.
    file.reset();
    QCOMPARE(entries(dir.path()), QStringList());

    // A missing folder is reported by create() itself, before any frame is encoded.
    QVERIFY(!VideoFile::create(dir.filePath("fehlt/Film.mp4"), smallFormat(), &error));
    QVERIFY2(error.contains("nicht gefunden"), qPrintable(error));
}

void TestVideoFile::leftoversOfKilledExportsGo()
{
    QTemporaryDir dir;
    // The leftovers that go have a leading dot, the target's name, the program's mark and six
    // lower-case letters or digits. One belongs to another target, so cleaning up is not limited
    // to the file about to be written.
    const QString leftover = dir.filePath(".Film.mp4.fotoreel-export-abc123");
    const QString another = dir.filePath(".Urlaub.mp4.fotoreel-export-zz99zz");
    const QString running = dir.filePath(".Film.mp4.fotoreel-export-xyz789");
    // Not of the program's naming, or not a file: they stay.
    const QStringList kept{"Film.mp4.fotoreel-export-abc123", ".Film.mp4.fotoreel-export-ab",
                           ".Film.mp4.fotoreel-export-ABC123", ".link.fotoreel-export-aaaaaa"};
    for (const QString &path : {leftover, another, running})
        QVERIFY(writeBytes(path, "megabytes of an unfinished video"));
    for (const QString &name : kept.mid(0, 3))
        QVERIFY(writeBytes(dir.filePath(name), "the user's"));
    QVERIFY(QFile::link(dir.filePath(kept[0]), dir.filePath(kept[3])));
    // Another export still writing its file holds it locked.
    const int held = ::open(QFile::encodeName(running).constData(), O_RDONLY);
    QVERIFY(held >= 0);
    const auto release = qScopeGuard([held] { ::close(held); });
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);

    QString error;
    // Creating a new export is what clears the folder, so the check needs no frame to be written.
    std::unique_ptr<VideoFile> file =
        VideoFile::create(dir.filePath("Film.mp4"), smallFormat(), &error);
    QVERIFY2(file, qPrintable(error));
    QStringList expected = kept + QStringList{QFileInfo(running).fileName()};
    expected.sort();
    QStringList names = entries(dir.path());
    // The new export's own temporary file, if it has a name, is no leftover and is taken out
    // before comparing. Both lists are sorted because only the set of names matters.
    names.removeAll(QFileInfo(file->temporaryPath()).fileName());
    names.sort();
    QCOMPARE(names, expected);
}

QTEST_GUILESS_MAIN(TestVideoFile)
#include "tst_videofile.moc"
