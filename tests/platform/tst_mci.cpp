// SPDX-License-Identifier: GPL-3.0-or-later
// The media command interface against libmpv with real media made by ffmpeg, sound to the
// null driver. Every test fails when libmpv logs an error.

#include "platform/events.h"
#include "platform/mci.h"
#include "platform/mediacommand.h"
#include "platform/picturebox.h"
#include "support/media_fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

#include <clocale>
#include <cmath>
#include <cstring>

namespace {

// Sends media commands as text and checks the outcome through result codes, replies, the device
// state, the pixels of picture boxes and the level of decoded sound. Clips are generated into a
// temporary directory, and one shared picture box serves as the parent of the video. The two
// devices, VIDEO and AUDIO, outlive a single test, so cleanup() closes both after each one and
// fails it when errors were logged. A test that provokes errors on purpose must therefore wait for
// them and clear the log itself. Playback runs in real time, so checks use ranges or poll until a
// deadline.
QString send(const QString &command, int *result = nullptr)
{
    QString reply;
    const int r = mciSendString(command, &reply);
    if (result)
        *result = r;
    return reply;
}

// Gives -1 when the reply is not a whole number, as with the empty reply of a closed device, so a
// failed query can be told from position 0.
qint64 number(const QString &command)
{
    bool ok = false;
    const qint64 value = send(command).toLongLong(&ok);
    return ok ? value : -1;
}

// Lets events run for `ms` milliseconds of real time.
void runEvents(int ms)
{
    QElapsedTimer clock;
    clock.start();
    // Many short waits keep events flowing until the full time has passed; the last step may
    // overrun `ms` a little.
    while (clock.elapsed() < ms)
        QTest::qWait(10);
}

// Share of pixels in `rect` of `image` that are not (nearly) black.
double litShare(const QImage &image, const QRect &rect)
{
    int lit = 0, all = 0;
    // Samples every fourth pixel both ways, so a 320 x 240 area costs 80 * 60 = 4800 reads.
    // QRect's bottom and right are inclusive, hence the <=.
    for (int y = rect.top(); y <= rect.bottom(); y += 4) {
        for (int x = rect.left(); x <= rect.right(); x += 4) {
            const QColor c = image.pixelColor(x, y);
            // The comparison adds 0 or 1. A grey of 20, 20, 20 sums to 60 and still counts as
            // black; 21, 20, 20 counts as lit.
            lit += c.red() + c.green() + c.blue() > 60;
            ++all;
        }
    }
    // An empty rectangle yields no samples and gives 0 instead of dividing by zero.
    return all ? double(lit) / all : 0;
}

// Places a box at the top-left corner with a size in pixels.
void place(PictureBox &box, int width, int height)
{
    // Move() is given units of 1/1440 inch: at 96 dots per inch a pixel is 15 units, so a width of
    // 320 becomes 4800.
    const double tpp = 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    box.Move(0, 0, width * tpp, height * tpp);
    box.show();
}

// Renders the widget as it looks now, video included. Tests that want the picture kept in the box
// after close read Image() instead.
QImage shown(PictureBox &box)
{
    return box.grab().toImage();
}

// The level in dB of full scale (RMS) of a WAV file of libmpv's pcm output: 16-bit integer or
// 32-bit float samples. NaN when the file holds no samples.
double wavLevel(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return qQNaN();
    const QByteArray wav = file.readAll();
    // Neither reader checks bounds, so the caller must know that the bytes at `at` exist. WAV
    // numbers are little-endian whatever the host is.
    const auto u16 = [&wav](qsizetype at) {
        return qFromLittleEndian<quint16>(wav.constData() + at);
    };
    const auto u32 = [&wav](qsizetype at) {
        return qFromLittleEndian<quint32>(wav.constData() + at);
    };
    bool isFloat = false;
    int bits = 0;
    // The first chunk follows the 12-byte RIFF header.
    qsizetype at = 12;
    // Each chunk starts with a 4-byte name and a 4-byte size, and the walk ends when no such
    // header fits any more.
    while (at + 8 <= wav.size()) {
        const QByteArray id = wav.mid(at, 4);
        const qsizetype size = u32(at + 4);
        if (id == "fmt ") {
            // Offsets count from the chunk header: the format tag comes right after its 8 bytes,
            // the bits per sample 14 bytes further on.
            const int tag = u16(at + 8);
            bits = u16(at + 22);
            // Tag 3 is float. The extensible tag 0xfffe keeps the real format in the sub-format
            // field, 24 bytes into the chunk body, which is at + 32.
            isFloat = tag == 3 || (tag == 0xfffe && u16(at + 32) == 3);
        } else if (id == "data") {
            at += 8; // the samples run to the end of the file (the size may be a placeholder)
            break;
        }
        // Goes on to the next chunk, also after "fmt ": a body of 16 bytes at offset 12 leads to
        // 12 + 8 + 16 = 36.
        at += 8 + size;
    }
    double sum = 0;
    qint64 n = 0;
    const int bytes = bits / 8;
    // With no "fmt " chunk read, bits is still 0 and the loop is skipped, which ends in NaN. An
    // incomplete sample at the end of the file is left out.
    for (; bytes > 0 && at + bytes <= wav.size(); at += bytes, ++n) {
        double sample = 0;
        if (isFloat && bits == 32) {
            float f;
            const quint32 raw = u32(at);
            // Copying the bytes reinterprets the integer as a float without breaking the aliasing
            // rules; a cast would convert the value instead.
            std::memcpy(&f, &raw, sizeof f);
            sample = f;
        } else if (bits == 16) {
            // The cast to a signed type has to come before the division: 0x8000 is -32768 and
            // gives -1.0, 0x4000 gives 0.5.
            sample = qint16(u16(at)) / 32768.0;
        } else {
            return qQNaN();
        }
        sum += sample * sample;
    }
    // The sum over n is the mean square, so a factor of 10 replaces the square root and 20. A
    // steady 0.5 gives 0.25 and thus about -6 dB; pure silence gives minus infinity.
    return n ? 10 * std::log10(sum / n) : qQNaN();
}

QString openVideo(const QString &path, const PictureBox &box)
{
    // The second arg() fills the lowest-numbered marker left, %2, so an escape such as %20 inside
    // the path stays as it is.
    return QStringLiteral("open %1 alias VIDEO parent %2 style child")
        .arg(shortPath(path))
        .arg(box.hWnd());
}

// Opens a video and places it at its own size (320 x 240) in the box's corner.
int openPlaced(const QString &path, const PictureBox &box)
{
    // Only the result of "open" is returned. "put" is sent even after a failed open, and its
    // result is dropped.
    const int result = mciSendString(openVideo(path, box));
    mciSendString(QStringLiteral(" put VIDEO window at 0 0 320 240"));
    return result;
}

} // namespace

