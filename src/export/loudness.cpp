// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/loudness.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Measures a stereo mix as it streams past and turns the result into one gain. Each frame runs
// through two filters per channel into a running energy, stored every 100 ms, while the unfiltered
// samples pass through a ring buffer into the peak. The gated loudness is worked out from the
// stored steps only when asked for, and a step that is not yet full does not count. Filter states,
// ring and step energy carry over between calls, so the sound must arrive in order but may be cut
// anywhere.
constexpr double kTargetLufs = -16.0;
constexpr double kPeakCeilingDb = -1.0;
constexpr double kAbsoluteGateLufs = -70.0;
constexpr double kRelativeGateLu = -10.0;
constexpr int kStepsPerBlock = 4;
// The interpolation: taps per phase, and the phases between two samples.
constexpr int kTaps = 12;
// The fourth phase is the samples themselves, which measurePeak() compares directly.
constexpr int kPhases = 3;

double loudnessOf(double meanSquare)
{
    return -0.691 + 10 * std::log10(meanSquare);
}

// The windowed-sinc filters that give the signal at a quarter, a half and three quarters of
// the way between the two middle samples of kTaps.
using Phases = std::array<std::array<double, kTaps>, kPhases>;
const Phases &interpolationPhases()
{
    static const Phases phases = [] {
        Phases p{};
        for (int phase = 0; phase < kPhases; ++phase) {
            // The centres are 5.25, 5.5 and 5.75, between taps 5 and 6. They are never whole, so x
            // is never 0 in the division below.
            const double centre = kTaps / 2 - 1 + (phase + 1) / 4.0;
            for (int j = 0; j < kTaps; ++j) {
                const double x = j - centre;
                const double sinc = std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
                const double window = 0.5 * (1 + std::cos(std::numbers::pi * x / (kTaps / 2)));
                p[std::size_t(phase)][std::size_t(j)] = sinc * window;
            }
        }
        return p;
    }();
    return phases;
}

} // namespace

double LoudnessMeter::Biquad::run(double x)
{
    // Transposed direct form II.
    const double y = b0 * x + z1;
    // z1 needs the old z2, so it is updated first.
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
}

// At 48000 Hz a step is 4800 samples. The lower bound of 1 matters because a step of 0 would never
// be reached by the count in addFrame().
LoudnessMeter::LoudnessMeter(int sampleRate) : m_blockStep(std::max(1, sampleRate / 10))
{
    // The K-weighting of BS.1770 for any rate: a high shelf of about +4 dB above 1.5 kHz (the
    // head), then a high pass at 38 Hz.
    const double rate = sampleRate;
    Biquad shelf;
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(std::numbers::pi * f0 / rate);
        const double vh = std::pow(10.0, gainDb / 20), vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1 + k / q + k * k;
        shelf.b0 = (vh + vb * k / q + k * k) / a0;
        shelf.b1 = 2 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / q + k * k) / a0;
        shelf.a1 = 2 * (k * k - 1) / a0;
        shelf.a2 = (1 - k / q + k * k) / a0;
    }
    Biquad highPass;
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(std::numbers::pi * f0 / rate);
        const double a0 = 1 + k / q + k * k;
        // Unlike the shelf's, this numerator is not divided by a0.
        highPass.b0 = 1;
        highPass.b1 = -2;
        highPass.b2 = 1;
        highPass.a1 = 2 * (k * k - 1) / a0;
        highPass.a2 = (1 - k / q + k * k) / a0;
    }
    for (auto &channel : m_weighting)
        channel = {shelf, highPass};
}

void LoudnessMeter::add(const float *stereo, qsizetype frames)
{
    for (qsizetype i = 0; i < frames; ++i)
        addFrame(stereo[2 * i], stereo[2 * i + 1]);
}

void LoudnessMeter::addFrame(float left, float right)
{
    const float samples[2] = {left, right};
    for (int c = 0; c < 2; ++c) {
        auto &filters = m_weighting[std::size_t(c)];
        const double weighted = filters[1].run(filters[0].run(samples[c]));
        // Both channels add to one sum without averaging, so the same signal in both measures 3 dB
        // above one channel alone.
        m_stepEnergy += weighted * weighted;
        measurePeak(c, samples[c]);
    }
    // Moves on only after both channels have written at this place, since measurePeak() takes
    // m_historyAt as the newest sample.
    m_historyAt = (m_historyAt + 1) % kTaps;
    if (++m_stepFill == m_blockStep) {
        m_steps.push_back(m_stepEnergy);
        m_stepEnergy = 0;
        m_stepFill = 0;
    }
}

void LoudnessMeter::measurePeak(int channel, float sample)
{
    auto &history = m_history[std::size_t(channel)];
    history[std::size_t(m_historyAt)] = sample;
    history[std::size_t(m_historyAt + kTaps)] = sample;
    m_peak = std::max(m_peak, double(std::abs(sample)));
    // The oldest sample is the one after the newest in the ring.
    const float *oldest = history.data() + m_historyAt + 1;
    for (const auto &phase : interpolationPhases()) {
        double value = 0;
        for (int j = 0; j < kTaps; ++j)
            value += phase[std::size_t(j)] * oldest[j];
        m_peak = std::max(m_peak, std::abs(value));
    }
}

double LoudnessMeter::integratedLufs() const
{
    const double blockSamples = double(kStepsPerBlock) * m_blockStep;
    std::vector<double> blocks;
    // k is the last step of a block, so blocks overlap by three steps, and fewer than four steps
    // give no block.
    for (std::size_t k = kStepsPerBlock - 1; k < m_steps.size(); ++k) {
        double energy = 0;
        for (std::size_t s = k + 1 - kStepsPerBlock; s <= k; ++s)
            energy += m_steps[s];
        const double meanSquare = energy / blockSamples;
        if (meanSquare > 0 && loudnessOf(meanSquare) > kAbsoluteGateLufs)
            blocks.push_back(meanSquare);
    }
    if (blocks.empty())
        return -std::numeric_limits<double>::infinity();
    double sum = 0;
    for (const double block : blocks)
        sum += block;
    // The mean is taken over energies, not decibels: blocks at -20 and -60 LUFS average to about
    // -23, the gate lies at -33, and only the first block counts.
    const double relativeGate = loudnessOf(sum / double(blocks.size())) + kRelativeGateLu;
    double gatedSum = 0;
    int gated = 0;
    for (const double block : blocks) {
        if (loudnessOf(block) > relativeGate) {
            gatedSum += block;
            ++gated;
        }
    }
    // gated is at least 1, because the loudest block is never below the mean and the gate lies 10
    // LU under it.
    return loudnessOf(gatedSum / gated);
}

double LoudnessMeter::truePeakDb() const
{
    return m_peak > 0 ? 20 * std::log10(m_peak) : -std::numeric_limits<double>::infinity();
}

float videoLoudnessGain(double integratedLufs, double truePeakDb)
{
    if (!std::isfinite(integratedLufs) || !std::isfinite(truePeakDb))
        return 1.0f;
    // For -23 LUFS with a peak of -3 dB this is min(7, 2) = 2 dB, a factor of about 1.26. A loud
    // mix gets a negative gain.
    const double gainDb = std::min(kTargetLufs - integratedLufs, kPeakCeilingDb - truePeakDb);
    return float(std::pow(10.0, gainDb / 20));
}
