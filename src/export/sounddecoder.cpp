// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/sounddecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace {

// A read further than this past what is decoded seeks instead of decoding everything between.
constexpr qint64 kJumpSeconds = 10;

} // namespace

void SoundDecoder::ResamplerFreer::operator()(SwrContext *resampler) const
{
    swr_free(&resampler);
}

SoundDecoder::SoundDecoder(int sampleRate) : m_rate(sampleRate) {}

SoundDecoder::~SoundDecoder() = default;

MediaDecoder::Result SoundDecoder::open(const QString &path)
{
    return m_decoder.open(path, MediaDecoder::Type::Sound);
}

qint64 SoundDecoder::bufferEnd() const
{
    // Two floats make one frame: 2048 floats starting at sample 1000 end at 2024.
    return m_bufferStart + qint64(m_buffer.size() / 2);
}

void SoundDecoder::read(qint64 from, qint64 frames, float *out)
{
    // Before the buffer is placed there is no position to measure a jump from, so only the floor
    // counts. At 48000 Hz a read up to 480000 samples past the buffer's end still decodes its way
    // there.
    if (from < m_floor || (m_placed && from > bufferEnd() + kJumpSeconds * m_rate))
        seekTo(from);
    // A round that only decodes leaves n at 0 and looks at the same `from` again, which the buffer
    // may now cover, or lie wholly before or after.
    while (frames > 0) {
        qint64 n = 0;
        if (m_placed && from < m_bufferStart) {
            n = std::min(frames, m_bufferStart - from);
            std::fill_n(out, 2 * n, 0.0f);
        } else if (m_placed && from < bufferEnd()) {
            n = std::min(frames, bufferEnd() - from);
            const auto first = m_buffer.begin() + 2 * (from - m_bufferStart);
            std::copy(first, first + 2 * n, out);
        } else if (m_atEnd || !decodeMore(from)) {
            std::fill_n(out, 2 * frames, 0.0f);
            n = frames;
        }
        from += n;
        frames -= n;
        out += 2 * n;
    }
    // `from` is now the end of the read, so what was handed out goes, and a later read before it
    // has to seek.
    dropBefore(from);
}

void SoundDecoder::dropBefore(qint64 from)
{
    if (!m_placed || from <= m_bufferStart)
        return;
    // `from` may lie past the buffer while a read skips ahead. The start then moves only to the
    // old end, since the next decoded samples are appended from there.
    const qint64 n = std::min(from, bufferEnd()) - m_bufferStart;
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + 2 * n);
    m_bufferStart += n;
    m_floor = m_bufferStart;
}

bool SoundDecoder::decodeMore(qint64 from)
{
    dropBefore(from);
    const AVFrame *frame = m_decoder.nextFrame();
    if (!frame) {
        m_atEnd = true;
        if (m_resampler && m_placed)
            appendResampled(nullptr, 0); // what the resampler still holds
        // False makes read() fill the rest with silence; true means the resampler's last samples
        // reach past `from` and are copied first.
        return m_placed && from < bufferEnd();
    }
    if (!ensureResampler(*frame))
        return true; // this frame is lost; the next one may do
    // Only the first frame's time counts; later frames are appended and numbered by their sample
    // count. A time of 500000 us at 48000 Hz puts the start at sample 24000.
    if (!m_placed) {
        const qint64 us = m_decoder.frameTimeUs(*frame, av_rescale(from, 1'000'000, m_rate));
        m_buffer.clear();
        m_bufferStart = av_rescale(us, m_rate, 1'000'000);
        m_placed = true;
    }
    appendResampled(const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
    return true;
}

bool SoundDecoder::ensureResampler(const AVFrame &frame)
{
    const int channels = frame.ch_layout.nb_channels;
    if (m_resampler && channels == m_inputChannels && frame.sample_rate == m_inputRate &&
        frame.format == m_inputFormat)
        return true;
    m_resampler.reset();
    AVChannelLayout input{};
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || channels <= 0)
        av_channel_layout_default(&input, std::max(channels, 1));
    else if (av_channel_layout_copy(&input, &frame.ch_layout) < 0)
        return false;
    // Mono is resampled as mono and then laid on both channels at its full level; everything
    // else is mixed down to stereo.
    m_outputChannels = channels == 1 ? 1 : 2;
    AVChannelLayout output{};
    av_channel_layout_default(&output, m_outputChannels);
    SwrContext *resampler = nullptr;
    const bool made =
        swr_alloc_set_opts2(&resampler, &output, AV_SAMPLE_FMT_FLT, m_rate, &input,
                            AVSampleFormat(frame.format), frame.sample_rate, 0, nullptr) >= 0 &&
        swr_init(resampler) >= 0;
    av_channel_layout_uninit(&input);
    av_channel_layout_uninit(&output);
    if (!made) {
        swr_free(&resampler);
        // Stays set across seeks, so damaged() keeps reporting it. With no resampler kept, the
        // next frame tries to make one again.
        m_resampleFailed = true;
        return false;
    }
    m_resampler.reset(resampler);
    m_inputChannels = channels;
    m_inputRate = frame.sample_rate;
    m_inputFormat = frame.format;
    return true;
}

void SoundDecoder::appendResampled(const uint8_t **input, int count)
{
    // An upper bound that counts what the resampler already holds, so one call takes the whole
    // input; `got` may be smaller.
    const int capacity = swr_get_out_samples(m_resampler.get(), count);
    if (capacity <= 0)
        return;
    m_scratch.resize(size_t(capacity) * size_t(m_outputChannels));
    auto *planes = reinterpret_cast<uint8_t *>(m_scratch.data());
    const int got = swr_convert(m_resampler.get(), &planes, capacity, input, count);
    if (got <= 0)
        return;
    const size_t before = m_buffer.size();
    m_buffer.resize(before + 2 * size_t(got));
    float *to = m_buffer.data() + before;
    if (m_outputChannels == 2) {
        std::copy_n(m_scratch.begin(), 2 * got, to);
        return;
    }
    for (int i = 0; i < got; ++i)
        to[2 * i] = to[2 * i + 1] = m_scratch[size_t(i)];
}

void SoundDecoder::seekTo(qint64 sample)
{
    m_buffer.clear();
    m_placed = false;
    m_atEnd = false;
    // Samples held from the old place would otherwise come out in front of the new ones.
    m_resampler.reset();
    m_floor = sample;
    // After a failed seek reads are silent, until one before `sample` seeks again.
    if (!m_decoder.seek(av_rescale(sample, 1'000'000, m_rate)))
        m_atEnd = true;
}