// QTest runs the private slots in declared order and uses each _data slot to fill the rows of the
// slot it is named after. Helpers belong in the plain private section, or they would run as tests.
class TstMci : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void parses_data();
    void parses();
    void unknownOrClosedDoesNothing_data();
    void unknownOrClosedDoesNothing();
    void shortPathsKeepNamesOutOfCommands_data();
    void shortPathsKeepNamesOutOfCommands();
    void recorderSeesCommandsAndScriptsReplies();

    void videoOpensWithLengthSizeAndFirstFrame();
    void videoPlaysPausesStopsAndRestarts();
    void videoStandsOnLastFrameAtTheEnd();
    void updatePaintsTheFrameIntoBoxes();
    void volumeAndMute();
    void volumeIsLinearInAmplitude_data();
    void volumeIsLinearInAmplitude();
    void closeAndOpenAgain();
    void musicAndVideoAtOnce();
    void hostileFileNameOpensUnderVideoOnly();
    void missingFileFailsToOpen();
    void framesMoveDuringSleep();
    void everyKindOfVideoPlays_data();
    void everyKindOfVideoPlays();
    void phoneVideosPlayUpright_data();
    void phoneVideosPlayUpright();

private:
    QString video(const QString &name = QStringLiteral("clip.mpg"));
    QString music(const QString &name = QStringLiteral("tune.mp3"));
    double playedLevel(const QString &tune, int volume);

    // Deletes the generated media when the test object goes away. Files stay between tests, so a
    // later test may write over an earlier name.
    QTemporaryDir m_dir;
    // Created in initTestCase() and shared by the tests, so earlier pictures may still be in it. A
    // test that needs a black start sets the background and calls Cls() first.
    PictureBox *m_box = nullptr;
    // As a QWidget member it requires a QApplication before the test object is built; main() keeps
    // that order.
    QWidget m_window;
};

void TstMci::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before any device is opened. playedLevel() switches to another output for a while and
    // has to come back to this one.
    mciSetAudioOutput(QStringLiteral("null"));
    m_window.resize(640, 480);
    m_box = new PictureBox(&m_window);
    place(*m_box, 640, 480);
    m_window.show();
    // Later tests judge pixels and frame counts, so they start only once the window is really on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(&m_window));
}

void TstMci::cleanup()
{
    // The results are ignored on purpose: a test may leave either device closed, and then these
    // commands report MciErrorNotOpen.
    mciSendString(QStringLiteral("stop VIDEO"));
    mciSendString(QStringLiteral("close VIDEO"));
    mciSendString(QStringLiteral("stop AUDIO"));
    mciSendString(QStringLiteral("close AUDIO"));
    // Messages from libmpv can arrive after the command that caused them, so events run once more
    // before the log is read.
    DoEvents();
    const QStringList errors = mciLoggedErrors();
    // Cleared ahead of the check, because a failing QVERIFY2 returns at once and the same errors
    // would then count against the next test too.
    mciClearLog();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
}

// Gives the path of a new clip of 2.5 s and 320 x 240, or an empty string when it could not be
// made. The expected lengths and source rectangles in the tests rest on these numbers.
QString TstMci::video(const QString &name)
{
    const QString path = m_dir.filePath(name);
    if (!makeTestVideo(path, 2.5, QSize(320, 240), true))
        return {};
    return path;
}

// Like video(), but a tune of 1.5 s; musicAndVideoAtOnce() expects a length of 1400 to 1600 ms
// from it.
QString TstMci::music(const QString &name)
{
    const QString path = m_dir.filePath(name);
    if (!makeTestMp3(path, 1.5))
        return {};
    return path;
}

