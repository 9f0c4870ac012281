// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/mp4encoder.h"

#include "export/ffmpegobjects.h"
#include "platform/atomicfile.h"
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// How much x264 keeps in flight. Threads each encode whole frames (x264's default). Threads
// that each encode a slice of every frame hold fewer frames, but wait for one another at
// every frame: a whole export at 1920 x 1080 on 9 cores took 15.0 s with them and 10.2 s with
// these, at 320 MB against 447 MB of peak memory. The look-ahead's frames serve the rate
// control; 10 instead of 5 cost 34 MB more at 1920 x 1080 and was no faster.
struct EncoderLoad
{
    int threads = 6;
    int lookaheadFrames = 5;
    int bFrames = -1; // -1: the preset's
    // x264-params beyond the options above.
    const char *parameters = nullptr;
};

// Each frame x264 holds costs about 13 MB at 1920 x 1080 and 50 MB at 3840 x 2160. Above
// 2560 x 1440 it holds fewer: three threads, no B-frames (each held one more frame), a
// look-ahead of 2 that no thread waits ahead of. A whole export at 3840 x 2160 then peaked at
// 761 MB instead of 1.29 GB.
EncoderLoad encoderLoad(QSize size)
{
    if (qint64(size.width()) * size.height() <= 2560 * 1440)
        return {};
    return {3, 2, 0, "sync-lookahead=0"};
}
constexpr int kKeyFrameSeconds = 2;
// The colour conversion's slices run on threads of their own (swscale's).
constexpr int kConversionThreads = 4;
constexpr int kSoundBitRate = 192000;
constexpr int kChannels = 2;
constexpr int kWriteBufferBytes = 256 * 1024;

struct FormatContextFree
{
    void operator()(AVFormatContext *context) const { avformat_free_context(context); }
};
struct ScalerFree
{
    void operator()(SwsContext *scaler) const { sws_freeContext(scaler); }
};
struct WriterFree
{
    void operator()(AVIOContext *writer) const
    {
        av_freep(&writer->buffer);
        avio_context_free(&writer);
    }
};

// The file the muxer writes, with the error number of the first write that failed.
struct Output
{
    int fd = -1;
    int error = 0;
};

int writeToFile(void *opaque, uint8_t *data, int size)
{
    auto *output = static_cast<Output *>(opaque);
    if (const int error = writeAll(output->fd, reinterpret_cast<const char *>(data), size)) {
        output->error = error;
        return AVERROR(error);
    }
    return size;
}

