// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The media devices of an export (platform/mediadevice.h): they play on the export's clock
// instead of in real time, put the playing video's frame into its box when a frame of the file
// is drawn, and keep every sound command at the moment it falls, so that the sound of the file
// (the background music and the videos' own sound, each at the volume the show set, faded as
// the show fades) is mixed afterwards, sample by sample.

#include "platform/mediadevice.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class ExportMedia
{
public:
    // `clockMs`: the show's time in milliseconds; it never goes back.
    explicit ExportMedia(std::function<qint64()> clockMs, int sampleRate = 48000);
    ~ExportMedia();
    ExportMedia(const ExportMedia &) = delete;
    ExportMedia &operator=(const ExportMedia &) = delete;

    // The device of one alias, for setMediaDeviceFactory() (platform/mci.h). It lives as long
    // as `parent` or this object, whichever ends first.
    [[nodiscard]] MediaDevice *makeDevice(MediaDevice::Kind kind, QObject *parent);

    // Before a frame of the file is drawn: the playing video's frame at the clock's time goes
    // into its box's video layer.
    void presentVideo();

    // Appends the mixed sound, stereo interleaved, from where the last call ended up to
    // `untilMs` on the clock. The caller stays at least the final fade's length behind the
    // clock, so that finish() can still fade what is left.
    void mixUntil(qint64 untilMs, std::vector<float> &stereo);
    // Appends the rest up to `endMs`, with the music faded out over its last `fadeMs`.
    void finish(qint64 endMs, qint64 fadeMs, std::vector<float> &stereo);
    // The mix once more from the start, the same sound times `gain`: mixUntil() and finish()
    // then give it again.
    void startOver(float gain);

    // A picture of the show that could not be decoded.
    void addUnreadablePicture(const QString &path);
    // The files whose sound or pictures could not be decoded, one German line each
    // (export/exportdevice.h).
    [[nodiscard]] QStringList problems() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