// The detail column packs the fields that matter for a verb into one string, which parses()
// rebuilds from the parsed command. Verbs without such fields leave it empty.
void TstMci::parses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("verb");
    QTest::addColumn<QString>("detail");
    using V = MediaCommand::Verb;
    QTest::newRow("open video") << "open /tmp/a%20b.mpg alias VIDEO parent 7 style child"
                                << int(V::Open) << "/tmp/a b.mpg 7";
    // The escapes are the UTF-8 bytes of the umlaut, and a command without a parent gives handle
    // 0.
    QTest::newRow("open audio") << "open /m/%C3%9Cber.mp3 alias AUDIO" << int(V::Open)
                                << QString::fromUtf8("/m/Über.mp3 0");
    QTest::newRow("put, leading blank")
        << " put VIDEO window at 0 0 640 480" << int(V::Put) << "0 0 640 480";
    QTest::newRow("put, fractions round")
        << "put VIDEO window at 0 0 639.6 480.4" << int(V::Put) << "0 0 640 480";
    QTest::newRow("volume") << "setaudio AUDIO volume to 200" << int(V::SetVolume) << "200";
    // A volume too high is cut to 1000, while a negative one makes the whole command unknown, as a
    // row of unknownOrClosedDoesNothing_data() shows.
    QTest::newRow("volume above the scale")
        << "setaudio VIDEO volume to 5000" << int(V::SetVolume) << "1000";
    QTest::newRow("play from 0") << "play VIDEO from 0" << int(V::Play) << "0";
    // -1 stands for no "from" part, which keeps a plain "play" apart from "play from 0".
    QTest::newRow("play") << "play AUDIO" << int(V::Play) << "-1";
    QTest::newRow("lower case") << "status video length" << int(V::StatusLength) << "";
    QTest::newRow("update") << "update VIDEO hdc 12" << int(V::Update) << "12";
}

void TstMci::parses()
{
    QFETCH(QString, text);
    QFETCH(int, verb);
    QFETCH(QString, detail);
    const auto command = parseMediaCommand(text);
    // Stops the test before an empty result is dereferenced below.
    QVERIFY(command);
    QCOMPARE(int(command->verb), verb);
    QString got;
    switch (command->verb) {
    case MediaCommand::Verb::Open:
        got = command->path + QLatin1Char(' ') + QString::number(command->parentHandle);
        break;
    case MediaCommand::Verb::Put:
        got = QStringLiteral("%1 %2 %3 %4")
                  .arg(command->rect.x())
                  .arg(command->rect.y())
                  .arg(command->rect.width())
                  .arg(command->rect.height());
        break;
    case MediaCommand::Verb::SetVolume:
        got = QString::number(command->volume);
        break;
    case MediaCommand::Verb::Play:
        got = QString::number(command->fromMs);
        break;
    case MediaCommand::Verb::Update:
        got = QString::number(command->handle);
        break;
    default:
        break;
    }
    QCOMPARE(got, detail);
}

// Both devices are closed in all rows, so the code tells how far a command got: a well-formed one
// reaches the closed device and gives MciErrorNotOpen, a malformed one is refused as unknown.
void TstMci::unknownOrClosedDoesNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    QTest::newRow("closed video") << "play VIDEO" << int(MciErrorNotOpen);
    QTest::newRow("closed audio length") << "status AUDIO length" << int(MciErrorNotOpen);
    QTest::newRow("closed close") << "close VIDEO" << int(MciErrorNotOpen);
    QTest::newRow("empty") << "" << int(MciErrorUnknownCommand);
    QTest::newRow("unknown verb") << "eject VIDEO" << int(MciErrorUnknownCommand);
    QTest::newRow("unknown alias") << "play MUSIC" << int(MciErrorUnknownCommand);
    QTest::newRow("extra word") << "stop VIDEO now" << int(MciErrorUnknownCommand);
    QTest::newRow("bad number") << "setaudio AUDIO volume to -5" << int(MciErrorUnknownCommand);
    QTest::newRow("hex number") << "setaudio AUDIO volume to 0x10" << int(MciErrorUnknownCommand);
    QTest::newRow("no window for audio")
        << "put AUDIO window at 0 0 1 1" << int(MciErrorUnknownCommand);
    QTest::newRow("relative path") << "open clip.mpg alias VIDEO" << int(MciErrorUnknownCommand);
    QTest::newRow("path missing") << "open alias AUDIO" << int(MciErrorUnknownCommand);
    // This is what a raw file name containing the word alias could turn a command into; a second
    // alias makes it invalid instead of choosing one.
    QTest::newRow("two files") << "open /a alias AUDIO /b alias VIDEO"
                               << int(MciErrorUnknownCommand);
}

void TstMci::unknownOrClosedDoesNothing()
{
    QFETCH(QString, text);
    QFETCH(int, result);
    // The old text shows that a refused command empties the reply rather than leaving it
    // untouched.
    QString reply = QStringLiteral("stale");
    QCOMPARE(mciSendString(text, &reply), result);
    QCOMPARE(reply, QString());
    QVERIFY(!mciDeviceState(QStringLiteral("VIDEO")).open);
    QVERIFY(!mciDeviceState(QStringLiteral("AUDIO")).open);
}

