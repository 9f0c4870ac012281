// SPDX-License-Identifier: GPL-3.0-or-later
// The export's media devices behind mciSendString, on a clock the test moves by hand, with real
// media made by ffmpeg: positions and the end of a file, the frame shown at a moment (upright),
// and the sound mixed from the commands at the samples where they fall.

#include "app/options.h"
#include "export/exportmedia.h"
#include "platform/mci.h"
#include "platform/picturebox.h"
#include "support/fixtures.h"
#include "support/media_fixtures.h"
#include "support/mediashow_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>

namespace {

constexpr int kRate = 48000;
constexpr qint64 kSamplesPerMs = kRate / 1000;
// The test tones are sines at 1/8 of full scale.
const double kToneRms = 0.125 / std::sqrt(2.0);

QString reply(const QString &command)
{
    QString text;
    mciSendString(command, &text);
    return text;
}

// "status <alias> <what>" as a number; -1 when the reply is none.
qint64 status(const QString &alias, const char *what)
{
    bool ok = false;
    const qint64 value = reply(QStringLiteral("status %1 %2").arg(alias, what)).toLongLong(&ok);
    return ok ? value : -1;
}

// A command sent when the clock shows `ms`.
struct Timed
{
    qint64 ms;
    QString command;
};

// An H.264 video made from an ffmpeg filter graph (lavfi), key frames every ten frames.
bool makeH264(const QString &path, const QString &graph)
{
    return runFfmpeg({"-f", "lavfi", "-i", graph, "-c:v", "libx264", "-preset", "veryfast", "-g",
                      "10", "-pix_fmt", "yuv420p"},
                     path);
}

// Three seconds of the test tone in AAC, in an MP4 file; with a red H.264 picture when
// `withPicture`.
bool makeToneMp4(const QString &path, bool withPicture)
{
    QStringList arguments{"-f", "lavfi", "-i", "sine=f=440:d=3"};
    if (withPicture)
        arguments += {"-f",   "lavfi",   "-i",       "color=c=red:s=320x240:r=25:d=3",
                      "-c:v", "libx264", "-pix_fmt", "yuv420p"};
    return runFfmpeg(arguments + QStringList{"-c:a", "aac"}, path);
}

// Garbles the decoder settings of an MP4's H.264 stream (the SPS and PPS in its avcC box): the
// file reads, but not one of its frames decodes.
bool garbleH264Settings(const QString &path)
{
    QByteArray bytes = readBytes(path);
    const qsizetype box = bytes.indexOf("avcC");
    if (box < 0 || box + 40 > bytes.size())
        return false;
    // After the box's version, profile and level: the lengths and data of its SPS and PPS.
    for (qsizetype i = box + 10; i < box + 34; ++i)
        bytes[i] = char(0xff);
    return writeBytes(path, bytes);
}

// One second each of red, green and blue, then yellow to 6.2 s and cyan to 8 s, at 25 frames
// per second: the change to cyan falls between key frames.
bool makeColourSteps(const QString &path)
{
    return makeH264(path, QStringLiteral("color=c=red:s=320x240:r=25:d=1[a];"
                                         "color=c=lime:s=320x240:r=25:d=1[b];"
                                         "color=c=blue:s=320x240:r=25:d=1[c];"
                                         "color=c=yellow:s=320x240:r=25:d=3.2[d];"
                                         "color=c=cyan:s=320x240:r=25:d=1.8[e];"
                                         "[a][b][c][d][e]concat=n=5"));
}

// The RMS of both channels of `stereo` between two times.
double rms(const std::vector<float> &stereo, qint64 fromMs, qint64 toMs)
{
    const size_t from = size_t(2 * fromMs * kSamplesPerMs), to = size_t(2 * toMs * kSamplesPerMs);
    double sum = 0;
    for (size_t i = from; i < to && i < stereo.size(); ++i)
        sum += double(stereo[i]) * stereo[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// The largest magnitude of a sample of `stereo` between two times.
double peak(const std::vector<float> &stereo, qint64 fromMs, qint64 toMs)
{
    double most = 0;
    const size_t from = size_t(2 * fromMs * kSamplesPerMs), to = size_t(2 * toMs * kSamplesPerMs);
    for (size_t i = from; i < to && i < stereo.size(); ++i)
        most = std::max(most, double(std::abs(stereo[i])));
    return most;
}

QColor centre(PictureBox &box, const QRect &rect)
{
    return box.grab().toImage().pixelColor(rect.center());
}

} // namespace

class TstExportMedia : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void positionRunsWithTheClockAndStopsAtTheLength_data();
    void positionRunsWithTheClockAndStopsAtTheLength();
    void fileThatCannotBePlayedFailsToOpen_data();
    void fileThatCannotBePlayedFailsToOpen();
    void damagedFileIsPlayedAndNamed_data();
    void damagedFileIsPlayedAndNamed();
    void videoWithoutAPictureGivesItsSound_data();
    void videoWithoutAPictureGivesItsSound();
    void frameFollowsTheClockOncePut();
    void sourceSizeIsInSquarePixels_data();
    void sourceSizeIsInSquarePixels();
    void shapeFollowsAChangeOnTheWay();
    void phoneVideoIsUpright_data();
    void phoneVideoIsUpright();
    void soundFollowsTheCommandsAtTheirSamples();
    void videoSoundIsOffUntilTurnedOn();
    void finishFadesOnlyTheMusic_data();
    void finishFadesOnlyTheMusic();
    void longTitleIsMixedInASmallWindow();
    void showsVideoStepOnTheseDevices();
    void decodeAndScaleCostOfAFullHdFrame();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    [[nodiscard]] QString openVideo(const QString &path) const;
    // Sends each command with the clock at its time.
    void run(const std::vector<Timed> &script);

    QTemporaryDir m_dir;
    QWidget m_window;
    PictureBox *m_box = nullptr;
    PictureBox *m_other = nullptr;
    qint64 m_now = 0;
    std::unique_ptr<ExportMedia> m_media;
};

void TstExportMedia::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_window.resize(800, 600);
    m_box = new PictureBox(&m_window);
    m_other = new PictureBox(&m_window);
    const double tpp = 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    m_box->Move(0, 0, 640 * tpp, 480 * tpp);
    m_other->Move(640 * tpp, 0, 160 * tpp, 120 * tpp);
    m_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window));
}

