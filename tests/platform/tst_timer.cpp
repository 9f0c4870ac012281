// SPDX-License-Identifier: GPL-3.0-or-later
// The form timer's semantics: Enabled, Interval, countdown restarts, no re-entrant ticks, the
// tick kept back while the handler runs, and the wait scale.

#include "platform/events.h"
#include "platform/timer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <thread>
#include <vector>

class TimerTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { setWaitScale(1.0); }
    void cleanup() { setWaitScale(1.0); }

    void startsDisabled();
    void ticksWhileEnabledAndIntervalAboveZero();
    void countdownAfterChange_data();
    void countdownAfterChange();
    void noTickWhileTheHandlerWaits_data();
    void noTickWhileTheHandlerWaits();
    void tickDueDuringTheHandlerFollowsIt_data();
    void tickDueDuringTheHandlerFollowsIt();
    void fireDuringTheHandlerFollowsIt();
    void intervalIsScaled();
    void handlerMayReplaceItselfOrDeleteTheTimer();
    void tickIsOnTimeAfterAnEventInBetween();
};

// Ticks of one timer, by the time they came.
struct TickLog
{
    explicit TickLog(Timer &timer)
    {
        clock.start();
        timer.onTick([this] { times.append(clock.elapsed()); });
    }
    QElapsedTimer clock;
    QList<qint64> times;
};

// Lets events run for `milliseconds`.
static void runEventsFor(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(5);
    waitWhile([&] { return clock.elapsed() < milliseconds; });
}

void TimerTest::startsDisabled()
{
    Timer plain;
    QVERIFY(!plain.Enabled());
    QCOMPARE(plain.Interval(), 0);
    Timer designed(nullptr, 4000);
    QVERIFY(!designed.Enabled());
    QCOMPARE(designed.Interval(), 4000);
}

void TimerTest::ticksWhileEnabledAndIntervalAboveZero()
{
    Timer timer;
    TickLog log(timer);
    timer.setEnabled(true);
    runEventsFor(60);
    QVERIFY2(log.times.isEmpty(), "an enabled timer with interval 0 ticked");

    timer.setInterval(30);
    QTRY_VERIFY(log.times.size() >= 3);
    QVERIFY(timer.Enabled());

    timer.setInterval(0);
    QVERIFY(timer.Enabled());
    qsizetype count = log.times.size();
    runEventsFor(80);
    QCOMPARE(log.times.size(), count);

    timer.setInterval(30);
    QTRY_VERIFY(log.times.size() > count);
    timer.setEnabled(false);
    count = log.times.size();
    runEventsFor(80);
    QCOMPARE(log.times.size(), count);
    QCOMPARE(timer.Interval(), 30);
}

void TimerTest::countdownAfterChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("earliest");
    QTest::addColumn<int>("latest");
    // Interval 300 from time 0; the change comes at 150 ms.
    QTest::newRow("nothing") << "" << 290 << 420;
    QTest::newRow("enable again") << "on" << 290 << 420;
    QTest::newRow("same interval again") << "interval" << 440 << 600;
    QTest::newRow("off, interval, on") << "restart" << 440 << 600;
    QTest::newRow("off, on") << "off on" << 440 << 600;
}

void TimerTest::countdownAfterChange()
{
    QFETCH(QString, change);
    QFETCH(int, earliest);
    QFETCH(int, latest);
    Timer timer(nullptr, 300);
    TickLog log(timer);
    timer.setEnabled(true);
    QTimer::singleShot(150, this, [&] {
        if (change == "on") {
            timer.setEnabled(true);
        } else if (change == "interval") {
            timer.setInterval(300);
        } else if (change == "restart") {
            timer.setEnabled(false);
            timer.setInterval(300);
            timer.setEnabled(true);
        } else if (change == "off on") {
            timer.setEnabled(false);
            timer.setEnabled(true);
        }
    });
    QTRY_VERIFY(!log.times.isEmpty());
    QVERIFY2(log.times[0] >= earliest && log.times[0] <= latest,
             qPrintable(QString("first tick at %1 ms").arg(log.times[0])));
}

void TimerTest::noTickWhileTheHandlerWaits_data()
{
    QTest::addColumn<bool>("useWaitWhile");
    QTest::newRow("DoEvents loop") << false;
    QTest::newRow("waitWhile") << true;
}

void TimerTest::noTickWhileTheHandlerWaits()
{
    QFETCH(bool, useWaitWhile);
    Timer timer(nullptr, 10);
    int ticks = 0;
    int depth = 0;
    int deepest = 0;
    int ticksSeenInWait = 0;
    timer.onTick([&] {
        ++ticks;
        ++depth;
        deepest = std::max(deepest, depth);
        if (ticks == 1) {
            // A wait as the show's handlers do it: until another timer ends it.
            bool waiting = true;
            Timer other(nullptr, 150);
            other.onTick([&] { waiting = false; });
            other.setEnabled(true);
            if (useWaitWhile) {
                waitWhile([&] { return waiting; });
            } else {
                while (waiting)
                    DoEvents();
            }
            ticksSeenInWait = ticks;
        }
        --depth;
    });
    timer.setEnabled(true);
    QTRY_VERIFY(ticks >= 4);
    QCOMPARE(deepest, 1);
    QCOMPARE(ticksSeenInWait, 1);
}

