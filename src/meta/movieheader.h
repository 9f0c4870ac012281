// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The length of a video and the time it was filmed, as its container states them, read from
// the file's header without decoding anything.
//
// MP4, MOV, M4V and 3GP files (the ISO base media file format and its QuickTime parent) keep
// the length in the movie header box: "moov" at the top level, "mvhd" inside it, with a time
// scale and a duration. Reading them takes a few small reads wherever "moov" lies (before or
// after the media data), which lets the lists tell a phone's short motion clip from a video in
// a folder of thousands of files without opening each one in the media engine. Other
// containers (MPEG program streams, Matroska, AVI) and damaged files give no length.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The duration in milliseconds stated by the movie header of the file at `path`; none when
// the file is not such a container, cannot be read, or states no duration.
[[nodiscard]] std::optional<qint64> movieHeaderMilliseconds(const QString &path);

// The creation time stated by the movie header of the file at `path` (seconds since 1904 in
// UTC, as cameras, phones and ffmpeg's "creation_time" write it); none without a movie
// header or where it states no time (zero).
[[nodiscard]] std::optional<QDateTime> movieCreationTime(const QString &path);