void TstExportMedia::init()
{
    m_now = 0;
    m_media = std::make_unique<ExportMedia>([this] { return m_now; }, kRate);
    setMediaDeviceFactory([this](MediaDevice::Kind kind, QObject *parent) {
        return m_media->makeDevice(kind, parent);
    });
}

void TstExportMedia::cleanup()
{
    setMediaDeviceFactory({});
    m_media.reset();
    m_other->Cls();
}

QString TstExportMedia::openVideo(const QString &path) const
{
    return QStringLiteral("open %1 alias VIDEO parent %2 style child")
        .arg(shortPath(path))
        .arg(m_box->hWnd());
}

void TstExportMedia::positionRunsWithTheClockAndStopsAtTheLength_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<std::function<bool(const QString &)>>("make");
    QTest::addColumn<qint64>("length"); // about
    // The clock at which the position replies the length; 0: the length itself.
    QTest::addColumn<qint64>("endsAt");
    const auto mpeg2 = [](Mpeg2Form form) {
        return [form](const QString &path) { return makeColourMpeg2(path, Qt::red, form, 2.0); };
    };
    QTest::newRow("disc video") << "VIDEO" << std::function(mpeg2(Mpeg2Form::Vob)) << 2000LL << 0LL;
    // No container and no stated length: the length is where the frames end.
    QTest::newRow("bare video stream")
        << "VIDEO" << std::function(mpeg2(Mpeg2Form::RawStream)) << 2000LL << 0LL;
    QTest::newRow("phone video") << "VIDEO" << std::function([](const QString &path) {
        return makeColourMp4(path, Qt::red, 2.0);
    }) << 2000LL << 0LL;
    QTest::newRow("music") << "AUDIO" << std::function([](const QString &path) {
        return makeTestMp3(path, 2.0);
    }) << 2000LL << 0LL;
    // Cut to a tenth: it still claims 30 s, but its sound ends after about 3 s, and there its
    // position replies the length (the show's music moves on to the next title by that).
    QTest::newRow("damaged music") << "AUDIO" << std::function([](const QString &path) {
        QFile cut(path);
        return makeTestMp3(path, 30.0) && cut.resize(cut.size() / 10);
    }) << 30000LL << 3000LL;
}

