// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Effect geometry: what each of the 26 transition effects "A" to "Z" does in each of its steps,
// as plain values. The drawing code carries the values out on the picture boxes; nothing here
// touches a widget, so every step can be computed and checked on its own.
//
// Effect families. Effects 0 to 11 ("A" to "L") are window effects: a step moves and resizes
// the box Pic3 (and Pic2 in "H", "I" and "J") in twips. Effects 12 to 25 ("M" to "Z") are copy
// effects: a step is a list of block transfers from Pic3's persistent image onto Pic2, in
// pixels.
//
// Running an effect (the drawing's side of the contract):
//
//     const EffectPlan plan = effectPlan(effectNo, frame);
//     Timer2.setInterval(plan.timerIntervalMs);
//     apply plan.start (Pic3 geometry; copy Pic3's image into Pic1 first if asked)
//     EffectStep step;                       // reused: its ops keep their capacity
//     for (int n = 0; n < plan.stepCount; ++n) {
//         while (Timer2.Enabled()) DoEvents();
//         effectStep(effectNo, n, frame, step);
//         Timer2.setInterval(step.timerIntervalMs);
//         apply step.pic2, then step.pic3, then the zoom, then the ops in order
//             (with eventsAfterEachOp: Timer2 enabled first, DoEvents() after every op)
//         Timer2.setEnabled(true);
//     }
//     apply plan.finish (Pic2 geometry)
//
// Arithmetic, as the effects were first written:
//   - Window effects compute twips in double precision. Their values are handed to the boxes
//     unrounded; placing a box at whole pixels is the box's business. "H" and "I" use integer
//     division: both operands are rounded half to even, the quotient is truncated.
//   - Copy effects compute in single precision (float), their loop variables that are not
//     whole numbers included: every operation is rounded to float, left to right as written.
//     Only the angles of "Y" and "Z" (the constant pi, cosine and sine) are double precision,
//     and so is the sum they take part in. The choice shows at half-way values: with
//     W = 1366, 25 x (W / 100) is 341.5 in float and goes to the even 342, while a double
//     loop variable times the float quotient 13.66 would give 341.4999962 and so 341.
//   - Every coordinate and size of a block transfer is rounded to the nearest whole pixel,
//     half-way values to the even neighbour, just before it is stored in a BlitOp. Whole loop
//     bounds written [e] are rounded the same way once, when the loop starts.
//   - A sweep whose pixel step rounds to 0 ("Q" on a screen of at most 50 pixels, "R" and "S"
//     on one of at most 100) would never end; it moves by 1 pixel per step instead.
//
// Twips as pixels: in "M", "N", "O", "Q", "R", "S" and "T" the twips numbers SW and SH (or
// parts of them) are used directly as pixel counts, as the effects always did. The rectangles
// are returned as computed; the block transfers clip them to Pic3's image (the part of a
// source rectangle outside the image is not drawn and the destination shrinks in
// proportion), which decides what is seen. Likewise the cells of "P" beyond the 200th column
// or row, the strip of "U" below the screen and the far sweeps of "Q", "R", "S" and "W" are
// kept: they lie outside the picture and change nothing, and the clip discards them cheaply.
//
// Effect numbers outside 0 to 25 have an empty plan with no steps.

#include "platform/blocktransfer.h"

#include <QChar>

#include <cstdint>
#include <optional>
#include <vector>

// The inputs of every effect, fixed before it starts.
struct EffectFrame
{
    // ShowWidth and ShowHeight: the size of the show window in twips. They are wider than 16
    // bits, since a 3840-pixel screen at 96 dpi is 57600 twips wide.
    int32_t SW = 0;
    int32_t SH = 0;
    float W = 0;    // width of the primary screen in pixels, single precision
    float H = 0;    // height of the primary screen in pixels, single precision
};

// The geometry a step sets on one box, in twips. Only the fields that are set change; the
// drawing sets them in the order left, top, width, height.
struct BoxGeometry
{
    std::optional<double> left;
    std::optional<double> top;
    std::optional<double> width;
    std::optional<double> height;

    [[nodiscard]] bool isEmpty() const { return !left && !top && !width && !height; }
    bool operator==(const BoxGeometry &) const = default;
};

// One block transfer from Pic3's persistent image onto Pic2, in whole pixels.
//   stretch false: BitBlt(x, y, width, height, Pic3, sourceX, sourceY); sourceWidth and
//                  sourceHeight equal width and height.
//   stretch true:  StretchBlt(x, y, width, height, Pic3, sourceX, sourceY, sourceWidth,
//                  sourceHeight), in the colour-on-colour stretch mode.
using BlitOp = BlockTransfer;

// What an effect does before its first step and after its last.
struct EffectPlan
{
    int stepCount = 0;
    // Timer2's interval for the effect: 10 ms, except "T" (4), "L" (50) and "Z" (50).
    int timerIntervalMs = 10;
    // Set-up of Pic3 before the first step.
    BoxGeometry start;
    // "L": Pic3's image (the new picture) becomes Pic1's picture, the source of the zoom.
    // Take the copy before applying `start`, which shrinks Pic3 to nothing.
    bool copyPic3ImageToPic1 = false;
    // Geometry of Pic2 after the last step ("H", "I", "J": left 0).
    BoxGeometry finish;
};

// One step: everything drawn between two waits for Timer2.
struct EffectStep
{
    BoxGeometry pic2;
    BoxGeometry pic3;
    // "L": draw Pic1's picture into Pic3 at 0, 0, scaled to Pic3's inner size (after pic3).
    bool zoomPic1IntoPic3 = false;
    std::vector<BlitOp> ops;
    // "Y", "Z": let pending events run after every single op of the step.
    bool eventsAfterEachOp = false;
    // The interval Timer2 gets when it is restarted after this step, so the next step comes
    // at least this much later. It changes only in "L" (100 ms from its step i = 9 on).
    int timerIntervalMs = 10;
};

// The letter of an effect, "A" for 0 to "Z" for 25; a null QChar outside that range.
[[nodiscard]] QChar effectLetter(int effectNo);

// Effects 12 to 25 copy onto the screen surface; 0 to 11 move boxes.
[[nodiscard]] bool isCopyEffect(int effectNo);

// Step count, timer interval, set-up and finish of an effect.
[[nodiscard]] EffectPlan effectPlan(int effectNo, const EffectFrame &frame);

// Step `step` (0 to stepCount - 1, in drawing order) of an effect, computed directly in
// constant time per op (a step of "P" has up to 401 ops, of "Y" and "Z" 361). `out` is reset
// first and its ops keep their capacity, so calling this once per step allocates nothing
// after the first steps. A step outside the effect's range leaves `out` empty.
void effectStep(int effectNo, int step, const EffectFrame &frame, EffectStep &out);

// The same, returning a fresh step.
[[nodiscard]] EffectStep effectStep(int effectNo, int step, const EffectFrame &frame);