void TstMci::shortPathsKeepNamesOutOfCommands_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("blanks") << "Urlaub am Meer.mpg";
    QTest::newRow("quotes and alias") << "a \"b\" alias AUDIO.mpg";
    QTest::newRow("umlauts") << QString::fromUtf8("Grüße aus Köln.mpg");
    // A literal percent sign must be escaped too, or decoding would take it for the start of an
    // escape.
    QTest::newRow("percent") << "100% echt.mpg";
}

// Checks the round trip from a path through shortPath() and the parser back to the same path. The
// file is not created here; only the text matters.
void TstMci::shortPathsKeepNamesOutOfCommands()
{
    QFETCH(QString, name);
    const QString path = m_dir.filePath(name);
    const QString shortName = shortPath(path);
    QVERIFY(!shortName.contains(QLatin1Char(' ')));
    QVERIFY(!shortName.contains(QLatin1Char('"')));
    const auto command = parseMediaCommand(QStringLiteral("open %1 alias VIDEO").arg(shortName));
    QVERIFY(command);
    QCOMPARE(command->path, path);
    // In the row with quotes, an alias picked up from the file name would show as AUDIO here.
    QCOMPARE(command->alias, MediaAlias::Video);
    QCOMPARE(shortPath(QString()), QString());
}

// With a recorder in place commands are noted and answered without touching a device: opening a
// file that does not exist returns 0, and AUDIO is still closed at the end.
void TstMci::recorderSeesCommandsAndScriptsReplies()
{
    MciRecorder recorder;
    recorder.setReply(QStringLiteral("status AUDIO length"), QStringLiteral("205900"));
    QString reply;
    QCOMPARE(mciSendString(QStringLiteral("open /nowhere/x.mp3 alias AUDIO")), 0);
    QCOMPARE(mciSendString(QStringLiteral("status AUDIO length"), &reply), 0);
    QCOMPARE(reply, QStringLiteral("205900"));
    QCOMPARE(mciSendString(QStringLiteral("where VIDEO source"), &reply), 0);
    // A command without a scripted reply succeeds with an empty one; the 205900 from the call
    // before must not linger.
    QCOMPARE(reply, QString());
    QCOMPARE(recorder.commands(), QStringList({"open /nowhere/x.mp3 alias AUDIO",
                                               "status AUDIO length", "where VIDEO source"}));
    QVERIFY(!mciDeviceState(QStringLiteral("AUDIO")).open);
}

void TstMci::videoOpensWithLengthSizeAndFirstFrame()
{
    const QString path = video();
    QVERIFY(!path.isEmpty());
    // On a black, cleared box any lit pixel must come from the video.
    m_box->setBackColor(Qt::black);
    m_box->Cls();
    QCOMPARE(mciSendString(openVideo(path, *m_box)), 0);
    // Asked at once, as the callers do, with no events run in between.
    const qint64 length = number(QStringLiteral("status VIDEO length"));
    // The clip is 2500 ms long; 100 ms either way allows for rounding to whole frames and audio
    // packets.
    QVERIFY2(length >= 2400 && length <= 2600, qPrintable(QString::number(length)));
    QCOMPARE(send(QStringLiteral("where VIDEO source")), QStringLiteral("0 0 320 240"));
    // Nothing of the video is seen before "put" has placed it, however long events run.
    runEvents(150);
    QVERIFY(!m_box->hasVideoFrame());
    // QCOMPARE's tolerance is relative, so against 0.0 a single lit sample fails the test.
    QCOMPARE(litShare(shown(*m_box), m_box->rect()), 0.0);
    QCOMPARE(mciSendString(QStringLiteral(" put VIDEO window at 0 0 640 480")), 0);
    QTRY_COMPARE(mciDeviceState(QStringLiteral("VIDEO")).windowRect, QRect(0, 0, 640, 480));
    // This area lies wholly outside 320 x 240, so it lights up only when the frame has been scaled
    // up to the put rectangle.
    QTRY_VERIFY(litShare(shown(*m_box), QRect(330, 250, 300, 220)) > 0.5);
}