void TstExportMedia::positionRunsWithTheClockAndStopsAtTheLength()
{
    QFETCH(QString, alias);
    QFETCH(std::function<bool(const QString &)>, make);
    QFETCH(qint64, length);
    QFETCH(qint64, endsAt);
    const QString path = file(QStringLiteral("media.") + (alias == "VIDEO" ? "mpg" : "mp3"));
    QVERIFY(make(path));
    m_now = 5000;
    const QString open = alias == "VIDEO"
                             ? openVideo(path)
                             : QStringLiteral("open %1 alias AUDIO").arg(shortPath(path));
    QCOMPARE(mciSendString(open), int(MciOk));
    const qint64 stated = status(alias, "length");
    QVERIFY2(std::abs(stated - length) <= 80, qPrintable(QString::number(stated)));
    QCOMPARE(status(alias, "position"), 0);

    // Paused at the start until played; then it runs with the clock, holds while paused and
    // goes on from there.
    m_now += 700;
    QCOMPARE(status(alias, "position"), 0);
    mciSendString("play " + alias);
    m_now += 300;
    QCOMPARE(status(alias, "position"), 300);
    mciSendString("pause " + alias);
    m_now += 1000;
    QCOMPARE(status(alias, "position"), 300);
    mciSendString("play " + alias);
    m_now += 100;
    QCOMPARE(status(alias, "position"), 400);
    mciSendString("play " + alias + " from 0");
    QCOMPARE(status(alias, "position"), 0);

    const qint64 end = endsAt > 0 ? endsAt : stated;
    m_now += end - 500;
    QVERIFY(status(alias, "position") < stated);
    m_now += 1000;
    QCOMPARE(status(alias, "position"), stated);
    m_now += 60000;
    QCOMPARE(status(alias, "position"), stated);
    QVERIFY(m_media->problems().isEmpty());
}

void TstExportMedia::fileThatCannotBePlayedFailsToOpen_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QByteArray>("content"); // none: the file is missing
    QTest::newRow("junk video") << "VIDEO" << QByteArray(4000, 'x');
    QTest::newRow("missing video") << "VIDEO" << QByteArray();
    QTest::newRow("junk music") << "AUDIO" << QByteArray("ID3 but nothing else");
}

void TstExportMedia::fileThatCannotBePlayedFailsToOpen()
{
    QFETCH(QString, alias);
    QFETCH(QByteArray, content);
    const QString path = file(QStringLiteral("kaputt.mpg"));
    QFile::remove(path);
    if (!content.isEmpty())
        QVERIFY(writeBytes(path, content));
    const QString open = alias == "VIDEO"
                             ? openVideo(path)
                             : QStringLiteral("open %1 alias AUDIO").arg(shortPath(path));
    QCOMPARE(mciSendString(open), int(MciErrorOpenFailed));
    QCOMPARE(reply("status " + alias + " length"), QString());
    const QStringList problems = m_media->problems();
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().startsWith(quoted(path) + " ließ sich nicht zeigen: "),
             qPrintable(problems.first()));
}

void TstExportMedia::damagedFileIsPlayedAndNamed_data()
{
    QTest::addColumn<QString>("alias");
    QTest::newRow("video") << "VIDEO";
    QTest::newRow("music") << "AUDIO";
}

void TstExportMedia::damagedFileIsPlayedAndNamed()
{
    // Junk over a stretch in the middle of the file.
    QFETCH(QString, alias);
    const bool video = alias == "VIDEO";
    const QString path =
        file(video ? QStringLiteral("damaged.mp4") : QStringLiteral("damaged.mp3"));
    QVERIFY(video ? makeH264(path, QStringLiteral("testsrc2=s=320x240:r=25:d=4"))
                  : makeTestMp3(path, 4.0));
    QFile damaged(path);
    QVERIFY(damaged.open(QIODevice::ReadWrite));
    QVERIFY(damaged.seek(damaged.size() / 2));
    QByteArray junk(int(damaged.size() / 8), '\0');
    for (qsizetype i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 7919) % 251);
    QVERIFY(damaged.write(junk) == junk.size());
    damaged.close();
    run({{0, video ? openVideo(path) : "open " + shortPath(path) + " alias AUDIO"},
         {0, video ? QStringLiteral("put VIDEO window at 0 0 320 240") : "play AUDIO"},
         {0, "play " + alias}});
    std::vector<float> mixed;
    for (m_now = 0; m_now <= 6000; m_now += 40) {
        m_media->presentVideo();
        if (m_now >= 2000)
            m_media->mixUntil(m_now - 2000, mixed);
    }
    QCOMPARE(status(alias, "position"), status(alias, "length"));
    const QStringList problems = m_media->problems();
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().startsWith(quoted(path) + " ließ sich nicht ganz zeigen: "),
             qPrintable(problems.first()));
}

