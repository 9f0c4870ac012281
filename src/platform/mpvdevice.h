// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One media device alias over one libmpv handle: the engine behind mciSendString.
//
// The handle is created on the first open and kept for the life of the device; closing only
// unloads the file. A video device (vo=libmpv) renders through an MpvRenderer on its own
// thread and shows the frames in the parent picture box; an audio device has no video.
//
// Threading and events. Every member function runs on the window thread. libmpv's wakeup
// callback only queues pumpEvents() to the window thread, which drains the event queue
// with mpv_wait_event(h, 0); nothing calls libmpv from a callback. open() drains the queue
// itself, with a timeout, until the file is loaded, so length and source size can be asked
// right after it returns.
//
// Log. libmpv's messages of level "warn" and above are collected (mpvLog()); those of level
// "error" and "fatal" count as errors (mpvLoggedErrors()), except the decoder's harmless
// "too many threads/slices" notice.
//
// Rotation. A video whose file says how it is to be turned for display (a phone's display
// matrix) is turned upright by the device itself, before any frame reaches the renderer: the
// frames, the source size, "update" and the screenshots are all upright.

#include "platform/mediadevice.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>

struct mpv_handle;
struct mpv_event;
struct mpv_render_context;
class MpvRenderer;
class PictureBox;

struct MpvDeviceState
{
    bool open = false;
    QString path;
    bool paused = true;
    bool muted = false;
    double volume = 0; // libmpv's volume, 0 to 100 (see mpvVolume())
    QRect windowRect;  // logical pixels of the parent box; empty before the first frame
    quint64 framesOffered = 0;
    quint64 framesRendered = 0;
    quint64 framesPresented = 0;
    qint64 framesDropped = 0; // libmpv's frame-drop-count: frames its output dropped as late
    QString audioOutput;      // the audio driver playing the sound ("null": none); "" before
};

class MpvDevice : public MediaDevice
{
    Q_OBJECT
public:
    MpvDevice(Kind kind, QObject *parent);
    ~MpvDevice() override;

    // Loads `path` paused at its start, unmuted at full volume, unloading any open file
    // first. For video, frames go to the box with handle `parentHandle` (none for 0) once
    // setWindowRect() has placed them; until then nothing is shown, but the frame at the
    // source size is there for paintCurrentFrame(). Waits up to two seconds for the file
    // (and for video its first frame). False when the file cannot be played.
    [[nodiscard]] bool open(const QString &path, int parentHandle) override;
    // Unloads the file and takes the frame off the parent box. Harmless when closed.
    void close() override;
    [[nodiscard]] bool isOpen() const override { return m_open; }

    void play(qint64 fromMs) override;
    void pause() override;
    void setMuted(bool muted) override;
    // `volume` on the 0 to 1000 scale: the amplitude is volume / 1000 of full scale
    // (see mpvVolume()).
    void setVolume(int volume) override;
    // The length the file states; 0 while it is not known. A file whose length can only be
    // told once it has been read to its end (a transport stream) gets it when asked again.
    [[nodiscard]] qint64 lengthMs() override;
    [[nodiscard]] qint64 positionMs() override;
    [[nodiscard]] QSize sourceSize() const override { return m_sourceSize; }
    void setWindowRect(const QRect &rect) override;
    // Paints the current frame into `box`: inside the window rectangle when `box` is the
    // parent, over the whole box otherwise. False when there is no frame of this file yet
    // (a frame of the file opened before is never painted).
    [[nodiscard]] bool paintCurrentFrame(PictureBox *box) override;

    // Keeps presenting new frames in the parent box until the deadline, processing no
    // event: the video's share of a blocking Sleep.
    void presentUntil(QDeadlineTimer deadline) override;

    [[nodiscard]] MpvDeviceState state();

private:
    [[nodiscard]] bool ensureHandle();
    [[nodiscard]] bool applyOptions();
    [[nodiscard]] bool createRenderer();
    void destroyHandle();
    void queuePump();
    void queuePresent();
    void pumpEvents();
    void handleEvent(const mpv_event &event);
    void onPreloaded(uint64_t hookId);
    void onFileLoaded();
    void onVideoReconfig();
    void readLength(bool onlyWhenRead);
    void presentLatest();
    void retarget();
    [[nodiscard]] bool waitForLoad(qint64 entryId, quint64 offeredBefore, QDeadlineTimer deadline);
    void setFlag(const char *name, bool value);

    static void onWakeup(void *device);
    static void onRenderUpdate(void *device);

    Kind m_kind;
    mpv_handle *m_handle = nullptr;
    mpv_render_context *m_renderContext = nullptr;
    std::unique_ptr<MpvRenderer> m_renderer;
    std::atomic<bool> m_pumpQueued{false};

    // The open file.
    bool m_open = false;
    QString m_path;
    qint64 m_entryId = -1;
    bool m_started = false;
    bool m_loaded = false;
    bool m_failed = false;
    bool m_hasVideo = false;
    // The file's first frame has been shown; the renderer's serial at that moment.
    bool m_restarted = false;
    quint64 m_restartSerial = 0;
    qint64 m_lengthMs = 0;
    QSize m_sourceSize;
    QPointer<PictureBox> m_parent;
    QRect m_windowRect;
    bool m_windowPut = false;
    quint64 m_generation = 0;
    quint64 m_presentedSerial = 0;
    quint64 m_framesPresented = 0;
};

// The audio driver for devices created from now on ("null" in tests). Empty: the first open
// of the process finds the driver that works here (libmpv's order of choice), with the drivers'
// complaints kept out of the terminal and in mpvLog(); when none works, it says once that
// there is no sound output, and every device plays to the null driver. The environment
// variable FOTOREEL_AUDIO_OUTPUT gives the initial value. With the driver "pcm", `pcmFile`
// names the WAV file the decoded sound is written to.
void setMpvAudioOutput(const QString &driver, const QString &pcmFile = {});

// libmpv's volume (0 to 100) for a volume on the 0 to 1000 scale, which is linear in
// amplitude: n plays at n / 1000 of full scale (20 log10(n / 1000) dB).
[[nodiscard]] double mpvVolume(int volume);

// libmpv's log since the last clear, as "level: prefix: text" lines.
[[nodiscard]] QStringList mpvLog();
// The log lines that count as errors.
[[nodiscard]] QStringList mpvLoggedErrors();
void clearMpvLog();
