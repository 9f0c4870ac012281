// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/videodecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include <QPainter>
#include <QTransform>

#include <cmath>
#include <cstring>

namespace {

// A move further than this past the next frame seeks instead of decoding every frame between.
constexpr qint64 kJumpUs = 3'000'000;
// Seeks start this much before the moment, so that they land before it also where the file
// seeks to the next key frame rather than the one before (MPEG program streams).
constexpr qint64 kSeekLeadUs = 1'000'000;

// Clockwise quarter turns that bring the stored frames of `stream` upright.
int uprightQuarterTurns(const AVStream &stream)
{
    const auto *matrix = reinterpret_cast<const int32_t *>(
        av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix)
        return 0;
    // The matrix states the counter-clockwise rotation that shows the frame upright.
    const double counterClockwise = av_display_rotation_get(matrix);
    if (!std::isfinite(counterClockwise))
        return 0;
    const long clockwise = std::lround(-counterClockwise);
    return int(((clockwise % 360 + 360 + 45) / 90) % 4);
}

// The pixel aspect of the frames: as a frame states it (`frameAspect`), else as the stream does.
AVRational pixelAspect(AVRational frameAspect, const AVStream &stream)
{
    for (const AVRational aspect :
         {frameAspect, stream.sample_aspect_ratio, stream.codecpar->sample_aspect_ratio})
        if (aspect.num > 0 && aspect.den > 0)
            return aspect;
    return {1, 1};
}

// The stored frames' size stretched to square pixels: wide pixels widen it, tall ones heighten
// it, so that no stored pixel is lost.
QSize squarePixelSize(QSize stored, AVRational aspect)
{
    qint64 w = stored.width(), h = stored.height();
    if (aspect.num > aspect.den)
        w = w * aspect.num / aspect.den;
    else if (aspect.den > aspect.num)
        h = h * aspect.den / aspect.num;
    return QSize(int(w), int(h));
}

// The conversion's colours as the frame states them; a frame that states none is taken as
// high definition (BT.709) from 720 lines up and as standard definition below.
void setColours(SwsContext *scaler, const AVFrame &frame)
{
    int space = frame.colorspace;
    if (space == AVCOL_SPC_UNSPECIFIED || space == AVCOL_SPC_RGB)
        space = frame.height >= 720 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    const auto format = AVPixelFormat(frame.format);
    const bool fullRange = frame.color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
                           format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
    // Formats without YUV (RGB frames) refuse the details and keep their own conversion.
    (void)sws_setColorspaceDetails(scaler, sws_getCoefficients(space), fullRange ? 1 : 0,
                                   sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
}

} // namespace

VideoDecoder::VideoDecoder() = default;

VideoDecoder::~VideoDecoder()
{
    sws_freeContext(m_scaler);
}

MediaDecoder::Result VideoDecoder::open(const QString &path)
{
    // Two threads decode a 1080p frame in about half the time; more would only hold more
    // frames in memory while the encoder wants the cores.
    if (const MediaDecoder::Result result = m_decoder.open(path, MediaDecoder::Type::Video, 2);
        result != MediaDecoder::Result::Opened)
        return result;
    const AVStream &stream = *m_decoder.stream();
    for (const AVRational rate : {stream.avg_frame_rate, stream.r_frame_rate})
        if (rate.num > 0 && rate.den > 0) {
            m_frameUs = av_rescale_q(1, av_inv_q(rate), MicrosecondBase);
            break;
        }
    m_current.reset(av_frame_alloc());
    m_next.reset(av_frame_alloc());
    if (!m_current || !m_next)
        return MediaDecoder::Result::Failed;
    m_quarterTurns = uprightQuarterTurns(stream);
    // A stream none of whose frames decodes has the size the file states for it.
    takeDisplaySize(QSize(stream.codecpar->width, stream.codecpar->height), {0, 1});
    if (fetchNext() && takeNext())
        (void)fetchNext();
    return m_displaySize.isEmpty() ? MediaDecoder::Result::Failed : MediaDecoder::Result::Opened;
}

void VideoDecoder::takeDisplaySize(QSize stored, AVRational frameAspect)
{
    QSize size = squarePixelSize(stored, pixelAspect(frameAspect, *m_decoder.stream()));
    if (m_quarterTurns % 2 != 0)
        size.transpose();
    if (!size.isEmpty())
        m_displaySize = size;
}

bool VideoDecoder::hasFrames() const
{
    return m_current && m_current->data[0];
}

bool VideoDecoder::fetchNext()
{
    AVFrame *frame = m_decoder.nextFrame();
    m_hasNext = frame != nullptr;
    m_atEnd = !m_hasNext;
    if (!frame)
        return false;
    av_frame_unref(m_next.get());
    av_frame_move_ref(m_next.get(), frame);
    m_nextUs = m_decoder.frameTimeUs(*m_next, m_currentUs + m_frameUs);
    return true;
}

bool VideoDecoder::takeNext()
{
    if (!m_hasNext)
        return false;
    std::swap(m_current, m_next);
    m_currentUs = m_nextUs;
    m_hasNext = false;
    ++m_serial;
    // A recording may change its frames' shape on the way (a 16:9 film after 4:3 adverts).
    takeDisplaySize(QSize(m_current->width, m_current->height), m_current->sample_aspect_ratio);
    return true;
}

void VideoDecoder::moveTo(qint64 us)
{
    if (us < m_currentUs && us < m_reachedFromUs) {
        seekTo(us);
        return;
    }
    if (!m_hasNext && !m_atEnd)
        (void)fetchNext();
    if (m_hasNext && m_nextUs + kJumpUs < us) {
        seekTo(us);
        return;
    }
    while (m_hasNext && m_nextUs <= us) {
        (void)takeNext();
        m_reachedFromUs = m_currentUs;
        (void)fetchNext();
    }
}

void VideoDecoder::seekTo(qint64 us)
{
    // The first frame after the seek, then on up to the moment.
    if (m_decoder.seek(us - kSeekLeadUs) && fetchNext() && takeNext())
        while (fetchNext() && m_nextUs <= us)
            (void)takeNext();
    // A seek that lands after the moment (or fails) shows the frame it has for every moment
    // up to that frame.
    m_reachedFromUs = std::min(us, m_currentUs);
}

bool VideoDecoder::scale(QSize stored, uchar *pixels, qsizetype stride)
{
    const AVFrame &frame = *m_current;
    m_scaler = sws_getCachedContext(m_scaler, frame.width, frame.height,
                                    AVPixelFormat(frame.format), stored.width(), stored.height(),
                                    AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_scaler)
        return false;
    setColours(m_scaler, frame);
    uint8_t *const planes[4] = {pixels, nullptr, nullptr, nullptr};
    const int strides[4] = {int(stride), 0, 0, 0};
    sws_scale(m_scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    return true;
}

bool VideoDecoder::draw(QImage &canvas, const QRect &area)
{
    if (area.isEmpty() || !canvas.rect().contains(area) || canvas.format() != QImage::Format_RGB32)
        return false;
    if (!hasFrames()) {
        QPainter(&canvas).fillRect(area, Qt::black);
        return true;
    }
    uchar *const corner = canvas.scanLine(area.y()) + 4 * qsizetype(area.x());
    if (m_quarterTurns == 0)
        return scale(area.size(), corner, canvas.bytesPerLine());
    // Turned frames are scaled as stored, then turned and copied into place.
    const QSize stored = m_quarterTurns % 2 != 0 ? area.size().transposed() : area.size();
    if (m_stored.size() != stored)
        m_stored = QImage(stored, QImage::Format_RGB32);
    if (m_stored.isNull() || !scale(stored, m_stored.bits(), m_stored.bytesPerLine()))
        return false;
    const QImage upright = m_stored.transformed(QTransform().rotate(90 * m_quarterTurns));
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(corner + y * canvas.bytesPerLine(), upright.constScanLine(y),
                    4 * size_t(area.width()));
    return true;
}

QImage VideoDecoder::image(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    return !image.isNull() && draw(image, image.rect()) ? image : QImage();
}