void TstExportMedia::videoWithoutAPictureGivesItsSound_data()
{
    // As the show's own player plays them: a picture stream that does not decode is black at
    // the size the file states, and a file of sound alone shows nothing over the picture
    // before it; either way its sound plays for its length.
    QTest::addColumn<bool>("withPicture");
    QTest::addColumn<QString>("source"); // "where VIDEO source"
    QTest::addColumn<QColor>("shown");
    QTest::newRow("picture that does not decode") << true << "0 0 320 240" << QColor(Qt::black);
    QTest::newRow("sound alone") << false << "" << QColor(Qt::white);
}

void TstExportMedia::videoWithoutAPictureGivesItsSound()
{
    QFETCH(bool, withPicture);
    QFETCH(QString, source);
    QFETCH(QColor, shown);
    const QString path = file(QStringLiteral("ton.mp4"));
    QVERIFY(makeToneMp4(path, withPicture));
    QVERIFY(!withPicture || garbleH264Settings(path));
    QImage before(m_box->size(), QImage::Format_RGB32);
    before.fill(Qt::white);
    m_box->setPicture(before);
    run({{0, openVideo(path)}, {0, "put VIDEO window at 0 0 640 480"}, {0, "play VIDEO"}});
    QVERIFY(std::abs(status("VIDEO", "length") - 3000) <= 30);
    QCOMPARE(reply("where VIDEO source"), source);
    m_now = 1500;
    m_media->presentVideo();
    const QImage seen = m_box->grab().toImage();
    for (const QPoint at : {QPoint(20, 20), QPoint(320, 240), QPoint(620, 460)})
        QCOMPARE(seen.pixelColor(at), shown);
    const int updated = mciSendString("update VIDEO hdc " + QString::number(m_other->hDC()));
    QCOMPARE(updated == MciOk, withPicture);
    if (withPicture)
        QCOMPARE(m_other->Image().pixelColor(80, 60), QColor(Qt::black));

    m_now = 4000;
    QCOMPARE(status("VIDEO", "position"), status("VIDEO", "length"));
    std::vector<float> mixed;
    m_media->mixUntil(4000, mixed);
    const double level = rms(mixed, 100, 2900);
    QVERIFY2(std::abs(level - kToneRms) < 0.01, qPrintable(QString::number(level)));
    QCOMPARE(peak(mixed, 3100, 4000), 0.0);
    m_box->setPicture(QImage());
}

