#pragma once

// Timer: the form timer with its classic semantics, over QTimer.
//
// - Enabled and Interval are properties; the tick handler runs once per Interval while the
//   timer is enabled and the interval is above 0.
// - Turning a stopped timer on starts a fresh countdown; turning on a running timer changes
//   nothing. Setting a new Interval on a running timer restarts its countdown; 0 stops the
//   ticks (Enabled stays as it is). "Restarting" a timer is: off, interval, on.
// - A tick never starts while the previous tick of the same timer is still running (its
//   handler may let events run, see DoEvents). A tick that falls due then is kept back and
//   runs once as soon as the handler has returned and the event loop runs again, however
//   many intervals have passed. Turning the timer off or setting its Interval inside the
//   handler drops that kept-back tick: the countdown begins anew.
// - Interval() reports the value set; the countdown itself is scaled by waitScale()
//   (platform/events.h), so tests run the program's long pauses quickly.
// - fire() is a due tick: it runs the tick handler now, or keeps it back as above; tests
//   use it to step a timer.

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class Timer : public QObject
{
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr, int interval = 0);

    [[nodiscard]] bool Enabled() const { return m_enabled; }
    void setEnabled(bool on);
    [[nodiscard]] int Interval() const { return m_interval; }
    void setInterval(int milliseconds);

    void onTick(std::function<void()> handler) { m_handler = std::move(handler); }
    void fire();

private:
    void arm();
    // One tick: from the countdown, or from fire() (tests and the kept-back tick).
    void tick(bool fromCountdown);

    QTimer m_timer;
    // Runs the tick that fell due while the handler ran, from the event loop.
    QTimer m_keptBack;
    std::function<void()> m_handler;
    bool m_enabled = false;
    int m_interval = 0;
    bool m_inTick = false;
    bool m_tickDue = false;
    // When the countdown next falls due; read after a tick that the countdown started.
    QDeadlineTimer m_nextDue{QDeadlineTimer::Forever};
};
