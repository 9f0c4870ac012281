// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Waiting on the window thread.
//
// DoEvents() runs the events that are pending and returns at once; it never blocks and never
// spins. Loops that wait for a condition use waitWhile(), which sleeps in the event loop until
// the next event arrives, so a wait such as "while Timer2 is enabled" costs no CPU.
//
// On the virtual clock (platform/virtualtime.h) the three wait on that clock instead.
//
// Sleep() blocks the window thread outright: no handler, timer or input event runs during it.
// Only video presentation goes on (a video was never tied to the window thread): a sleep
// presenter registered by the media layer is given the deadline and keeps painting frames
// until then.
//
// waitScale() scales every wait of the program: Sleep and the countdowns of Timer. It is 1
// unless the environment variable FOTOREEL_WAIT_SCALE or setWaitScale() says otherwise, so
// tests run the long pauses and fades of a show quickly without skipping them.

#include <QDeadlineTimer>
#include <QObject>

#include <functional>

void DoEvents();
void waitWhile(const std::function<bool()> &condition);
void Sleep(int milliseconds);
void Beep();

[[nodiscard]] double waitScale();
void setWaitScale(double scale);
// Milliseconds scaled by waitScale(), at least 1 for a positive input.
[[nodiscard]] int scaledMilliseconds(int milliseconds);

// The media layer's hook into Sleep: called with the deadline, it must return by then.
using SleepPresenter = std::function<void(QDeadlineTimer deadline)>;
void setSleepPresenter(SleepPresenter presenter);

// Drops the user's input to every object of the application while it lives (keys, mouse
// buttons and wheel, touch, context menus, closing a window), so that a wait that runs events
// cannot start another command; repaints and timers go on. No box that needs an answer may be
// opened while one lives.
class InputBlocker : public QObject
{
public:
    InputBlocker();
    ~InputBlocker() override;
    InputBlocker(const InputBlocker &) = delete;
    InputBlocker &operator=(const InputBlocker &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Test hook: counts beeps instead of sounding them while set.
void setBeepCounter(int *counter);