void TstExportMedia::frameFollowsTheClockOncePut()
{
    const QString path = file(QStringLiteral("steps.mp4"));
    QVERIFY(makeColourSteps(path));
    QCOMPARE(mciSendString(openVideo(path)), int(MciOk));
    QCOMPARE(reply("where VIDEO source"), QString("0 0 320 240"));
    // Nothing is seen before "put" places the frame.
    m_media->presentVideo();
    QVERIFY(!m_box->hasVideoFrame());
    const QRect rect(40, 30, 480, 360);
    mciSendString(QStringLiteral("put VIDEO window at 40 30 480 360"));
    mciSendString(QStringLiteral("play VIDEO"));

    const auto shownAt = [&](qint64 ms) {
        m_now = ms;
        m_media->presentVideo();
        return centre(*m_box, rect);
    };
    QVERIFY(nearColour(shownAt(0), Qt::red));
    QCOMPARE(m_box->videoFrameRect(), rect);
    QVERIFY(nearColour(shownAt(960), Qt::red));
    QVERIFY(nearColour(shownAt(1000), Qt::green));
    QVERIFY(nearColour(shownAt(2500), Qt::blue));
    // Back and ahead: it seeks and lands on the frame of that moment.
    mciSendString(QStringLiteral("play VIDEO from 500"));
    QVERIFY(nearColour(shownAt(2600), Qt::red));
    mciSendString(QStringLiteral("play VIDEO from 1500"));
    QVERIFY(nearColour(shownAt(2600), Qt::green));
    // Far ahead: it seeks from a key frame before the moment and decodes on up to it.
    mciSendString(QStringLiteral("play VIDEO from 6100"));
    QVERIFY(nearColour(shownAt(2600), Qt::yellow));
    mciSendString(QStringLiteral("play VIDEO from 1500"));
    QVERIFY(nearColour(shownAt(2600), Qt::green));
    mciSendString(QStringLiteral("play VIDEO from 6300"));
    QVERIFY(nearColour(shownAt(2600), Qt::cyan));
    // At the end it stands on the last frame, and "update" paints that one.
    QVERIFY(nearColour(shownAt(60000), Qt::cyan));
    QCOMPARE(status("VIDEO", "position"), status("VIDEO", "length"));
    QCOMPARE(mciSendString("update VIDEO hdc " + QString::number(m_other->hDC())), int(MciOk));
    QVERIFY(nearColour(m_other->Image().pixelColor(80, 60), Qt::cyan));
    mciSendString(QStringLiteral("close VIDEO"));
    QVERIFY(!m_box->hasVideoFrame());
}

void TstExportMedia::sourceSizeIsInSquarePixels_data()
{
    QTest::addColumn<QString>("graph");
    QTest::addColumn<QString>("source");
    QTest::newRow("PAL 4:3") << "color=c=red:s=720x576:r=25:d=1,setsar=16/15"
                             << "0 0 768 576";
    QTest::newRow("tall pixels") << "color=c=red:s=640x240:r=25:d=1,setsar=1/2"
                                 << "0 0 640 480";
    QTest::newRow("square pixels") << "color=c=red:s=640x480:r=25:d=1"
                                   << "0 0 640 480";
}

void TstExportMedia::sourceSizeIsInSquarePixels()
{
    QFETCH(QString, graph);
    QFETCH(QString, source);
    const QString path = file(QStringLiteral("aspect.mp4"));
    QVERIFY(makeH264(path, graph));
    QCOMPARE(mciSendString(openVideo(path)), int(MciOk));
    QCOMPARE(reply("where VIDEO source"), source);
}

void TstExportMedia::shapeFollowsAChangeOnTheWay()
{
    // A PAL recording in 4:3 that goes on in 16:9, as recordings of television do: a second of
    // each, the two MPEG-2 streams one after the other in one program stream.
    QByteArray stream;
    for (const char *part : {"red:4/3", "blue:16/9"}) {
        const QStringList colourAndAspect = QString::fromLatin1(part).split(':');
        const QString path = file(QStringLiteral("part.m2v"));
        QVERIFY(
            runFfmpeg({"-f", "lavfi", "-i", "color=c=" + colourAndAspect[0] + ":s=720x576:r=25:d=1",
                       "-c:v", "mpeg2video", "-aspect", colourAndAspect[1], "-f", "mpeg2video"},
                      path));
        stream += readBytes(path);
    }
    QVERIFY(writeBytes(file(QStringLiteral("parts.m2v")), stream));
    const QString path = file(QStringLiteral("recording.mpg"));
    QVERIFY(runFfmpeg(
        {"-r", "25", "-i", file(QStringLiteral("parts.m2v")), "-c", "copy", "-f", "vob"}, path));
    run({{0, openVideo(path)}, {0, "put VIDEO window at 0 0 640 480"}, {0, "play VIDEO"}});
    // 4:3 fills the box; 16:9 comes between black bars above and below.
    const auto shownAt = [&](qint64 ms) {
        m_now = ms;
        m_media->presentVideo();
        return m_box->grab().toImage();
    };
    const QImage early = shownAt(500);
    QCOMPARE(reply("where VIDEO source"), QString("0 0 768 576"));
    QVERIFY(nearColour(early.pixelColor(320, 30), Qt::red));
    const QImage late = shownAt(1500);
    QCOMPARE(reply("where VIDEO source"), QString("0 0 1024 576"));
    QVERIFY(nearColour(late.pixelColor(320, 30), Qt::black));
    QVERIFY(nearColour(late.pixelColor(320, 70), Qt::blue));
    QVERIFY(nearColour(late.pixelColor(320, 450), Qt::black));
}

