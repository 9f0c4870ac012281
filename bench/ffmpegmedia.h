// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Media for the benchmarks, made by ffmpeg from its own test sources. Each benchmark passes its
// own durations, sounds and time limits, so that its input stays what its figures were taken
// with.

#include <QProcess>
#include <QString>
#include <QStringList>

// ffmpeg with `arguments`, without banner or log below errors and overwriting its output; true
// when it ended with 0 within `timeoutMs`.
[[nodiscard]] inline bool runFfmpeg(const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{"-hide_banner", "-loglevel", "error", "-y"} + arguments);
    return process.waitForFinished(timeoutMs) && process.exitCode() == 0;
}

// A 720 x 576, 25 fps MPEG-2 program stream of 6 Mbit/s with a key frame every 12 frames:
// `seconds` of ffmpeg's moving test picture, with `sound` (a lavfi source such as
// "sine=frequency=440:duration=5") as its MP2 track, or without sound when `sound` is empty.
[[nodiscard]] inline bool makePalMpeg2(const QString &path, int seconds, const QString &sound,
                                       int timeoutMs)
{
    QStringList arguments{"-f", "lavfi", "-i",
                          QStringLiteral("testsrc2=size=720x576:rate=25:duration=%1").arg(seconds)};
    if (!sound.isEmpty())
        arguments += QStringList{"-f", "lavfi", "-i", sound};
    arguments += QStringList{"-c:v", "mpeg2video", "-b:v", "6M", "-g", "12"};
    if (!sound.isEmpty())
        arguments += QStringList{"-c:a", "mp2"};
    arguments += QStringList{"-f", "mpeg", path};
    return runFfmpeg(arguments, timeoutMs);
}

// An MP3 (128 kbit/s) of `seconds` of a sine tone of `frequency` Hz: a title of music.
[[nodiscard]] inline bool makeSineMp3(const QString &path, int frequency, int seconds,
                                      int timeoutMs)
{
    return runFfmpeg({"-f", "lavfi", "-i",
                      QStringLiteral("sine=frequency=%1:duration=%2").arg(frequency).arg(seconds),
                      "-c:a", "libmp3lame", "-b:a", "128k", path},
                     timeoutMs);
}