void TimerTest::tickDueDuringTheHandlerFollowsIt_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("earliest");
    QTest::addColumn<int>("latest");
    // Interval 100; the first handler runs 320 ms, so three ticks fall due inside it and the
    // countdown's own next one is 80 ms after its end. From the end of that handler: the one
    // kept-back tick at once, or a fresh countdown after the change the handler made last,
    // or nothing. -1: no second tick.
    QTest::newRow("no change: at once") << "" << 0 << 50;
    QTest::newRow("off, on: one interval later") << "off on" << 95 << 250;
    QTest::newRow("new interval: one interval later") << "interval" << 95 << 250;
    QTest::newRow("off: no tick") << "off" << -1 << -1;
}

void TimerTest::tickDueDuringTheHandlerFollowsIt()
{
    QFETCH(QString, change);
    QFETCH(int, earliest);
    QFETCH(int, latest);
    Timer timer(nullptr, 100);
    QElapsedTimer clock;
    clock.start();
    QList<qint64> starts;
    qint64 firstEnd = 0;
    timer.onTick([&] {
        starts.append(clock.elapsed());
        if (starts.size() > 1) {
            // Only the tick that follows the long one counts: stop here.
            timer.setEnabled(false);
            return;
        }
        runEventsFor(320);
        if (change == "off on") {
            timer.setEnabled(false);
            timer.setEnabled(true);
        } else if (change == "interval") {
            timer.setInterval(100);
        } else if (change == "off") {
            timer.setEnabled(false);
        }
        firstEnd = clock.elapsed();
    });
    timer.setEnabled(true);
    QTRY_VERIFY(firstEnd > 0);
    runEventsFor(400);
    if (earliest < 0) {
        QCOMPARE(starts.size(), 1);
        return;
    }
    QCOMPARE(starts.size(), 2);
    const qint64 delay = starts[1] - firstEnd;
    QVERIFY2(delay >= earliest && delay <= latest,
             qPrintable(QString("second tick %1 ms after the first returned").arg(delay)));
}

void TimerTest::fireDuringTheHandlerFollowsIt()
{
    // fire() is a due tick too: inside the handler it is kept back, not nested.
    Timer timer(nullptr, 100000);
    int ticks = 0;
    int depth = 0;
    int deepest = 0;
    timer.onTick([&] {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        if (ticks == 1) {
            timer.fire();
            timer.fire();
        }
        --depth;
    });
    timer.fire();
    QCOMPARE(ticks, 1);
    QTRY_COMPARE(ticks, 2);
    runEventsFor(50);
    QCOMPARE(ticks, 2);
    QCOMPARE(deepest, 1);
    QVERIFY(!timer.Enabled());
}

void TimerTest::handlerMayReplaceItselfOrDeleteTheTimer()
{
    // A handler that sets a new handler keeps running to its end on a copy of itself.
    Timer timer;
    QString trace;
    timer.onTick([&] {
        const QString word = "first";
        timer.onTick([&] { trace += "second"; });
        trace += word;
    });
    timer.fire();
    timer.fire();
    QCOMPARE(trace, QString("firstsecond"));

    // A handler that deletes its own timer: nothing touches the freed timer afterwards
    // (under a sanitizer or valgrind this shows as a use after free).
    auto *doomed = new Timer;
    int ticks = 0;
    doomed->onTick([&] {
        ++ticks;
        delete doomed;
    });
    doomed->fire();
    QCOMPARE(ticks, 1);
}

void TimerTest::intervalIsScaled()
{
    setWaitScale(0.05);
    Timer timer(nullptr, 4000);
    TickLog log(timer);
    timer.setEnabled(true);
    QCOMPARE(timer.Interval(), 4000);
    QTRY_VERIFY_WITH_TIMEOUT(log.times.size() >= 2, 2000);
    QVERIFY2(log.times[0] >= 190 && log.times[0] < 1000,
             qPrintable(QString("first tick at %1 ms").arg(log.times[0])));
}

void TimerTest::tickIsOnTimeAfterAnEventInBetween()
{
    // A 4 ms countdown, as an effect's steps have, whose wait an event from another thread
    // (a video frame, a repaint) wakes after 2.5 ms: the event loop's own rounding of the rest
    // to whole milliseconds would let it tick at 5 ms.
    Timer timer(nullptr, 4);
    QElapsedTimer clock;
    double tickedMs = 0;
    timer.onTick([&] {
        tickedMs = clock.nsecsElapsed() / 1e6;
        timer.setEnabled(false);
    });
    std::vector<double> ticks;
    for (int run = 0; run < 21; ++run) {
        clock.start();
        timer.setEnabled(true);
        std::thread waker([] {
            std::this_thread::sleep_for(std::chrono::microseconds(2500));
            QMetaObject::invokeMethod(qApp, [] {}, Qt::QueuedConnection);
        });
        waitWhile([&] { return timer.Enabled(); });
        waker.join();
        ticks.push_back(tickedMs);
    }
    std::sort(ticks.begin(), ticks.end());
    const double median = ticks[ticks.size() / 2];
    QVERIFY2(median >= 4.0 && median < 4.5, qPrintable(QString("median tick at %1 ms").arg(median)));
}

QTEST_MAIN(TimerTest)
#include "tst_timer.moc"