void TstMci::videoPlaysPausesStopsAndRestarts()
{
    QCOMPARE(openPlaced(video(), *m_box), 0);
    QCOMPARE(mciSendString(QStringLiteral("set VIDEO time format milliseconds")), 0);
    QVERIFY(number(QStringLiteral("status VIDEO position")) < 100);
    // Opening only loads the file; nothing moves until "play".
    QVERIFY(mciDeviceState(QStringLiteral("VIDEO")).paused);
    QCOMPARE(mciSendString(QStringLiteral("play VIDEO")), 0);
    runEvents(600);
    const qint64 playing = number(QStringLiteral("status VIDEO position"));
    // Starting up takes part of the 600 ms and a busy machine may overrun them, hence the wide
    // range.
    QVERIFY2(playing >= 300 && playing <= 1000, qPrintable(QString::number(playing)));
    QVERIFY(mciDeviceState(QStringLiteral("VIDEO")).framesPresented >= 5);

    QCOMPARE(mciSendString(QStringLiteral("pause VIDEO")), 0);
    const qint64 paused = number(QStringLiteral("status VIDEO position"));
    runEvents(300);
    // Exact equality is meant: once "pause" has returned, the position may not creep on.
    QCOMPARE(number(QStringLiteral("status VIDEO position")), paused);

    QCOMPARE(mciSendString(QStringLiteral("play VIDEO")), 0);
    runEvents(300);
    QCOMPARE(mciSendString(QStringLiteral("stop VIDEO")), 0);
    const qint64 stopped = number(QStringLiteral("status VIDEO position"));
    // "stop" does not rewind. The position stays past the earlier pause and the frame stays
    // visible.
    QVERIFY(stopped > paused);
    runEvents(200);
    QCOMPARE(number(QStringLiteral("status VIDEO position")), stopped);
    QVERIFY(m_box->hasVideoFrame());

    QCOMPARE(mciSendString(QStringLiteral("play VIDEO from 0")), 0);
    QCOMPARE(mciSendString(QStringLiteral("pause VIDEO")), 0);
    // The jump to 0 may finish after the commands have returned, so the position is polled.
    QTRY_VERIFY(number(QStringLiteral("status VIDEO position")) < 200);
}

void TstMci::videoStandsOnLastFrameAtTheEnd()
{
    QCOMPARE(openPlaced(video(), *m_box), 0);
    const qint64 length = number(QStringLiteral("status VIDEO length"));
    // Starting at 2000 leaves about half a second to play, well inside the limit of 3 s.
    QCOMPARE(mciSendString(QStringLiteral("play VIDEO from 2000")), 0);
    // At the end the position has to equal the reported length exactly; other waits for the end in
    // this class rely on that too.
    QTRY_COMPARE_WITH_TIMEOUT(number(QStringLiteral("status VIDEO position")), length, 3000);
    QVERIFY(m_box->hasVideoFrame());
    QCOMPARE(mciSendString(QStringLiteral("play VIDEO from 0")), 0);
    runEvents(200);
    const qint64 again = number(QStringLiteral("status VIDEO position"));
    // Above 0 shows that playback left the end and runs again; below 600 shows that it began at
    // the start.
    QVERIFY2(again > 0 && again < 600, qPrintable(QString::number(again)));
}

void TstMci::updatePaintsTheFrameIntoBoxes()
{
    // The thumbnail way: no "put"; a second box sized to the source takes the frame.
    PictureBox thumb(&m_window);
    place(thumb, 320, 240);
    thumb.setBackColor(Qt::black);
    QCOMPARE(mciSendString(openVideo(video(), *m_box)), 0);
    // Opening alone must not paint into a box that is not the parent.
    QCOMPARE(litShare(thumb.Image(), thumb.Image().rect()), 0.0);
    // On a loaded machine the first frame may still be on its way when open returns: paint
    // until it has come, however long that takes.
    const auto painted = [](PictureBox &box, const QRect &rect) {
        return mciSendString(QStringLiteral("update VIDEO hdc %1").arg(box.hDC())) == 0 &&
               litShare(box.Image(), rect) > 0.5;
    };
    QTRY_VERIFY_WITH_TIMEOUT(painted(thumb, thumb.Image().rect()), 20000);

    // Into the parent: the persistent image inside the put rectangle, kept after close.
    m_box->setBackColor(Qt::black);
    m_box->Cls();
    QCOMPARE(mciSendString(QStringLiteral(" put VIDEO window at 0 0 320 240")), 0);
    QTRY_VERIFY_WITH_TIMEOUT(painted(*m_box, QRect(0, 0, 320, 240)), 20000);
    QCOMPARE(mciSendString(QStringLiteral("close VIDEO")), 0);
    // Closing removes the live frame, but what "update" painted into Image() stays, as the next
    // checks show.
    QVERIFY(!m_box->hasVideoFrame());
    const QImage kept = m_box->Image();
    QVERIFY(litShare(kept, QRect(0, 0, 320, 240)) > 0.5);
    // Outside the put rectangle nothing may be painted; this area starts at x = 330, past its
    // right edge.
    QCOMPARE(litShare(kept, QRect(330, 250, 300, 220)), 0.0);
    QCOMPARE(mciSendString(QStringLiteral("update VIDEO hdc %1").arg(m_box->hDC())),
             int(MciErrorNotOpen));
}

void TstMci::volumeAndMute()
{
    QCOMPARE(mciSendString(openVideo(video(), *m_box)), 0);
    QCOMPARE(mciDeviceState(QStringLiteral("VIDEO")).volume, 100.0);
    QCOMPARE(mciSendString(QStringLiteral("set VIDEO audio all off")), 0);
    QVERIFY(mciDeviceState(QStringLiteral("VIDEO")).muted);
    // Runs the volume up in eleven steps while muted. Each step must be accepted, and none may
    // cancel the mute or get lost.
    for (int i = 0; i <= 500; i += 50)
        QCOMPARE(mciSendString(QStringLiteral("setaudio VIDEO volume to %1").arg(i)), 0);
    // The device reports libmpv's own scale, so the value is compared with mpvVolume(500), not
    // with 500.
    QVERIFY(std::abs(mciDeviceState(QStringLiteral("VIDEO")).volume - mpvVolume(500)) < 1e-4);
    QCOMPARE(mciSendString(QStringLiteral("set VIDEO audio all on")), 0);
    const MpvDeviceState state = mciDeviceState(QStringLiteral("VIDEO"));
    QVERIFY(!state.muted);
    QVERIFY(std::abs(state.volume - mpvVolume(500)) < 1e-4);
    // A new file starts unmuted at full volume.
    QCOMPARE(mciSendString(openVideo(video(), *m_box)), 0);
    QCOMPARE(mciDeviceState(QStringLiteral("VIDEO")).volume, 100.0);
    QVERIFY(!mciDeviceState(QStringLiteral("VIDEO")).muted);
}

