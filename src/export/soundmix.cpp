// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/soundmix.h"

#include <algorithm>

namespace {

// The mix is made in pieces of this many frames, so that a long call needs no long buffers.
constexpr qint64 kPieceFrames = 4096;

} // namespace

int SoundMix::addVoice(std::unique_ptr<SoundDecoder> decoder, const QString &path, bool music,
                       qint64 atMs)
{
    // Only calls before startOver() are kept. The replay itself comes through here and must not
    // add to the list it walks, whose entries it holds by reference.
    if (m_replayed < 0)
        m_calls.push_back({-1, atMs, {}, path, music});
    Voice voice;
    voice.id = m_nextId++;
    voice.decoder = std::move(decoder);
    voice.path = path;
    voice.music = music;
    // A voice starts with one silent change, so `changes` is not empty when record() and
    // forgetEndedVoices() look at its last entry.
    voice.changes.push_back({std::max(sampleAt(atMs), m_mixed), State{}, false});
    m_voices.push_back(std::move(voice));
    return m_voices.back().id;
}

void SoundMix::change(int voice, qint64 atMs, const State &state)
{
    record(voice, atMs, {0, state, false});
}

void SoundMix::end(int voice, qint64 atMs)
{
    record(voice, atMs, {0, State{}, true});
}

void SoundMix::record(int voice, qint64 atMs, const Change &change)
{
    if (m_replayed < 0)
        m_calls.push_back({voice, atMs, change, {}, false});
    // Voices are found by number, not by index, since ended ones are erased; a call for a voice
    // that is gone or ended changes nothing here.
    const auto found = std::find_if(m_voices.begin(), m_voices.end(),
                                    [voice](const Voice &v) { return v.id == voice; });
    if (found == m_voices.end() || found->changes.back().ended)
        return;
    std::vector<Change> &changes = found->changes;
    Change placed = change;
    // Keeps the changes in order and out of what is mixed already: at 48000 Hz a call at 10 ms is
    // sample 480, but with 4096 samples mixed it counts from 4096.
    placed.atSample = std::max({sampleAt(atMs), m_mixed, changes.back().atSample});
    if (placed.atSample == changes.back().atSample)
        changes.back() = placed;
    else
        changes.push_back(placed);
}

void SoundMix::mixUntil(qint64 untilMs, std::vector<float> &stereo, const Fade *fade)
{
    const qint64 until = sampleAt(untilMs);
    while (m_mixed < until) {
        const qint64 to = std::min(until, m_mixed + kPieceFrames);
        // The replay has to come before the voices are mixed and while m_mixed is still the
        // piece's start, so that a change inside the piece lands on its own sample.
        replayBefore(to);
        const size_t base = stereo.size();
        stereo.resize(base + 2 * size_t(to - m_mixed), 0.0f);
        for (Voice &voice : m_voices)
            mixVoice(voice, m_mixed, to, fade, stereo.data() + base);
        for (auto sample = stereo.begin() + qint64(base); sample != stereo.end(); ++sample)
            *sample = std::clamp(*sample * m_gain, -1.0f, 1.0f);
        m_mixed = to;
        forgetEndedVoices();
    }
}

void SoundMix::startOver(float gain)
{
    m_gain = gain;
    m_mixed = 0;
    m_nextId = 0;
    m_voices.clear();
    m_replayed = 0;
}

void SoundMix::replayBefore(qint64 to)
{
    if (m_replayed < 0)
        return;
    // The voices get the numbers they had, since they are added in the same order.
    for (; m_replayed < qsizetype(m_calls.size()); ++m_replayed) {
        const Call &call = m_calls[std::size_t(m_replayed)];
        // The call is not counted as done, so the next piece looks at it again.
        if (sampleAt(call.atMs) >= to)
            return;
        if (call.voice >= 0) {
            record(call.voice, call.atMs, call.change);
            continue;
        }
        auto decoder = std::make_unique<SoundDecoder>(m_rate);
        // A file that does not open still becomes a voice, silent and without a decoder, so that
        // the numbers after it stay right.
        if (decoder->open(call.path) != MediaDecoder::Result::Opened)
            decoder.reset();
        (void)addVoice(std::move(decoder), call.path, call.music, call.atMs);
    }
}

void SoundMix::mixVoice(Voice &voice, qint64 from, qint64 to, const Fade *fade, float *mix)
{
    std::vector<Change> &changes = voice.changes;
    size_t inEffectAtEnd = 0;
    for (size_t k = 0; k < changes.size() && changes[k].atSample < to; ++k) {
        inEffectAtEnd = k;
        // A change holds until the next one: with changes at 0 (silent), 1000 (playing) and 3000
        // (paused), the piece from 0 to 4096 gets 1000 to 3000 mixed in, from float 2000 on.
        const qint64 begin = std::max(from, changes[k].atSample);
        const qint64 end = k + 1 < changes.size() ? std::min(to, changes[k + 1].atSample) : to;
        if (begin < end && changes[k].state.playing && !changes[k].ended)
            mixSegment(voice, changes[k], begin, end, fade, mix + 2 * (begin - from));
    }
    // The one in effect stays, as the next piece begins with it.
    changes.erase(changes.begin(), changes.begin() + qint64(inEffectAtEnd));
}

void SoundMix::mixSegment(Voice &voice, const Change &change, qint64 from, qint64 to,
                          const Fade *fade, float *mix)
{
    if (!voice.decoder)
        return;
    const qint64 frames = to - from;
    m_scratch.resize(2 * size_t(frames));
    // A change at 1000 that plays file sample 500 has reached file sample 3596 when the mix is at
    // 4096.
    voice.decoder->read(change.state.fileSample + (from - change.atSample), frames,
                        m_scratch.data());
    const bool fading = fade && voice.music;
    for (qint64 i = 0; i < frames; ++i) {
        const float gain = change.state.gain * (fading ? fadeGain(from + i, *fade) : 1.0f);
        mix[2 * i] += gain * m_scratch[size_t(2 * i)];
        mix[2 * i + 1] += gain * m_scratch[size_t(2 * i + 1)];
    }
    if (voice.decoder->damaged() &&
        std::find(m_damaged.begin(), m_damaged.end(), voice.path) == m_damaged.end())
        m_damaged.push_back(voice.path);
}

void SoundMix::forgetEndedVoices()
{
    std::erase_if(m_voices, [this](const Voice &voice) {
        // record() takes nothing after an end, so the last change is enough to tell.
        return voice.changes.back().ended && voice.changes.back().atSample <= m_mixed;
    });
}

float SoundMix::fadeGain(qint64 sample, const Fade &fade) const
{
    const qint64 from = sampleAt(fade.fromMs), to = sampleAt(fade.toMs);
    // Tested first, so a fade of no length gives 0 or 1 without reaching the division. From 1000
    // to 3000 ms at 48000 Hz, sample 96000 gives 48000 / 96000 = 0.5.
    if (sample >= to)
        return 0.0f;
    if (sample <= from)
        return 1.0f;
    return float(to - sample) / float(to - from);
}
