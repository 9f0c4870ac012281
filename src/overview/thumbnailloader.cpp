#include "overview/thumbnailloader.h"

#include "meta/filekinds.h"
#include "overview/thumbgrid.h"
#include "platform/files.h"
#include "pictures/picturedecoder.h"

#include <QFileInfo>
#include <QImageReader>
#include <QThread>
#include <QThreadPool>

#include <atomic>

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
    if (m_cancelled)
        m_cancelled->store(true);
    m_cancelled.reset();
    m_pool->clear();
}

namespace {

// The work of one file, as a worker does it.
Thumbnail loadThumbnail(int index, const QString &path, bool hidden, bool cacheable,
                        QSize cellDevicePixels)
{
    Thumbnail thumbnail;
    thumbnail.index = index;
    thumbnail.modified = fileStatus(path).lastModified;
    thumbnail.hidden = hidden;
    thumbnail.cacheable = cacheable;
    // A cached bitmap that cannot be read counts as missing: the thumbnail comes from its file.
    const QString cached = thumbnailCacheFile(path);
    QFile cache;
    if (cacheable && fileStatus(cached).isFile && openFile(cache, cached)) {
        QImageReader reader(&cache, "BMP");
        thumbnail.image = reader.read();
        if (!thumbnail.image.isNull()) {
            thumbnail.source = Thumbnail::Source::Cache;
            return thumbnail;
        }
    }
    if (isPicturePath(path)) {
        thumbnail.source = Thumbnail::Source::Picture;
        // One decoder per worker thread keeps its buffers from picture to picture.
        thread_local PictureDecoder decoder;
        // The pool's workers already use every core.
        decoder.setDecodingThreads(0);
        thumbnail.image = decoder.decodeForBox(path, cellDevicePixels);
    } else {
        thumbnail.source = Thumbnail::Source::Video;
    }
    return thumbnail;
}

} // namespace

void ThumbnailLoader::start(const QStringList &paths, QSize cellDevicePixels)
{
    cancel();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancelled = cancelled;
    // A folder's ".hidden" is read once for all its files, not once per file.
    QString listedFolder;
    QSet<QString> listed;
    const QSet<QString> shared = sharedThumbnailNames(paths);
    for (int i = 0; i < paths.size(); ++i) {
        const QFileInfo info(paths[i]);
        if (i == 0 || info.path() != listedFolder) {
            listedFolder = info.path();
            listed = hiddenNames(listedFolder);
        }
        const bool hidden = isHiddenName(info.fileName(), listed);
        const bool cacheable = hasOwnThumbnail(paths[i], shared);
        m_pool->start([this, cancelled, i, path = paths[i], hidden, cacheable, cellDevicePixels] {
            if (cancelled->load())
                return;
            Thumbnail thumbnail = loadThumbnail(i, path, hidden, cacheable, cellDevicePixels);
            if (cancelled->load())
                return;
            // The loader outlives every worker (its destructor waits for them), and a queued
            // call whose context object is gone is dropped.
            QMetaObject::invokeMethod(
                this,
                [this, cancelled, thumbnail = std::move(thumbnail)] {
                    if (!cancelled->load() && onReady)
                        onReady(thumbnail);
                },
                Qt::QueuedConnection);
        });
    }
}
