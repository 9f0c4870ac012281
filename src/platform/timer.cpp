#include "platform/timer.h"

#include "platform/events.h"

#include <QPointer>

Timer::Timer(QObject *parent, int interval) : QObject(parent), m_interval(interval)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Timer::fire);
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
    if (m_inTick || !m_handler)
        return;
    // The handler may replace itself or delete this timer while it runs: run a copy, and
    // touch the timer afterwards only if it still exists.
    const QPointer<Timer> self(this);
    const std::function<void()> handler = m_handler;
    m_inTick = true;
    handler();
    if (self)
        m_inTick = false;
}

void Timer::arm()
{
    if (m_enabled && m_interval > 0)
        m_timer.start(scaledMilliseconds(m_interval));
    else
        m_timer.stop();
}
