// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// PicturePreparer: the next picture of a show, prepared in the background.
//
// While one picture is on screen, the show asks for the next one with request(); a thread of
// the preparer's own decodes and places it (pictures/picturedecoder.h) into a full-screen frame.
// At the tick, take() hands the frame over at once when it is ready and still valid. A frame
// is valid for the path, the box size in device pixels and the device pixel ratio it was made
// for, and only while the file is unchanged (same size, modification and status-change
// times), so a picture edited or replaced meanwhile is decoded anew.
//
// When take() asks for another picture than the one requested (the user jumped with the
// arrows or a click), or the file changed, the needed one is prepared at once on the calling
// thread, beside whatever the worker still does; the worker's result is then dropped. If the
// needed one is already in flight, take() waits for it instead of decoding it twice.
//
// A file that cannot be decoded gives a null frame (the show shows black for it); nothing here
// shows a message. One frame is kept at most, so a request replaces what was prepared before.
//
// Threads. request() and take() are called from the owner's thread (the window thread of the
// show). Preparation runs on the preparer's single worker thread, not on Qt's global thread
// pool (see pictures/picturedecoder.h for the one rare exception); only a picture needed at once
// while the worker is busy is prepared on the calling thread. Nothing busy-waits. The
// destructor lets the preparation in flight end (a decode cannot be interrupted; it takes a
// fraction of a second) and joins the worker.

#include "pictures/picturedecoder.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

class QThread;

class PicturePreparer : public QObject
{
    Q_OBJECT
public:
    explicit PicturePreparer(QObject *parent);
    ~PicturePreparer() override;

    // Starts preparing `path` for a box of `boxDevicePixels` at `dpr` in the background, unless
    // that frame is already prepared or in flight. Returns at once.
    void request(const QString &path, QSize boxDevicePixels, qreal dpr);

    // The frame for `path`: the prepared one when it is still valid, else prepared now.
    // Null when the file cannot be decoded.
    [[nodiscard]] QImage take(const QString &path, QSize boxDevicePixels, qreal dpr);

    // Test hook: how many preparations have run (dropped ones included).
    [[nodiscard]] int preparationCount() const { return m_preparations.load(); }

private:
    struct FileStamp
    {
        qint64 size = -1;
        QDateTime modified;
        QDateTime changed;
        bool operator==(const FileStamp &) const = default;
    };
    struct Job
    {
        QString path;
        QSize box;
        qreal dpr = 1;
        FileStamp stamp;
        [[nodiscard]] bool sameFrame(const Job &other) const;
    };
    struct Result
    {
        Job job;
        QImage frame;
    };

    [[nodiscard]] static FileStamp stampOf(const QString &path);
    // All three with m_mutex held.
    [[nodiscard]] bool isReadyOrInFlight(const Job &job) const;
    void dropAllBut(const Job &job);
    void schedule(Job job);
    void run();

    PictureDecoder m_decoder; // the worker's
    PictureDecoder m_direct;  // the owner thread's, for pictures needed at once
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Job> m_pending;
    std::optional<Job> m_inFlight;
    std::optional<Result> m_ready;
    bool m_dropInFlight = false;
    std::atomic<int> m_preparations = 0;
    bool m_stopping = false;
    QThread *m_worker = nullptr;
};
