// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing of the transition effects: the geometry comes from show/effectgeometry.h, this
// file carries it out on the picture boxes with the pacing of Timer2.

#include "show/transition.h"

#include "platform/events.h"
#include "platform/picturebox.h"
#include "platform/timer.h"
#include "platform/virtualtime.h"

#include <QElapsedTimer>
#include <QScreen>

#include <array>

#include <span>

namespace {

// Sets the fields of `geometry` that the step names, in one placement of the box.
void place(PictureBox *box, const BoxGeometry &geometry)
{
    if (geometry.isEmpty())
        return;
    box->Move(geometry.left.value_or(box->Left()), geometry.top.value_or(box->Top()),
              geometry.width.value_or(box->Width()), geometry.height.value_or(box->Height()));
}

// What an effect changes reaches the screen right after its steps, at most once per display
// frame, never in the middle of a step (the events let run inside "Y" and "Z" would otherwise
// paint half a ring), and so never at the moment the pacing timer falls due. A step drawn
// within a frame of the last update is not shown on its own when the next one follows within a
// frame too: the display could not show both. With steps of 10 ms every second step reaches
// the screen, 50 updates a second; two updates 10 ms apart would leave the repaint of a
// full-screen move (two 4K boxes in "H") too little time before the next step. Copy effects
// hold the repaints of the screen surface; window effects hold the placements of both boxes,
// so that each update moves them once, together. The hold is lifted when the effect ends,
// however it ends (the boxes live until the handler returns), so the last step always
// reaches the screen. On the virtual clock every step is presented (a rendered frame shows the
// state after the steps before it, as a screen does).
//
// Where the steps of a copy effect come faster than a frame ("T": every 4 ms), an update is
// split over two steps: the waiting copies are drawn into the screen layer after one step, and
// the result is repainted after the next one, while that step's own copies wait for the next
// frame. At 4K either half is megabytes of copying, and both together would not fit between
// two steps.
class StepFrames
{
public:
    StepFrames(const EffectBoxes &boxes, bool copyEffect)
        : m_boxes{boxes.Pic2, copyEffect ? nullptr : boxes.Pic3}, m_copyEffect(copyEffect)
    {
        const QScreen *screen = boxes.Pic2 ? boxes.Pic2->screen() : nullptr;
        const qreal rate = screen ? screen->refreshRate() : 0;
        // Screens that report nothing sensible are taken as the common 60 Hz.
        m_frameNs = qint64(1e9 / (rate >= 20 && rate <= 500 ? rate : 60.0));
        hold();
        m_clock.start();
    }
    ~StepFrames() { present(); }
    StepFrames(const StepFrames &) = delete;
    StepFrames &operator=(const StepFrames &) = delete;

    // After a step: present now, unless the screen was updated less than a display frame ago
    // and the next step, due `nextIntervalMs` from now, comes within a frame as well (it is
    // then shown in this one's place).
    void stepDrawn(int nextIntervalMs)
    {
        // Rendered frames take every step that fell before them: nothing is held back.
        if (VirtualTime::isRendering()) {
            present();
            hold();
            return;
        }
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 untilNext = qint64(scaledMilliseconds(nextIntervalMs)) * 1'000'000;
        if (m_repaintDue) {
            m_boxes[0]->repaintDrawn();
            m_repaintDue = false;
        }
        if (now - m_presentedNs < m_frameNs && untilNext < m_frameNs)
            return;
        if (m_copyEffect && m_boxes[0] && untilNext < m_frameNs) {
            m_boxes[0]->drawWaitingTransfers();
            m_repaintDue = true;
        } else {
            present();
            hold();
        }
        m_presentedNs = now;
    }

private:
    void hold()
    {
        for (PictureBox *box : m_boxes)
            if (box)
                box->holdRepaints();
    }
    void present()
    {
        for (PictureBox *box : m_boxes)
            if (box)
                box->presentChanges();
    }

