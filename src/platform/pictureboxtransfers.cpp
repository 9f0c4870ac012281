// SPDX-License-Identifier: GPL-3.0-or-later
// PictureBox's block transfers: BitBlt and StretchBlt, clipped to the source picture, batched,
// and drawn either into the persistent image or into the screen layer at the next frame.

#include "platform/picturebox.h"

#include <QCoreApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

void PictureBox::BitBlt(int x, int y, int width, int height, const PictureBox &source, int sourceX,
                        int sourceY)
{
    const BlockTransfer transfer{x, y, width, height, sourceX, sourceY, width, height, false};
    BlockTransfers(source, std::span(&transfer, 1));
}

void PictureBox::StretchBlt(int x, int y, int width, int height, const PictureBox &source,
                            int sourceX, int sourceY, int sourceWidth, int sourceHeight)
{
    const BlockTransfer transfer{x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, true};
    BlockTransfers(source, std::span(&transfer, 1));
}

namespace {

// A transfer clipped to its source picture: the destination in logical pixels (shrunk in
// proportion to what the clipping took from the source) and the source in its device pixels.
struct ClippedTransfer
{
    QRectF to;
    QRectF from;
};

std::optional<ClippedTransfer> clipTransfer(const BlockTransfer &t, QSize sourceSize,
                                            qreal sourceDpr)
{
    const int sourceWidth = t.stretch ? t.sourceWidth : t.width;
    const int sourceHeight = t.stretch ? t.sourceHeight : t.height;
    if (t.width <= 0 || t.height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return std::nullopt;
    // QRectF holds any int position and size without overflow.
    const QRectF dest(t.x, t.y, t.width, t.height);
    const QRectF sourceRect(t.sourceX, t.sourceY, sourceWidth, sourceHeight);
    const QRectF clip = sourceRect & QRectF(QPointF(0, 0), QSizeF(sourceSize));
    if (clip.isEmpty())
        return std::nullopt;
    const double kx = dest.width() / sourceRect.width();
    const double ky = dest.height() / sourceRect.height();
    const QRectF to(dest.x() + (clip.x() - sourceRect.x()) * kx,
                    dest.y() + (clip.y() - sourceRect.y()) * ky, clip.width() * kx,
                    clip.height() * ky);
    const QRectF from(clip.x() * sourceDpr, clip.y() * sourceDpr, clip.width() * sourceDpr,
                      clip.height() * sourceDpr);
    return ClippedTransfer{to, from};
}

bool isWhole(const QRectF &r)
{
    return r.x() == std::floor(r.x()) && r.y() == std::floor(r.y()) &&
           r.width() == std::floor(r.width()) && r.height() == std::floor(r.height());
}

// Transfers of more pixels than this are spread over threads.
constexpr qint64 kParallelPixels = 1 << 18;

// Waiting transfers are dropped when a later one of at least this many pixels covers them.
constexpr qint64 kWorthDropping = 1 << 14;
// How many waiting transfers back a new one looks for those it covers: more than one step of
// the largest grid of boxes (11 × 11).
constexpr std::size_t kDropLookBack = 128;

// Runs work(first, end) over the rows 0 to rows - 1, split into bands on the threads of a
// pool of our own (never Qt's global one) when there are many pixels; the calling thread
// takes the first band and returns when all are done.
void forRowBands(int rows, qint64 pixels, const std::function<void(int, int)> &work)
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool(QCoreApplication::instance());
        made->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 7));
        return made;
    }();
    const int bands = pixels < kParallelPixels
                          ? 1
                          : int(std::min<qint64>({pool->maxThreadCount() + 1, rows,
                                                  pixels / (kParallelPixels / 2)}));
    if (bands <= 1) {
        work(0, rows);
        return;
    }
    QSemaphore done;
    for (int band = 1; band < bands; ++band)
        pool->start([&, band] {
            work(rows * band / bands, rows * (band + 1) / bands);
            done.release();
        });
    work(0, rows / bands);
    done.acquire(bands - 1);
}

