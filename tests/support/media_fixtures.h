#pragma once

// Real media made at test time with ffmpeg (from the Debian package), for tests of the media
// layer and of everything that plays videos or music.
//
// Each distinct file is made once per test run, in a temporary folder of the process, and
// copied to the path asked for, so a test may ask for the same media many times cheaply.
// The video shows a moving test pattern (its first frame is colourful, never black); the
// sound is a sine tone.

#include <QColor>
#include <QSize>
#include <QString>

// An MPEG-1 video in an MPEG program stream (.mpg) at 25 frames per second, with MP2 sound
// when `withSound`. False when ffmpeg fails.
[[nodiscard]] bool makeTestVideo(const QString &path, double seconds, QSize size = {320, 240},
                                 bool withSound = true);
// The forms of MPEG-2 video that cameras and disc rips leave in a folder, all named ".mpg".
enum class Mpeg2Form
{
    RawStream, // a bare video elementary stream: no container, no sound, no stated length
    Vob,       // an MPEG program stream as on a video disc, with AC3 sound
    Ac3Sound,  // an MPEG program stream with AC3 sound
};
// An MPEG-2 video of 720 x 576 at 25 frames per second, every frame one solid `colour`, in
// the given form. False when ffmpeg fails.
[[nodiscard]] bool makeColourMpeg2(const QString &path, const QColor &colour, Mpeg2Form form,
                                   double seconds = 1.0);
// An H.264 video of 320 x 240 at 25 frames per second, every frame one solid `colour`, as
// phones and cameras write them: in a QuickTime file for a path ending in ".mov" (any case),
// else in an MP4 file, with the movie header after the media data. False when ffmpeg fails.
[[nodiscard]] bool makeColourMp4(const QString &path, const QColor &colour, double seconds);
// An MP3 (libmp3lame) sine tone.
[[nodiscard]] bool makeTestMp3(const QString &path, double seconds);