void TstExportMedia::phoneVideoIsUpright_data()
{
    addQuarterTurnRows();
}

void TstExportMedia::phoneVideoIsUpright()
{
    QFETCH(int, rotation);
    QFETCH(PhoneCodec, codec);
    const QString path = file(QStringLiteral("phone.mp4"));
    QVERIFY(makePhoneVideo(path, rotation, codec));
    QCOMPARE(mciSendString(openVideo(path)), int(MciOk));
    QCOMPARE(reply("where VIDEO source"),
             QStringLiteral("0 0 %1 %2").arg(kUprightSize.width()).arg(kUprightSize.height()));
    // Before "put", "update" paints the frame at its own size over the whole box.
    QCOMPARE(mciSendString("update VIDEO hdc " + QString::number(m_other->hDC())), int(MciOk));
    QCOMPARE(uprightMismatch(m_other->Image(), m_other->Image().rect()), QString());
    // Put on the whole box, as the show puts it: fitted and centred, on black.
    mciSendString(QStringLiteral("put VIDEO window at 0 0 640 480"));
    mciSendString(QStringLiteral("play VIDEO"));
    m_now = 500;
    m_media->presentVideo();
    const QImage shown = m_box->grab().toImage();
    QCOMPARE(uprightMismatch(shown, QRect(140, 0, 360, 480)), QString());
    for (const QPoint bar : {QPoint(130, 240), QPoint(510, 240)})
        QCOMPARE(shown.pixelColor(bar), QColor(Qt::black));
}

void TstExportMedia::run(const std::vector<Timed> &script)
{
    for (const Timed &step : script) {
        m_now = step.ms;
        QCOMPARE(mciSendString(step.command), int(MciOk));
    }
}

void TstExportMedia::soundFollowsTheCommandsAtTheirSamples()
{
    const QString tune = file(QStringLiteral("tune.mp3"));
    QVERIFY(makeTestMp3(tune, 10.0));
    run({{500, "open " + shortPath(tune) + " alias AUDIO"},
         {1000, "play AUDIO"},
         {2000, "setaudio AUDIO volume to 500"},
         {2777, "setaudio AUDIO volume to 0"},
         {3000, "setaudio AUDIO volume to 1000"},
         {3500, "set AUDIO audio all off"},
         {3500, "setaudio AUDIO volume to 500"},
         {4000, "set AUDIO audio all on"},
         {4500, "pause AUDIO"}});
    m_now = 5000;
    std::vector<float> mixed;
    m_media->mixUntil(2500, mixed);
    m_media->mixUntil(5000, mixed);
    QCOMPARE(mixed.size(), size_t(2 * 5000 * kSamplesPerMs));

    // Silent exactly until it plays; the sine tone is at 1/8 of full scale (RMS 0.088).
    QCOMPARE(peak(mixed, 0, 1000), 0.0);
    const double full = rms(mixed, 1100, 1900);
    QVERIFY2(std::abs(full - kToneRms) < 0.01, qPrintable(QString::number(full)));
    // Volume 500 is half the amplitude; the step to 0 falls at its exact sample.
    QVERIFY2(std::abs(rms(mixed, 2100, 2700) / full - 0.5) < 0.02,
             qPrintable(QString::number(rms(mixed, 2100, 2700) / full)));
    const size_t step = 2 * 2777 * kSamplesPerMs;
    QVERIFY2(std::abs(mixed[step - 2]) > 0.001, qPrintable(QString::number(mixed[step - 2])));
    QCOMPARE(peak(mixed, 2777, 3000), 0.0);
    QVERIFY(std::abs(rms(mixed, 3100, 3400) / full - 1) < 0.02);
    // Muted, the volume set meanwhile is kept for when it is heard again.
    QCOMPARE(peak(mixed, 3500, 4000), 0.0);
    QVERIFY(std::abs(rms(mixed, 4100, 4400) / full - 0.5) < 0.02);
    QCOMPARE(peak(mixed, 4500, 5000), 0.0);
}

