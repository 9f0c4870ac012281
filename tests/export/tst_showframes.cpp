// SPDX-License-Identifier: GPL-3.0-or-later
// The real show rendered on the virtual clock, in this process, on a screen of the frame size:
// four pictures of plain colours with pause 4 (the wipe takes 3 s), a cut, a wipe and a cut again,
// a subtitle on the second. The frames follow the show's timeline: their number, each picture
// filling the frame in its pause, the wipe's edge where its geometry puts it at that moment, the
// subtitle in its band in the show's text colour.

#include "export/showexport.h"
#include "panel/form1.h"
#include "platform/mci.h"
#include "platform/virtualtime.h"
#include "show/effectgeometry.h"
#include "show/transition.h"
#include "support/fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {

constexpr QSize FrameSize{320, 240};
constexpr int Fps = 30;
constexpr int TwipsPerPixel = 15; // at 96 dpi
constexpr qint64 PauseMs = 4000;
const QColor Colours[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
const QColor SubtitleText(255, 255, 0);
const QColor SubtitleBack(64, 64, 64);

qint64 frameAtMs(qint64 ms)
{
    return ms * Fps / 1000;
}

} // namespace

class ShowFramesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void framesFollowTheTimeline();
    void picturesFillTheirPauses();
    void wipeEdgeWhereItsGeometryPutsIt();
    void subtitleInItsBand();
    void effectLongerThanThePause();
    void cancelStopsAtTheNextFrame();

private:
    QTemporaryDir m_folder;
    MciRecorder m_mci;
    std::vector<QImage> m_frames;
    RenderedShow m_show;
    qint64 m_wallMs = 0;
    int m_wipeMs = 0;
};

void ShowFramesTest::initTestCase()
{
    for (int i = 0; i < 4; ++i)
        QVERIFY(
            writeTestJpeg(m_folder.filePath(QString("%1.jpg").arg(i + 1)), FrameSize, Colours[i]));
    // A cut into the second picture, a wipe into the third, a cut into the fourth.
    QVERIFY(
        writeBytes(m_folder.filePath("Fotoreel.txt"), "1 *E=A\r\n2 Am Strand *E=B\r\n3 *E=A\r\n"));
    const EffectFrame frame =
        effectFrame(FrameSize.width() * TwipsPerPixel, FrameSize.height() * TwipsPerPixel,
                    FrameSize.width(), FrameSize.height());
    m_wipeMs = idealEffectMs(1, frame);
    QVERIFY2(m_wipeMs > 1000 && m_wipeMs < PauseMs, qPrintable(QString::number(m_wipeMs)));

    ShowRenderHooks hooks;
    hooks.frame = [this](const QImage &image, qint64 index, QString *) {
        if (index != qint64(m_frames.size()) || image.size() != FrameSize)
            return false;
        m_frames.push_back(image.copy());
        return true;
    };
    QElapsedTimer wall;
    wall.start();
    m_show = renderShow({m_folder.path(), "P=4", "E=1", "L=2"}, FrameSize, Fps, hooks);
    m_wallMs = wall.elapsed();
    QVERIFY2(m_show.complete, qPrintable(m_show.error));
    QVERIFY(!VirtualTime::isRunning());
    qInfo("show %lld ms virtual, %lld ms wall, %zu frames", m_show.endMs, m_wallMs,
          m_frames.size());
}

void ShowFramesTest::framesFollowTheTimeline()
{
    // One pass from the first file whatever E= and L= say: each file's pause, every
    // transition within the next picture's pause, so the show ends at the fourth tick.
    QCOMPARE(m_show.endMs, 4 * PauseMs);
    QVERIFY(std::abs(qint64(m_frames.size()) - m_show.endMs * Fps / 1000) <= 1);
    QCOMPARE(qint64(m_frames.size()), m_show.frames);
    // Each effect fits in the pause of its picture: the estimate is the show's length.
    QCOMPARE(estimatedShowMs(Form1::instance()), m_show.endMs);
}

void ShowFramesTest::picturesFillTheirPauses()
{
    for (int i = 0; i < 4; ++i) {
        // The middle of picture i's pause, past the effect that brought it.
        const QImage &frame = m_frames.at(std::size_t(frameAtMs(i * PauseMs + 3500)));
        const QRect above(0, 0, FrameSize.width(), FrameSize.height() / 2);
        QVERIFY2(countColour(frame, above, Colours[i]) == above.width() * above.height(),
                 qPrintable(QString("picture %1").arg(i + 1)));
    }
    // The first frame, of the first picture: no pointer, no tray, no end screen anywhere.
    QVERIFY(countColour(m_frames.front(), m_frames.front().rect(), Colours[0]) ==
            FrameSize.width() * FrameSize.height());
}

