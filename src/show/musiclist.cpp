// SPDX-License-Identifier: GPL-3.0-or-later
// The music's play list, clock and length rule.

#include "show/music.h"

#include "app/module1.h"
#include "overview/musictitles.h"
#include "panel/controls.h"
#include "platform/events.h"
#include "platform/virtualtime.h"

#include <chrono>
#include <climits>

namespace {

std::function<qint64()> g_musicClock;

} // namespace

void RebuildMusicList(const FileListBox &file2)
{
    MusicIndex = 0;
    const int count = file2.ListCount();
    if (count == 0)
        return;
    MusicList.clear();
    for (int i = 0; i < count; ++i)
        MusicList.append(musicListEntry(file2.List(i)));
    MusicList.append(QString());
}

bool isExcludedTitle(const QString &entry)
{
    return entry.startsWith(QLatin1String("99"));
}

qint64 musicClockMs()
{
    if (g_musicClock)
        return g_musicClock();
    if (VirtualTime::isRunning())
        return VirtualTime::nowMs() + 1;
    // The steady clock counts from boot (or an earlier fixed point), never from 0 here.
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + 1;
}

void setMusicClock(std::function<qint64()> clock)
{
    g_musicClock = std::move(clock);
}

qint64 musicEndTime(qint64 now, int lengthSeconds)
{
    return now + qint64(lengthSeconds) * 1000 + scaledMilliseconds(2000);
}

std::optional<int> trackSeconds(const QString &reply)
{
    if (reply.size() < 3)
        return std::nullopt;
    for (const QChar c : reply)
        if (c < '0' || c > '9')
            return std::nullopt;
    // More digits than an int holds would be a track of 68 years: taken as the longest.
    const QString seconds = reply.left(reply.size() - 3);
    if (seconds.isEmpty())
        return 0;
    bool ok = false;
    const qint64 value = seconds.toLongLong(&ok);
    return ok && value <= INT_MAX ? int(value) : INT_MAX;
}

int fadeBackInterval(int videoLength, int lead)
{
    return std::max(1, videoLength - lead);
}