// Copies `from` (device pixels of `source`) to `to` (device pixels of `target`, the same size)
// row by row, clipped to both. Both images are 32 bits per pixel and distinct.
void copyRows(QImage &target, const QRect &to, const QImage &source, const QRect &from)
{
    const QPoint offset = from.topLeft() - to.topLeft();
    const QRect read = (to & target.rect()).translated(offset) & source.rect();
    if (read.isEmpty())
        return;
    const QRect write = read.translated(-offset);
    const std::size_t bytes = std::size_t(write.width()) * 4;
    uchar *targetBits = target.bits();
    const uchar *sourceBits = source.constBits();
    const qsizetype targetStride = target.bytesPerLine();
    const qsizetype sourceStride = source.bytesPerLine();
    const auto copy = [&](int first, int end) {
        for (int row = first; row < end; ++row)
            std::memcpy(targetBits + (write.y() + row) * targetStride + write.x() * 4,
                        sourceBits + (read.y() + row) * sourceStride + read.x() * 4, bytes);
    };
    const qint64 pixels = qint64(write.width()) * write.height();
    if (pixels < kParallelPixels)
        copy(0, write.height());
    else
        forRowBands(write.height(), pixels, copy);
}

// Draws `from` (device pixels of `source`) into `to` (device pixels of `target`) repeating or
// dropping whole pixels, each target pixel taking the source pixel under its centre. Both
// images are 32 bits per pixel and distinct.
void scaleNearest(QImage &target, const QRect &to, const QImage &source, const QRectF &from)
{
    const QRect inside = to & target.rect();
    if (inside.isEmpty())
        return;
    const double kx = from.width() / to.width();
    const double ky = from.height() / to.height();
    const auto sample = [](double position, double low, double high) {
        return int(std::clamp(std::floor(position), std::ceil(low), std::ceil(high) - 1));
    };
    const double lowX = std::max(0.0, from.left());
    const double highX = std::min(double(source.width()), from.right());
    const double lowY = std::max(0.0, from.top());
    const double highY = std::min(double(source.height()), from.bottom());
    if (highX <= lowX || highY <= lowY)
        return;
    std::vector<int> columns(std::size_t(inside.width()));
    for (int c = 0; c < inside.width(); ++c)
        columns[std::size_t(c)] =
            sample(from.x() + (inside.x() + c - to.x() + 0.5) * kx, lowX, highX);
    forRowBands(inside.height(), qint64(inside.width()) * inside.height(), [&](int first, int end) {
        int previous = -1;
        for (int row = first; row < end; ++row) {
            const int y = inside.y() + row;
            auto *line = reinterpret_cast<QRgb *>(target.scanLine(y)) + inside.x();
            const int sourceRow = sample(from.y() + (y - to.y() + 0.5) * ky, lowY, highY);
            if (sourceRow == previous) {
                // A repeated row is the row above once more.
                std::memcpy(
                    line, reinterpret_cast<const QRgb *>(target.constScanLine(y - 1)) + inside.x(),
                    std::size_t(inside.width()) * 4);
                continue;
            }
            const auto *pixels = reinterpret_cast<const QRgb *>(source.constScanLine(sourceRow));
            for (int c = 0; c < inside.width(); ++c)
                line[c] = pixels[columns[std::size_t(c)]];
            previous = sourceRow;
        }
    });
}

// Small transfers that scale keep the painter's own sampling; the large ones of the effects
// take the threads.
bool isLargeStretch(const QRect &deviceTo)
{
    return qint64(deviceTo.width()) * deviceTo.height() >= kParallelPixels;
}

} // namespace

