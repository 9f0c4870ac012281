// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual clock: Timer's ticks at their virtual times (kept-back ticks included), the
// waits that jump instead of waiting, the frames at their exact times, the music clock, and
// the effects taking exactly their ideal length.

#include "platform/events.h"
#include "platform/picturebox.h"
#include "platform/timer.h"
#include "platform/virtualtime.h"
#include "show/music.h"
#include "show/transition.h"

#include <QElapsedTimer>
#include <QTest>

#include <optional>
#include <vector>

namespace {

// Runs the clock (at 25 fps, frames ignored unless a sink is given) while it lives.
struct VirtualClock
{
    explicit VirtualClock(VirtualTime::FrameSink sink = {}, int fps = 25)
    {
        setWaitScale(1);
        VirtualTime::start(fps, std::move(sink));
    }
    ~VirtualClock() { VirtualTime::stop(); }
};

} // namespace

class VirtualTimeTest : public QObject
{
    Q_OBJECT
private slots:
    void ticks_data();
    void ticks();
    void intervalRules();
    void atOnceTickInsideTheHandler_data();
    void atOnceTickInsideTheHandler();
    void waitsJump();
    void waitWithoutDeadlineHalts();
    void framesAtTheirTimes();
    void musicClockFollows();
    void effectsTakeTheirIdealLength_data();
    void effectsTakeTheirIdealLength();
};

// Columns: what the first tick's handler does; the virtual times (ms) of the first ticks.
// A 10 ms timer throughout.
void VirtualTimeTest::ticks_data()
{
    QTest::addColumn<QString>("firstTick");
    QTest::addColumn<QList<qint64>>("ticksMs");
    QTest::newRow("periodic") << "" << QList<qint64>{10, 20, 30, 40};
    // The ticks due during the sleep are one kept-back tick right after it; the countdown goes
    // on from then, as Qt moves a countdown that fell behind.
    QTest::newRow("sleep 25") << "sleep" << QList<qint64>{10, 35, 45, 55};
    // Ticks due while a wait inside the handler runs: one kept-back tick when it returns (at
    // 32), the countdown keeps its phase.
    QTest::newRow("wait until 32") << "wait" << QList<qint64>{10, 32, 40, 50};
    // A new interval inside the handler drops the kept-back tick: the countdown begins anew.
    QTest::newRow("sleep 25, new interval") << "restart" << QList<qint64>{10, 45, 55, 65};
}

void VirtualTimeTest::ticks()
{
    QFETCH(QString, firstTick);
    QFETCH(QList<qint64>, ticksMs);
    const VirtualClock clock;
    Timer timer(nullptr, 10);
    Timer other(nullptr, 22);
    other.onTick([&other] { other.setEnabled(false); });
    QList<qint64> seen;
    timer.onTick([&] {
        seen.append(VirtualTime::nowMs());
        if (seen.size() != 1)
            return;
        if (firstTick == "wait") {
            other.setEnabled(true);
            waitWhile([&other] { return other.Enabled(); });
        } else if (!firstTick.isEmpty()) {
            Sleep(25);
            if (firstTick == "restart")
                timer.setInterval(10);
        }
    });
    timer.setEnabled(true);
    waitWhile([&] { return seen.size() < ticksMs.size(); });
    QCOMPARE(seen, ticksMs);
}

void VirtualTimeTest::intervalRules()
{
    const VirtualClock clock;
    Timer timer(nullptr, 100);
    QList<qint64> seen;
    timer.onTick([&] { seen.append(VirtualTime::nowMs()); });
    Timer step(nullptr, 30);
    int steps = 0;
    step.onTick([&] {
        ++steps;
        if (steps == 1)
            timer.setEnabled(true); // at 30: already on, nothing changes
        if (steps == 2)
            timer.setInterval(50); // at 60: restarts, next at 110
        if (steps == 4)
            timer.setInterval(0); // at 120: stops the ticks, Enabled stays
        if (steps == 5)
            timer.setInterval(40); // at 150: on again, from 150
    });
    timer.setEnabled(true);
    step.setEnabled(true);
    waitWhile([&] { return VirtualTime::nowMs() < 200; });
    QCOMPARE(seen, (QList<qint64>{110, 190}));
    QVERIFY(timer.Enabled());
    // Off and on: a fresh countdown.
    timer.setEnabled(false);
    timer.setEnabled(true);
    step.setEnabled(false);
    waitWhile([&] { return seen.size() < 3; });
    QCOMPARE(seen.last(), 250); // off and on at 210
}

void VirtualTimeTest::atOnceTickInsideTheHandler_data()
{
    QTest::addColumn<bool>("onVirtualClock");
    QTest::newRow("real clock") << false;
    QTest::newRow("virtual clock") << true;
}

void VirtualTimeTest::atOnceTickInsideTheHandler()
{
    // A handler asks another timer for a tick at once (interval 1) and lets events run right
    // away, with no work in between: the tick comes inside that event processing on either
    // clock, and the ticks after it every millisecond.
    QFETCH(bool, onVirtualClock);
    std::optional<VirtualClock> clock;
    if (onVirtualClock)
        clock.emplace();
    Timer atOnce;
    int ticks = 0;
    atOnce.onTick([&ticks] { ++ticks; });
    Timer outer(nullptr, 10);
    int ticksInside = -1;
    outer.onTick([&] {
        outer.setEnabled(false);
        atOnce.setInterval(1);
        atOnce.setEnabled(true);
        DoEvents();
        ticksInside = ticks;
    });
    outer.setEnabled(true);
    waitWhile([&] { return ticks < 3; });
    QCOMPARE(ticksInside, 1);
    QCOMPARE(ticks, 3);
}

