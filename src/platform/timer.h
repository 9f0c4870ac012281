#pragma once

// Timer: the form timer with its classic semantics, over QTimer.
//
// - Enabled and Interval are properties; the tick handler runs once per Interval while the
//   timer is enabled and the interval is above 0.
// - Turning a stopped timer on starts a fresh countdown; turning on a running timer changes
//   nothing. Setting a new Interval on a running timer restarts its countdown; 0 stops the
//   ticks (Enabled stays as it is). "Restarting" a timer is: off, interval, on.
// - A tick never starts while the previous tick of the same timer is still running (its
//   handler may let events run, see DoEvents); a tick that falls due then is dropped.
// - Interval() reports the value set; the countdown itself is scaled by waitScale()
//   (platform/events.h), so tests run the program's long pauses quickly.
// - fire() runs the tick handler once now, as a due tick would, for tests.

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

    QTimer m_timer;
    std::function<void()> m_handler;
    bool m_enabled = false;
    int m_interval = 0;
    bool m_inTick = false;
};
