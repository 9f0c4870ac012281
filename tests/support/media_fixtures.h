#pragma once

// Real media made at test time with ffmpeg (from the Debian package), for tests of the media
// layer and of everything that plays videos or music.
//
// Each distinct file is made once per test run, in a temporary folder of the process, and
// copied to the path asked for, so a test may ask for the same media many times cheaply.
// The video shows a moving test pattern (its first frame is colourful, never black); the
// sound is a sine tone.

#include <QSize>
#include <QString>

// An MPEG-1 video in an MPEG program stream (.mpg) at 25 frames per second, with MP2 sound
// when `withSound`. False when ffmpeg fails.
[[nodiscard]] bool makeTestVideo(const QString &path, double seconds, QSize size = {320, 240},
                                 bool withSound = true);
// An MP3 (libmp3lame) sine tone.
[[nodiscard]] bool makeTestMp3(const QString &path, double seconds);
