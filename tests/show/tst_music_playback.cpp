// SPDX-License-Identifier: GPL-3.0-or-later
// Background music in a running show with real MP3 files (libmpv, sound to the null driver):
// the next title starts after the end of the last, and broken titles are passed over.

#include "support/mediashow_fixture.h"

#include "show/music.h"

#include <QElapsedTimer>
#include <QFile>

#include <clocale>

namespace {

QString playing()
{
    const MpvDeviceState audio = mciDeviceState("AUDIO");
    return audio.open ? audio.path.section('/', -1) : QString();
}

bool writeJunk(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(2048, 'x')) == 2048;
}

} // namespace

class MusicPlaybackTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void nextTitleStartsAfterTheEnd();
    void brokenTitleIsPassedOver();
    void truncatedTitleIsFollowedAtItsRealEnd();
    void everyTitleBrokenStopsTheTimer();
};

void MusicPlaybackTest::initTestCase()
{
    mciSetAudioOutput("null");
}

void MusicPlaybackTest::cleanup()
{
    MediaShowFixture::stopMedia();
    mciClearLog();
}

void MusicPlaybackTest::nextTitleStartsAfterTheEnd()
{
    // Half the waits: the two-second margin and timer become one second. The null driver
    // reports the end of a title's sound about 0.45 s early (it drops its buffer), and the
    // title that ended is followed one tick later, so a tick must be longer than that.
    MediaShowFixture f(0.5);
    QVERIFY(writeTestJpeg(f.file("1.jpg"), QSize(40, 30), Qt::red));
    QVERIFY(makeTestMp3(f.file("A.mp3"), 1.0));
    QVERIFY(makeTestMp3(f.file("B.mp3"), 1.0));
    mciClearLog();
    f.runningShow(" P=60 M=1");
    QVERIFY(MediaShowFixture::waitFor([] { return playing() == "A.mp3"; }, 2000));
    QElapsedTimer clock;
    clock.start();
    QString reply;
    mciSendString("status AUDIO length", &reply);
    const int length = reply.toInt();
    QVERIFY(length >= 1000);
    QVERIFY(MediaShowFixture::waitFor([] { return playing() == "B.mp3"; }, 6000));
    QVERIFY2(clock.elapsed() >= length, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!mciDeviceState("AUDIO").paused);
    QVERIFY2(mciLoggedErrors().isEmpty(), qPrintable(mciLoggedErrors().join('\n')));
}

void MusicPlaybackTest::brokenTitleIsPassedOver()
{
    MediaShowFixture f(0.01);
    QVERIFY(writeTestJpeg(f.file("1.jpg"), QSize(40, 30), Qt::red));
    QVERIFY(writeJunk(f.file("A kaputt.mp3")));
    QVERIFY(makeTestMp3(f.file("B.mp3"), 3.0));
    Form1 &form = f.runningShow(" P=60 M=1");
    form.Timer5->setEnabled(false);
    form.Timer5->fire();
    QCOMPARE(playing(), QString("B.mp3"));
    QCOMPARE(MusicIndex, 0);
}

void MusicPlaybackTest::truncatedTitleIsFollowedAtItsRealEnd()
{
    // A 30-second title cut to a tenth of its bytes: its header still claims 30 s, but its
    // sound ends after about 3 s. The next title follows at the music timer's next tick
    // (200 ms at this scale), not half a minute later.
    MediaShowFixture f(0.1);
    QVERIFY(writeTestJpeg(f.file("1.jpg"), QSize(40, 30), Qt::red));
    QVERIFY(makeTestMp3(f.file("A kurz.mp3"), 30.0));
    QFile cut(f.file("A kurz.mp3"));
    QVERIFY(cut.resize(cut.size() / 10));
    QVERIFY(makeTestMp3(f.file("B.mp3"), 1.0));
    f.runningShow(" P=60 M=1");
    QVERIFY(MediaShowFixture::waitFor([] { return playing() == "A kurz.mp3"; }, 2000));
    QElapsedTimer clock;
    clock.start();
    QString reply;
    mciSendString("status AUDIO length", &reply);
    QVERIFY2(reply.toInt() >= 29000, qPrintable(reply));
    QVERIFY(MediaShowFixture::waitFor([] { return playing() == "B.mp3"; }, 15000));
    QVERIFY2(clock.elapsed() >= 2000 && clock.elapsed() < 6000,
             qPrintable(QString::number(clock.elapsed())));
    // The damaged file's complaints are expected here.
    mciClearLog();
}

void MusicPlaybackTest::everyTitleBrokenStopsTheTimer()
{
    MediaShowFixture f(0.01);
    QVERIFY(writeTestJpeg(f.file("1.jpg"), QSize(40, 30), Qt::red));
    QVERIFY(writeJunk(f.file("A.mp3")));
    QVERIFY(writeJunk(f.file("B.mp3")));
    Form1 &form = f.runningShow(" P=60 M=1");
    QVERIFY(form.Timer5->Enabled());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(MediaShowFixture::waitFor([&form] { return !form.Timer5->Enabled(); }, 5000));
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(playing(), QString());
    // A picture's request tries once more, then stops again.
    form.MusicRequest = "B";
    form.MusicEndTime = 0;
    form.Timer5->setEnabled(true);
    form.Timer5->fire();
    QVERIFY(!form.Timer5->Enabled());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    MusicPlaybackTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_music_playback.moc"
