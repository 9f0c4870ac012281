// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Background music: the play list, the music clock and the rules the music timer and the
// cross-fades work by. The handlers themselves (Timer5_Timer, Timer4_Timer, Musik_Click,
// FadeToVideoSound, FadeToMusic) are members of Form1, defined in show/music.cpp.
//
// MusicEndTime (a Form1 member) is a time on the music clock, in milliseconds: the next track
// starts at the first tick from then on. A tick before that which finds the track played to
// its end (a damaged file may hold less sound than its length claims) moves it to now, so the
// next tick starts the next track. 0 lets the next tick of the music timer act at once.

#include <QString>

#include <functional>
#include <optional>

class FileListBox;

// Rebuilds MusicList from the folder's MP3 list (File2), to be called whenever that list has
// been filled for a new folder. MusicIndex goes back to 0. Each file gives one entry, in the
// list's order: its name when the name begins with a digit (a numbered or an excluded "99 "
// title), else three blanks and the name; one unused empty entry follows the last. A list
// without files leaves MusicList as it was.
void RebuildMusicList(const FileListBox &file2);

// True when the entry is an excluded title (its first two characters are "99").
[[nodiscard]] bool isExcludedTitle(const QString &entry);

// The music clock in milliseconds. It is monotonic, so a track that ends after midnight or
// after the system time was set is timed like any other, and it is always above 0. While the
// virtual clock runs (platform/virtualtime.h) it follows that clock.
[[nodiscard]] qint64 musicClockMs();
// Test seam: replaces the clock; an empty function restores the real one.
void setMusicClock(std::function<qint64()> clock);

// The time a track started now may be followed by the next: its length in whole seconds
// plus a margin of two seconds (a wait of the program, so scaled by waitScale()).
[[nodiscard]] qint64 musicEndTime(qint64 now, int lengthSeconds);

// A track's length in whole seconds from the reply to "status AUDIO length": the reply
// without its last three characters (the milliseconds), so three characters give 0. Nothing
// when the reply is shorter or not all decimal digits: the file did not open.
[[nodiscard]] std::optional<int> trackSeconds(const QString &reply);

// The interval of Timer4 for a video of `videoLength` ms: `lead` ms before its end, so the
// sound fades back to the music shortly before the video is over. At least 1, so that a video
// shorter than the lead still gets its fade back (at once).
[[nodiscard]] int fadeBackInterval(int videoLength, int lead);
