// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/pictureprep.h"

#include "platform/files.h"

#include <QThread>

PicturePreparer::PicturePreparer(QObject *parent)
    : QObject(parent), m_worker(QThread::create([this] { run(); }))
{
    m_worker->setParent(this);
    m_worker->setObjectName(QStringLiteral("picture preparation"));
    m_worker->start();
}

PicturePreparer::~PicturePreparer()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_worker->wait();
}

bool PicturePreparer::Job::sameFrame(const Job &other) const
{
    return path == other.path && box == other.box && qFuzzyCompare(dpr, other.dpr) &&
           stamp == other.stamp;
}

PicturePreparer::FileStamp PicturePreparer::stampOf(const QString &path)
{
    const FileStatus status = fileStatus(path);
    if (!status.exists)
        return {};
    return {status.size, status.lastModified, status.statusChanged};
}

bool PicturePreparer::isReadyOrInFlight(const Job &job) const
{
    // A dropped preparation still runs to its end, but will never deliver.
    return (m_ready && m_ready->job.sameFrame(job)) ||
           (m_inFlight && !m_dropInFlight && m_inFlight->sameFrame(job));
}

void PicturePreparer::dropAllBut(const Job &job)
{
    if (m_inFlight && !m_inFlight->sameFrame(job))
        m_dropInFlight = true;
    if (m_ready && !m_ready->job.sameFrame(job))
        m_ready.reset();
    m_pending.reset();
}

void PicturePreparer::schedule(Job job)
{
    dropAllBut(job);
    m_pending = std::move(job);
    m_changed.notify_all();
}

void PicturePreparer::request(const QString &path, QSize boxDevicePixels, qreal dpr)
{
    Job job{path, boxDevicePixels, dpr, stampOf(path)};
    const std::lock_guard lock(m_mutex);
    if (!isReadyOrInFlight(job))
        schedule(std::move(job));
}

QImage PicturePreparer::take(const QString &path, QSize boxDevicePixels, qreal dpr)
{
    const Job job{path, boxDevicePixels, dpr, stampOf(path)};
    {
        std::unique_lock lock(m_mutex);
        // An idle worker takes the job at once: the same wait, and one set of buffers.
        bool byWorker = isReadyOrInFlight(job);
        if (!byWorker && !m_inFlight) {
            schedule(job);
            byWorker = true;
        }
        if (byWorker) {
            m_changed.wait(lock, [&] { return m_ready && m_ready->job.sameFrame(job); });
            QImage frame = std::move(m_ready->frame);
            m_ready.reset();
            return frame;
        }
        dropAllBut(job);
    }
    // The worker is busy with a picture nobody needs now, so this one is prepared here. The
    // direct decoder's buffers are given back at once: it serves only jumps, and should not
    // hold memory for the rest of a show.
    ++m_preparations;
    QImage frame = m_direct.prepareFrame(path, boxDevicePixels, dpr);
    m_direct.releaseIdleBuffers();
    return frame;
}

void PicturePreparer::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || m_pending; });
            if (m_stopping)
                return;
            job = std::move(*m_pending);
            m_pending.reset();
            m_inFlight = job;
            m_dropInFlight = false;
        }
        QImage frame = m_decoder.prepareFrame(job.path, job.box, job.dpr);
        // The file's copy and the decoded picture would otherwise stay for the whole pause,
        // beside a video's buffers.
        m_decoder.releaseIdleBuffers();
        ++m_preparations;
        {
            const std::lock_guard lock(m_mutex);
            if (!m_dropInFlight)
                m_ready = Result{std::move(job), std::move(frame)};
            m_inFlight.reset();
        }
        m_changed.notify_all();
    }
}