void TstExportMedia::videoSoundIsOffUntilTurnedOn()
{
    // The show opens a video, turns its sound off at once and on when the step starts; the
    // music plays beside it and the two add up.
    const QString clip = file(QStringLiteral("clip.mpg"));
    const QString tune = file(QStringLiteral("tune.mp3"));
    QVERIFY(makeColourMpeg2(clip, Qt::red, Mpeg2Form::Vob, 3.0));
    QVERIFY(makeTestMp3(tune, 3.0));
    run({{0, openVideo(clip)},
         {0, "set VIDEO audio all off"},
         {0, "play VIDEO"},
         {1000, "set VIDEO audio all on"},
         {2000, "open " + shortPath(tune) + " alias AUDIO"},
         {2000, "play AUDIO"},
         {2600, "close VIDEO"}});
    m_now = 5000;
    std::vector<float> mixed;
    m_media->mixUntil(3000, mixed);

    QCOMPARE(peak(mixed, 0, 1000), 0.0);
    const double video = rms(mixed, 1100, 1900);
    QVERIFY2(video > 0.03, qPrintable(QString::number(video)));
    const double both = rms(mixed, 2100, 2500);
    const double music = rms(mixed, 2700, 3000);
    QVERIFY2(std::abs(music - kToneRms) < 0.01, qPrintable(QString::number(music)));
    // Two tones of other pitches: their powers add.
    QVERIFY2(std::abs(both * both - video * video - music * music) < 0.1 * both * both,
             qPrintable(QStringLiteral("%1 %2 %3").arg(video).arg(music).arg(both)));
}

void TstExportMedia::finishFadesOnlyTheMusic_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<bool>("fades");
    QTest::newRow("music") << "AUDIO" << true;
    QTest::newRow("video's sound") << "VIDEO" << false;
}

void TstExportMedia::finishFadesOnlyTheMusic()
{
    QFETCH(QString, alias);
    QFETCH(bool, fades);
    const QString path = file(QStringLiteral("sound.") + (fades ? "mp3" : "mpg"));
    QVERIFY(fades ? makeTestMp3(path, 10.0) : makeColourMpeg2(path, Qt::red, Mpeg2Form::Vob, 6.0));
    run({{0, fades ? "open " + shortPath(path) + " alias AUDIO" : openVideo(path)},
         {0, "play " + alias}});
    m_now = 6000;
    std::vector<float> mixed;
    m_media->mixUntil(3000, mixed);
    m_media->finish(5000, 2000, mixed);
    QCOMPARE(mixed.size(), size_t(2 * 5000 * kSamplesPerMs));
    const double level = rms(mixed, 1000, 2900);
    QVERIFY(level > 0.03);
    // Linear to 0 over the last two seconds: the middle of the fade at half the amplitude.
    const double middle = rms(mixed, 3900, 4100) / level;
    QVERIFY2(std::abs(middle - (fades ? 0.5 : 1.0)) < 0.05, qPrintable(QString::number(middle)));
    const double last = peak(mixed, 4990, 5000);
    QVERIFY2(fades ? last < 0.001 : last > 0.05, qPrintable(QString::number(last)));
}

void TstExportMedia::longTitleIsMixedInASmallWindow()
{
    // Two minutes of sound decoded at once would take 46 MB at the mix's rate.
    const QString tune = file(QStringLiteral("long.mp3"));
    QVERIFY(makeTestMp3(tune, 120.0));
    mciSendString("open " + shortPath(tune) + " alias AUDIO");
    mciSendString(QStringLiteral("play AUDIO"));
    m_now = 130000;
    std::vector<float> mixed;
    QVERIFY(writeBytes(QStringLiteral("/proc/self/clear_refs"), "5")); // resets the peak
    const qint64 before = peakResidentKiB();
    double middle = 0, after = 1;
    for (qint64 ms = 1000; ms <= 125000; ms += 1000) {
        mixed.clear();
        m_media->mixUntil(ms, mixed);
        if (ms == 60000)
            middle = rms(mixed, 0, 1000);
        after = rms(mixed, 0, 1000);
    }
    QVERIFY2(std::abs(middle - kToneRms) < 0.01, qPrintable(QString::number(middle)));
    QCOMPARE(after, 0.0);
    const qint64 grown = peakResidentKiB() - before;
    QVERIFY2(grown < 8 * 1024, qPrintable(QString::number(grown)));
}

