// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sound of an export, mixed after the fact from what the show did: every file opened
// under a media alias is a voice, and every command that changes what is heard of it (play,
// pause, volume, mute, close) is kept as a change of the voice's state at the sample where it
// fell. Mixing then plays each voice's state from sample to sample, so a fade made of many
// small volume steps is that fade, exactly.
//
// Samples count from the export's start, at the mix's rate; a time t ms on the export's clock
// is sample t * rate / 1000.

#include "export/sounddecoder.h"

#include <QString>

#include <memory>
#include <vector>

class SoundMix
{
public:
    explicit SoundMix(int sampleRate) : m_rate(sampleRate) {}

    [[nodiscard]] int sampleRate() const { return m_rate; }
    [[nodiscard]] qint64 sampleAt(qint64 ms) const { return ms * m_rate / 1000; }

    // What is heard of a voice from a change on.
    struct State
    {
        bool playing = false;
        qint64 fileSample = 0; // the file's sample played at the change
        float gain = 1.0f;     // 0 while muted
    };
    // A new voice from `decoder`, silent until a change plays it; `music` voices are the ones
    // the final fade fades. Gives the voice's number for change() and end().
    [[nodiscard]] int addVoice(std::unique_ptr<SoundDecoder> decoder, const QString &path,
                               bool music, qint64 atMs);
    // The voice's state from `atMs` on. A later change at the same sample replaces an earlier
    // one; one before what is mixed already counts from there.
    void change(int voice, qint64 atMs, const State &state);
    // The voice is silent from `atMs` on and is forgotten once mixed up to there.
    void end(int voice, qint64 atMs);

    // Appends the mix from where the last call ended up to `untilMs` (stereo interleaved,
    // clipped to [-1, 1]). With a fade, the music voices fade linearly to 0 between
    // `fadeFromMs` and `fadeToMs` and are silent after it.
    struct Fade
    {
        qint64 fromMs = 0;
        qint64 toMs = 0;
    };
    void mixUntil(qint64 untilMs, std::vector<float> &stereo, const Fade *fade = nullptr);

    // Mixes again from the start: every voice is opened anew and every change comes again
    // where it fell, so the mix comes out the same, with the whole of it times `gain` (before
    // the clip). The voices and changes are kept for that (a few bytes per change); changes
    // made after this call count for nothing.
    void startOver(float gain);

    // The files whose sound turned out damaged while mixed, one path each.
    [[nodiscard]] const std::vector<QString> &damagedFiles() const { return m_damaged; }

private:
    struct Change
    {
        qint64 atSample = 0;
        State state;
        bool ended = false;
    };
    struct Voice
    {
        int id = 0;
        std::unique_ptr<SoundDecoder> decoder;
        QString path;
        bool music = false;
        std::vector<Change> changes; // by sample; the first holds from the voice's start
    };

    void record(int voice, qint64 atMs, const Change &change);
    // Adds what the voice sounds from sample `from` to `to` into `mix` (which starts at
    // `from`), and forgets the changes before the one in effect at `to`.
    void mixVoice(Voice &voice, qint64 from, qint64 to, const Fade *fade, float *mix);
    void mixSegment(Voice &voice, const Change &change, qint64 from, qint64 to, const Fade *fade,
                    float *mix);
    void forgetEndedVoices();
    // The fade's factor at a sample.
    [[nodiscard]] float fadeGain(qint64 sample, const Fade &fade) const;

    // One call of addVoice, change or end, as it came.
    struct Call
    {
        int voice = -1; // -1: addVoice
        qint64 atMs = 0;
        Change change;
        QString path;
        bool music = false;
    };
    // Makes the calls again whose time lies before sample `to`.
    void replayBefore(qint64 to);

    int m_rate;
    float m_gain = 1.0f;
    std::vector<Call> m_calls;
    // Where the replay stands in m_calls; -1 before startOver().
    qsizetype m_replayed = -1;
    int m_nextId = 0;
    qint64 m_mixed = 0; // samples mixed so far
    std::vector<Voice> m_voices;
    std::vector<QString> m_damaged;
    std::vector<float> m_scratch;
};
