// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// ThumbnailLoader: the overview's thumbnails read and decoded on all cores, what is in view
// first.
//
// A load. start() takes every file of a build, the size of a cell and the places in view. The
// loader's own threads, one per core, take the files one at a time in this order:
//   1. the places in view, in list order;
//   2. then the pages around the view (PagesAround pages of the view's size below it and above
//      it), nearest first: the page below, the page above, the second below, ...;
//   3. then every other file, in list order.
// setView() moves the work to a new view at once (a scroll): the next file a thread takes is
// the new view's, whatever was queued before. Files already being read finish, and their
// results come as usual; no thread starts on an old page while a file in view waits, so a
// scroll never waits for more than the files in the threads' hands. restart() begins a new
// load of the same files at another cell size (a zoom): every file comes again at the new size.
//
// A file's work. Its date of last change and whether it is hidden (locked: its folder's
// ".hidden", read once per folder when the load starts); then its picture:
//   - the cached bitmap in "Mini" when the file has a bitmap of its own (overview/thumbgrid.h)
//     and it can be read, brought to the cell's size on the worker (a smooth filter), so that
//     it is handed on at the cell's size. A bitmap that cannot be read counts as missing: the
//     thumbnail is made anew from the file. With setRedrawSmallerBitmaps(true) (the scrolling
//     grid, whose bitmaps are all of its default cell size) a bitmap smaller than the cell in
//     either direction (the cells were zoomed beyond it) counts as missing too; without it
//     (the grid of a few pictures, whose cells change with their number) every readable
//     bitmap is stretched over its cell, as it always was.
//   - else for a picture the picture upright at the size of its place in the cell, placed
//     there by the aspect rule: a camera's embedded EXIF thumbnail where it has the picture's
//     own aspect and covers that place (pictures/exifthumbnail.h says what guards it), else
//     the picture decoded (pictures/picturedecoder.h: the DCT scale the cell needs or a HEIF
//     file's embedded thumbnail, then the area filter);
//   - else, for a video, nothing: its first frame comes from the media commands, which belong
//     to the window thread and take one video at a time.
// The loader never writes the cache. The window does (Form2), for the thumbnails it drew from
// their files: in the grid of a few pictures at the cell's size as it always did, in the
// scrolling grid only while its cells are at the default size, so that every bitmap it writes
// there is of the default cell size whatever the zoom was.
//
// Results. onReady runs on the loader's thread (the window thread) once for every place of a
// load, in whatever order the workers finish; the caller draws them in its own order. A
// picture that cannot be read (a damaged JPEG) comes back with a null image. Thumbnail::index
// is the place the file stands at when the result is delivered: reorder() tells the loader of
// a drop, so that results still to come land on the file's new place. A queued result is a
// small image (a cell's worth of pixels); onReady is the only thing the window thread runs,
// and the loader never makes it wait on a worker.
//
// Back-pressure. setPaused(true) lets no worker start another file of the current load until
// setPaused(false) (a window that cannot draw as fast as the files come keeps few results
// waiting); the files in the workers' hands finish and come as usual. A new load starts
// unpaused; cancel() ends a pause.
//
// cancel() drops the files not yet started and every result still to come; the workers in the
// middle of a file finish it unseen. The destructor cancels and waits for them, so no worker
// outlives the loader.
//
// The decode seam. setDecoder() replaces the picture decode (the default is the embedded
// thumbnail, else a PictureDecoder per worker thread, decodeForBox); tests count and delay the
// calls with it. It is called on the workers, several at a time, and must be reentrant.

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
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
        Cache,   // the cached bitmap at the cell's size, to be stretched over the whole cell
        Picture, // the picture, at the size of its place inside the cell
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

// A picture decoded upright at the size of its place in a box of `boxDevicePixels`; null
// when it cannot be read.
using ThumbnailDecoder = std::function<QImage(const QString &path, QSize boxDevicePixels)>;

class ThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    // How many pages of the view's size below and above it come before the rest.
    static constexpr int PagesAround = 2;

    explicit ThumbnailLoader(QObject *parent);
    ~ThumbnailLoader() override;

    // Loads `paths` (place i is paths[i]) for cells of `cellDevicePixels`, the places
    // firstInView to lastInView (inclusive, clamped to the list) first. A running load is
    // cancelled first. An empty view (last before first) loads in list order.
    void start(const QStringList &paths, QSize cellDevicePixels, int firstInView, int lastInView);
    // The places now in view; the work moves there at once. Places outside the list are
    // clamped; nothing happens without a load.
    void setView(int firstInView, int lastInView);
    // A new load of the same files (in their current order) at `cellDevicePixels`, view first.
    void restart(QSize cellDevicePixels, int firstInView, int lastInView);
    // A drop moved the files: order[k] is the place, before the drop, of the file that stands
    // at place k after it (overview/droporder.h). Results still to come carry the new places.
    void reorder(const QList<int> &order);
    void setPaused(bool paused);
    void cancel();

    // True while files of the current load are still to be delivered.
    [[nodiscard]] bool loading() const;
    // The cell size of the current load, in device pixels.
    [[nodiscard]] QSize cellDevicePixels() const { return m_cell; }

    // Whether a cached bitmap smaller than the cell is made anew from its file, for the loads
    // that start after it; false by default.
    void setRedrawSmallerBitmaps(bool redraw) { m_redrawSmallerBitmaps = redraw; }
    // Replaces the picture decode for the loads that start after it; an empty function
    // brings the default back.
    void setDecoder(ThumbnailDecoder decoder);
    // The cells' colour, that the default decode lays a transparent picture onto (black until
    // it is set), for the loads that start after it.
    void setBackground(const QColor &background) { m_background = background; }
    // The number of worker threads (default: one per core).
    void setThreadCount(int threads);

    std::function<void(const Thumbnail &)> onReady;

private:
    struct Load;
    void deliver(const std::shared_ptr<Load> &load, Thumbnail thumbnail);
    void startWorkers();

    QThreadPool *m_pool = nullptr;
    ThumbnailDecoder m_decoder;
    QColor m_background = Qt::black;
    bool m_redrawSmallerBitmaps = false;
    QStringList m_paths;
    QSize m_cell;
    // Shared with the workers of the current load; cancelled with it.
    std::shared_ptr<Load> m_load;
};
