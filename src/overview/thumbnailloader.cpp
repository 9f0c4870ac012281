// SPDX-License-Identifier: GPL-3.0-or-later
#include "overview/thumbnailloader.h"

#include "meta/filekinds.h"
#include "overview/thumbgrid.h"
#include "pictures/exifthumbnail.h"
#include "pictures/picturedecoder.h"
#include "pictures/picturesizes.h"
#include "platform/files.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

// One load: its files, and which of them the workers have taken. The workers ask it for the
// next file under its mutex; the window thread moves the view and the places under it too.
struct ThumbnailLoader::Load
{
    struct File
    {
        QString path;
        bool hidden = false;
        bool cacheable = true;
        bool taken = false;
    };

    std::vector<File> files;
    QSize cell;
    bool redrawSmallerBitmaps = false;
    ThumbnailDecoder decoder;
    std::atomic<bool> cancelled = false;
    // Window thread only: results still to be delivered.
    int remaining = 0;

    std::mutex mutex;
    // Wakes the workers that wait while the load is paused.
    std::condition_variable resumed;
    bool paused = false;
    // placeOf[file] is the place the file stands at; fileAt[place] the file there.
    std::vector<int> placeOf;
    std::vector<int> fileAt;
    int first = 0;
    int last = -1;
    // Every file before it is taken.
    int restCursor = 0;

    // The next file to read in view-first order, taken; -1 when none is left or the load is
    // cancelled. Waits while the load is paused.
    int next()
    {
        std::unique_lock lock(mutex);
        resumed.wait(lock, [this] { return !paused || cancelled.load(); });
        if (cancelled.load())
            return -1;
        if (const int file = nextNear(); file >= 0)
            return take(file);
        while (restCursor < static_cast<int>(files.size()) && files[restCursor].taken)
            ++restCursor;
        return restCursor < static_cast<int>(files.size()) ? take(restCursor) : -1;
    }

    void setPaused(bool pause)
    {
        {
            const std::lock_guard lock(mutex);
            paused = pause;
        }
        resumed.notify_all();
    }

    void cancel()
    {
        {
            // Under the mutex, so that no worker misses the wake-up between its test and its wait.
            const std::lock_guard lock(mutex);
            cancelled.store(true);
        }
        resumed.notify_all();
    }

    void setView(int firstInView, int lastInView)
    {
        const std::lock_guard lock(mutex);
        const int count = static_cast<int>(files.size());
        first = std::clamp(firstInView, 0, count);
        last = std::clamp(lastInView, -1, count - 1);
    }

private:
    int take(int file)
    {
        files[file].taken = true;
        return file;
    }

    // The first file not taken at the places first to last, stepping by `step`; -1 when none.
    int firstUntaken(int from, int to, int step) const
    {
        const int count = static_cast<int>(fileAt.size());
        for (int place = from; place != to + step; place += step) {
            if (place < 0 || place >= count)
                continue;
            if (!files[fileAt[place]].taken)
                return fileAt[place];
        }
        return -1;
    }

    // The view, then the pages around it, nearest first: below, above, the second below, ...
    int nextNear() const
    {
        if (last < first)
            return -1;
        if (const int file = firstUntaken(first, last, 1); file >= 0)
            return file;
        const int page = last - first + 1;
        for (int k = 1; k <= PagesAround; ++k) {
            if (const int file = firstUntaken(last + 1 + (k - 1) * page, last + k * page, 1);
                file >= 0)
                return file;
            if (const int file = firstUntaken(first - 1 - (k - 1) * page, first - k * page, -1);
                file >= 0)
                return file;
        }
        return -1;
    }
};