// Plays `tune` to its end at `volume` through libmpv's pcm output and gives the level of the
// decoded sound.
double TstMci::playedLevel(const QString &tune, int volume)
{
    const QString wav = m_dir.filePath(QStringLiteral("out%1.wav").arg(volume));
    // Ends the running device before the output is switched, so the next open starts with the pcm
    // output.
    mciShutdown();
    mciSetAudioOutput(QStringLiteral("pcm"), wav);
    double level = qQNaN();
    if (mciSendString(QStringLiteral("open %1 alias AUDIO").arg(shortPath(tune))) == 0) {
        // Set before "play", so that the whole file is written at this volume.
        mciSendString(QStringLiteral("setaudio AUDIO volume to %1").arg(volume));
        mciSendString(QStringLiteral("play AUDIO"));
        const qint64 length = number(QStringLiteral("status AUDIO length"));
        QElapsedTimer clock;
        clock.start();
        // The time limit keeps a stalled playback from hanging the test.
        while (number(QStringLiteral("status AUDIO position")) < length && clock.elapsed() < 10000)
            QTest::qWait(20);
        // Ending the device closes the output, which completes the file.
        mciShutdown();
        level = wavLevel(wav);
    }
    // Also reached when the open failed; without it the following tests would go on writing to the
    // WAV file.
    mciSetAudioOutput(QStringLiteral("null"));
    return level;
}

void TstMci::volumeIsLinearInAmplitude_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("reference");
    QTest::newRow("music default 200 against 1000") << 200 << 1000;
    QTest::newRow("video sound 500 against 1000") << 500 << 1000;
    QTest::newRow("key maximum 600 against default 200") << 600 << 200;
    QTest::newRow("lowest key step 40 against 600") << 40 << 600;
}

// Plays one tune at two volumes and compares the difference in level, which cancels the loudness
// of the tune itself.
void TstMci::volumeIsLinearInAmplitude()
{
    QFETCH(int, volume);
    QFETCH(int, reference);
    const QString tune = music();
    const double level = playedLevel(tune, volume);
    const double referenceLevel = playedLevel(tune, reference);
    const double measured = level - referenceLevel;
    // 200 against 1000 is 20 * log10(0.2), about -13.98 dB, and 600 against 200 about +9.54 dB.
    // Without the cast the integer division would give 0 for the first.
    const double linear = 20 * std::log10(double(volume) / reference);
    qInfo("volume %d: %.2f dBFS, %d: %.2f dBFS, ratio %.2f dB (linear %.2f dB)", volume, level,
          reference, referenceLevel, measured, linear);
    // Catches the NaN of a missing file and the infinity of silence with a clear message before
    // the levels are compared.
    QVERIFY2(std::isfinite(measured), "no sound was decoded");
    QVERIFY2(std::abs(measured - linear) <= 1.0,
             qPrintable(QStringLiteral("%1 dB instead of %2 dB").arg(measured).arg(linear)));
}

void TstMci::closeAndOpenAgain()
{
    const QString path = video();
    for (int round = 0; round < 3; ++round) {
        QCOMPARE(openPlaced(path, *m_box), 0);
        // Checked without waiting: the frame has to be there as soon as "open" and "put" have
        // returned.
        QVERIFY(m_box->hasVideoFrame());
        QCOMPARE(mciSendString(QStringLiteral("play VIDEO")), 0);
        runEvents(100);
        QCOMPARE(mciSendString(QStringLiteral("stop VIDEO")), 0);
        QCOMPARE(mciSendString(QStringLiteral("close VIDEO")), 0);
        QVERIFY(!m_box->hasVideoFrame());
        QCOMPARE(send(QStringLiteral("status VIDEO length")), QString());
        // A second close, as another routine may send, does no harm.
        QCOMPARE(mciSendString(QStringLiteral("close VIDEO")), int(MciErrorNotOpen));
    }
    // Frames that were on their way when the file closed never come back.
    runEvents(100);
    QVERIFY(!m_box->hasVideoFrame());
}

