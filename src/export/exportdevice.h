// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One media alias of an export (see export/exportmedia.h): it answers the command vocabulary of
// platform/mci.h on the export's clock. Its position runs with the clock while it plays; its
// video frames are decoded when a frame of the file is drawn (present()); its sound is a voice
// of the export's mix, changed at the clock's time by every command that changes what is heard.

#include "export/soundmix.h"
#include "export/videodecoder.h"
#include "platform/mediadevice.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

// What the devices of one export share.
struct ExportMediaContext
{
    std::function<qint64()> clockMs;
    SoundMix mix;
    QStringList problems;

    enum class Loss
    {
        Whole, // nothing of it could be shown or heard
        Part,  // it plays, with gaps
    };
    // The line „<path>“ ließ sich nicht zeigen: <why> (for a part: "nicht ganz zeigen"); one
    // for each file, the first one told.
    void addProblem(const QString &path, Loss loss, const QString &why);
};

class ExportDevice : public MediaDevice
{
    Q_OBJECT
public:
    ExportDevice(Kind kind, ExportMediaContext &context, QObject *parent);
    ~ExportDevice() override;

    [[nodiscard]] bool open(const QString &path, int parentHandle) override;
    void close() override;
    [[nodiscard]] bool isOpen() const override { return m_open; }
    void play(qint64 fromMs) override;
    void pause() override;
    void setMuted(bool muted) override;
    void setVolume(int volume) override;
    [[nodiscard]] qint64 lengthMs() override { return m_lengthMs; }
    [[nodiscard]] qint64 positionMs() override;
    [[nodiscard]] QSize sourceSize() const override;
    void setWindowRect(const QRect &rect) override;
    [[nodiscard]] bool paintCurrentFrame(PictureBox *box) override;
    // Time is the export's: there is nothing to wait for.
    void presentUntil(QDeadlineTimer) override {}

    // Puts the frame at the clock's time into the parent box, once "put" has placed it.
    void present();

private:
    [[nodiscard]] bool openVideo(const QString &path);
    [[nodiscard]] bool openSound(const QString &path);
    // The length the file states, else where its data ends (0 when that is not read).
    void takeLength(qint64 statedUs, qint64 dataEndUs);
    // The file's position at the clock's time, not held at the length: the sound goes on to
    // the end of its data.
    [[nodiscard]] qint64 runningPositionMs() const;
    // Tells the mix what is heard from the clock's time on.
    void recordSound();
    // Makes the video's current frame the one at the position.
    void followTheClock();
    // The current frame for the window rectangle, drawn into `canvas` when it fits.
    [[nodiscard]] QImage letterboxed(QImage canvas);

    Kind m_kind;
    ExportMediaContext &m_context;

    bool m_open = false;
    QString m_path;
    std::unique_ptr<VideoDecoder> m_video;
    int m_voice = -1; // in the mix; -1 for a file without sound
    qint64 m_lengthMs = 0;
    qint64 m_dataEndMs = 0; // where the file's data ends (0: not known)
    bool m_playing = false;
    qint64 m_startMs = 0;     // the position when it was last played or paused
    qint64 m_playClockMs = 0; // the clock then
    int m_volume = 1000;
    bool m_muted = false;

    QPointer<PictureBox> m_parent;
    QRect m_windowRect;
    // What the parent box shows, and the frame shown before it (for its pixels).
    quint64 m_shownSerial = 0;
    QRect m_shownRect;
    QImage m_shown;
    QImage m_spare;
};
