// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Virtual time: one clock that the program's waits run on instead of the real one, so that a
// show can be rendered frame by frame, as fast as the machine draws, with every wait taking
// exactly its nominal length.
//
// While the clock runs (start() to stop()):
//   - Timer (platform/timer.h) keeps its semantics, but its countdowns are deadlines on this
//     clock: a periodic timer falls due at every multiple of its interval after it was armed,
//     a tick that falls due while the previous one runs is kept back, as in real time. Work
//     between two event processings takes no time on this clock, so a tick asked for at once
//     (an interval of 1 ms, see timer.h) falls due at the next event processing, even inside
//     the handler that armed it, as it does in real time.
//   - DoEvents() runs the pending events and the timers due by now; time does not move.
//   - waitWhile(condition) does the same, and while the condition holds moves the clock to the
//     earliest deadline of an enabled timer and lets it fall due. A condition that holds with
//     no timer left to wait for would wait for the user in real life: the clock halts and
//     stuck() says so, rather than spin.
//   - Sleep(ms) moves the clock on by ms; no timer falls due during it (none would in real
//     life), they fall due at the next event processing after it.
//   - the music clock (show/music.h) reads this clock.
//   - the program renders instead of showing (isRendering()): the picture boxes present
//     their changes only when asked (PictureBox::presentAllPending), the transitions present
//     after every step, and the screen-saver inhibit, the tray icon, the pointer and the
//     clipboard line at quit are left out.
//
// Frames. Whenever the clock passes a frame time k * 1e9 / fps ns (k = 0, 1, 2, ...), it calls
// the frame sink before it moves past it, with the state after everything due at or before
// that time, and with the clock standing at the frame's time. The sink must not run events.
//
// Halting. halt() stops the clock for good: no time passes any more, no timer falls due,
// waitWhile() and Sleep() return at once. The handlers up the stack then unwind to the
// outermost loop (theirs is a show that no one sees any more), which ends the run there.
//
// Everything here belongs to the window thread.

#include <QtGlobal>

#include <functional>

class Timer;

class VirtualTime
{
public:
    // Frame `index` of the run, at the clock's present time.
    using FrameSink = std::function<void(qint64 index)>;

    // Starts the clock at 0, with the first frame due at 0. Timers that are running in real
    // time now go on in real time: start the clock before the timers are armed.
    static void start(int framesPerSecond, FrameSink sink);
    // Back to real time; deadlines left on the clock are forgotten.
    static void stop();
    [[nodiscard]] static bool isRunning();
    // Whether the program renders into frames rather than onto a screen (the clock runs).
    [[nodiscard]] static bool isRendering() { return isRunning(); }

    [[nodiscard]] static qint64 nowNs();
    [[nodiscard]] static qint64 nowMs();
    // The time of frame `index`, and the number of frames given to the sink so far.
    [[nodiscard]] static qint64 frameTimeNs(qint64 index);
    [[nodiscard]] static qint64 framesDone();

    static void halt();
    [[nodiscard]] static bool halted();
    // The clock halted because a wait had no deadline to go to.
    [[nodiscard]] static bool stuck();

    // The waits of platform/events.h while the clock runs.
    static void doEvents();
    static void waitWhile(const std::function<bool()> &condition);
    static void sleep(int milliseconds);

private:
    friend class Timer;
    // A timer's countdown: due at `dueNs` on this clock; clearing it removes it.
    static void setDeadline(Timer *timer, qint64 dueNs);
    static void clearDeadline(Timer *timer);

    // Runs the pending events and then every timer due by now, earliest first.
    static void runPending();
    // Whether any fell due.
    static bool fireDueTimers();
    // Moves the clock to `targetNs`, giving the frames on the way to the sink first.
    static void advanceTo(qint64 targetNs);
};
