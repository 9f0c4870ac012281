// SPDX-License-Identifier: GPL-3.0-or-later
// The time a file was taken, read from files made by the real tools: JPEG, PNG, WebP and a
// heif-enc HEIC given their EXIF dates by exiftool, MP4 and MOV given a creation time by
// ffmpeg; then the folder's plan, with a Live Photo's clip taking its picture's time, and its
// application, which changes the dates and no byte of any file.

#include "edit/capturedates.h"
#include "platform/filetimes.h"
#include "support/fixtures.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

namespace {

// Gives true only when the tool ends by itself within 60 s with exit code 0. Otherwise the command
// line and its standard error go to the log, so a failed QVERIFY can be traced. A tool that is not
// installed gives an empty path, the process does not start, and the result is false as well.
[[nodiscard]] bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(program), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning().noquote() << program << arguments << process.readAllStandardError();
        return false;
    }
    return true;
}

[[nodiscard]] bool exiftool(const QString &path, const QStringList &tags)
{
    // Without -overwrite_original exiftool would leave a backup copy beside each sample.
    return run("exiftool", QStringList{"-q", "-overwrite_original"} + tags + QStringList{path});
}

// A short clip as ffmpeg writes it, with `created` (UTC) in its movie header.
[[nodiscard]] bool writeClip(const QString &path, const QString &created, double seconds = 1)
{
    // The picture comes from ffmpeg's own colour source, so no input file is needed. -y answers
    // the question about an existing file, which nobody could answer here.
    QStringList arguments{"-v",
                          "error",
                          "-y",
                          "-f",
                          "lavfi",
                          "-i",
                          QString("color=c=blue:s=64x48:d=%1").arg(seconds),
                          "-c:v",
                          "mpeg4"};
    // With an empty `created` no time is handed to ffmpeg; undated.mp4 is made this way and must
    // read as having no capture time.
    if (!created.isEmpty())
        arguments << "-metadata"
                  << "creation_time=" + created;
    return run("ffmpeg", arguments << path);
}

// Without a time zone Qt takes the value as local time, so the expected offset is the test
// machine's own on that day. EXIF dates without an offset are compared with this.
QDateTime local(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// `offset` is in seconds east of UTC: 7200 for +02:00, -5 * 3600 for -05:00.
QDateTime atOffset(int year, int month, int day, int hour, int minute, int second, int offset)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone(offset));
}

} // namespace

class CaptureDatesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void captureTimeOfEachKind_data();
    void captureTimeOfEachKind();
    void planTakesClipsWithTheirPictures();
    void applyChangesTheDatesAndNoByte();

private:
    [[nodiscard]] QString file(const QString &name) const { return m_dir.filePath(name); }
    // Holds the samples for all tests. The plan and apply tests work on copies in subfolders of
    // their own, so the samples stay as initTestCase made them.
    QTemporaryDir m_dir;
};

// Makes each sample once, before the first test. If a tool fails here, QtTest runs none of the
// tests, so no test has to check its samples again.
void CaptureDatesTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QImage picture = pictureWithCorner(QSize(64, 48), Qt::blue, Qt::red);
    QVERIFY(picture.save(file("plain.png")));
    for (const char *name : {"offset.jpg", "local.jpg", "none.jpg", "unset.jpg"})
        QVERIFY(picture.save(file(name), "JPEG", 90));
    QVERIFY(exiftool(file("offset.jpg"),
                     {"-DateTimeOriginal=2026:07:14 18:30:05", "-OffsetTimeOriginal=+02:00"}));
    QVERIFY(exiftool(file("local.jpg"), {"-DateTimeOriginal=2025:12:24 09:15:00"}));
    // Gives this file EXIF data that holds no date, a different case from plain.png, which has no
    // EXIF at all.
    QVERIFY(exiftool(file("none.jpg"), {"-Artist=Niemand"}));
    // The # makes exiftool write the value as it stands, without its date conversion, so the
    // all-zero date gets into the file.
    QVERIFY(exiftool(file("unset.jpg"), {"-DateTimeOriginal#=0000:00:00 00:00:00"}));
    // Works on a converted copy, because plain.png must stay without EXIF for its own row and is
    // the source of the WebP and HEIC samples too.
    QVERIFY(run("convert", {file("plain.png"), file("dated.png")}));
    QVERIFY(exiftool(file("dated.png"),
                     {"-DateTimeOriginal=2024:03:01 12:00:00", "-OffsetTimeOriginal=-05:00"}));
    QVERIFY(run("convert", {file("plain.png"), file("dated.webp")}));
    QVERIFY(exiftool(file("dated.webp"), {"-DateTimeOriginal=2023:08:09 07:08:09"}));
    QVERIFY(run("heif-enc", {"-q", "90", "-o", file("dated.heic"), file("plain.png")}));
    QVERIFY(exiftool(file("dated.heic"),
                     {"-DateTimeOriginal=2022:06:30 23:59:58", "-OffsetTimeOriginal=+09:00"}));
    QVERIFY(run("heif-enc", {"-q", "90", "-o", file("undated.heic"), file("plain.png")}));
    QVERIFY(writeClip(file("clip.mp4"), "2021-05-04T10:20:30Z"));
    QVERIFY(writeClip(file("clip.mov"), "2020-02-29T00:00:01Z"));
    QVERIFY(writeClip(file("undated.mp4"), {}));
    QVERIFY(run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=blue:s=64x48:d=1",
                           "-c:v", "mpeg1video", "-f", "mpeg", file("program.mpg")}));
}