int64_t seekInFile(void *opaque, int64_t offset, int whence)
{
    auto *output = static_cast<Output *>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat status = {};
        return ::fstat(output->fd, &status) == 0 ? int64_t(status.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(output->fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

QString libraryReason(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// The pixel layout of a QImage in memory that the conversion reads as it is: blue, green, red
// and a byte that is not looked at (the alpha of a picture drawn on black).
bool isDirectlyConvertible(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

// Whether two images of one size and format hold the same pixels.
bool samePixels(const QImage &a, const QImage &b)
{
    if (a.constBits() == b.constBits())
        return true;
    if (a.size() != b.size() || a.format() != b.format() || a.bytesPerLine() != b.bytesPerLine())
        return false;
    return std::memcmp(a.constBits(), b.constBits(), size_t(a.sizeInBytes())) == 0;
}

// A file without a name in `folder` for the picture's packets that wait for their sound; -1
// when none can be made. It is gone when closed, also when the process is killed.
int openSpool(const QString &folder)
{
    const QByteArray path = pathBytes(folder);
    const int fd = ::open(path.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // File systems without O_TMPFILE: a name for the moment between creating and unlinking.
    QByteArray pattern = path + "/.fotoreel-spool-XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(pattern.constData());
    return named;
}

// A packet of the picture in the spool: its place there and its times.
struct SpooledPacket
{
    int64_t offset = 0;
    int size = 0;
    int64_t pts = 0;
    int64_t dts = 0;
    int64_t duration = 0;
    int flags = 0;
};

} // namespace

struct Mp4Encoder::State
{
    VideoFormat format;
    Output output;
    std::unique_ptr<AVFormatContext, FormatContextFree> container;
    std::unique_ptr<AVIOContext, WriterFree> writer;
    AvCodecContextPtr video;
    AvCodecContextPtr sound;
    AVStream *videoStream = nullptr;
    AVStream *soundStream = nullptr;
    std::unique_ptr<SwsContext, ScalerFree> scaler;
    AvFramePtr picture;
    // The image `picture` was converted from: a show stands still most of the time, and a
    // frame equal to it is not converted again.
    QImage pictureSource;
    AvFramePtr source;
    AvFramePtr soundFrame;
    AvPacketPtr packet;
    // Sound that does not fill an AAC frame yet, stereo interleaved.
    std::vector<float> pendingSound;
    int64_t framesSent = 0;
    int64_t soundFramesSent = 0; // in samples per channel
    // The picture's packets wait in the spool until the sound has reached them, so that the
    // file holds both in turn, however far behind the picture the sound is made (it may come
    // only after the whole show, see export/loudness.h); memory holds only their times.
    int spool = -1;
    int64_t spoolEnd = 0;
    std::deque<SpooledPacket> spooled;
    // The time the sound's packets have reached, in the sound stream's time base.
    int64_t soundReached = 0;

    ~State()
    {
        if (spool >= 0)
            ::close(spool);
    }

    bool fail(int code, QString *error) const;
    bool newEncoder(AvCodecContextPtr &context, const char *name, const QString &description,
                    QString *error) const;
    bool openStream(AVCodecContext *context, AVDictionary **options, AVStream *&stream,
                    QString *error);
    bool openVideo(QString *error);
    bool openSound(QString *error);
    bool openScaler(QString *error);
    bool encode(AVCodecContext *codec, AVStream *stream, const AVFrame *frame, QString *error);
    bool sendSound(const float *stereo, int sampleFrames, QString *error);
    bool addSound(const float *stereo, qsizetype sampleFrames, QString *error);
    bool padSoundTo(int64_t sampleFrames, QString *error);
    bool write(AVPacket *packet, QString *error);
    bool spoolPicture(const AVPacket &packet, QString *error);
    // Writes the spooled picture packets up to the sound's time (all of them when `all`).
    bool writeSpooled(bool all, QString *error);
};

// The reason for `code`: the file's own error (a full disk) when a write failed.
bool Mp4Encoder::State::fail(int code, QString *error) const
{
    if (error) {
        *error = output.error != 0 ? QStringLiteral("Das Video ließ sich nicht schreiben: %1")
                                         .arg(fileFailure(output.error).error)
                                   : QStringLiteral("Das Video ließ sich nicht kodieren (%1).")
                                         .arg(libraryReason(code));
    }
    return false;
}

// The context of the encoder `name`, `description` in the error when FFmpeg lacks it.
bool Mp4Encoder::State::newEncoder(AvCodecContextPtr &context, const char *name,
                                   const QString &description, QString *error) const
{
    const AVCodec *codec = avcodec_find_encoder_by_name(name);
    if (!codec) {
        if (error)
            *error = QStringLiteral("FFmpeg hat hier keinen %1.").arg(description);
        return false;
    }
    context.reset(avcodec_alloc_context3(codec));
    if (container->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return true;
}

// Opens the encoder `context` with `options` and adds its stream to the file.
bool Mp4Encoder::State::openStream(AVCodecContext *context, AVDictionary **options,
                                   AVStream *&stream, QString *error)
{
    const int opened = avcodec_open2(context, context->codec, options);
    av_dict_free(options);
    if (opened < 0)
        return fail(opened, error);
    stream = avformat_new_stream(container.get(), nullptr);
    if (!stream)
        return fail(AVERROR(ENOMEM), error);
    stream->time_base = context->time_base;
    stream->avg_frame_rate = context->framerate;
    const int copied = avcodec_parameters_from_context(stream->codecpar, context);
    return copied >= 0 || fail(copied, error);
}

bool Mp4Encoder::State::openVideo(QString *error)
{
    if (!newEncoder(video, "libx264", QStringLiteral("H.264-Kodierer (libx264)"), error))
        return false;
    AVCodecContext *c = video.get();
    c->width = format.size.width();
    c->height = format.size.height();
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, format.fps};
    c->framerate = AVRational{format.fps, 1};
    const EncoderLoad load = encoderLoad(format.size);
    c->thread_count = load.threads;
    if (load.bFrames >= 0)
        c->max_b_frames = load.bFrames;
    // A key frame at least every kKeyFrameSeconds, so that players seek to within that much
    // (x264's own default of 250 frames is one every 8.3 s at 30 frames per second).
    c->gop_size = kKeyFrameSeconds * format.fps;
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "preset", "veryfast", 0);
    av_dict_set_int(&options, "crf", format.rateFactor, 0);
    av_dict_set_int(&options, "rc-lookahead", load.lookaheadFrames, 0);
    if (load.parameters)
        av_dict_set(&options, "x264-params", load.parameters, 0);
    return openStream(c, &options, videoStream, error);
}

bool Mp4Encoder::State::openSound(QString *error)
{
    if (!newEncoder(sound, "aac", QStringLiteral("AAC-Kodierer"), error))
        return false;
    AVCodecContext *c = sound.get();
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = format.sampleRate;
    av_channel_layout_default(&c->ch_layout, kChannels);
    c->bit_rate = kSoundBitRate;
    c->time_base = AVRational{1, format.sampleRate};
    AVDictionary *options = nullptr;
    if (!openStream(c, &options, soundStream, error))
        return false;
    soundFrame.reset(av_frame_alloc());
    soundFrame->format = c->sample_fmt;
    soundFrame->nb_samples = c->frame_size;
    soundFrame->sample_rate = c->sample_rate;
    av_channel_layout_copy(&soundFrame->ch_layout, &c->ch_layout);
    const int allocated = av_frame_get_buffer(soundFrame.get(), 0);
    return allocated >= 0 || fail(allocated, error);
}

bool Mp4Encoder::State::openScaler(QString *error)
{
    const int width = format.size.width();
    const int height = format.size.height();
    scaler.reset(sws_alloc_context());
    SwsContext *s = scaler.get();
    av_opt_set_int(s, "srcw", width, 0);
    av_opt_set_int(s, "srch", height, 0);
    av_opt_set_int(s, "src_format", AV_PIX_FMT_BGR0, 0);
    av_opt_set_int(s, "dstw", width, 0);
    av_opt_set_int(s, "dsth", height, 0);
    av_opt_set_int(s, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(s, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(s, "threads", kConversionThreads, 0);
    if (const int initialised = sws_init_context(s, nullptr, nullptr); initialised < 0)
        return fail(initialised, error);
    // Full-range RGB into the limited-range BT.709 that the stream is marked with.
    sws_setColorspaceDetails(s, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
    picture.reset(av_frame_alloc());
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width;
    picture->height = height;
    source.reset(av_frame_alloc());
    source->format = AV_PIX_FMT_BGR0;
    source->width = width;
    source->height = height;
    const int allocated = av_frame_get_buffer(picture.get(), 0);
    return allocated >= 0 || fail(allocated, error);
}

// Sends `frame` (nothing: the end of the stream) and writes every packet that comes out.
bool Mp4Encoder::State::encode(AVCodecContext *codec, AVStream *stream, const AVFrame *frame,
                               QString *error)
{
    if (const int sent = avcodec_send_frame(codec, frame); sent < 0)
        return fail(sent, error);
    for (;;) {
        const int received = avcodec_receive_packet(codec, packet.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return fail(received, error);
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        const bool ok = stream == videoStream && spool >= 0 ? spoolPicture(*packet, error)
                                                            : write(packet.get(), error);
        av_packet_unref(packet.get());
        if (!ok)
            return false;
        if (stream == soundStream && !writeSpooled(false, error))
            return false;
    }
}

bool Mp4Encoder::State::write(AVPacket *written, QString *error)
{
    if (written->stream_index == soundStream->index)
        soundReached = std::max(soundReached, written->dts + written->duration);
    const int result = av_interleaved_write_frame(container.get(), written);
    return result >= 0 || fail(result, error);
}

bool Mp4Encoder::State::spoolPicture(const AVPacket &coded, QString *error)
{
    if (const int failed =
            writeAll(spool, reinterpret_cast<const char *>(coded.data), coded.size)) {
        output.error = failed;
        return fail(AVERROR(failed), error);
    }
    spooled.push_back({spoolEnd, coded.size, coded.pts, coded.dts, coded.duration, coded.flags});
    spoolEnd += coded.size;
    return true;
}

bool Mp4Encoder::State::writeSpooled(bool all, QString *error)
{
    AvPacketPtr waiting(av_packet_alloc());
    const int64_t readFrom = spooled.empty() ? spoolEnd : spooled.front().offset;
    while (!spooled.empty()) {
        const SpooledPacket next = spooled.front();
        if (!all && av_compare_ts(next.dts, videoStream->time_base, soundReached,
                                  soundStream->time_base) > 0)
            break;
        if (const int made = av_new_packet(waiting.get(), next.size); made < 0)
            return fail(made, error);
        if (::pread(spool, waiting->data, size_t(next.size), off_t(next.offset)) != next.size)
            return fail(AVERROR(errno ? errno : EIO), error);
        waiting->pts = next.pts;
        waiting->dts = next.dts;
        waiting->duration = next.duration;
        waiting->flags = next.flags;
        waiting->stream_index = videoStream->index;
        spooled.pop_front();
        if (!write(waiting.get(), error))
            return false;
    }
    // What was read back takes no room on the disk any more (where the file system can free
    // a part of a file).
    const int64_t readTo = spooled.empty() ? spoolEnd : spooled.front().offset;
    if (readTo > readFrom)
        (void)::fallocate(spool, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(readFrom),
                          off_t(readTo - readFrom));
    return true;
}

// One AAC frame from `sampleFrames` (at most a frame's worth) stereo samples, silence after.
bool Mp4Encoder::State::sendSound(const float *stereo, int sampleFrames, QString *error)
{
    if (const int writable = av_frame_make_writable(soundFrame.get()); writable < 0)
        return fail(writable, error);
    auto *left = reinterpret_cast<float *>(soundFrame->data[0]);
    auto *right = reinterpret_cast<float *>(soundFrame->data[1]);
    for (int i = 0; i < sampleFrames; ++i) {
        left[i] = stereo[2 * i];
        right[i] = stereo[2 * i + 1];
    }
    std::fill(left + sampleFrames, left + soundFrame->nb_samples, 0.0f);
    std::fill(right + sampleFrames, right + soundFrame->nb_samples, 0.0f);
    soundFrame->pts = soundFramesSent;
    soundFramesSent += soundFrame->nb_samples;
    return encode(sound.get(), soundStream, soundFrame.get(), error);
}

bool Mp4Encoder::State::addSound(const float *stereo, qsizetype sampleFrames, QString *error)
{
    pendingSound.insert(pendingSound.end(), stereo, stereo + 2 * sampleFrames);
    const std::size_t frameValues = std::size_t(2 * sound->frame_size);
    std::size_t used = 0;
    bool ok = true;
    while (ok && pendingSound.size() - used >= frameValues) {
        ok = sendSound(pendingSound.data() + used, sound->frame_size, error);
        used += frameValues;
    }
    pendingSound.erase(pendingSound.begin(), pendingSound.begin() + std::ptrdiff_t(used));
    return ok;
}

bool Mp4Encoder::State::padSoundTo(int64_t sampleFrames, QString *error)
{
    const std::vector<float> silence(std::size_t(2 * sound->frame_size), 0.0f);
    for (;;) {
        const int64_t have = soundFramesSent + int64_t(pendingSound.size() / 2);
        if (have >= sampleFrames)
            return true;
        const int64_t missing = std::min<int64_t>(sampleFrames - have, sound->frame_size);
        if (!addSound(silence.data(), missing, error))
            return false;
    }
}

Mp4Encoder::Mp4Encoder(std::unique_ptr<State> state) : m_state(std::move(state)) {}

Mp4Encoder::~Mp4Encoder() = default;

std::unique_ptr<Mp4Encoder> Mp4Encoder::open(int fd, const QString &path,
                                             const QString &spoolFolder, const VideoFormat &format,
                                             QString *error)
{
    // Every failure comes back as a German sentence; the libraries' own lines would only add
    // English noise on standard error.
    av_log_set_level(AV_LOG_QUIET);
    auto state = std::make_unique<State>();
    state->format = format;
    state->output.fd = fd;
    // The path is read back when the index moves to the front; "file:" keeps a ":" in a name
    // from being taken for another protocol.
    const QByteArray url = "file:" + pathBytes(path);
    AVFormatContext *container = nullptr;
    if (const int allocated =
            avformat_alloc_output_context2(&container, nullptr, "mp4", url.constData());
        allocated < 0) {
        state->fail(allocated, error);
        return nullptr;
    }
    state->container.reset(container);
    auto *buffer = static_cast<unsigned char *>(av_malloc(kWriteBufferBytes));
    state->writer.reset(avio_alloc_context(buffer, kWriteBufferBytes, 1, &state->output, nullptr,
                                           writeToFile, seekInFile));
    container->pb = state->writer.get();
    container->flags |= AVFMT_FLAG_CUSTOM_IO;
    state->packet.reset(av_packet_alloc());
    state->spool = openSpool(spoolFolder);
    if (!state->openVideo(error) || !state->openSound(error) || !state->openScaler(error))
        return nullptr;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    const int written = avformat_write_header(container, &options);
    av_dict_free(&options);
    if (written < 0) {
        state->fail(written, error);
        return nullptr;
    }
    return std::unique_ptr<Mp4Encoder>(new Mp4Encoder(std::move(state)));
}

bool Mp4Encoder::addFrame(const QImage &frame, QString *error)
{
    State &s = *m_state;
    if (frame.size() != s.format.size) {
        if (error)
            *error = QStringLiteral("Ein Bild des Videos hat nicht die Größe des Videos.");
        return false;
    }
    const QImage image =
        isDirectlyConvertible(frame.format()) ? frame : frame.convertToFormat(QImage::Format_RGB32);
    // The encoder may still hold the last picture; then a new one is made, with its pixels.
    if (const int writable = av_frame_make_writable(s.picture.get()); writable < 0)
        return s.fail(writable, error);
    if (!s.pictureSource.isNull() && samePixels(image, s.pictureSource)) {
        s.picture->pts = s.framesSent++;
        return s.encode(s.video.get(), s.videoStream, s.picture.get(), error);
    }
    // The image's pixels as a counted buffer that frees nothing (the image outlives the
    // conversion): without one, the conversion would first copy the whole frame.
    s.source->buf[0] = av_buffer_create(
        const_cast<uint8_t *>(image.constBits()), size_t(image.sizeInBytes()),
        [](void *, uint8_t *) {}, nullptr, AV_BUFFER_FLAG_READONLY);
    if (!s.source->buf[0])
        return s.fail(AVERROR(ENOMEM), error);
    s.source->data[0] = s.source->buf[0]->data;
    s.source->linesize[0] = int(image.bytesPerLine());
    const int converted = sws_scale_frame(s.scaler.get(), s.picture.get(), s.source.get());
    av_buffer_unref(&s.source->buf[0]);
    if (converted < 0)
        return s.fail(converted, error);
    s.pictureSource = image;
    s.picture->pts = s.framesSent++;
    return s.encode(s.video.get(), s.videoStream, s.picture.get(), error);
}

bool Mp4Encoder::addSound(const float *stereo, qsizetype sampleFrames, QString *error)
{
    return m_state->addSound(stereo, sampleFrames, error);
}

bool Mp4Encoder::finish(QString *error)
{
    State &s = *m_state;
    const int64_t videoEnd = av_rescale(s.framesSent, s.format.sampleRate, s.format.fps);
    if (!s.padSoundTo(videoEnd, error))
        return false;
    if (!s.pendingSound.empty() &&
        !s.sendSound(s.pendingSound.data(), int(s.pendingSound.size() / 2), error))
        return false;
    s.pendingSound.clear();
    if (!s.encode(s.sound.get(), s.soundStream, nullptr, error) ||
        !s.encode(s.video.get(), s.videoStream, nullptr, error) || !s.writeSpooled(true, error))
        return false;
    if (const int written = av_write_trailer(s.container.get()); written < 0)
        return s.fail(written, error);
    avio_flush(s.writer.get());
    return s.writer->error >= 0 || s.fail(s.writer->error, error);
}
