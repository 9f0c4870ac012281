// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mpvrenderer.h"

#include <mpv/render.h>

#include <cstdlib>

namespace {

// libmpv's software renderer takes its fast paths for 64-byte aligned rows.
constexpr size_t kAlignment = 64;

size_t alignedStride(int width)
{
    const size_t bytes = size_t(width) * 4;
    return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

struct AlignedFree
{
    void operator()(uchar *p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uchar, AlignedFree>;

} // namespace

// Pixel buffers of one size: the buffer of a frame released everywhere is kept as the spare
// for the next one.
// Frames hold a reference to the pool, so a frame may outlive its renderer.
class FramePool : public std::enable_shared_from_this<FramePool>
{
public:
    // The spare buffer for a frame of `size`, or nullptr when there is none.
    Buffer takeSpare(QSize size)
    {
        std::lock_guard lock(m_mutex);
        if (size != m_size) {
            m_spare.reset();
            m_size = size;
        }
        return std::move(m_spare);
    }

    // A new buffer for a frame of `size`, or nullptr when memory runs out.
    static Buffer allocate(QSize size)
    {
        const size_t bytes = alignedStride(size.width()) * size_t(size.height());
        return Buffer(static_cast<uchar *>(std::aligned_alloc(kAlignment, bytes)));
    }

    // Lets go of the spare buffer: no frames of this size are wanted for now.
    void dropSpare()
    {
        std::lock_guard lock(m_mutex);
        m_spare.reset();
        m_size = QSize();
    }

    // Wraps a rendered buffer as a frame that gives the buffer back when its last copy goes.
    QImage wrap(Buffer buffer, QSize size)
    {
        auto *ticket = new Ticket{shared_from_this(), size, buffer.get()};
        uchar *pixels = buffer.release();
        return QImage(pixels, size.width(), size.height(), qsizetype(alignedStride(size.width())),
                      QImage::Format_RGB32, &FramePool::giveBack, ticket);
    }

private:
    struct Ticket
    {
        std::shared_ptr<FramePool> pool;
        QSize size;
        uchar *pixels;
    };

    static void giveBack(void *info)
    {
        std::unique_ptr<Ticket> ticket(static_cast<Ticket *>(info));
        Buffer buffer(ticket->pixels);
        std::lock_guard lock(ticket->pool->m_mutex);
        // Keep one spare of the current size, which is all the steady turn of frames needs
        // (one shown, one rendered into); the rest goes back to the system, as each frame of
        // a full-screen video is megabytes.
        if (ticket->size == ticket->pool->m_size && !ticket->pool->m_spare)
            ticket->pool->m_spare = std::move(buffer);
    }

    std::mutex m_mutex;
    QSize m_size;
    Buffer m_spare;
};

MpvRenderer::MpvRenderer(mpv_render_context *context, std::function<void()> frameReady)
    : m_context(context), m_frameReady(std::move(frameReady)),
      m_pool(std::make_shared<FramePool>()), m_thread([this] { run(); })
{
}

MpvRenderer::~MpvRenderer()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void MpvRenderer::setTarget(QSize devicePixels, qreal devicePixelRatio, quint64 generation)
{
    {
        std::lock_guard lock(m_mutex);
        m_size = devicePixels;
        m_dpr = devicePixelRatio;
        m_generation = generation;
        m_targetDirty = true;
    }
    m_wake.notify_all();
}

void MpvRenderer::requestUpdate()
{
    {
        std::lock_guard lock(m_mutex);
        m_updatePending = true;
    }
    m_wake.notify_all();
}

RenderedFrame MpvRenderer::latest() const
{
    // While the last frame is rendered over, the next one is a render away: waited for, so
    // that a frame is there whenever one was.
    std::unique_lock lock(m_mutex);
    m_published.wait(lock, [this] { return !m_overwriting; });
    return m_latest;
}

RenderStats MpvRenderer::stats() const
{
    std::lock_guard lock(m_mutex);
    return m_stats;
}

quint64 MpvRenderer::offeredFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_stats.offered;
}

bool MpvRenderer::waitForFrame(quint64 serial, QDeadlineTimer deadline) const
{
    std::unique_lock lock(m_mutex);
    return m_published.wait_until(lock, deadline.deadline<std::chrono::steady_clock>(),
                                  [&] { return m_latest.serial > serial; });
}

bool MpvRenderer::takeReadyNotice()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_noticePending, false);
}

