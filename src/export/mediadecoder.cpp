// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/mediadecoder.h"

#include "platform/files.h"
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>

namespace {

// Failed frames in a row after which a stream counts as ended.
constexpr int kMaxFailures = 64;

AVMediaType mediaType(MediaDecoder::Type type)
{
    return type == MediaDecoder::Type::Video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
}

// The demuxer passes over the packets of every stream but `index`.
void keepOnlyStream(AVFormatContext &format, int index)
{
    // The stream_index checks where packets are read stay in place beside this.
    for (unsigned i = 0; i < format.nb_streams; ++i)
        if (int(i) != index)
            format.streams[i]->discard = AVDISCARD_ALL;
}

// Gives a context that the caller owns and must close with avformat_close_input(), or nullptr with
// nothing left to free.
AVFormatContext *openFormat(const QString &path)
{
    // Local files only: a playlist among the videos must not lead the demuxer to the network
    // or to any protocol but plain files.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext *format = nullptr;
    // On failure FFmpeg frees the context itself. The dictionary remains ours in either case, so
    // it is freed before the result is looked at.
    const int opened = avformat_open_input(&format, pathBytes(path).constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return nullptr;
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        return nullptr;
    }
    return format;
}

// The container's start time is already in microseconds. An unknown one counts as 0.
qint64 fileStartUs(const AVFormatContext &format)
{
    return format.start_time == AV_NOPTS_VALUE ? 0 : format.start_time;
}

} // namespace

void MediaDecoder::FormatCloser::operator()(AVFormatContext *format) const
{
    avformat_close_input(&format);
}

MediaDecoder::MediaDecoder() = default;
MediaDecoder::~MediaDecoder() = default;

MediaDecoder::Result MediaDecoder::open(const QString &path, Type type, int threads)
{
    m_type = type;
    m_format.reset(openFormat(path));
    if (!m_format)
        return Result::Failed;
    const AVCodec *decoder = nullptr;
    // A stream that exists but has no decoder gives a different error from a missing stream, and
    // so ends as Failed rather than NoStream.
    const int index = av_find_best_stream(m_format.get(), mediaType(type), -1, -1, &decoder, 0);
    if (index == AVERROR_STREAM_NOT_FOUND)
        return Result::NoStream;
    if (index < 0 || !decoder)
        return Result::Failed;
    // The stream belongs to m_format and lives only as long as it does.
    m_stream = m_format->streams[index];
    keepOnlyStream(*m_format, index);
    m_codec.reset(avcodec_alloc_context3(decoder));
    m_frame.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!m_codec || !m_frame || !m_packet ||
        avcodec_parameters_to_context(m_codec.get(), m_stream->codecpar) < 0)
        return Result::Failed;
    // Packets reach the decoder with the stream's own timestamps, and frameTimeUs() reads the
    // frames' times in the same base.
    m_codec->pkt_timebase = m_stream->time_base;
    // Has to be set before avcodec_open2(), which starts the threads.
    m_codec->thread_count = threads;
    if (avcodec_open2(m_codec.get(), decoder, nullptr) < 0)
        return Result::Failed;
    m_fileStartUs = fileStartUs(*m_format);
    return Result::Opened;
}

// Reads on until the decoder has accepted one packet of our stream, or tells it that the input has
// ended. nextFrame() calls this only when the decoder asks for input, so a refusal here means a
// bad packet, not a full decoder.
bool MediaDecoder::sendNextPacket()
{
    for (;;) {
        if (av_read_frame(m_format.get(), m_packet.get()) < 0) {
            // The end of the file (or a read error, which ends it as well): the decoder gives
            // out the frames it still holds.
            m_draining = true;
            return avcodec_send_packet(m_codec.get(), nullptr) >= 0;
        }
        const bool ours = m_packet->stream_index == m_stream->index;
        const int sent = ours ? avcodec_send_packet(m_codec.get(), m_packet.get()) : 0;
        // Released before the result is judged, so that every way round the loop leaves the packet
        // empty for the next read.
        av_packet_unref(m_packet.get());
        if (sent < 0)
            m_damaged = true;
        else if (ours)
            return true;
    }
}

// Asks the decoder for a frame first and feeds it a packet only when it has none ready, since one
// packet may yield several frames or none. The same m_frame is refilled each time, which is why a
// frame lasts only until the next call.
AVFrame *MediaDecoder::nextFrame()
{
    if (!m_codec)
        return nullptr;
    for (int failures = 0;;) {
        const int received = avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (received >= 0)
            return m_frame.get();
        if (received == AVERROR_EOF)
            return nullptr;
        if (received != AVERROR(EAGAIN)) {
            // A frame that failed: the decoder goes on with the next, unless it fails on and on.
            m_damaged = true;
            // The count starts anew with each call, so only failures without a good frame between
            // them add up; the 65th ends the stream.
            if (++failures > kMaxFailures)
                return nullptr;
        } else if (m_draining || !sendNextPacket()) {
            return nullptr;
        }
    }
}

bool MediaDecoder::seek(qint64 us)
{
    if (!m_codec)
        return false;
    // The reverse of frameTimeUs(): with a file start of 0.5 s and a time base of 1/90000, 2 s
    // becomes 2.5 s, or 225000.
    const qint64 target =
        av_rescale_q(std::max<qint64>(0, us) + m_fileStartUs, MicrosecondBase, m_stream->time_base);
    // When seeking by time fails, the second attempt goes back to the first byte, so the frames
    // that follow may lie far before the wanted time.
    if (av_seek_frame(m_format.get(), m_stream->index, target, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(m_format.get(), m_stream->index, 0, AVSEEK_FLAG_BYTE) < 0)
        return false;
    // Drops the frames of the old place and ends draining in the decoder. m_draining must follow,
    // or nextFrame() would stop at the first request for input.
    avcodec_flush_buffers(m_codec.get());
    m_draining = false;
    return true;
}

qint64 MediaDecoder::frameTimeUs(const AVFrame &frame, qint64 fallbackUs) const
{
    const qint64 ts = frame.best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        return fallbackUs;
    return av_rescale_q(ts, m_stream->time_base, MicrosecondBase) - m_fileStartUs;
}

qint64 MediaDecoder::statedLengthUs() const
{
    // An unknown duration is a negative number in FFmpeg, so the comparison covers it too.
    if (!m_format || m_format->duration <= 0 ||
        m_format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        return 0;
    return m_format->duration;
}

qint64 MediaDecoder::scanDataEndUs(const QString &path) const
{
    if (!m_stream)
        return 0;
    // A second context reads the file, so the position of m_format and the decoding under way stay
    // untouched.
    std::unique_ptr<AVFormatContext, FormatCloser> format(openFormat(path));
    AvPacketPtr packet(av_packet_alloc());
    if (!format || !packet || unsigned(m_stream->index) >= format->nb_streams)
        return 0;
    const int index = m_stream->index;
    keepOnlyStream(*format, index);
    const AVRational timeBase = format->streams[index]->time_base;
    const qint64 start = fileStartUs(*format);
    qint64 end = 0;
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        const qint64 ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // Packets come in decoding order, where the last need not be the latest shown, hence the
        // maximum. A packet at 900000 lasting 3000 in 1/90000 ends at 10.033 s, less the file's
        // start.
        if (packet->stream_index == index && ts != AV_NOPTS_VALUE)
            end = std::max(end,
                           av_rescale_q(ts + packet->duration, timeBase, MicrosecondBase) - start);
        av_packet_unref(packet.get());
    }
    return end;
}