    std::array<PictureBox *, 2> m_boxes;
    bool m_copyEffect = false;
    // The copies of the last update are drawn, their repaint comes after the next step.
    bool m_repaintDue = false;
    qint64 m_frameNs = 0;
    // When the screen was last updated; the effect's start counts as one.
    qint64 m_presentedNs = 0;
    QElapsedTimer m_clock;
};

} // namespace

EffectFrame effectFrame(int showWidth, int showHeight, int screenWidth, int screenHeight)
{
    return {showWidth, showHeight, float(screenWidth), float(screenHeight)};
}

void beginEffect(const EffectPlan &plan, const EffectBoxes &boxes)
{
    if (plan.copyPic3ImageToPic1)
        boxes.Pic1->setPicture(boxes.Pic3->Image());
    place(boxes.Pic3, plan.start);
}

bool drawEffectStep(const EffectStep &step, const EffectBoxes &boxes,
                    const std::function<bool()> &stillCurrent)
{
    place(boxes.Pic2, step.pic2);
    place(boxes.Pic3, step.pic3);
    if (step.zoomPic1IntoPic3)
        boxes.Pic3->PaintPicture(boxes.Pic1->Picture(), 0, 0, boxes.Pic3->ScaleWidth(),
                                 boxes.Pic3->ScaleHeight());
    const std::span<const BlockTransfer> transfers(step.ops);
    if (step.eventsAfterEachOp) {
        // Events run after every single copy, and a handler among them may start drawing of
        // its own: the step keeps nothing but its own transfers across them, and stops as soon
        // as its window is gone.
        for (std::size_t i = 0; i < transfers.size(); ++i) {
            boxes.Pic2->BlockTransfers(*boxes.Pic3, transfers.subspan(i, 1));
            DoEvents();
            if (!stillCurrent())
                return false;
        }
        return true;
    }
    boxes.Pic2->BlockTransfers(*boxes.Pic3, transfers);
    return true;
}
void finishEffect(const EffectPlan &plan, const EffectBoxes &boxes)
{
    place(boxes.Pic2, plan.finish);
}

bool runEffect(int effectNo, const EffectFrame &frame, const EffectBoxes &boxes, Timer &timer2,
               const std::function<bool()> &stillCurrent)
{
    const EffectPlan plan = effectPlan(effectNo, frame);
    timer2.setInterval(plan.timerIntervalMs);
    beginEffect(plan, boxes);
    // Shown only now, at its start geometry: shown at full size first, it would make the
    // whole screen below it due for repainting although nothing there changed.
    if (!isCopyEffect(effectNo))
        boxes.Pic3->show();
    StepFrames frames(boxes, isCopyEffect(effectNo));
    EffectStep step;
    for (int n = 0; n < plan.stepCount; ++n) {
        waitWhile([&] { return timer2.Enabled() && stillCurrent(); });
        if (!stillCurrent())
            return false;
        effectStep(effectNo, n, frame, step);
        timer2.setInterval(step.timerIntervalMs);
        // A ring of "Y" or "Z" lets the pending events run after each of its 361 copies, and
        // every run asks the event loop (about a microsecond): counted after the ring, that
        // time would lengthen every step by a twentieth. Its countdown starts with the ring
        // instead, so the step still waits for one interval; a ring that takes longer than
        // that (a loaded machine) is followed at once.
        if (step.eventsAfterEachOp)
            timer2.setEnabled(true);
        if (!drawEffectStep(step, boxes, stillCurrent))
            return false;
        // Armed again only where the ring did not start the countdown: a tick that came while
        // the ring's events ran has disabled the timer, and the next step is due at once.
        if (!step.eventsAfterEachOp)
            timer2.setEnabled(true);
        // The pixels reach the screen while the timer runs.
        frames.stepDrawn(step.timerIntervalMs);
    }
    finishEffect(plan, boxes);
    return true;
}

int idealEffectMs(int effectNo, const EffectFrame &frame)
{
    const EffectPlan plan = effectPlan(effectNo, frame);
    int total = 0;
    EffectStep step;
    for (int n = 0; n < plan.stepCount; ++n) {
        effectStep(effectNo, n, frame, step);
        total += step.timerIntervalMs;
    }
    return total;
}