// An invalid QDateTime stands for "no capture time". missing.jpg is never made, so its row shows
// that a file that cannot be read gives no time.
void CaptureDatesTest::captureTimeOfEachKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("taken");
    QTest::newRow("JPEG with offset") << "offset.jpg" << atOffset(2026, 7, 14, 18, 30, 5, 7200);
    QTest::newRow("JPEG in local time") << "local.jpg" << local(2025, 12, 24, 9, 15, 0);
    QTest::newRow("JPEG without date") << "none.jpg" << QDateTime();
    QTest::newRow("JPEG with a clock never set") << "unset.jpg" << QDateTime();
    QTest::newRow("PNG without EXIF") << "plain.png" << QDateTime();
    QTest::newRow("PNG eXIf") << "dated.png" << atOffset(2024, 3, 1, 12, 0, 0, -5 * 3600);
    QTest::newRow("WebP EXIF") << "dated.webp" << local(2023, 8, 9, 7, 8, 9);
    QTest::newRow("HEIC Exif item") << "dated.heic" << atOffset(2022, 6, 30, 23, 59, 58, 32400);
    QTest::newRow("HEIC without Exif") << "undated.heic" << QDateTime();
    QTest::newRow("MP4 creation time")
        << "clip.mp4" << QDateTime(QDate(2021, 5, 4), QTime(10, 20, 30), Qt::UTC);
    QTest::newRow("MOV creation time")
        << "clip.mov" << QDateTime(QDate(2020, 2, 29), QTime(0, 0, 1), Qt::UTC);
    QTest::newRow("MP4 without creation time") << "undated.mp4" << QDateTime();
    QTest::newRow("MPEG program stream") << "program.mpg" << QDateTime();
    QTest::newRow("missing file") << "missing.jpg" << QDateTime();
}

void CaptureDatesTest::captureTimeOfEachKind()
{
    QFETCH(QString, name);
    QFETCH(QDateTime, taken);
    const std::optional<QDateTime> read = captureTime(file(name));
    // Comes first because `read` may be dereferenced only when it holds a value; a mismatch ends
    // the test here.
    QCOMPARE(read.has_value(), taken.isValid());
    if (taken.isValid()) {
        // The instant alone would not do: 18:30:05 at +02:00 and 16:30:05 UTC are the same
        // instant. The offset is compared too, so a reader that drops it fails.
        QCOMPARE(read->toMSecsSinceEpoch(), taken.toMSecsSinceEpoch());
        QCOMPARE(read->offsetFromUtc(), taken.offsetFromUtc());
    }
}

