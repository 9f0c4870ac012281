// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The encoders and the muxer behind VideoFile (export/videofile.h), in FFmpeg's libraries:
// H.264 by libx264 (preset veryfast, a short look-ahead, at most six threads, a key frame at
// least every 2 s), yuv420p in the
// BT.709 colours of HD video, and the native AAC encoder, stereo at 192 kbit/s, into MP4 with
// the index moved to the front at the end.
//
// The file is written through a descriptor the caller owns: every write error keeps its error
// number, so a full disk is reported as such. Moving the index to the front reads the file back
// by its path and shifts the media data up by the index's size inside the file, so it needs no
// second copy on the disk, only the index's size more.
//
// The sound may come far behind the picture (after the whole show): the picture's packets wait
// in a file without a name beside the video (gone when it closes, also after a kill), and go
// into the video together with the sound of their time, so the file holds both in turn. That
// file takes at most the picture's size on the disk while it waits.
//
// One thread at a time: the encoder is not shared.

#include "export/videofile.h"

#include <memory>

class Mp4Encoder
{
public:
    // Opens the encoders and writes the file's header through `fd`, the open file that `path`
    // opens again for reading; the picture's packets wait for their sound in a file of no name
    // in `spoolFolder` (the video's own folder).
    [[nodiscard]] static std::unique_ptr<Mp4Encoder> open(int fd, const QString &path,
                                                          const QString &spoolFolder,
                                                          const VideoFormat &format,
                                                          QString *error);
    ~Mp4Encoder();
    Mp4Encoder(const Mp4Encoder &) = delete;
    Mp4Encoder &operator=(const Mp4Encoder &) = delete;

    // The next frame, of the format's size: Format_RGB32 and Format_ARGB32_Premultiplied are
    // taken as they are, others converted.
    [[nodiscard]] bool addFrame(const QImage &frame, QString *error);
    // The next `sampleFrames` frames of stereo interleaved sound.
    [[nodiscard]] bool addSound(const float *stereo, qsizetype sampleFrames, QString *error);
    // Ends both streams (the sound filled with silence up to the video's end) and completes the
    // file; its bytes are then all written to `fd`, not yet synced.
    [[nodiscard]] bool finish(QString *error);

private:
    struct State;
    explicit Mp4Encoder(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};
