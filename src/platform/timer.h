// SPDX-License-Identifier: GPL-3.0-or-later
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
// - An Interval of 1 asks for a tick at once: the first tick comes at the next event
//   processing, the ones after it every millisecond.
// - Interval() reports the value set; the countdown itself is scaled by waitScale()
//   (platform/events.h), so tests run the program's long pauses quickly.
// - fire() is a due tick: it runs the tick handler now, or keeps it back as above; tests
//   use it to step a timer.
// - Ticks come on time to the tenth of a millisecond. Qt's event loop rounds the rest of a
//   countdown up to whole milliseconds whenever it goes back to sleep, so a countdown of 4 ms
//   that a repaint woke after 2.5 ms would tick after 5 ms; a kernel timer of the same
//   countdown wakes the loop when it is due (on Linux; elsewhere Qt's rounding stays).

#include <QDeadlineTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>

class Timer : public QObject
{
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr, int interval = 0);
    ~Timer() override;
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;

    [[nodiscard]] bool Enabled() const { return m_enabled; }
    void setEnabled(bool on);
    [[nodiscard]] int Interval() const { return m_interval; }
    void setInterval(int milliseconds);

    void onTick(std::function<void()> handler) { m_handler = std::move(handler); }
    void fire();

private:
    friend class VirtualTime;
    // The countdown fell due on the virtual clock at `dueNs`: the next one is armed, then the
    // tick runs.
    void countdownDue(qint64 dueNs);
    // The countdown on the virtual clock.
    [[nodiscard]] qint64 virtualIntervalNs() const;
    // An interval of 1 ms asks for a tick at once: its first tick comes at the next event
    // processing, also inside the handler that armed it, whatever work that handler did
    // before (none on the virtual clock, maybe less than a millisecond on a fast machine).
    [[nodiscard]] bool asksAtOnce() const { return m_interval == 1; }
    void armVirtual();

    void arm();
    // One tick: from the countdown, or from fire() (tests and the kept-back tick).
    void tick(bool fromCountdown);

    // Sets the kernel timer that wakes the event loop when the countdown falls due.
    void openWake();
    void armWake(int milliseconds);

    QTimer m_timer;
    // The kernel timer (-1 where there is none) and its notifier, which only clears it.
    int m_wakeFd = -1;
    QSocketNotifier *m_wake = nullptr;
    // Runs the tick that fell due while the handler ran, from the event loop.
    QTimer m_keptBack;
    std::function<void()> m_handler;
    bool m_enabled = false;
    int m_interval = 0;
    bool m_inTick = false;
    bool m_tickDue = false;
    // When the countdown next falls due; read after a tick that the countdown started.
    QDeadlineTimer m_nextDue{QDeadlineTimer::Forever};
    // The same on the virtual clock, in ns; -1 while the countdown does not run there. While
    // a kept-back tick is due there, it holds the clock's deadline instead.
    qint64 m_virtualDueNs = -1;
    bool m_keptBackDue = false;
};
