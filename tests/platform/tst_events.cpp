// SPDX-License-Identifier: GPL-3.0-or-later
// DoEvents, waitWhile, Sleep, the wait scale and Beep.

#include "platform/events.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

// Measures how the waiting functions treat time and events: DoEvents runs what is pending and
// returns, waitWhile keeps events running until its condition turns false, and Sleep holds them
// all back. The wait scale and the sleep presenter outlive a single test, so init and cleanup
// reset them around each one, even when a check fails halfway. Time limits leave some slack for
// rounding and a busy machine.
class EventsTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { setWaitScale(1.0); }
    void cleanup()
    {
        setWaitScale(1.0);
        setSleepPresenter({});
    }

    void doEventsRunsPendingEventsAndReturns();
    void waitWhileSleepsUntilTheConditionChanges();
    void sleepBlocksEveryHandler();
    void sleepHandsTheDeadlineToThePresenter();
    void waitScale_data();
    void waitScale();
    void beepCounter();
};

// CPU time (user and system) of the whole process so far, in milliseconds.
static double cpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void EventsTest::doEventsRunsPendingEventsAndReturns()
{
    bool ran = false;
    QTimer::singleShot(0, this, [&] { ran = true; });
    DoEvents();
    QVERIFY(ran);

    QElapsedTimer clock;
    clock.start();
    // Waiting even 1 ms per call would add up to 100 ms, twice the limit.
    for (int i = 0; i < 100; ++i)
        DoEvents();
    QVERIFY2(clock.elapsed() < 50, "DoEvents waited with no event pending");
}

void EventsTest::waitWhileSleepsUntilTheConditionChanges()
{
    bool waiting = true;
    QTimer::singleShot(300, this, [&] { waiting = false; });
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuMilliseconds();
    // The timer that ends the wait fires only if waitWhile processes events. The CPU limit of 30
    // ms tells sleeping between events from polling, which would burn close to the full 300 ms.
    waitWhile([&] { return waiting; });
    const double cpu = cpuMilliseconds() - cpuBefore;
    QVERIFY(clock.elapsed() >= 295);
    QVERIFY2(cpu < 30, qPrintable(QString("a 300 ms wait used %1 ms of CPU").arg(cpu)));
    qInfo("a 300 ms wait used %.1f ms of CPU", cpu);

    clock.restart();
    // A condition that is false from the start must not wait for an event.
    waitWhile([] { return false; });
    QVERIFY(clock.elapsed() < 20);
}

void EventsTest::sleepBlocksEveryHandler()
{
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start(5);
    bool posted = false;
    QTimer::singleShot(0, this, [&] { posted = true; });
    QElapsedTimer clock;
    clock.start();
    Sleep(150);
    QVERIFY(clock.elapsed() >= 148);
    // The 5 ms timer was due many times within 150 ms, so a count of 0 shows that Sleep processed
    // no events. They run later, in the event loop of QTRY_VERIFY.
    QCOMPARE(ticks, 0);
    QVERIFY(!posted);
    QTRY_VERIFY(posted && ticks > 0);
}

void EventsTest::sleepHandsTheDeadlineToThePresenter()
{
    QList<qint64> remaining;
    setSleepPresenter([&](QDeadlineTimer deadline) { remaining.append(deadline.remainingTime()); });
    QElapsedTimer clock;
    clock.start();
    Sleep(120);
    // The presenter returned at once; Sleep still waits for the deadline.
    QVERIFY(clock.elapsed() >= 118);
    QCOMPARE(remaining.size(), 1);
    QVERIFY2(remaining[0] > 100 && remaining[0] <= 120, qPrintable(QString::number(remaining[0])));

    // The presenter gets the scaled deadline: 400 * 0.25 = 100 ms, hence at most 100 remaining.
    setWaitScale(0.25);
    Sleep(400);
    QCOMPARE(remaining.size(), 2);
    QVERIFY2(remaining[1] > 80 && remaining[1] <= 100, qPrintable(QString::number(remaining[1])));
}

void EventsTest::waitScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<int>("scaled");
    QTest::newRow("unscaled") << 1.0 << 4000 << 4000;
    QTest::newRow("tenth") << 0.1 << 4000 << 400;
    // 15 * 0.1 = 1.5 is rounded to 2. In the next row 10 * 0.01 = 0.1 would round to 0, but a
    // positive wait keeps at least 1 ms.
    QTest::newRow("rounds") << 0.1 << 15 << 2;
    QTest::newRow("at least 1") << 0.01 << 10 << 1;
    QTest::newRow("zero stays") << 0.1 << 0 << 0;
    QTest::newRow("negative is 0") << 1.0 << -5 << 0;
    // Scales of 0 or below are ignored, so the 1.0 set by init stays in force and 300 remains 300.
    QTest::newRow("0 scale ignored") << 0.0 << 300 << 300;
    QTest::newRow("negative scale ignored") << -2.0 << 300 << 300;
}

void EventsTest::waitScale()
{
    QFETCH(double, scale);
    QFETCH(int, milliseconds);
    QFETCH(int, scaled);
    setWaitScale(scale);
    QCOMPARE(scaledMilliseconds(milliseconds), scaled);
}

void EventsTest::beepCounter()
{
    int beeps = 0;
    setBeepCounter(&beeps);
    Beep();
    Beep();
    // The counter points to a local variable, so it has to be taken out before the function
    // returns. The third Beep then leaves the count at 2.
    setBeepCounter(nullptr);
    Beep();
    QCOMPARE(beeps, 2);
}

QTEST_MAIN(EventsTest)
#include "tst_events.moc"
