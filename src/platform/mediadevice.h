// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One media alias's engine behind mciSendString (platform/mci.h): the operations the command
// vocabulary comes down to. The program's devices play through libmpv (platform/mpvdevice.h);
// the show's export into a video file puts devices of its own in their place, which play on the
// export's clock and keep the sound for the file (see setMediaDeviceFactory()).
//
// Every member function runs on the window thread.

#include <QDeadlineTimer>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

class PictureBox;

class MediaDevice : public QObject
{
    Q_OBJECT
public:
    enum class Kind
    {
        Video,
        Audio
    };
    using QObject::QObject;

    // Loads `path` paused at its start, unmuted at full volume, unloading any open file
    // first. For video, frames go to the box with handle `parentHandle` (none for 0) once
    // setWindowRect() has placed them; until then nothing is shown, but the frame at the
    // source size is there for paintCurrentFrame(). False when the file cannot be played.
    [[nodiscard]] virtual bool open(const QString &path, int parentHandle) = 0;
    // Unloads the file and takes the frame off the parent box. Harmless when closed.
    virtual void close() = 0;
    [[nodiscard]] virtual bool isOpen() const = 0;

    // From the current position for a negative `fromMs`.
    virtual void play(qint64 fromMs) = 0;
    virtual void pause() = 0;
    virtual void setMuted(bool muted) = 0;
    // `volume` on the 0 to 1000 scale: the amplitude is volume / 1000 of full scale.
    virtual void setVolume(int volume) = 0;
    // The length the file states; 0 while it is not known.
    [[nodiscard]] virtual qint64 lengthMs() = 0;
    // At the end of the file: its length.
    [[nodiscard]] virtual qint64 positionMs() = 0;
    // The display size of the frames in square pixels, upright; empty without video.
    [[nodiscard]] virtual QSize sourceSize() const = 0;
    // The frame's rectangle in the parent box, in logical pixels.
    virtual void setWindowRect(const QRect &rect) = 0;
    // Paints the current frame into `box`: inside the window rectangle when `box` is the
    // parent, over the whole box otherwise. False when there is no frame of this file yet.
    [[nodiscard]] virtual bool paintCurrentFrame(PictureBox *box) = 0;
    // Keeps presenting new frames in the parent box until the deadline, processing no
    // event: the video's share of a blocking Sleep.
    virtual void presentUntil(QDeadlineTimer deadline) = 0;
};

// Paints a device's current `frame` into `box` as paintCurrentFrame() says: inside
// `windowRect` when `box` is the device's `parent` and the rectangle is set, over the whole box
// otherwise.
void paintVideoFrame(PictureBox *box, const QImage &frame, const PictureBox *parent,
                     const QRect &windowRect);