void CaptureDatesTest::planTakesClipsWithTheirPictures()
{
    const QDir folder(file("live"));
    QVERIFY(QDir().mkpath(folder.path()));
    QVERIFY(QFile::copy(file("dated.heic"), folder.filePath("IMG_1.HEIC")));
    // The phone's clip states another moment (its own clock, UTC) than the picture.
    QVERIFY(writeClip(folder.filePath("IMG_1.MOV"), "2022-06-30T15:00:00Z"));
    // A long video of the same base name as a picture is no clip: it keeps its own time.
    QVERIFY(QFile::copy(file("offset.jpg"), folder.filePath("IMG_2.jpg")));
    // Lasts 4 s against the default 1 s of IMG_1.MOV; only the shorter one counts as its picture's
    // clip.
    QVERIFY(writeClip(folder.filePath("IMG_2.mp4"), "2019-01-01T00:00:00Z", 4));
    QVERIFY(QFile::copy(file("none.jpg"), folder.filePath("IMG_3.jpg")));
    // Already dated by its capture time: counted, not changed.
    QVERIFY(QFile::copy(file("local.jpg"), folder.filePath("IMG_4.jpg")));
    QVERIFY(setFileTimes(folder.filePath("IMG_4.jpg"), local(2025, 12, 24, 9, 15, 0), {}));

    const QStringList names{"IMG_1.HEIC", "IMG_1.MOV", "IMG_2.jpg",
                            "IMG_2.mp4",  "IMG_3.jpg", "IMG_4.jpg"};
    const CaptureDatePlan plan = captureDatePlan(folder.path(), names);
    // The four planned changes and IMG_4.jpg make five. IMG_3.jpg has no capture time and does not
    // count.
    QCOMPARE(plan.dated, 5);
    QStringList planned;
    // Written in UTC so that the expected texts hold in whatever time zone the test runs.
    for (const CaptureDate &change : plan.changes)
        planned << QFileInfo(change.path).fileName() + " " +
                       change.taken.toUTC().toString(Qt::ISODate);
    // IMG_1.HEIC was taken at 23:59:58 +09:00, which is 14:59:58 UTC, and its clip gets the same
    // time instead of its own 15:00:00. IMG_2.mp4 keeps its own date of 2019.
    QCOMPARE(planned,
             QStringList({"IMG_1.HEIC 2022-06-30T14:59:58Z", "IMG_1.MOV 2022-06-30T14:59:58Z",
                          "IMG_2.jpg 2026-07-14T16:30:05Z", "IMG_2.mp4 2019-01-01T00:00:00Z"}));
    // A caller that stops the reading gets no plan.
    int asked = 0;
    // The callback says yes the first time and no the second. That `asked` stays at 2 shows the
    // reading ends at the first no and does not ask again.
    QVERIFY(captureDatePlan(folder.path(), names, [&] { return ++asked < 2; }).changes.isEmpty());
    QCOMPARE(asked, 2);
}

void CaptureDatesTest::applyChangesTheDatesAndNoByte()
{
    const QDir folder(file("apply"));
    QVERIFY(QDir().mkpath(folder.path()));
    QVERIFY(QFile::copy(file("offset.jpg"), folder.filePath("a.jpg")));
    QVERIFY(QFile::copy(file("clip.mp4"), folder.filePath("b.mp4")));
    const QStringList names{"a.jpg", "b.mp4"};
    const QByteArray before = fileDigest(folder.filePath("a.jpg"));
    const CaptureDatePlan plan = captureDatePlan(folder.path(), names);
    QCOMPARE(plan.changes.size(), 2);
    // Removed only after the plan was made, so the plan still names a file that the application
    // cannot find.
    QVERIFY(QFile::remove(folder.filePath("b.mp4")));
    // The file gone meanwhile is reported; the other one is dated.
    QCOMPARE(applyCaptureDates(plan.changes), QStringList{folder.filePath("b.mp4")});
    const FileTimes times = *readFileTimes(folder.filePath("a.jpg"));
    QCOMPARE(times.lastWriteTime.toMSecsSinceEpoch(),
             atOffset(2026, 7, 14, 18, 30, 5, 7200).toMSecsSinceEpoch());
    // The access time becomes the present moment, not the capture time; 5 s leave room for a slow
    // machine.
    QVERIFY(qAbs(times.lastAccessTime.secsTo(QDateTime::currentDateTime())) < 5);
    QCOMPARE(fileDigest(folder.filePath("a.jpg")), before);
    // A second plan is empty, because the file date now equals the capture time: applying twice
    // changes nothing more.
    QVERIFY(captureDatePlan(folder.path(), {"a.jpg"}).changes.isEmpty());
}

QTEST_MAIN(CaptureDatesTest)
#include "tst_capturedates.moc"