void MpvRenderer::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || m_updatePending || m_targetDirty; });
        if (m_quit)
            return;
        const bool update = std::exchange(m_updatePending, false);
        const bool retarget = std::exchange(m_targetDirty, false);
        const QSize size = m_size;
        const qreal dpr = m_dpr;
        const quint64 generation = m_generation;
        lock.unlock();
        const bool newFrame =
            update && (mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME);
        if (newFrame) {
            std::lock_guard counting(m_mutex);
            ++m_stats.offered;
        }
        if (retarget && size.isEmpty())
            releaseFrames();
        if (newFrame || retarget)
            render(size, dpr, generation, !size.isEmpty());
        lock.lock();
    }
}

void MpvRenderer::releaseFrames()
{
    // Between videos the last frame and the spare would keep two frames of the screen's size
    // alive (8 MB each at 1920 x 1080) through the pictures that follow.
    {
        std::lock_guard lock(m_mutex);
        m_latest.image = QImage();
    }
    m_pool->dropSpare();
}

QImage MpvRenderer::takeUnclaimedFrame(QSize size)
{
    std::lock_guard lock(m_mutex);
    // Only the renderer holds it: no one can take a copy any more once it is out of m_latest.
    if (m_latest.image.size() != size || !m_latest.image.isDetached())
        return {};
    m_overwriting = true;
    return std::exchange(m_latest.image, QImage());
}

void MpvRenderer::render(QSize size, qreal dpr, quint64 generation, bool handOver)
{
    const QSize target = handOver ? size : QSize(16, 16);
    Buffer buffer;
    // Frames go at most into two buffers, the one shown and the one rendered into: with no
    // spare, the last frame is rendered into again when no one took it (the new frame would
    // have replaced it unseen anyway) rather than into a third buffer of megabytes.
    QImage unclaimed;
    uchar *pixels = m_scratch.data();
    if (handOver) {
        buffer = m_pool->takeSpare(target);
        if (!buffer)
            unclaimed = takeUnclaimedFrame(target);
        if (!buffer && unclaimed.isNull())
            buffer = FramePool::allocate(target);
        pixels = unclaimed.isNull() ? buffer.get() : unclaimed.bits();
        if (!pixels)
            return;
    }
    int sizeParam[2] = {target.width(), target.height()};
    size_t stride = alignedStride(target.width());
    char format[] = "bgr0";
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, sizeParam}, {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride}, {MPV_RENDER_PARAM_SW_POINTER, pixels},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const bool ok = mpv_render_context_render(m_context, params) >= 0;
    if (!handOver)
        return;
    if (!ok) {
        // The frame taken back stays the last one.
        if (!unclaimed.isNull()) {
            {
                std::lock_guard lock(m_mutex);
                if (m_latest.image.isNull())
                    m_latest.image = std::move(unclaimed);
                m_overwriting = false;
            }
            m_published.notify_all();
        }
        return;
    }
    QImage image =
        unclaimed.isNull() ? m_pool->wrap(std::move(buffer), target) : std::move(unclaimed);
    image.setDevicePixelRatio(dpr);
    bool notify = false;
    {
        std::lock_guard lock(m_mutex);
        m_latest =
            RenderedFrame{std::move(image), m_latest.serial + 1, generation, m_stats.offered};
        m_overwriting = false;
        ++m_stats.rendered;
        notify = !std::exchange(m_noticePending, true);
    }
    m_published.notify_all();
    if (notify && m_frameReady)
        m_frameReady();
}