void PictureBox::drawSmoothly(QImage &target, const QRectF &dest, const QImage &picture)
{
    const qreal dpr = target.devicePixelRatio();
    const QRect rows =
        QRectF(dest.topLeft() * dpr, dest.size() * dpr).toAlignedRect() & target.rect();
    if (rows.isEmpty())
        return;
    // Each band paints through an image of its own over the target's rows: a painter per
    // image, the pixels shared. The target is detached here, before the threads write to it.
    uchar *bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    forRowBands(rows.height(), qint64(rows.width()) * rows.height(), [&](int first, int end) {
        const int top = rows.top() + first;
        QImage band(bits + top * stride, target.width(), end - first, stride, target.format());
        band.setDevicePixelRatio(dpr);
        QPainter painter(&band);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(dest.translated(0, -top / dpr), picture, QRectF(picture.rect()));
    });
}

std::optional<PictureBox::QueuedTransfer>
PictureBox::placeTransfer(const PictureBox &source, const BlockTransfer &transfer,
                          qreal targetDpr) const
{
    const std::optional<ClippedTransfer> clipped =
        clipTransfer(transfer, source.size(), source.m_image.devicePixelRatio());
    if (!clipped)
        return std::nullopt;
    const QRectF aligned = alignToDevice(clipped->to, targetDpr);
    if (aligned.isEmpty())
        return std::nullopt;
    return QueuedTransfer{source.m_image,
                          QRectF(aligned.topLeft() * targetDpr, aligned.size() * targetDpr).toRect(),
                          aligned, clipped->from,
                          transfer.stretch && m_stretchMode == StretchMode::Smooth};
}

void PictureBox::BlockTransfers(const PictureBox &source, std::span<const BlockTransfer> transfers)
{
    if (transfers.empty() || !source.ensureImage())
        return;
    if (!m_autoRedraw && &source != this) {
        queueTransfers(source, transfers);
        return;
    }
    QImage *target = drawingTarget();
    if (!target)
        return;
    // Detached now, so that a screen layer still sharing the persistent image is written on
    // its own and the source pixels read below stay put.
    if (!m_autoRedraw)
        detachScreenLayer();
    (void)target->bits();
    const qreal targetDpr = target->devicePixelRatio();
    const bool sameBuffer = source.m_image.constBits() == target->constBits();
    std::optional<QPainter> painter;
    for (const BlockTransfer &transfer : transfers) {
        std::optional<QueuedTransfer> item = placeTransfer(source, transfer, targetDpr);
        if (!item)
            continue;
        if (sameBuffer) {
            // A copy within one buffer reads from a snapshot of the source rectangle.
            item->source = source.m_image.copy(item->from.toAlignedRect());
            item->from = QRectF(item->source.rect());
        }
        drawTransfer(*target, painter, *item);
        changed(item->to);
    }
}

void PictureBox::queueTransfers(const PictureBox &source, std::span<const BlockTransfer> transfers)
{
    if (!ensureImage())
        return;
    const qreal targetDpr = m_image.devicePixelRatio();
    const QRect deviceBounds(QPoint(0, 0), m_image.size());
    for (const BlockTransfer &transfer : transfers) {
        std::optional<QueuedTransfer> item = placeTransfer(source, transfer, targetDpr);
        if (!item)
            continue;
        const QRect covers = item->deviceTo & deviceBounds;
        if (covers.isEmpty())
            continue;
        // The last waiting transfers are the ones a sweep or a growing box paints over: the
        // step before, which for a grid of growing boxes lies a whole grid back. Small pieces
        // are not worth the search.
        const bool large = qint64(covers.width()) * covers.height() >= kWorthDropping;
        const std::size_t look = large ? std::min<std::size_t>(m_queued.size(), kDropLookBack) : 0;
        for (std::size_t i = m_queued.size() - look; i < m_queued.size(); ++i)
            if (covers.contains(m_queued[i].deviceTo & deviceBounds))
                m_queued[i].dropped = true;
        m_queued.push_back(std::move(*item));
    }
    // Their parts are marked for repainting once they are drawn.
    if (!m_queued.empty())
        scheduleFlush();
}

