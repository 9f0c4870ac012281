// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Real media made at test time with ffmpeg (from the Debian package), for tests of the media
// layer and of everything that plays videos or music.
//
// Each distinct file is made once per test run, in a temporary folder of the process, and
// copied to the path asked for, so a test may ask for the same media many times cheaply.
// The video shows a moving test pattern (its first frame is colourful, never black); the
// sound is a sine tone.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

// Runs ffmpeg quietly on `arguments`, writing `output`; whether it made a file that is not empty.
[[nodiscard]] bool runFfmpeg(const QStringList &arguments, const QString &output);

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
// One second of the moving test pattern at 320 x 240 and 25 frames per second, encoded with
// the ffmpeg encoder `codec` into the container of ffmpeg's muxer `muxer`, without sound: the
// other kinds of video files that cameras, phones and programs write. False when ffmpeg fails.
[[nodiscard]] bool makeVideoIn(const QString &path, const QString &codec, const QString &muxer);
// Videos as phones write them: H.264 in MP4, HEVC in MOV.
enum class PhoneCodec
{
    H264Mp4,
    HevcMov,
};
// The upright picture of every phone video below: 240 x 320 (held upright), blue, with a
// magenta block in its top-left corner and a green one in its top-right corner, each a quarter
// of the width and of the height. Magenta, not red: the overview's red "==>" over that corner
// stays visible.
inline constexpr QSize kUprightSize{240, 320};
// A phone video of one still picture at 25 frames per second whose frames are stored turned
// so that the display rotation of `rotation` degrees (0, 90, 180 or 270) in the container
// shows kUprightSize's picture upright. Made as such files are made: encoded, then given the
// rotation while copied. The container decides, not the name: `path` may end in ".mpg".
// False when ffmpeg fails.
[[nodiscard]] bool makePhoneVideo(const QString &path, int rotation, PhoneCodec codec,
                                  double seconds = 1.0);
// The data columns "rotation" and "codec" of a test, with a row for each of the three quarter
// turns, the codecs taking turns.
void addQuarterTurnRows();
// Empty when the part `area` of `image` shows the phone videos' upright picture (its corners
// checked by colour); otherwise what is seen there instead.
[[nodiscard]] QString uprightMismatch(const QImage &image, const QRect &area);
// The part of `image` inside the bars around a fitted video (black, or a dark colour such as
// the enlarged view's dark blue).
[[nodiscard]] QImage videoPart(const QImage &image);
// An MP3 (libmp3lame) sine tone.
[[nodiscard]] bool makeTestMp3(const QString &path, double seconds);
