// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Drawing the transition effects: carries out the plans and steps of show/effectgeometry.h on
// the three picture boxes of the show.
//
// Roles. Pic3 holds the new picture in its persistent image; window effects move and resize
// it above Pic2, copy effects copy rectangles from it onto Pic2. Pic2 shows the old picture;
// during a copy effect its AutoRedraw is off, so the copies go straight to the screen. Pic1
// is the source of the zoom of "L". The caller sets the boxes up before the effect and does
// the common finish afterwards (see Form1::RunTransition); these functions draw only.
//
// Pacing. runEffect() waits while Timer2 is enabled before each step (the wait sleeps in the
// event loop and lets every pending event run), draws the step, then arms Timer2 with the
// step's interval; Timer2's tick turns it off again. The rings of "Y" and "Z", which let the
// pending events run after every single copy, arm Timer2 before their copies instead, so that
// those event runs do not lengthen the effect. After each wait, and after each event run
// inside "Y" and "Z", it asks `stillCurrent`; once that is false the boxes may be about to go
// away, and it returns false at once without touching them again.
//
// Cost. All block transfers of a step go to Pic2 in one pass (PictureBox::BlockTransfers);
// the screen shows the result with the next display frame, so a step costs little more than
// the copies themselves.

#include "show/effectgeometry.h"

#include <functional>
#include <vector>

class PictureBox;
class Timer;

struct EffectBoxes
{
    PictureBox *Pic1 = nullptr;
    PictureBox *Pic2 = nullptr;
    PictureBox *Pic3 = nullptr;
};

// The frame of an effect for a show window of SW x SH twips whose screen is W x H pixels.
[[nodiscard]] EffectFrame effectFrame(int showWidth, int showHeight, int screenWidth,
                                      int screenHeight);

// Before the first step: the zoom source of "L", then the start geometry of Pic3.
void beginEffect(const EffectPlan &plan, const EffectBoxes &boxes);

// Draws one step: the geometry of Pic2, then of Pic3, the zoom, then the block transfers in
// order. With step.eventsAfterEachOp, pending events run after every single transfer and the
// step returns false as soon as `stillCurrent` says so.
[[nodiscard]] bool drawEffectStep(const EffectStep &step, const EffectBoxes &boxes,
                                  const std::function<bool()> &stillCurrent);

// After the last step: the finishing geometry of Pic2 ("H", "I", "J").
void finishEffect(const EffectPlan &plan, const EffectBoxes &boxes);

// The whole effect `effectNo`, paced by `timer2` as described at the top. The timer keeps the
// interval of the last step. False when `stillCurrent` turned false on the way.
[[nodiscard]] bool runEffect(int effectNo, const EffectFrame &frame, const EffectBoxes &boxes,
                             Timer &timer2, const std::function<bool()> &stillCurrent);

// The ideal duration of an effect in milliseconds: the sum of the intervals that its steps
// wait for, which is what the pacing alone would take.
[[nodiscard]] int idealEffectMs(int effectNo, const EffectFrame &frame);