namespace {

// The cached bitmap of the file at the cell's size; null when it has none, or (with
// `redrawSmaller`) one smaller than the cell.
QImage cachedBitmap(const QString &path, QSize cell, bool redrawSmaller)
{
    const QString cached = thumbnailCacheFile(path);
    QFile file;
    if (!fileStatus(cached).isFile || !openFile(file, cached))
        return {};
    QImageReader reader(&file, "BMP");
    // A bitmap made for smaller cells would be blurred when stretched: the file draws it anew.
    if (redrawSmaller && !covers(reader.size(), cell))
        return {};
    QImage image = reader.read();
    if (image.isNull() || image.size() == cell)
        return image;
    return image.scaled(cell, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage decodeWithPictureDecoder(const QString &path, QSize box, const QColor &background)
{
    // A camera's embedded thumbnail, where it is good enough for the cell, spares the decode
    // of the picture.
    if (QImage thumbnail = exifThumbnailForBox(path, box); !thumbnail.isNull())
        return thumbnail;
    // One decoder per worker thread keeps its buffers from picture to picture.
    thread_local PictureDecoder decoder;
    // The pool's workers already use every core.
    decoder.setDecodingThreads(0);
    return decoder.decodeForBox(path, box, background);
}

// The work of one file, as a worker does it.
Thumbnail loadThumbnail(const QString &path, bool hidden, bool cacheable, QSize cell,
                        bool redrawSmaller, const ThumbnailDecoder &decode)
{
    Thumbnail thumbnail;
    thumbnail.modified = fileStatus(path).lastModified;
    thumbnail.hidden = hidden;
    thumbnail.cacheable = cacheable;
    if (cacheable) {
        thumbnail.image = cachedBitmap(path, cell, redrawSmaller);
        if (!thumbnail.image.isNull()) {
            thumbnail.source = Thumbnail::Source::Cache;
            return thumbnail;
        }
    }
    if (isPicturePath(path)) {
        thumbnail.source = Thumbnail::Source::Picture;
        thumbnail.image = decode(path, cell);
    } else {
        thumbnail.source = Thumbnail::Source::Video;
    }
    return thumbnail;
}

} // namespace

ThumbnailLoader::ThumbnailLoader(QObject *parent) : QObject(parent), m_pool(new QThreadPool(this))
{
    m_pool->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    m_pool->setObjectName("thumbnails");
    // The workers' decoders keep their buffers from picture to picture; idle workers end
    // soon after a build, and their buffers with them.
    m_pool->setExpiryTimeout(2000);
}

ThumbnailLoader::~ThumbnailLoader()
{
    cancel();
    m_pool->waitForDone();
}

void ThumbnailLoader::cancel()
{
    if (m_load)
        m_load->cancel();
    m_load.reset();
    m_pool->clear();
}

bool ThumbnailLoader::loading() const
{
    return m_load && m_load->remaining > 0;
}

void ThumbnailLoader::setDecoder(ThumbnailDecoder decoder)
{
    m_decoder = std::move(decoder);
}

void ThumbnailLoader::setThreadCount(int threads)
{
    m_pool->setMaxThreadCount(std::max(1, threads));
}

void ThumbnailLoader::start(const QStringList &paths, QSize cellDevicePixels, int firstInView,
                            int lastInView)
{
    cancel();
    m_paths = paths;
    m_cell = cellDevicePixels;
    auto load = std::make_shared<Load>();
    load->cell = cellDevicePixels;
    load->redrawSmallerBitmaps = m_redrawSmallerBitmaps;
    load->decoder = m_decoder ? m_decoder
                              : ThumbnailDecoder([background = m_background](
                                                     const QString &path, QSize box) {
                                    return decodeWithPictureDecoder(path, box, background);
                                });
    const int count = static_cast<int>(paths.size());
    load->files.resize(count);
    load->placeOf.resize(count);
    load->fileAt.resize(count);
    load->remaining = count;
    // A folder's ".hidden" is read once for all its files, not once per file.
    QString listedFolder;
    QSet<QString> listed;
    const QSet<QString> shared = sharedThumbnailNames(paths);
    for (int i = 0; i < count; ++i) {
        const QFileInfo info(paths[i]);
        if (i == 0 || info.path() != listedFolder) {
            listedFolder = info.path();
            listed = hiddenNames(listedFolder);
        }
        load->files[i] = {paths[i], isHiddenName(info.fileName(), listed),
                          hasOwnThumbnail(paths[i], shared)};
        load->placeOf[i] = i;
        load->fileAt[i] = i;
    }
    load->setView(firstInView, lastInView);
    m_load = load;
    startWorkers();
}

void ThumbnailLoader::startWorkers()
{
    const std::shared_ptr<Load> load = m_load;
    const int workers = std::min<int>(m_pool->maxThreadCount(), load->files.size());
    for (int w = 0; w < workers; ++w) {
        m_pool->start([this, load] {
            for (int file = load->next(); file >= 0 && !load->cancelled.load();
                 file = load->next()) {
                const Load::File &entry = load->files[file];
                Thumbnail thumbnail =
                    loadThumbnail(entry.path, entry.hidden, entry.cacheable, load->cell,
                                  load->redrawSmallerBitmaps, load->decoder);
                // Until delivery the index is the file's; the window thread maps it to its
                // place then.
                thumbnail.index = file;
                if (load->cancelled.load())
                    return;
                // The loader outlives every worker (its destructor waits for them), and a
                // queued call whose context object is gone is dropped.
                QMetaObject::invokeMethod(
                    this,
                    [this, load, thumbnail = std::move(thumbnail)]() mutable {
                        deliver(load, std::move(thumbnail));
                    },
                    Qt::QueuedConnection);
            }
        });
    }
}

void ThumbnailLoader::deliver(const std::shared_ptr<Load> &load, Thumbnail thumbnail)
{
    if (load->cancelled.load() || load != m_load)
        return;
    {
        const std::lock_guard lock(load->mutex);
        thumbnail.index = load->placeOf[thumbnail.index];
    }
    --load->remaining;
    if (onReady)
        onReady(thumbnail);
}

void ThumbnailLoader::setPaused(bool paused)
{
    if (m_load)
        m_load->setPaused(paused);
}

void ThumbnailLoader::setView(int firstInView, int lastInView)
{
    if (m_load)
        m_load->setView(firstInView, lastInView);
}

void ThumbnailLoader::restart(QSize cellDevicePixels, int firstInView, int lastInView)
{
    start(QStringList(m_paths), cellDevicePixels, firstInView, lastInView);
}

void ThumbnailLoader::reorder(const QList<int> &order)
{
    if (order.size() != m_paths.size())
        return;
    const QStringList paths = m_paths;
    for (int place = 0; place < order.size(); ++place)
        m_paths[place] = paths[order[place]];
    if (!m_load)
        return;
    Load &load = *m_load;
    const std::lock_guard lock(load.mutex);
    const std::vector<int> before = load.fileAt;
    for (int place = 0; place < order.size(); ++place) {
        const int file = before[order[place]];
        load.fileAt[place] = file;
        load.placeOf[file] = place;
    }
}
