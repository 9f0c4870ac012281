// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The handle registry: small positive integers that stand for live picture boxes, in the role
// of window handles and device contexts. The media layer receives them in command texts
// ("parent <hWnd>", "hdc <hDC>") and turns them back into the box.
//
// Handles are never reused within a process, so a handle kept past its box's end is simply
// unknown: lookupHandle() returns nullptr for it, as for 0, negative and never-issued numbers.
// The registry belongs to the window thread; it has no locking.

class PictureBox;

// Issues a new handle for `box`.
[[nodiscard]] int registerHandle(PictureBox *box);
// Forgets `handle`; unknown handles are ignored.
void unregisterHandle(int handle);
// The box a handle stands for, or nullptr when the handle is unknown or its box is gone.
[[nodiscard]] PictureBox *lookupHandle(int handle);
