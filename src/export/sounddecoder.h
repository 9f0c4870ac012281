// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sound of a media file for the export's mix: stereo float samples at the mix's rate,
// addressed by their sample number from the start of the file.
//
// It decodes forwards and keeps only what has been decoded but not read yet (one decoded
// frame's worth, some milliseconds), so a long title costs no more memory than a short one.
// Reading on from where the last read ended is the usual case; reading earlier, or far ahead,
// seeks. A mono file sounds on both channels at its full level.

#include "export/mediadecoder.h"

#include <cstdint>
#include <limits>
#include <vector>

struct SwrContext;

class SoundDecoder
{
public:
    explicit SoundDecoder(int sampleRate);
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder &) = delete;
    SoundDecoder &operator=(const SoundDecoder &) = delete;

    [[nodiscard]] MediaDecoder::Result open(const QString &path);

    [[nodiscard]] qint64 statedLengthUs() const { return m_decoder.statedLengthUs(); }
    [[nodiscard]] qint64 scanDataEndUs(const QString &path) const
    {
        return m_decoder.scanDataEndUs(path);
    }
    // Some of the sound could not be decoded (it is silent there).
    [[nodiscard]] bool damaged() const { return m_decoder.damaged() || m_resampleFailed; }

    // Writes `frames` stereo frames from sample `from` into `out` (2 * frames floats): silence
    // where the file has no sound (before its first sample, after its last).
    void read(qint64 from, qint64 frames, float *out);

private:
    [[nodiscard]] bool decodeMore(qint64 from);
    void dropBefore(qint64 from);
    [[nodiscard]] bool ensureResampler(const AVFrame &frame);
    void appendResampled(const uint8_t **input, int count);
    void seekTo(qint64 sample);
    [[nodiscard]] qint64 bufferEnd() const;

    struct ResamplerFreer
    {
        void operator()(SwrContext *resampler) const;
    };

    int m_rate;
    MediaDecoder m_decoder;
    std::unique_ptr<SwrContext, ResamplerFreer> m_resampler;
    int m_outputChannels = 2;
    // What the resampler was made for.
    int m_inputChannels = 0;
    int m_inputRate = 0;
    int m_inputFormat = -1;
    bool m_resampleFailed = false;
    // Decoded stereo frames not read yet, the first of them sample m_bufferStart.
    std::vector<float> m_buffer;
    qint64 m_bufferStart = 0;
    // Reads before this sample seek: what lay before it is gone.
    qint64 m_floor = std::numeric_limits<qint64>::min();
    // False after opening and seeking, until the first decoded frame's time places the buffer.
    bool m_placed = false;
    bool m_atEnd = false;
    std::vector<float> m_scratch;
};
