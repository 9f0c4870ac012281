// The form timer's semantics: Enabled, Interval, countdown restarts, no re-entrant ticks and
// the wait scale.

#include "platform/events.h"
#include "platform/timer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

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
    void fireRunsTheHandlerOnce();
    void intervalIsScaled();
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

void TimerTest::fireRunsTheHandlerOnce()
{
    Timer timer(nullptr, 100000);
    int ticks = 0;
    timer.onTick([&] {
        ++ticks;
        timer.fire(); // a tick that falls due during a tick is dropped
    });
    timer.fire();
    QCOMPARE(ticks, 1);
    QVERIFY(!timer.Enabled());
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

QTEST_MAIN(TimerTest)
#include "tst_timer.moc"
