// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Test seam: the show's timeline, what the audience sees and hears and when. While a
// TimelineRecorder lives, the show writes when it starts its timed run and when each file comes
// on (the effect that brings a picture starts, a video opens), and the media command interface
// writes when a music title starts to play and every volume it sets. The times are those of the
// virtual clock while it runs (platform/virtualtime.h), else of the real one from the
// recorder's start, so a show played on a screen and the same show rendered into a file write
// timelines that can be laid over one another.
//
// Without a recorder recording costs one test of a pointer.

#include <QString>

#include <vector>

struct TimelineEvent
{
    enum class Kind
    {
        Start,   // the timed show runs (SPACE, or Run)
        Picture, // `what` is the file's name: its effect starts, or the video opens
        Title,   // `what` is the music file's name: it starts to play
        Volume,  // `what` is the alias ("AUDIO", "VIDEO"), `value` the volume set
        End,     // the show has passed its last file
    };
    qint64 ms = 0;
    Kind kind = Kind::Start;
    QString what;
    int value = 0;
};

class TimelineRecorder
{
public:
    TimelineRecorder();
    ~TimelineRecorder();
    TimelineRecorder(const TimelineRecorder &) = delete;
    TimelineRecorder &operator=(const TimelineRecorder &) = delete;

    [[nodiscard]] const std::vector<TimelineEvent> &events() const { return m_events; }
    void clear() { m_events.clear(); }

    // Used by recordTimeline.
    void append(TimelineEvent event) { m_events.push_back(std::move(event)); }

private:
    std::vector<TimelineEvent> m_events;
};

// Writes an event at the present time when a recorder lives.
void recordTimeline(TimelineEvent::Kind kind, const QString &what = {}, int value = 0);
