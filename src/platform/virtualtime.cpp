// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/virtualtime.h"

#include "platform/events.h"
#include "platform/timer.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <vector>

namespace {

// Keeps a simulated clock in one shared g_clock and moves it only when a wait asks for it.
// waitWhile alternates between runPending, which runs events and due timers at a standing time,
// and advanceTo, which jumps to the earliest deadline and hands the sink the frames passed on the
// way. sleep jumps without firing timers. Once halted is set, the loops end and the time stays put
// until start or stop replaces the whole state.
struct Deadline
{
    Timer *timer = nullptr;
    qint64 dueNs = 0;
    // Order of arming: of two timers due at once, the one armed first falls due first.
    quint64 order = 0;
};

struct Clock
{
    bool running = false;
    bool halted = false;
    bool stuck = false;
    int fps = 30;
    qint64 nowNs = 0;
    qint64 nextFrame = 0;
    quint64 nextOrder = 0;
    VirtualTime::FrameSink sink;
    std::vector<Deadline> deadlines;
};

Clock g_clock;

// The earliest deadline, or the end of the list when there is none.
std::vector<Deadline>::iterator earliestDeadline()
{
    return std::min_element(g_clock.deadlines.begin(), g_clock.deadlines.end(),
                            [](const Deadline &a, const Deadline &b) {
                                return a.dueNs != b.dueNs ? a.dueNs < b.dueNs : a.order < b.order;
                            });
}

} // namespace

void VirtualTime::start(int framesPerSecond, FrameSink sink)
{
    g_clock = Clock{};
    g_clock.running = true;
    // At least 1, because frameTimeNs divides by it.
    g_clock.fps = std::max(1, framesPerSecond);
    g_clock.sink = std::move(sink);
}

void VirtualTime::stop()
{
    g_clock = Clock{};
}

bool VirtualTime::isRunning()
{
    return g_clock.running;
}

qint64 VirtualTime::nowNs()
{
    return g_clock.nowNs;
}

qint64 VirtualTime::nowMs()
{
    return g_clock.nowNs / 1'000'000;
}

qint64 VirtualTime::frameTimeNs(qint64 index)
{
    // Multiplying before dividing keeps rounding from adding up: at 30 fps frame 1 is at
    // 33,333,333 ns and frame 3 at exactly 100,000,000 ns.
    return index * 1'000'000'000 / g_clock.fps;
}

qint64 VirtualTime::framesDone()
{
    return g_clock.nextFrame;
}

void VirtualTime::halt()
{
    g_clock.halted = true;
}

bool VirtualTime::halted()
{
    return g_clock.halted;
}

bool VirtualTime::stuck()
{
    return g_clock.stuck;
}

void VirtualTime::setDeadline(Timer *timer, qint64 dueNs)
{
    // Keeps at most one deadline per timer; a timer armed again also gets a new order, behind
    // others due at the same time.
    clearDeadline(timer);
    g_clock.deadlines.push_back({timer, dueNs, g_clock.nextOrder++});
}

void VirtualTime::clearDeadline(Timer *timer)
{
    std::erase_if(g_clock.deadlines, [timer](const Deadline &d) { return d.timer == timer; });
}

void VirtualTime::advanceTo(qint64 targetNs)
{
    // A frame exactly at the target is left for the next advance, so timers due then run first.
    // From 0 to 100 ms at 30 fps the sink gets frames 0, 1 and 2, not 3.
    while (!g_clock.halted && frameTimeNs(g_clock.nextFrame) < targetNs) {
        g_clock.nowNs = std::max(g_clock.nowNs, frameTimeNs(g_clock.nextFrame));
        const qint64 index = g_clock.nextFrame++;
        if (g_clock.sink)
            g_clock.sink(index);
    }
    // The sink may have halted the clock, which then stays at that frame's time.
    if (!g_clock.halted)
        g_clock.nowNs = std::max(g_clock.nowNs, targetNs);
}

bool VirtualTime::fireDueTimers()
{
    bool fired = false;
    while (!g_clock.halted) {
        const auto due = earliestDeadline();
        if (due == g_clock.deadlines.end() || due->dueNs > g_clock.nowNs)
            return fired;
        fired = true;
        // Copied out because erase invalidates `due`; erasing before the call keeps a deadline
        // that the handler sets anew.
        Timer *timer = due->timer;
        const qint64 dueNs = due->dueNs;
        g_clock.deadlines.erase(due);
        // The timer arms its next countdown itself and may be deleted by its own handler.
        timer->countdownDue(dueNs);
    }
    return fired;
}

void VirtualTime::runPending()
{
    // The timers' handlers post events of their own (a kept-back tick among them), which run
    // before the clock moves on.
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (fireDueTimers());
}

void VirtualTime::doEvents()
{
    runPending();
}

void VirtualTime::waitWhile(const std::function<bool()> &condition)
{
    for (;;) {
        runPending();
        // Tested after runPending, since the handlers may have just ended the condition or halted
        // the clock.
        if (g_clock.halted || !condition())
            return;
        const auto next = earliestDeadline();
        if (next == g_clock.deadlines.end()) {
            g_clock.stuck = true;
            g_clock.halted = true;
            return;
        }
        advanceTo(next->dueNs);
    }
}

void VirtualTime::sleep(int milliseconds)
{
    if (g_clock.halted || milliseconds <= 0)
        return;
    advanceTo(g_clock.nowNs + qint64(scaledMilliseconds(milliseconds)) * 1'000'000);
}
