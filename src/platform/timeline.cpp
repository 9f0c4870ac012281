// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/timeline.h"

#include "platform/virtualtime.h"

#include <QElapsedTimer>

namespace {

// The constructor publishes its recorder through a global pointer, and recordTimeline stamps each
// event and appends it there.
TimelineRecorder *g_recorder = nullptr;
QElapsedTimer g_realClock;

} // namespace

TimelineRecorder::TimelineRecorder()
{
    g_recorder = this;
    g_realClock.start();
}

TimelineRecorder::~TimelineRecorder()
{
    // Later recordTimeline calls then return early instead of appending to a destroyed object.
    g_recorder = nullptr;
}

void recordTimeline(TimelineEvent::Kind kind, const QString &what, int value)
{
    if (!g_recorder)
        return;
    const qint64 ms = VirtualTime::isRunning() ? VirtualTime::nowMs() : g_realClock.elapsed();
    g_recorder->append({ms, kind, what, value});
}
