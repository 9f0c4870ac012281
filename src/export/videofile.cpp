#include "export/videofile.h"

#include "export/mp4encoder.h"
#include "platform/atomicfile.h"
#include "platform/files.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Frames handed over and not yet encoded. Two let the caller draw the next frame while one is
// encoded and one waits, and hold two frames in memory (66 MB at 3840 x 2160).
constexpr int kQueuedFrames = 2;

const QLatin1String kTemporaryTag(".fotoreel-export-");

// ".<target name>.fotoreel-export-<6 letters>": hidden, and recognisably the program's.
QString temporaryName(const QString &targetName)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < 6; ++i)
        tag += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return QLatin1Char('.') + targetName + kTemporaryTag + tag;
}

QString closedText()
{
    return QStringLiteral("Das Video ist schon abgeschlossen.");
}

// The next piece of work for the encoding thread: a frame, or else sound.
struct Job
{
    QImage frame;
    std::vector<float> sound;
};

// Encodes on a thread of its own, so that the caller draws the next frame meanwhile. The
// queue between them is short: the caller waits when it is full.
class EncodingFile final : public VideoFile
{
public:
    EncodingFile(const QString &target, const QString &temporary, int fd,
                 std::unique_ptr<Mp4Encoder> encoder)
        : m_target(target), m_temporary(temporary), m_fd(fd), m_encoder(std::move(encoder)),
          m_thread([this] { run(); })
    {
    }
    ~EncodingFile() override;

    bool addFrame(const QImage &frame, QString *error) override;
    bool addSound(const float *stereo, qsizetype sampleFrames, QString *error) override;
    bool finish(bool replaceTarget, QString *error) override;
    QString temporaryPath() const override { return m_temporary; }

private:
    void run();
    bool push(Job job, QString *error);
    bool stopThread(QString *error);
    bool closeSynced(QString *error);
    bool moveToTarget(bool replaceTarget, QString *error) const;
    void discard();

    const QString m_target;
    const QString m_temporary;
    int m_fd;
    std::unique_ptr<Mp4Encoder> m_encoder;
    bool m_finished = false;
    bool m_discarded = false;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    int m_queuedFrames = 0; // in m_jobs or being encoded
    bool m_closing = false;
    bool m_failed = false;
    QString m_failure;
    std::thread m_thread; // last: it starts when everything else is there
};

EncodingFile::~EncodingFile()
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.clear();
        m_closing = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_encoder.reset();
    if (!m_finished)
        discard();
}

void EncodingFile::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_jobs.empty() || m_closing; });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        const bool isFrame = !job.frame.isNull();
        QString error;
        const bool ok = isFrame ? m_encoder->addFrame(job.frame, &error)
                                : m_encoder->addSound(job.sound.data(),
                                                      qsizetype(job.sound.size() / 2), &error);
        job = Job{};
        {
            const std::lock_guard lock(m_mutex);
            if (isFrame)
                --m_queuedFrames;
            if (!ok) {
                m_failed = true;
                m_failure = error;
                m_jobs.clear();
            }
        }
        m_changed.notify_all();
        if (!ok)
            return;
    }
}

bool EncodingFile::push(Job job, QString *error)
{
    const bool isFrame = !job.frame.isNull();
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] {
            return m_failed || m_closing || !isFrame || m_queuedFrames < kQueuedFrames;
        });
        if (m_closing && !m_failed) {
            if (error)
                *error = closedText();
            return false;
        }
        if (m_failed) {
            if (error)
                *error = m_failure;
            lock.unlock();
            // A full disk gets its space back at once, not only when the caller gives up.
            discard();
            return false;
        }
        m_jobs.push_back(std::move(job));
        if (isFrame)
            ++m_queuedFrames;
    }
    m_changed.notify_all();
    return true;
}

bool EncodingFile::addFrame(const QImage &frame, QString *error)
{
    if (frame.isNull()) {
        if (error)
            *error = QStringLiteral("Ein Bild des Videos fehlt.");
        return false;
    }
    return push(Job{frame, {}}, error);
}

bool EncodingFile::addSound(const float *stereo, qsizetype sampleFrames, QString *error)
{
    if (sampleFrames <= 0)
        return true;
    return push(Job{QImage(), std::vector<float>(stereo, stereo + 2 * sampleFrames)}, error);
}

// Lets the thread encode what is queued and end; whether all of it was encoded.
bool EncodingFile::stopThread(QString *error)
{
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_failed && error)
        *error = m_failure;
    return !m_failed;
}

bool EncodingFile::closeSynced(QString *error)
{
    const int failure = closeFile(m_fd, true);
    m_fd = -1;
    if (failure != 0 && error)
        *error = QStringLiteral("Das Video ließ sich nicht schreiben: %1")
                     .arg(fileFailure(failure).error);
    return failure == 0;
}

bool EncodingFile::moveToTarget(bool replaceTarget, QString *error) const
{
    FileResult moved;
    if (!replaceTarget)
        moved = renameFile(m_temporary, m_target);
    else if (::rename(pathBytes(m_temporary).constData(), pathBytes(m_target).constData()) != 0)
        moved = fileFailure(errno);
    if (!moved && error)
        *error = QStringLiteral("Das Video ließ sich nicht unter seinem Namen speichern: %1")
                     .arg(moved.error);
    return moved.ok;
}

bool EncodingFile::finish(bool replaceTarget, QString *error)
{
    if (m_finished || m_discarded) {
        if (error)
            *error = m_failed ? m_failure : closedText();
        return false;
    }
    bool ok = stopThread(error) && m_encoder->finish(error);
    // x264's frames are freed before the rename, not when the caller lets go of this object.
    m_encoder.reset();
    ok = ok && closeSynced(error) && moveToTarget(replaceTarget, error);
    if (!ok) {
        discard();
        return false;
    }
    m_finished = true;
    syncFolder(QFileInfo(m_target).absolutePath());
    return true;
}

// The temporary file goes, whatever state it is in.
void EncodingFile::discard()
{
    if (m_discarded)
        return;
    m_discarded = true;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    ::unlink(pathBytes(m_temporary).constData());
}

} // namespace

std::unique_ptr<VideoFile> VideoFile::create(const QString &target, const VideoFormat &format,
                                             QString *error)
{
    const QFileInfo info(target);
    QByteArray path;
    int failure = EISDIR;
    const int fd = info.fileName().isEmpty()
                       ? -1
                       : createUniqueFile(
                             info.absolutePath(), [&] { return temporaryName(info.fileName()); },
                             path, failure);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("Die Videodatei ließ sich nicht anlegen: %1")
                         .arg(fileFailure(failure).error);
        return nullptr;
    }
    const QString temporary = pathFromBytes(path);
    std::unique_ptr<Mp4Encoder> encoder = Mp4Encoder::open(fd, temporary, format, error);
    if (!encoder) {
        ::close(fd);
        ::unlink(path.constData());
        return nullptr;
    }
    return std::make_unique<EncodingFile>(info.absoluteFilePath(), temporary, fd,
                                          std::move(encoder));
}