void PictureBox::dropScreenLayer()
{
    // Its memory is kept for the next screen layer when nothing else holds it.
    if (!m_screen.isNull() && m_screen.isDetached() && m_screen.constBits() != m_image.constBits())
        m_spareScreen = std::move(m_screen);
    m_screen = QImage();
    m_queued.clear();
}

QImage PictureBox::copyOnThreads(const QImage &image, QImage memory)
{
    QImage own = memory.size() == image.size() && memory.format() == image.format() &&
                         memory.isDetached()
                     ? std::move(memory)
                     : QImage(image.size(), image.format());
    if (own.isNull())
        return own;
    own.setDevicePixelRatio(image.devicePixelRatio());
    own.setDotsPerMeterX(image.dotsPerMeterX());
    own.setDotsPerMeterY(image.dotsPerMeterY());
    if (image.depth() == 32)
        copyRows(own, own.rect(), image, image.rect());
    else
        own = image.copy();
    return own;
}

bool PictureBox::copyToSurface(QPainter &painter, const QRegion &region, const QImage &visible)
{
    QPaintEngine *engine = painter.paintEngine();
    QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
    const QTransform toDevice = painter.deviceTransform();
    if (!device || device->devType() != QInternal::Image || visible.depth() != 32 ||
        visible.devicePixelRatio() != 1 || toDevice.type() > QTransform::TxTranslate)
        return false;
    auto *surface = static_cast<QImage *>(device);
    if (surface->format() != QImage::Format_RGB32 || surface->devicePixelRatio() != 1)
        return false;
    // Only what the painter may draw: the region, less what boxes above this one cover.
    const QPoint offset(qRound(toDevice.dx()), qRound(toDevice.dy()));
    QRegion allowed = (region & visible.rect()).translated(offset);
    if (!engine->systemClip().isEmpty())
        allowed &= engine->systemClip();
    for (const QRect &rect : allowed)
        copyRows(*surface, rect, visible, rect.translated(-offset));
    return true;
}

void PictureBox::detachScreenLayer()
{
    if (m_screen.constBits() != m_image.constBits())
        return;
    // The screen layer's own copy of the persistent image, made into the memory of the last
    // screen layer where it fits.
    QImage own = copyOnThreads(m_image, std::exchange(m_spareScreen, QImage()));
    if (!own.isNull())
        m_screen = std::move(own);
}

void PictureBox::runQueuedTransfers()
{
    if (m_queued.empty())
        return;
    // Taken first: drawing may not come back here, but nothing must see a half-run queue.
    std::vector<QueuedTransfer> queued;
    queued.swap(m_queued);
    if (!ensureImage())
        return;
    QImage *target = screenLayer();
    detachScreenLayer();
    (void)target->bits();
    std::optional<QPainter> painter;
    for (const QueuedTransfer &item : queued) {
        if (item.dropped)
            continue;
        drawTransfer(*target, painter, item);
        (void)markDirty(item.to);
    }
    // The vector's storage is kept for the next frame's transfers.
    queued.clear();
    if (m_queued.empty())
        m_queued.swap(queued);
}

void PictureBox::drawTransfer(QImage &target, std::optional<QPainter> &painter,
                              const QueuedTransfer &item)
{
    const bool sameDepth = target.depth() == 32 && item.source.depth() == 32;
    if (sameDepth && item.deviceTo.size() == item.from.size() && isWhole(item.from)) {
        copyRows(target, item.deviceTo, item.source, item.from.toRect());
        return;
    }
    if (sameDepth && !item.smooth && isLargeStretch(item.deviceTo)) {
        scaleNearest(target, item.deviceTo, item.source, item.from);
        return;
    }
    if (!painter) {
        painter.emplace(&target);
        painter->setCompositionMode(QPainter::CompositionMode_Source);
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform, item.smooth);
    painter->drawImage(item.to, item.source, item.from);
}
