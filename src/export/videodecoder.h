// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The pictures of a video file for the export: the frame shown at a moment, decoded in order,
// turned upright and scaled to the size asked for.
//
// A video is decoded forwards as its position advances. It seeks only when asked for a frame
// before the current one, or for one more than a few seconds past the next one (a jump), and
// lands exactly: from the key frame before, the frames up to the moment are decoded.
//
// Upright: a file may state how its frames are to be turned for display (phones write a
// display matrix for every video held upright); the frames and the display size are turned
// by it, to the nearest quarter turn. The display size applies the frames' pixel aspect: a
// 720 x 576 PAL frame of aspect 4:3 shows as 768 x 576. It is the current frame's, and so
// follows a stream whose frames change their shape on the way.
//
// A video stream none of whose frames decodes (its decoder settings damaged, say) still opens:
// it is black, at the size the file states for it, as the show's own player shows it.

#include "export/mediadecoder.h"

#include <QImage>
#include <QSize>

#include <limits>

struct SwsContext;

class VideoDecoder
{
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder &) = delete;
    VideoDecoder &operator=(const VideoDecoder &) = delete;

    // Opens the file's video and decodes its first frame.
    [[nodiscard]] MediaDecoder::Result open(const QString &path);

    [[nodiscard]] QSize displaySize() const { return m_displaySize; }
    // Whether any frame decoded; without, every frame is black.
    [[nodiscard]] bool hasFrames() const;
    [[nodiscard]] qint64 statedLengthUs() const { return m_decoder.statedLengthUs(); }
    [[nodiscard]] qint64 scanDataEndUs(const QString &path) const
    {
        return m_decoder.scanDataEndUs(path);
    }
    [[nodiscard]] bool damaged() const { return m_decoder.damaged(); }

    // Makes the current frame the one shown at `us`: the last frame that starts at or before
    // it (the first frame before the first, the last one after the end).
    void moveTo(qint64 us);
    // Counts up whenever the current frame changes.
    [[nodiscard]] quint64 frameSerial() const { return m_serial; }
    // Draws the current frame, upright, scaled into `area` of `canvas` (RGB32). False when
    // there is no room for it.
    [[nodiscard]] bool draw(QImage &canvas, const QRect &area);
    // The current frame, upright, scaled to `size`, in new pixels; null when there is none.
    [[nodiscard]] QImage image(QSize size);

private:
    [[nodiscard]] bool takeNext();
    [[nodiscard]] bool fetchNext();
    void seekTo(qint64 us);
    // The upright display size of frames stored at `stored` with the pixel aspect
    // `frameAspect` (the stream's where that states none) becomes the current one.
    void takeDisplaySize(QSize stored, AVRational frameAspect);
    // Scales the current frame as stored to `stored` into RGB32 pixels.
    [[nodiscard]] bool scale(QSize stored, uchar *pixels, qsizetype stride);

    MediaDecoder m_decoder;
    AvFramePtr m_current;
    AvFramePtr m_next;
    qint64 m_currentUs = 0;
    qint64 m_nextUs = 0;
    // Moves back to any moment from here on keep the current frame: there is none before it
    // for them (the file's first frame, or where the last seek landed).
    qint64 m_reachedFromUs = std::numeric_limits<qint64>::min();
    bool m_hasNext = false;
    bool m_atEnd = false;
    qint64 m_frameUs = 40000; // one frame's time, for frames that carry none
    quint64 m_serial = 0;
    int m_quarterTurns = 0; // clockwise, to turn the stored frames upright
    QSize m_displaySize;
    SwsContext *m_scaler = nullptr;
    QImage m_stored; // a turned frame as stored, scaled
};
