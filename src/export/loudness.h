// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The loudness of a stereo mix as EBU R128 measures it (ITU-R BS.1770): the integrated
// loudness in LUFS (K-weighted, in gated blocks of 400 ms every 100 ms) and the true peak in
// dBTP (the samples interpolated four times over), and the one gain that brings a mix to the
// loudness people expect of a video.
//
// The meter sees the mix once, piece by piece, and keeps one number per block (300 KB for an
// hour), never the sound itself.

#include <QtGlobal>

#include <array>
#include <vector>

class LoudnessMeter
{
public:
    explicit LoudnessMeter(int sampleRate);

    // The next `frames` frames of stereo interleaved sound.
    void add(const float *stereo, qsizetype frames);

    // The integrated loudness of everything added, in LUFS; nothing (-infinity) when no block
    // rises above the absolute gate of -70 LUFS (a silent mix).
    [[nodiscard]] double integratedLufs() const;
    // The largest absolute value of the interpolated signal, in dB of full scale.
    [[nodiscard]] double truePeakDb() const;

private:
    struct Biquad
    {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1 = 0, z2 = 0;
        double run(double x);
    };
    void addFrame(float left, float right);
    void measurePeak(int channel, float sample);

    int m_blockStep; // samples per 100 ms
    std::array<std::array<Biquad, 2>, 2> m_weighting; // per channel: shelf, high pass
    // The K-weighted energy of each 100 ms step; a block is four steps.
    std::vector<double> m_steps;
    double m_stepEnergy = 0;
    int m_stepFill = 0;
    // The last 12 samples of each channel, for the interpolation, each stored twice (at i and
    // i + 12) so that the 12 from any place in the ring lie in a row.
    std::array<std::array<float, 24>, 2> m_history{};
    int m_historyAt = 0;
    double m_peak = 0;
};

// The gain for a mix of `integratedLufs` and `truePeakDb`: the target of -16 LUFS unless that
// puts the true peak above -1 dBTP, when the peak's limit wins. A silent mix keeps its level.
[[nodiscard]] float videoLoudnessGain(double integratedLufs, double truePeakDb);