void VirtualTimeTest::waitsJump()
{
    QElapsedTimer wall;
    wall.start();
    const VirtualClock clock;
    Sleep(90'000);
    QCOMPARE(VirtualTime::nowNs(), 90'000'000'000LL);
    Timer timer(nullptr, 3'600'000);
    bool fired = false;
    timer.onTick([&] { fired = true; });
    timer.setEnabled(true);
    // A Sleep lets no timer fall due; the next event processing does.
    Sleep(3'700'000);
    QVERIFY(!fired);
    DoEvents();
    QVERIFY(fired);
    fired = false;
    // The countdown keeps its phase: due at 90 s + 1 h, then one hour later.
    waitWhile([&] { return !fired; });
    QCOMPARE(VirtualTime::nowMs(), 90'000 + 2 * 3'600'000);
    QVERIFY2(wall.elapsed() < 2000, qPrintable(QString::number(wall.elapsed())));
}

void VirtualTimeTest::waitWithoutDeadlineHalts()
{
    const VirtualClock clock;
    Sleep(500);
    int asked = 0;
    waitWhile([&] {
        ++asked;
        return true;
    });
    QVERIFY(VirtualTime::stuck());
    QVERIFY(VirtualTime::halted());
    QCOMPARE(asked, 1);
    // Halted: no time passes, no wait waits.
    Sleep(1000);
    waitWhile([] { return true; });
    QCOMPARE(VirtualTime::nowMs(), 500);
}

void VirtualTimeTest::framesAtTheirTimes()
{
    // At 25 fps frame 1 is at 40 ms, where the timer falls due: it shows the tick's state.
    int state = 0;
    std::vector<std::pair<qint64, int>> frames;
    std::vector<qint64> times;
    const VirtualClock clock(
        [&](qint64 index) {
            frames.emplace_back(index, state);
            times.push_back(VirtualTime::nowNs());
        },
        25);
    Timer timer(nullptr, 40);
    timer.onTick([&] {
        if (++state != 2)
            return;
        // Frames pass during a sleep (at 80 and 120, showing the state before it ends); the
        // tick due at 120 is kept back to 130, the next one comes at 160.
        Sleep(50);
        state = 20;
    });
    timer.setEnabled(true);
    waitWhile([&] { return VirtualTime::nowMs() < 200; });
    const std::vector<std::pair<qint64, int>> expected{{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 22}};
    QCOMPARE(frames, expected);
    QCOMPARE(times, (std::vector<qint64>{0, 40'000'000, 80'000'000, 120'000'000, 160'000'000}));
    QCOMPARE(VirtualTime::framesDone(), qint64(5));
    // Frame times that are no whole nanosecond are taken down.
    const VirtualClock thirty({}, 30);
    QCOMPARE(VirtualTime::frameTimeNs(1), 33'333'333LL);
    QCOMPARE(VirtualTime::frameTimeNs(30), 1'000'000'000LL);
}

void VirtualTimeTest::musicClockFollows()
{
    const VirtualClock clock;
    const qint64 start = musicClockMs();
    QVERIFY(start > 0);
    Sleep(1234);
    QCOMPARE(musicClockMs() - start, 1234);
    VirtualTime::stop();
    // Back on the real clock, which counts from far earlier.
    QVERIFY(musicClockMs() > 1234);
}

void VirtualTimeTest::effectsTakeTheirIdealLength_data()
{
    QTest::addColumn<int>("effectNo");
    // A cut, a wipe, "H" (moves both boxes), "L" (100 ms steps), "T" (4 ms steps), "Y" (events
    // after every copy) and "Z".
    for (const int effectNo : {0, 1, 7, 11, 12, 19, 24, 25})
        QTest::addRow("%c", char('A' + effectNo)) << effectNo;
}

void VirtualTimeTest::effectsTakeTheirIdealLength()
{
    QFETCH(int, effectNo);
    QWidget window;
    window.resize(160, 120);
    EffectBoxes boxes{new PictureBox(&window), new PictureBox(&window), new PictureBox(&window)};
    for (PictureBox *box : {boxes.Pic1, boxes.Pic2, boxes.Pic3})
        box->Move(0, 0, 160 * 15, 120 * 15);
    boxes.Pic3->setBackColor(Qt::blue);
    if (isCopyEffect(effectNo))
        boxes.Pic2->setAutoRedraw(false);
    window.show();
    const VirtualClock clock;
    Timer timer2(nullptr, 10);
    timer2.onTick([&timer2] { timer2.setEnabled(false); });
    const EffectFrame frame = effectFrame(160 * 15, 120 * 15, 160, 120);
    QVERIFY(runEffect(effectNo, frame, boxes, timer2, [] { return true; }));
    // The last step's interval runs out after the effect has returned.
    waitWhile([&timer2] { return timer2.Enabled(); });
    QCOMPARE(VirtualTime::nowMs(), idealEffectMs(effectNo, frame));
}

QTEST_MAIN(VirtualTimeTest)
#include "tst_virtualtime.moc"
