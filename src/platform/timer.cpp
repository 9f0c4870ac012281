// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/timer.h"

#include "platform/events.h"
#include "platform/virtualtime.h"

#include <QPointer>

#include <sys/timerfd.h>
#include <unistd.h>

Timer::Timer(QObject *parent, int interval) : QObject(parent), m_interval(interval)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(true); });
    m_keptBack.setSingleShot(true);
    connect(&m_keptBack, &QTimer::timeout, this, &Timer::fire);
}

Timer::~Timer()
{
    VirtualTime::clearDeadline(this);
    delete m_wake;
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

// Made when the timer first runs: many timers of the windows never do.
void Timer::openWake()
{
    m_wakeFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_wakeFd < 0)
        return;
    m_wake = new QSocketNotifier(qintptr(m_wakeFd), QSocketNotifier::Read, this);
    // The wake-up is all it is for: the countdown's own tick runs in the same pass.
    connect(m_wake, &QSocketNotifier::activated, this, [this] {
        quint64 expirations = 0;
        (void)!::read(m_wakeFd, &expirations, sizeof expirations);
    });
}

void Timer::armWake(int milliseconds)
{
    if (m_wakeFd < 0 && milliseconds > 0)
        openWake();
    if (m_wakeFd < 0)
        return;
    // Set after the countdown started, so it never falls due before the countdown does.
    itimerspec due{};
    due.it_value.tv_sec = milliseconds / 1000;
    due.it_value.tv_nsec = long(milliseconds % 1000) * 1'000'000;
    due.it_interval = due.it_value;
    timerfd_settime(m_wakeFd, 0, &due, nullptr);
}

void Timer::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    arm();
}

void Timer::setInterval(int milliseconds)
{
    m_interval = milliseconds;
    arm();
}

void Timer::fire()
{
    tick(false);
}

void Timer::tick(bool fromCountdown)
{
    if (!m_handler)
        return;
    if (m_inTick) {
        m_tickDue = true;
        return;
    }
    m_tickDue = false;
    m_keptBack.stop();
    // While this handler runs, Qt holds back every activation of the countdown that called
    // it (and moves the countdown on), so a tick that falls due then is seen only by its time.
    if (fromCountdown && !VirtualTime::isRunning()) {
        // The tick asked for at once has come: the countdown goes on with its interval.
        if (m_timer.interval() == 0)
            m_timer.start(scaledMilliseconds(m_interval));
        m_nextDue = QDeadlineTimer(m_timer.remainingTime(), Qt::PreciseTimer);
    }
    // The handler may replace itself or delete this timer while it runs: run a copy, and
    // touch the timer afterwards only if it still exists.
    const QPointer<Timer> self(this);
    const std::function<void()> handler = m_handler;
    m_inTick = true;
    handler();
    if (!self)
        return;
    m_inTick = false;
    if (VirtualTime::isRunning()) {
        // A countdown that passed during the handler (in a Sleep) falls due at the next event
        // processing by itself, and is the one kept-back tick then.
        const bool overdue = m_virtualDueNs >= 0 && m_virtualDueNs <= VirtualTime::nowNs();
        if (m_tickDue && !overdue) {
            // Due now on the clock, so it runs before the clock moves on; the countdown's own
            // deadline comes back after it.
            m_keptBackDue = true;
            VirtualTime::setDeadline(this, VirtualTime::nowNs());
        }
        return;
    }
    const bool missed = fromCountdown && m_enabled && m_interval > 0 && m_nextDue.hasExpired();
    // Through the event loop, not at once: a show whose every tick overruns its interval
    // must still come back to the outermost loop between ticks.
    if (m_tickDue || missed)
        m_keptBack.start(0);
}

void Timer::countdownDue(qint64 dueNs)
{
    if (m_keptBackDue) {
        m_keptBackDue = false;
        VirtualTime::setDeadline(this, m_virtualDueNs);
        tick(false);
        return;
    }
    // As Qt moves a countdown on: by one interval, or from now when that is past already.
    const qint64 intervalNs = virtualIntervalNs();
    const qint64 nowNs = VirtualTime::nowNs();
    const qint64 nextNs = dueNs + intervalNs >= nowNs ? dueNs + intervalNs : nowNs + intervalNs;
    m_virtualDueNs = nextNs;
    VirtualTime::setDeadline(this, nextNs);
    tick(true);
}

qint64 Timer::virtualIntervalNs() const
{
    return qint64(scaledMilliseconds(m_interval)) * 1'000'000;
}

void Timer::armVirtual()
{
    m_timer.stop();
    m_keptBackDue = false;
    if (m_enabled && m_interval > 0) {
        m_virtualDueNs = VirtualTime::nowNs() + (asksAtOnce() ? 0 : virtualIntervalNs());
        VirtualTime::setDeadline(this, m_virtualDueNs);
    } else {
        m_virtualDueNs = -1;
        VirtualTime::clearDeadline(this);
    }
}

void Timer::arm()
{
    m_tickDue = false;
    m_keptBack.stop();
    if (VirtualTime::isRunning()) {
        armVirtual();
        return;
    }
    if (m_enabled && m_interval > 0) {
        const int milliseconds = scaledMilliseconds(m_interval);
        m_timer.start(asksAtOnce() ? 0 : milliseconds);
        armWake(milliseconds);
        m_nextDue = QDeadlineTimer(milliseconds, Qt::PreciseTimer);
    } else {
        m_timer.stop();
        armWake(0);
        m_nextDue = QDeadlineTimer(QDeadlineTimer::Forever);
    }
}
