// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// ThumbnailStore: the overview's thumbnails in memory, in full near the view and compact far
// from it, so that memory stays bounded however many files the folder holds.
//
// What it holds. One image per place of the grid (0 to count - 1): whatever the window draws
// that place's cell from (a thumbnail of the loader, overview/thumbnailloader.h, or a video's
// first frame). The window keeps no other copy of the pixels of a cell out of view; the cells
// it shows are drawn from image().
//
// Near and far. setView() says which places are in view. The places in view and
// ThumbnailLoader::PagesAround pages of the view's size below and above it are near; every
// other place is far. A near image is held in full. A far one is encoded on a worker thread
// into a small JPEG held in memory (a few KB for a cell of the default size instead of the
// 30 KB of its pixels); the full image goes with the encode, whose worker lets go of it once
// it is encoded, so image() is null from the put on (an image that cannot be encoded comes
// back in full). When a far place comes
// near again (a scroll), its JPEG is decoded on a worker, the places in view first, and
// onRestored(index) tells the window that image(index) is there again, so that it draws the
// cell. Until then image(index) is null and the window shows the cell empty.
//
// Threads. Everything is called on the window thread and onRestored runs there. put(),
// setView() and image() never wait on a worker: encodes and decodes run on the store's own
// threads (half the cores, at least one), and their results are taken up by queued calls that
// only swap a pointer. An image replaced or reset while its encode or decode runs keeps the
// newer one; the late result is dropped.
//
// The JPEG is lossy at a quality where a cell's picture shows no difference; a cell drawn back
// from it is for the screen only, never written to "Mini".

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>

#include <functional>
#include <vector>

class QThreadPool;

class ThumbnailStore : public QObject
{
    Q_OBJECT
public:
    explicit ThumbnailStore(QObject *parent);
    ~ThumbnailStore() override;

    // Empties the store for `count` places, none in view (a new build, or a zoom).
    void reset(int count);
    // The image of place `index` (replacing what it had). Held in full while the place is
    // near, else made compact. Indexes outside the store are ignored.
    void put(int index, const QImage &image);
    // The places firstInView to lastInView (inclusive) are in view now.
    void setView(int firstInView, int lastInView);
    // A drop moved the pictures: order[k] is the place, before the drop, of the picture that
    // stands at place k after it (overview/droporder.h). The images travel with them.
    void reorder(const QList<int> &order);

    // The full image of place `index`; null when it has none yet, or it is compact or being
    // restored.
    [[nodiscard]] QImage image(int index) const;
    // Whether place `index` has an image, full, compact or being made compact.
    [[nodiscard]] bool contains(int index) const;
    [[nodiscard]] int count() const { return static_cast<int>(m_entries.size()); }

    // What the store holds, for tests and benchmarks.
    struct Usage
    {
        int full = 0;
        qint64 fullBytes = 0;
        int compact = 0;
        qint64 compactBytes = 0;
    };
    [[nodiscard]] Usage usage() const;
    // True while encodes or decodes are under way.
    [[nodiscard]] bool busy() const { return m_pending > 0; }

    // Runs on the window thread when the full image of a near place is back.
    std::function<void(int index)> onRestored;

private:
    struct Entry
    {
        QImage full;
        QByteArray compact;
        // Counts the changes of the entry, so that a late worker result for an older image is
        // dropped.
        quint64 version = 0;
        bool encoding = false;
        bool decoding = false;
    };
    [[nodiscard]] bool isNear(int place) const;
    // Starts what the entry at `place` needs now: an encode for a far full one, a decode for a
    // near compact one.
    void scheduleEntry(int place);
    void encode(int slot);
    void decode(int slot);

    QThreadPool *m_pool = nullptr;
    // The entries stay in their slots; a drop moves only the maps between slots and places,
    // so that a worker's result finds its entry by its slot.
    std::vector<Entry> m_entries;
    std::vector<int> m_placeOf;
    std::vector<int> m_slotAt;
    int m_first = 0;
    int m_last = -1;
    int m_pending = 0;
    // Counts resets; results for an earlier content of the store are dropped.
    quint64 m_epoch = 0;
};
