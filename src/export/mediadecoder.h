// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One stream of a media file (its video or its sound), read and decoded in order with FFmpeg's
// libraries: the plumbing under the export's video and sound decoders.
//
// Times are microseconds from the start of the file (the container's start time), the same
// zero for the video and the sound of one file, so that both stay in step.

extern "C" {
#include <libavutil/rational.h>
}

#include "export/ffmpegobjects.h"

#include <QString>

#include <memory>

// Microseconds as a time base: FFmpeg's AV_TIME_BASE_Q, without its compound literal, which
// C++ has not.
inline constexpr AVRational MicrosecondBase{1, 1'000'000};

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

class MediaDecoder
{
public:
    enum class Type
    {
        Video,
        Sound
    };
    enum class Result
    {
        Opened,
        NoStream, // the file is readable but has no stream of that type
        Failed,   // not a media file, or its decoder is missing or refuses the stream
    };

    MediaDecoder();
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder &) = delete;
    MediaDecoder &operator=(const MediaDecoder &) = delete;

    // Opens the file's main stream of `type` and its decoder (`threads` decoding threads).
    [[nodiscard]] Result open(const QString &path, Type type, int threads = 1);

    // The next frame in decoding order, owned by the decoder and valid until the next call;
    // nullptr at the end of the stream. Packets the decoder refuses are passed over (see
    // damaged()).
    [[nodiscard]] AVFrame *nextFrame();
    // Goes on from the key frame at or before `us`. False when the file cannot seek there.
    [[nodiscard]] bool seek(qint64 us);

    // A frame's time, or `fallbackUs` when it carries none.
    [[nodiscard]] qint64 frameTimeUs(const AVFrame &frame, qint64 fallbackUs) const;
    // The length the file states, 0 when it states none or only an estimate from its bit rate.
    [[nodiscard]] qint64 statedLengthUs() const;
    // Where the stream's data ends, found by reading the whole file (no decoding); 0 when
    // nothing can be read.
    [[nodiscard]] qint64 scanDataEndUs(const QString &path) const;
    // Some of the stream's data could not be decoded.
    [[nodiscard]] bool damaged() const { return m_damaged; }

    [[nodiscard]] AVStream *stream() const { return m_stream; }
    [[nodiscard]] AVCodecContext *codec() const { return m_codec.get(); }

private:
    [[nodiscard]] bool sendNextPacket();

    struct FormatCloser
    {
        void operator()(AVFormatContext *format) const;
    };

    std::unique_ptr<AVFormatContext, FormatCloser> m_format;
    AvCodecContextPtr m_codec;
    AvFramePtr m_frame;
    AvPacketPtr m_packet;
    AVStream *m_stream = nullptr;
    Type m_type = Type::Video;
    qint64 m_fileStartUs = 0;
    bool m_draining = false;
    bool m_damaged = false;
};