void ShowFramesTest::wipeEdgeWhereItsGeometryPutsIt()
{
    // The wipe starts at the second tick; step n is drawn once the intervals of the steps
    // before it have passed.
    const EffectFrame geometry =
        effectFrame(FrameSize.width() * TwipsPerPixel, FrameSize.height() * TwipsPerPixel,
                    FrameSize.width(), FrameSize.height());
    const EffectPlan plan = effectPlan(1, geometry);
    const qint64 index = frameAtMs(2 * PauseMs + m_wipeMs / 2);
    const qint64 atNs = index * 1'000'000'000 / Fps;
    qint64 stepStartNs = 2 * PauseMs * 1'000'000;
    EffectStep step;
    double width = 0;
    for (int n = 0; n < plan.stepCount && stepStartNs <= atNs; ++n) {
        effectStep(1, n, geometry, step);
        if (step.pic3.width)
            width = *step.pic3.width;
        stepStartNs += qint64(step.timerIntervalMs) * 1'000'000;
    }
    const int edge = int(std::lround(width / TwipsPerPixel));
    QVERIFY(edge > 20 && edge < FrameSize.width() - 20);
    const QImage &frame = m_frames.at(std::size_t(index));
    const QRect row(0, FrameSize.height() / 2, FrameSize.width(), 1);
    // The new picture left of the edge, the old one right of it, to the pixel.
    QCOMPARE(countColour(frame, row.adjusted(0, 0, edge - row.width(), 0), Colours[2]), edge);
    QCOMPARE(countColour(frame, row.adjusted(edge, 0, 0, 0), Colours[1]), FrameSize.width() - edge);
}

void ShowFramesTest::subtitleInItsBand()
{
    const Form1 &form = Form1::instance();
    const QRect band(0, FrameSize.height() - 2 * form.UT->height(), FrameSize.width(),
                     form.UT->height());
    const QImage &second = m_frames.at(std::size_t(frameAtMs(PauseMs + 2000)));
    QVERIFY(countColour(second, band, SubtitleText, 30) > 100);
    QVERIFY(countColour(second, band, SubtitleBack, 10) > band.width() * band.height() / 2);
    // Nowhere else, and not on the next picture.
    const QRect outside(0, 0, FrameSize.width(), band.top());
    QCOMPARE(countColour(second, outside, SubtitleText, 30), 0);
    QCOMPARE(
        countColour(m_frames.at(std::size_t(frameAtMs(3 * PauseMs - 500))), band, SubtitleText, 30),
        0);
}

void ShowFramesTest::effectLongerThanThePause()
{
    // With pause 1 the wipe (3 s) overruns the ticks due during it: one of them comes right
    // after its last step, which is drawn one 10 ms interval before its ideal end, and brings
    // the last picture with a cut; the show ends one pause later.
    const RenderedShow show = renderShow({m_folder.path(), "P=1"}, FrameSize, Fps, {});
    QVERIFY2(show.complete, qPrintable(show.error));
    QCOMPARE(show.endMs, 2000 + m_wipeMs - 10 + 1000);
    QCOMPARE(show.frames, (show.endMs * Fps + 999) / 1000);
}

void ShowFramesTest::cancelStopsAtTheNextFrame()
{
    qint64 frames = 0;
    ShowRenderHooks hooks;
    hooks.frame = [&frames](const QImage &, qint64, QString *) { return ++frames > 0; };
    hooks.cancelled = [&frames] { return frames == 45; };
    const RenderedShow show = renderShow({m_folder.path(), "P=4"}, FrameSize, Fps, hooks);
    QVERIFY(show.cancelled);
    QVERIFY(!show.complete);
    QCOMPARE(show.frames, 45);
    QCOMPARE(frames, 45);
    // A failing frame stops the run with its reason, the same way.
    hooks.cancelled = {};
    hooks.frame = [](const QImage &, qint64 index, QString *error) {
        *error = "voll";
        return index < 10;
    };
    const RenderedShow failed = renderShow({m_folder.path(), "P=4"}, FrameSize, Fps, hooks);
    QVERIFY(!failed.complete && !failed.cancelled);
    QCOMPARE(failed.error, QString("voll"));
    QCOMPARE(failed.frames, 11);
}

int main(int argc, char *argv[])
{
    const QTemporaryDir dir;
    if (!useExportScreen(dir, FrameSize))
        return 1;
    QApplication app(argc, argv);
    ShowFramesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_showframes.moc"
