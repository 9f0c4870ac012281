// SPDX-License-Identifier: GPL-3.0-or-later
#include "overview/thumbnailstore.h"
#include "overview/thumbgrid.h"
#include "overview/thumbnailloader.h"

#include <QBuffer>
#include <QImageWriter>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <utility>

namespace {

// High enough that a cell's picture looks the same, low enough for a few KB per cell.
constexpr int CompactQuality = 88;

// The pool's priorities: a cell in view that waits for its picture before all else.
constexpr int EncodePriority = 0;
constexpr int RestorePriority = 1;
constexpr int RestoreInViewPriority = 2;

QByteArray encodeCompact(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(CompactQuality);
    // A failed write returns an empty array, discarding whatever the buffer already holds;
    // encode() reads that emptiness as "keep the full image".
    if (!writer.write(image))
        return {};
    return data;
}

QImage decodeCompact(const QByteArray &data)
{
    QImage image = QImage::fromData(data, "JPEG");
    // The conversion gives every restored picture the same pixel format, whatever the JPEG reader
    // chose, for instance for a grey picture.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

ThumbnailStore::ThumbnailStore(QObject *parent) : QObject(parent), m_pool(new QThreadPool(this))
{
    // With 8 cores this gives 4 threads; with 1 core the division yields 0, which is raised to 1.
    m_pool->setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
    m_pool->setObjectName("thumbnail store");
    m_pool->setExpiryTimeout(2000);
}

ThumbnailStore::~ThumbnailStore()
{
    // Tasks not yet started are dropped, then the running ones are waited for: they post their
    // results through `this`, so it must outlive them.
    m_pool->clear();
    m_pool->waitForDone();
}

void ThumbnailStore::reset(int count)
{
    m_pool->clear();
    // Tasks still running report to an old epoch and are dropped.
    ++m_epoch;
    // Dropped tasks never report, and those still running return at the epoch check before they
    // count down, so the count restarts at zero without going negative later.
    m_pending = 0;
    m_entries.assign(std::max(0, count), Entry{});
    m_placeOf.resize(m_entries.size());
    m_slotAt.resize(m_entries.size());
    for (int i = 0; i < count; ++i) {
        m_placeOf[i] = i;
        m_slotAt[i] = i;
    }
    // First 0 and last -1 make an empty range: no place is in view until setView() is called.
    m_first = 0;
    m_last = -1;
}

bool ThumbnailStore::isNear(int place) const
{
    return ViewRange{m_first, m_last}
        .widenedByPages(ThumbnailLoader::PagesAround, count())
        .contains(place);
}

void ThumbnailStore::put(int index, const QImage &image)
{
    if (index < 0 || index >= count())
        return;
    Entry &entry = m_entries[m_slotAt[index]];
    entry.full = image;
    entry.compact.clear();
    // The new version makes a late result for the former picture fail its check. With both flags
    // cleared, the new picture can be encoded at once, even while the old task still runs.
    ++entry.version;
    entry.encoding = false;
    entry.decoding = false;
    scheduleEntry(index);
}

void ThumbnailStore::setView(int firstInView, int lastInView)
{
    // The bounds allow an empty view: in a store of 0 places, first becomes 0 and last becomes -1.
    m_first = std::clamp(firstInView, 0, count());
    m_last = std::clamp(lastInView, -1, count() - 1);
    // The pool's priorities restore the view's own cells before the pages around it.
    for (int place = 0; place < count(); ++place)
        scheduleEntry(place);
}

void ThumbnailStore::scheduleEntry(int place)
{
    const int slot = m_slotAt[place];
    Entry &entry = m_entries[slot];
    if (isNear(place)) {
        // The decoding flag keeps repeated setView() calls during a scroll from starting a second
        // decode of the same entry.
        if (entry.full.isNull() && !entry.compact.isEmpty() && !entry.decoding)
            decode(slot);
        return;
    }
    // Without full pixels a far entry is empty, already compact or with its encoder, so there is
    // nothing to do.
    if (entry.full.isNull())
        return;
    // A far image that was compact before it was restored is let go at once.
    if (!entry.compact.isEmpty())
        entry.full = QImage();
    else if (!entry.encoding)
        encode(slot);
}

void ThumbnailStore::encode(int slot)
{
    Entry &entry = m_entries[slot];
    // Set before the pixels leave the entry: while the worker has them, this flag alone makes
    // contains() answer true.
    entry.encoding = true;
    ++m_pending;
    // The worker holds the only copy of the pixels and lets go of them as soon as they are
    // encoded: a window thread busy drawing may take up the result much later.
    m_pool->start(
        [this, slot, image = std::exchange(entry.full, QImage()), version = entry.version,
         epoch = m_epoch]() mutable {
            QByteArray data = encodeCompact(image);
            // An image that cannot be encoded stays in full.
            if (!data.isEmpty())
                image = QImage();
            QMetaObject::invokeMethod(
                this,
                [this, slot, version, epoch, data = std::move(data),
                 image = std::move(image)]() mutable {
                    if (epoch != m_epoch)
                        return;
                    // Counted down before the version check, because the task of a replaced
                    // picture has ended too; otherwise busy() would stay true.
                    --m_pending;
                    Entry &done = m_entries[slot];
                    if (done.version != version || !done.encoding)
                        return;
                    done.encoding = false;
                    if (data.isEmpty()) {
                        // Returns without scheduleEntry(), which would start the same encode again
                        // at once for a far place. The next setView() or reorder() may try again.
                        done.full = std::move(image);
                        return;
                    }
                    done.compact = std::move(data);
                    // The place is looked up now, since a drop may have moved the slot meanwhile.
                    // If it has become near, this starts the decode.
                    scheduleEntry(m_placeOf[slot]);
                },
                Qt::QueuedConnection);
        },
        EncodePriority);
}

void ThumbnailStore::decode(int slot)
{
    Entry &entry = m_entries[slot];
    const int place = m_placeOf[slot];
    // The priority is settled when the task is queued; a later scroll does not change it.
    const bool inView = place >= m_first && place <= m_last;
    entry.decoding = true;
    ++m_pending;
    // The task takes its own handle on the JPEG bytes, and the entry keeps its compact form. A
    // restored picture that goes far again therefore needs no new encode.
    m_pool->start(
        [this, slot, data = entry.compact, version = entry.version, epoch = m_epoch] {
            QImage image = decodeCompact(data);
            QMetaObject::invokeMethod(
                this,
                [this, slot, version, epoch, image = std::move(image)]() mutable {
                    if (epoch != m_epoch)
                        return;
                    --m_pending;
                    Entry &done = m_entries[slot];
                    if (done.version != version || !done.decoding)
                        return;
                    // Cleared before the checks below, so that a result not taken up leaves the
                    // entry free for another decode.
                    done.decoding = false;
                    const int now = m_placeOf[slot];
                    // Gone far again while it was decoded: it stays compact.
                    if (image.isNull() || !isNear(now))
                        return;
                    done.full = std::move(image);
                    if (onRestored)
                        onRestored(now);
                },
                Qt::QueuedConnection);
        },
        inView ? RestoreInViewPriority : RestorePriority);
}

void ThumbnailStore::reorder(const QList<int> &order)
{
    if (order.size() != count())
        return;
    // The old map is copied because the loop overwrites it while still reading from it.
    const std::vector<int> before = m_slotAt;
    for (int place = 0; place < count(); ++place) {
        // With order {1, 2, 0} and slots {0, 1, 2}, the places now show slots 1, 2 and 0, and slot
        // 0 stands at place 2. Only the size of order is checked: it must name each place exactly
        // once, or the two maps no longer mirror each other.
        m_slotAt[place] = before[order[place]];
        m_placeOf[m_slotAt[place]] = place;
    }
    // A moved picture may have crossed between near and far, so each place is looked at again.
    for (int place = 0; place < count(); ++place)
        scheduleEntry(place);
}

QImage ThumbnailStore::image(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return m_entries[m_slotAt[index]].full;
}

bool ThumbnailStore::contains(int index) const
{
    if (index < 0 || index >= count())
        return false;
    const Entry &entry = m_entries[m_slotAt[index]];
    return !entry.full.isNull() || !entry.compact.isEmpty() || entry.encoding;
}

ThumbnailStore::Usage ThumbnailStore::usage() const
{
    Usage usage;
    // A restored entry counts under both full and compact, as it holds both; one whose pixels are
    // with the encoder counts under neither.
    for (const Entry &entry : m_entries) {
        if (!entry.full.isNull()) {
            ++usage.full;
            usage.fullBytes += entry.full.sizeInBytes();
        }
        if (!entry.compact.isEmpty()) {
            ++usage.compact;
            usage.compactBytes += entry.compact.size();
        }
    }
    return usage;
}
