// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/videofile.h"

#include "export/mp4encoder.h"
#include "platform/files.h"
#include "platform/pendingfile.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Frames handed over and not yet encoded. Two let the caller draw the next frame while one is
// encoded and one waits, and hold two frames in memory (66 MB at 3840 x 2160).
constexpr int kQueuedFrames = 2;

const QLatin1String kTemporaryTag(".fotoreel-export-");

constexpr char kTagLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kTagLength = 6;

// ".<target name>.fotoreel-export-<6 letters>": hidden, and recognisably the program's.
QString temporaryName(const QString &targetName)
{
    QString tag;
    for (int i = 0; i < kTagLength; ++i)
        tag += QLatin1Char(
            kTagLetters[QRandomGenerator::global()->bounded(int(sizeof kTagLetters) - 1)]);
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
    EncodingFile(const QString &target, PendingFile file, std::unique_ptr<Mp4Encoder> encoder)
        : m_target(target), m_file(std::move(file)), m_encoder(std::move(encoder)),
          m_thread([this] { run(); })
    {
    }
    ~EncodingFile() override;

    bool addFrame(const QImage &frame, QString *error) override;
    bool addSound(const float *stereo, qsizetype sampleFrames, QString *error) override;
    bool finish(bool replaceTarget, QString *error) override;
    QString temporaryPath() const override
    {
        return m_file.isNamed() ? pathFromBytes(m_file.reopenPath()) : QString();
    }

private:
    void run();
    bool push(Job job, QString *error);
    bool stopThread(QString *error);
    bool moveToTarget(bool replaceTarget, QString *error);
    void discard();

    const QString m_target;
    PendingFile m_file;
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

bool EncodingFile::moveToTarget(bool replaceTarget, QString *error)
{
    const QString targetName = QFileInfo(m_target).fileName();
    const FileResult moved =
        m_file.publish(m_target, replaceTarget, [&] { return temporaryName(targetName); });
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
    ok = ok && moveToTarget(replaceTarget, error);
    if (!ok) {
        discard();
        return false;
    }
    m_finished = true;
    return true;
}

// The temporary file goes, whatever state it is in.
void EncodingFile::discard()
{
    if (m_discarded)
        return;
    m_discarded = true;
    m_file.discard();
}

// Whether `name` is a temporary file an export leaves when it is killed where the file system
// has no unnamed files.
bool isExportLeftover(const QByteArray &name)
{
    const qsizetype tag = name.lastIndexOf(QByteArray(kTemporaryTag.data(), kTemporaryTag.size()));
    if (!name.startsWith('.') || tag <= 1 || tag + kTemporaryTag.size() + kTagLength != name.size())
        return false;
    const QByteArray letters = name.right(kTagLength);
    return std::all_of(letters.cbegin(), letters.cend(), [](char c) {
        return std::string_view(kTagLetters).find(c) != std::string_view::npos;
    });
}

} // namespace

std::unique_ptr<VideoFile> VideoFile::create(const QString &target, const VideoFormat &format,
                                             QString *error)
{
    const QFileInfo info(target);
    int failure = EISDIR;
    PendingFile file;
    if (!info.fileName().isEmpty()) {
        (void)removeUnlockedLeftovers(info.absolutePath(), isExportLeftover);
        file = PendingFile::create(
            info.absolutePath(), [&] { return temporaryName(info.fileName()); }, failure);
    }
    if (!file.isOpen()) {
        if (error)
            *error = QStringLiteral("Die Videodatei ließ sich nicht anlegen: %1")
                         .arg(fileFailure(failure).error);
        return nullptr;
    }
    std::unique_ptr<Mp4Encoder> encoder =
        Mp4Encoder::open(file.fd(), pathFromBytes(file.reopenPath()), info.absolutePath(), format,
                         error);
    if (!encoder)
        return nullptr;
    return std::make_unique<EncodingFile>(info.absoluteFilePath(), std::move(file),
                                          std::move(encoder));
}
