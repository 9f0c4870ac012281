// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The video renderer: a thread of its own that renders libmpv's frames (software render API)
// into buffers of the target size and hands finished frames over.
//
// Threading. libmpv's update callback only calls requestUpdate(), which wakes the render
// thread; the render thread is the only one that calls mpv_render_*. It never makes a
// synchronous libmpv call, so the core never waits on it. Every frame libmpv offers is
// rendered at once, which keeps libmpv's video output from stalling.
//
// Hand-over. A finished frame becomes latest(); frameReady (given to the constructor) is
// then called on the render thread, at most once until the next takeReadyNotice(), so the
// window thread can queue one presentation at a time without flooding its event queue. The
// window thread may also wait for the next frame directly (waitForFrame()), which is how
// frames keep moving while it sits in a blocking Sleep.
//
// Frames are QImage::Format_RGB32 at the target's device-pixel size with the target's
// device pixel ratio; their pixel buffers are recycled once every copy of a frame is gone, and
// a frame that nobody took is rendered over by the next one.

#include <QDeadlineTimer>
#include <QImage>
#include <QSize>

#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct mpv_render_context;
class FramePool;

struct RenderedFrame
{
    QImage image;
    quint64 serial = 0;     // increases with every frame handed over, never 0 for a frame
    quint64 generation = 0; // the generation of the target it was rendered for
    quint64 offered = 0;    // new frames libmpv had offered when this one was rendered
};

struct RenderStats
{
    quint64 offered = 0;  // new frames libmpv offered
    quint64 rendered = 0; // frames rendered and handed over
};

class MpvRenderer
{
public:
    MpvRenderer(mpv_render_context *context, std::function<void()> frameReady);
    // Stops and joins the render thread; the render context must still exist then.
    ~MpvRenderer();
    MpvRenderer(const MpvRenderer &) = delete;
    MpvRenderer &operator=(const MpvRenderer &) = delete;

    // Sets the size (device pixels) to render at and a generation that tags the frames made
    // for it, and renders the current frame again at that size. An empty size renders into
    // a scratch buffer that is not handed over (libmpv still needs every frame consumed).
    void setTarget(QSize devicePixels, qreal devicePixelRatio, quint64 generation);

    // From libmpv's update callback, on any thread: wakes the render thread, nothing else.
    void requestUpdate();

    [[nodiscard]] RenderedFrame latest() const;
    [[nodiscard]] RenderStats stats() const;
    // New frames libmpv has offered since the renderer started (not re-renders).
    [[nodiscard]] quint64 offeredFrames() const;
    // Waits until a frame with a serial above `serial` is handed over, or the deadline.
    [[nodiscard]] bool waitForFrame(quint64 serial, QDeadlineTimer deadline) const;
    // Re-arms the frameReady notice; returns whether one was pending.
    bool takeReadyNotice();

private:
    void run();
    void render(QSize size, qreal dpr, quint64 generation, bool handOver);
    // With no target: the last frame and the spare buffer are let go.
    void releaseFrames();
    // The last frame of `size` when nobody but the renderer holds it, taken out of m_latest;
    // else a null image.
    [[nodiscard]] QImage takeUnclaimedFrame(QSize size);

    mpv_render_context *m_context;
    std::function<void()> m_frameReady;
    std::shared_ptr<FramePool> m_pool;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_wake;      // render thread: work to do
    mutable std::condition_variable m_published; // waiters: a frame was handed over
    bool m_quit = false;
    bool m_updatePending = false;
    bool m_targetDirty = false;
    bool m_noticePending = false;
    QSize m_size;
    qreal m_dpr = 1;
    quint64 m_generation = 0;
    RenderedFrame m_latest;
    // m_latest's frame was taken to be rendered over (see takeUnclaimedFrame).
    bool m_overwriting = false;
    RenderStats m_stats;
    // Frames rendered while there is no target go here (16 x 16 pixels).
    alignas(64) std::array<uchar, 16 * 16 * 4> m_scratch{};
    std::thread m_thread;
};
