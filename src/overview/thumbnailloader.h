#pragma once

// ThumbnailLoader: the overview's thumbnails read and decoded on all cores.
//
// start() hands every file of a build to a thread pool of the loader's own, one thread per
// core. Whether a file is hidden (locked) is looked up in its folder's ".hidden", read once
// when the load starts. A worker looks at one file: its date of last change, then its
// picture: the cached bitmap in "Mini" when there is one that can be read and the file has a
// bitmap of its own (overview/thumbgrid.h), else for a picture the picture decoded upright at
// the cell's size (pictures/picturedecoder.h: the DCT scale the cell needs, or a HEIF file's
// embedded thumbnail, then the area filter),
// placed by the aspect rule. Videos are noted:
// their first frame comes from the media commands, which belong to the window thread and
// take one video at a time.
//
// Results come back on the loader's thread (the window thread) through onReady, each file
// once, in whatever order the workers finish; the caller draws them in its own order. A
// picture that cannot be read (a damaged JPEG) comes back with a null image.
//
// cancel() drops the files not yet started and every result still to come; the workers in the
// middle of a file finish it unseen. The destructor cancels and waits for them, so no worker
// outlives the loader.

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QThreadPool;

struct Thumbnail
{
    enum class Source
    {
        Cache,   // the cached bitmap, to be stretched over the whole cell
        Picture, // the JPEG, at its size inside the cell
        Video,   // nothing read: the window thread takes its first frame
    };
    int index = -1;
    Source source = Source::Video;
    // Null when the file could not be read.
    QImage image;
    QDateTime modified;
    bool hidden = false;
    // False for a file whose base name another file of the list has: it has no bitmap of its
    // own in "Mini" (sharedThumbnailNames, overview/thumbgrid.h), so none is read or saved.
    bool cacheable = true;
};

class ThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    explicit ThumbnailLoader(QObject *parent);
    ~ThumbnailLoader() override;

    // Loads `paths` (index i is paths[i]) for cells of `cellDevicePixels` whose background is
    // `background` (a transparent picture is laid onto it); a running load is cancelled first.
    void start(const QStringList &paths, QSize cellDevicePixels, const QColor &background);
    void cancel();

    std::function<void(const Thumbnail &)> onReady;

private:
    QThreadPool *m_pool = nullptr;
    // Shared with the workers of the current load; set when it is cancelled.
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};
