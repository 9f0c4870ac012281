// SPDX-License-Identifier: GPL-3.0-or-later
// Videos in a running show with real media (libmpv, sound to the null driver): the step lasts
// as long as the video, the cross-fades reach the engine while frames keep moving, the frozen
// frame is the video's last one, and a broken file keeps the show going.

#include "support/mediashow_fixture.h"

#include "platform/screen.h"

#include <QFile>

#include <clocale>
#include <cmath>

namespace {

double litShare(const QImage &image)
{
    int lit = 0, all = 0;
    for (int y = 0; y < image.height(); y += 8) {
        for (int x = 0; x < image.width(); x += 8) {
            const QColor c = image.pixelColor(x, y);
            lit += c.red() + c.green() + c.blue() > 60;
            ++all;
        }
    }
    return all ? double(lit) / all : 0;
}

// Mean difference per channel of two images of the same size, on a coarse grid.
double difference(const QImage &a, const QImage &b)
{
    double sum = 0;
    int n = 0;
    for (int y = 4; y < a.height(); y += 16) {
        for (int x = 4; x < a.width(); x += 16) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                   std::abs(p.blue() - q.blue());
            n += 3;
        }
    }
    return n ? sum / n : 255;
}

qint64 number(const QString &command)
{
    QString reply;
    mciSendString(command, &reply);
    bool ok = false;
    const qint64 value = reply.toLongLong(&ok);
    return ok ? value : -1;
}

quint64 framesPresented()
{
    return mciDeviceState("VIDEO").framesPresented;
}

// The rectangle of the video frame at every paint of a box that carries one.
class VideoPaints : public QObject
{
public:
    explicit VideoPaints(PictureBox *box) : m_box(box) { box->installEventFilter(this); }
    QList<QRect> rects;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_box && event->type() == QEvent::Paint && m_box->hasVideoFrame())
            rects.append(m_box->videoFrameRect());
        return false;
    }

private:
    PictureBox *m_box;
};

} // namespace

class VideoPlaybackTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void videoStepWithSoundAndFades();
    void freezeKeepsTheLastFrame();
    void videoIsSeenOnlyWhereItIsPlaced();
    void brokenVideoKeepsThePause();
    void phoneVideoPlaysAndFreezesUpright_data();
    void phoneVideoPlaysAndFreezesUpright();

private:
    std::unique_ptr<MediaShowFixture> f;
};

void VideoPlaybackTest::initTestCase()
{
    f = std::make_unique<MediaShowFixture>(0.01);
    QVERIFY(writeTestJpeg(f->file("1.jpg"), QSize(40, 30), Qt::red));
    QVERIFY(makeTestVideo(f->file("2.mpg"), 3.0));
    QVERIFY(writeTestJpeg(f->file("3.jpg"), QSize(40, 30), Qt::blue));
    QVERIFY(makeTestMp3(f->file("Musik.mp3"), 8.0));
    mciClearLog();
}

void VideoPlaybackTest::cleanup()
{
    MediaShowFixture::stopMedia();
    const QStringList errors = mciLoggedErrors();
    mciClearLog();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
}

void VideoPlaybackTest::videoStepWithSoundAndFades()
{
    Form1 &form = f->runningShow(" P=2 V=1 M=1");
    // The music timer runs by itself and starts the title at the window's volume of 200.
    QVERIFY(MediaShowFixture::waitFor([] { return mciDeviceState("AUDIO").open; }, 3000));
    QVERIFY(std::abs(mciDeviceState("AUDIO").volume - mpvVolume(200)) < 1e-4);

    form.Timer1->fire();
    const qint64 length = number("status VIDEO length");
    QVERIFY2(length > 2800 && length < 3300, qPrintable(QString::number(length)));
    QCOMPARE(form.Timer1->Interval(), int(length));
    QCOMPARE(form.Timer4->Interval(), int(length) - 2000);
    MpvDeviceState video = mciDeviceState("VIDEO");
    QVERIFY(video.open && !video.paused && !video.muted);
    // The blocking fade ran through to the engine: video sound up, music down.
    QVERIFY(std::abs(video.volume - mpvVolume(500)) < 1e-4);
    QCOMPARE(mciDeviceState("AUDIO").volume, 0.0);
    // About half a second of fade with no event running, yet the frames moved on.
    QVERIFY2(video.framesPresented >= 8, qPrintable(QString::number(video.framesPresented)));

    const quint64 before = framesPresented();
    form.Timer4->fire();
    QVERIFY(!form.Timer4->Enabled());
    QCOMPARE(mciDeviceState("VIDEO").volume, 0.0);
    QVERIFY(std::abs(mciDeviceState("AUDIO").volume - mpvVolume(200)) < 1e-4);
    QVERIFY(framesPresented() - before >= 8);
}