void TstMci::musicAndVideoAtOnce()
{
    QCOMPARE(mciSendString(QStringLiteral("open %1 alias AUDIO").arg(shortPath(music()))), 0);
    const qint64 length = number(QStringLiteral("status AUDIO length"));
    QVERIFY2(length >= 1400 && length <= 1600, qPrintable(QString::number(length)));
    QCOMPARE(mciSendString(QStringLiteral("setaudio AUDIO volume to 200")), 0);
    QCOMPARE(mciSendString(QStringLiteral("play AUDIO")), 0);
    QCOMPARE(mciSendString(openVideo(video(), *m_box)), 0);
    QCOMPARE(mciSendString(QStringLiteral("play VIDEO")), 0);
    runEvents(400);
    QVERIFY(number(QStringLiteral("status AUDIO position")) >= 200);
    QVERIFY(number(QStringLiteral("status VIDEO position")) >= 200);
    // Opening a video resets the volume of VIDEO alone; the 200 set for the music must survive it.
    QVERIFY(std::abs(mciDeviceState(QStringLiteral("AUDIO")).volume - mpvVolume(200)) < 1e-4);
    QCOMPARE(mciSendString(QStringLiteral("close VIDEO")), 0);
    QVERIFY(mciDeviceState(QStringLiteral("AUDIO")).open);
    QVERIFY(!mciDeviceState(QStringLiteral("AUDIO")).paused);
    const qint64 audioBefore = number(QStringLiteral("status AUDIO position"));
    runEvents(200);
    // The tune lasts only about 1500 ms, so longer waits earlier in this test could bring it to
    // its end, where the position no longer grows.
    QVERIFY(number(QStringLiteral("status AUDIO position")) > audioBefore);
}

void TstMci::hostileFileNameOpensUnderVideoOnly()
{
    QCOMPARE(mciSendString(QStringLiteral("open %1 alias AUDIO").arg(shortPath(music()))), 0);
    const QString tune = mciDeviceState(QStringLiteral("AUDIO")).path;
    // Pasted raw into the command, this name would bring its own alias and aim the open at AUDIO.
    const QString path = video(QStringLiteral("a \"b\" alias AUDIO.mpg"));
    QVERIFY(!path.isEmpty());
    QCOMPARE(mciSendString(openVideo(path, *m_box)), 0);
    QCOMPARE(mciDeviceState(QStringLiteral("VIDEO")).path, path);
    const MpvDeviceState audio = mciDeviceState(QStringLiteral("AUDIO"));
    QVERIFY(audio.open);
    QCOMPARE(audio.path, tune);
    // The music was opened but not played, so it must still be paused and hold the same path.
    QVERIFY(audio.paused);
    QCOMPARE(send(QStringLiteral("where VIDEO source")), QStringLiteral("0 0 320 240"));

    const QString umlauts = video(QString::fromUtf8("Grüße aus Köln.mpg"));
    QCOMPARE(mciSendString(openVideo(umlauts, *m_box)), 0);
    QCOMPARE(mciDeviceState(QStringLiteral("VIDEO")).path, umlauts);
}

void TstMci::missingFileFailsToOpen()
{
    int result = 0;
    send(QStringLiteral("open %1 alias AUDIO").arg(shortPath(m_dir.filePath("none.mp3"))), &result);
    QCOMPARE(result, int(MciErrorOpenFailed));
    QCOMPARE(send(QStringLiteral("status AUDIO length")), QString());
    QCOMPARE(mciSendString(QStringLiteral("play AUDIO")), int(MciErrorNotOpen));
    // libmpv says why, which is expected here; its messages may come a little later.
    QTRY_VERIFY(
        mciLoggedErrors().join(QLatin1Char('\n')).contains(QLatin1String("Failed to open")));
    // Without this, cleanup() would fail the test for the error it has just provoked.
    mciClearLog();

    // The file is good this time and only the window handle is wrong, so the error must name the
    // window and VIDEO must stay closed.
    QCOMPARE(mciSendString(QStringLiteral("open %1 alias VIDEO parent 999999 style child")
                               .arg(shortPath(video()))),
             int(MciErrorNoWindow));
    QVERIFY(!mciDeviceState(QStringLiteral("VIDEO")).open);
}

void TstMci::framesMoveDuringSleep()
{
    QCOMPARE(mciSendString(openVideo(video(), *m_box)), 0);
    QCOMPARE(mciSendString(QStringLiteral(" put VIDEO window at 0 0 640 480")), 0);
    QCOMPARE(mciSendString(QStringLiteral("play VIDEO")), 0);
    // The counter keeps running from before, so only the difference tells what the sleep itself
    // presented.
    const quint64 before = mciDeviceState(QStringLiteral("VIDEO")).framesPresented;
    const QImage first = shown(*m_box);
    Sleep(qRound(800 / waitScale()));
    // No event ran during the sleep, yet about 20 frames were presented.
    const quint64 during = mciDeviceState(QStringLiteral("VIDEO")).framesPresented - before;
    // Twelve of about 20 frames leaves room for a busy machine, yet is far more than one late
    // repaint would give.
    QVERIFY2(during >= 12, qPrintable(QString::number(during)));
    // The counter could rise over an unchanged picture; comparing two grabs shows that the visible
    // frame moved as well.
    QVERIFY(shown(*m_box) != first);
}