void TstExportMedia::showsVideoStepOnTheseDevices()
{
    // The show's own commands, in real time on these devices: the music at the window's
    // volume, then a video step that fades to the video's sound, stands on its last frame
    // and freezes it.
    MediaShowFixture show(0.01);
    QVERIFY(writeTestJpeg(show.file("1.jpg"), QSize(40, 30), Qt::red));
    QVERIFY(makeTestVideo(show.file("2.mpg"), 2.0));
    QVERIFY(writeTestJpeg(show.file("3.jpg"), QSize(40, 30), Qt::blue));
    QVERIFY(makeTestMp3(show.file("Musik.mp3"), 8.0));
    QElapsedTimer real;
    real.start();
    m_media = std::make_unique<ExportMedia>([&real] { return real.elapsed(); }, kRate);
    Form1 &form = show.runningShow(" P=2 V=1 M=1");
    QVERIFY(MediaShowFixture::waitFor([] { return status("AUDIO", "position") > 300; }, 3000));
    const qint64 musicFrom = real.elapsed();
    form.Timer1->fire();
    const qint64 videoFrom = real.elapsed();
    const qint64 length = status("VIDEO", "length");
    QVERIFY2(length > 1900 && length < 2200, qPrintable(QString::number(length)));
    QCOMPARE(form.Timer1->Interval(), int(length));
    form.Timer1->setEnabled(false);
    m_media->presentVideo();
    QVERIFY(form.Pic2->hasVideoFrame());
    QVERIFY(MediaShowFixture::waitFor([length] { return status("VIDEO", "position") >= length; },
                                      4000));
    const qint64 videoTo = real.elapsed();
    form.FreezeVideoFrame();
    QVERIFY(!form.Pic2->hasVideoFrame());
    const QImage frozen = form.Pic2->Image();
    QVERIFY(frozen.pixelColor(frozen.rect().center()).value() > 40);

    std::vector<float> mixed;
    m_media->mixUntil(videoTo, mixed);
    const double music = rms(mixed, musicFrom - 200, musicFrom) / kToneRms;
    const double faded = rms(mixed, videoFrom - 60, videoFrom - 10) / kToneRms;
    const double back = rms(mixed, videoTo - 600, videoTo - 100) / kToneRms;
    const QByteArray levels = QByteArray::number(music) + " " + QByteArray::number(faded) + " " +
                              QByteArray::number(back);
    // The music at the window's volume of 200; the step's fade ends on the video's sound at
    // 500 alone; the fade back (at once, the video being short) on the music at 200 again.
    QVERIFY2(std::abs(music - 0.2) < 0.03, levels.constData());
    QVERIFY2(std::abs(faded - 0.48) < 0.05, levels.constData());
    QVERIFY2(std::abs(back - 0.2) < 0.03, levels.constData());
    MediaShowFixture::stopMedia();
}

void TstExportMedia::decodeAndScaleCostOfAFullHdFrame()
{
    const QString path = file(QStringLiteral("fullhd.mp4"));
    QVERIFY(makeH264(path, QStringLiteral("testsrc2=s=1920x1080:r=30:d=2")));
    // Shown at 30 frames per second on screens of both export sizes, as the show puts it.
    for (const QSize screen : {QSize(1920, 1080), QSize(3840, 2160)}) {
        QCOMPARE(mciSendString(openVideo(path)), int(MciOk));
        mciSendString(QStringLiteral("put VIDEO window at 0 0 %1 %2")
                          .arg(screen.width())
                          .arg(screen.height()));
        mciSendString(QStringLiteral("play VIDEO"));
        const qint64 start = m_now;
        QElapsedTimer timer;
        timer.start();
        int frames = 0;
        for (; m_now < start + 2000; m_now += 33, ++frames)
            m_media->presentVideo();
        qInfo("a 1920 x 1080 frame decoded and converted to %d x %d: %.1f ms", screen.width(),
              screen.height(), double(timer.elapsed()) / frames);
        QCOMPARE(m_box->videoFrameRect().size(), screen);
    }
}

QTEST_MAIN(TstExportMedia)
#include "tst_exportmedia.moc"