void VideoPlaybackTest::freezeKeepsTheLastFrame()
{
    Form1 &form = f->runningShow(" P=2 V=0 M=0");
    form.Timer1->fire();
    form.Timer1->setEnabled(false); // the scaled step would end the video too early
    const qint64 length = number("status VIDEO length");
    QVERIFY(MediaShowFixture::waitFor(
        [length] { return number("status VIDEO position") >= length; }, 6000));
    QTest::qWait(50);
    const QImage onScreen = form.Pic2->grab().toImage();
    QVERIFY(form.Pic2->hasVideoFrame());

    form.FreezeVideoFrame();
    QCOMPARE(form.IsVideo, 0);
    QVERIFY(!mciDeviceState("VIDEO").open);
    QVERIFY(!form.Pic2->hasVideoFrame());
    QVERIFY(form.Pic2->isVisible());
    QVERIFY(form.Pic3->isHidden());
    const QImage frozen = form.Pic2->Image();
    // Not black, and the same shape as the playing video: fitted with the same borders.
    QVERIFY2(litShare(frozen) > 0.5, qPrintable(QString::number(litShare(frozen))));
    QVERIFY2(std::abs(litShare(frozen) - litShare(onScreen)) < 0.03,
             qPrintable(QString("%1 frozen, %2 playing").arg(litShare(frozen)).arg(litShare(onScreen))));
    // The same picture as the last frame on screen.
    const QImage shown = videoPart(onScreen).scaled(frozen.size());
    QVERIFY2(difference(videoPart(frozen).scaled(frozen.size()), shown) < 12,
             qPrintable(QString::number(difference(frozen, shown))));
}

void VideoPlaybackTest::videoIsSeenOnlyWhereItIsPlaced()
{
    // A 320 x 240 program-stream video opened by the show step on the whole show surface:
    // no paint may show it at its own size in the corner before the put has placed it.
    Form1 &form = f->runningShow(" P=2 V=0 M=0");
    VideoPaints paints(form.Pic2);
    form.Timer1->fire();
    form.Timer1->setEnabled(false);
    QVERIFY(mciDeviceState("VIDEO").open);
    QTest::qWait(200);
    const QRect placed(0, 0, twipsToPixelsX(form.Pic2->Width()),
                       twipsToPixelsY(form.Pic2->Height()));
    QVERIFY(!paints.rects.isEmpty());
    for (const QRect &rect : std::as_const(paints.rects))
        QCOMPARE(rect, placed);
}

void VideoPlaybackTest::brokenVideoKeepsThePause()
{
    MediaShowFixture broken(0.01);
    QVERIFY(writeTestJpeg(broken.file("1.jpg"), QSize(40, 30), Qt::red));
    QFile junk(broken.file("2.mpg"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    QVERIFY(writeTestJpeg(broken.file("3.jpg"), QSize(40, 30), Qt::blue));

    Form1 &form = broken.runningShow(" P=2 V=1 M=0");
    form.Timer1->fire();
    QCOMPARE(form.ShowPos, 1);
    QCOMPARE(form.Timer1->Interval(), 2000);
    QVERIFY(form.Timer1->Enabled());
    QVERIFY(!mciDeviceState("VIDEO").open);
    form.Timer1->setEnabled(false);
    form.Timer1->fire();
    QCOMPARE(form.ShowPos, 2);
    const QImage shown = form.Pic2->Image();
    QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2).blue() > 200, true);
    // The junk file's errors are expected here.
    mciClearLog();
}

void VideoPlaybackTest::phoneVideoPlaysAndFreezesUpright_data()
{
    addQuarterTurnRows();
}

void VideoPlaybackTest::phoneVideoPlaysAndFreezesUpright()
{
    QFETCH(int, rotation);
    QFETCH(PhoneCodec, codec);
    MediaShowFixture phone(0.01);
    QVERIFY(writeTestJpeg(phone.file("1.jpg"), QSize(40, 30), Qt::red));
    // Named as the lists want a video today; libmpv goes by the content.
    QVERIFY(makePhoneVideo(phone.file("2.mpg"), rotation, codec));
    Form1 &form = phone.runningShow(" P=2 V=0 M=0");
    form.Timer1->fire();
    form.Timer1->setEnabled(false);
    QVERIFY(mciDeviceState("VIDEO").open);
    const qint64 length = number("status VIDEO length");
    QVERIFY(MediaShowFixture::waitFor(
        [length] { return number("status VIDEO position") >= length; }, 6000));
    QTest::qWait(50);
    // Upright and of the upright shape: taller than wide, fitted to the surface's height.
    const QImage playing = videoPart(form.Pic2->grab().toImage());
    QCOMPARE(uprightMismatch(playing, playing.rect()), QString());
    QVERIFY2(std::abs(double(playing.width()) / playing.height() - 0.75) < 0.02,
             qPrintable(QStringLiteral("%1 x %2").arg(playing.width()).arg(playing.height())));

    form.FreezeVideoFrame();
    QVERIFY(!form.Pic2->hasVideoFrame());
    const QImage frozen = videoPart(form.Pic2->Image());
    QCOMPARE(uprightMismatch(frozen, frozen.rect()), QString());
    QCOMPARE(frozen.size(), playing.size());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    VideoPlaybackTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_video_playback.moc"