// The muxer has a column of its own because it often differs from the extension: m4v uses ipod,
// wmv uses asf.
void TstMci::everyKindOfVideoPlays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("muxer");
    QTest::newRow("mkv") << "clip.mkv"
                         << "libx264"
                         << "matroska";
    QTest::newRow("webm") << "clip.webm"
                          << "libvpx-vp9"
                          << "webm";
    QTest::newRow("avi") << "clip.avi"
                         << "mpeg4"
                         << "avi";
    QTest::newRow("ts") << "clip.ts"
                        << "libx264"
                        << "mpegts";
    QTest::newRow("m4v") << "clip.m4v"
                         << "libx264"
                         << "ipod";
    QTest::newRow("3gp") << "clip.3gp"
                         << "libx264"
                         << "3gp";
    QTest::newRow("wmv") << "clip.wmv"
                         << "wmv2"
                         << "asf";
}

void TstMci::everyKindOfVideoPlays()
{
    QFETCH(QString, name);
    QFETCH(QString, codec);
    QFETCH(QString, muxer);
    const QString path = m_dir.filePath(name);
    QVERIFY(makeVideoIn(path, codec, muxer));
    QCOMPARE(openPlaced(path, *m_box), 0);
    QCOMPARE(send(QStringLiteral("where VIDEO source")), QStringLiteral("0 0 320 240"));
    QCOMPARE(mciSendString(QStringLiteral("set VIDEO time format milliseconds")), 0);
    // A transport stream states no length: it is known once the file has been read to its
    // end, which a loaded machine may not have done by the time the file is open.
    QTRY_VERIFY_WITH_TIMEOUT(number(QStringLiteral("status VIDEO length")) > 0, 2000);
    const qint64 length = number(QStringLiteral("status VIDEO length"));
    // These clips last one second, not the 2.5 s of video().
    QVERIFY2(length >= 900 && length <= 1100, qPrintable(QString::number(length)));
    QCOMPARE(mciSendString(QStringLiteral("play VIDEO")), 0);
    QTRY_COMPARE_WITH_TIMEOUT(number(QStringLiteral("status VIDEO position")), length, 5000);
    QVERIFY(mciDeviceState(QStringLiteral("VIDEO")).framesPresented >= 20);
    QVERIFY(litShare(shown(*m_box), QRect(0, 0, 320, 240)) > 0.5);
}

void TstMci::phoneVideosPlayUpright_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<PhoneCodec>("codec");
    QTest::addColumn<QString>("name");
    // Four rotations in two formats make eight rows. They share two file names, so
    // makePhoneVideo() has to replace the file of the row before.
    for (const int rotation : {0, 90, 180, 270}) {
        QTest::addRow("mp4 %d", rotation) << rotation << PhoneCodec::H264Mp4 << "phone.mp4";
        QTest::addRow("mov %d", rotation) << rotation << PhoneCodec::HevcMov << "phone.mov";
    }
    // The content decides, not the name.
    QTest::addRow("mov 90 named mpg") << 90 << PhoneCodec::HevcMov << "phone.mpg";
}

void TstMci::phoneVideosPlayUpright()
{
    QFETCH(int, rotation);
    QFETCH(PhoneCodec, codec);
    QFETCH(QString, name);
    const QString path = m_dir.filePath(name);
    QVERIFY(makePhoneVideo(path, rotation, codec));
    m_box->setBackColor(Qt::black);
    m_box->Cls();
    QCOMPARE(mciSendString(openVideo(path, *m_box)), 0);
    // The size is the same for all four rotations, so it has to be reported with the rotation
    // already applied.
    QCOMPARE(send(QStringLiteral("where VIDEO source")), QStringLiteral("0 0 240 320"));

    // The thumbnail's way first: the first frame, before anything is placed.
    PictureBox thumb(&m_window);
    place(thumb, 240, 320);
    const QRect whole(0, 0, 240, 320);
    const auto updated = [&thumb, &whole] {
        return mciSendString(QStringLiteral("update VIDEO hdc %1").arg(thumb.hDC())) == 0 &&
               uprightMismatch(thumb.Image(), whole).isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(updated(), 20000);

    // Playing, larger than its own size, in the parent box.
    QCOMPARE(mciSendString(QStringLiteral(" put VIDEO window at 0 0 300 400")), 0);
    QCOMPARE(mciSendString(QStringLiteral("set VIDEO time format milliseconds")), 0);
    const qint64 length = number(QStringLiteral("status VIDEO length"));
    QCOMPARE(mciSendString(QStringLiteral("play VIDEO")), 0);
    const QRect placed(0, 0, 300, 400);
    QTRY_VERIFY(m_box->hasVideoFrame());
    QTRY_COMPARE(uprightMismatch(shown(*m_box), placed), QString());

    // The last frame, standing at the end, as the show freezes it.
    QTRY_COMPARE_WITH_TIMEOUT(number(QStringLiteral("status VIDEO position")), length, 5000);
    // Wipes the first frame painted earlier, which could otherwise pass for the last one.
    thumb.setBackColor(Qt::black);
    thumb.Cls();
    // Sent once without polling: a video standing at its end already has its frame.
    QCOMPARE(mciSendString(QStringLiteral("update VIDEO hdc %1").arg(thumb.hDC())), 0);
    QCOMPARE(uprightMismatch(thumb.Image(), whole), QString());
    QCOMPARE(uprightMismatch(shown(*m_box), placed), QString());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    TstMci test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mci.moc"
