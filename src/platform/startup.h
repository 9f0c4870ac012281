// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Process-wide settings that must be made before the application object (and any thread)
// exists. Call first thing in main().
//
// Widget moves. Moving a widget on X11 normally lets the X server shift the pixels it already
// shows; an unaccelerated server (a virtual frame buffer, a plain frame buffer driver) copies
// them far more slowly than the program repaints them, and the window effects move
// full-screen boxes every display frame. So widget moves repaint (unless QT_NO_FAST_MOVE is
// set already).
//
// Timers. The effects are paced by timers of a few milliseconds (see platform/timer.h). The
// kernel lets a sleep of a normal thread end up to 50 µs late, to group wake-ups; for the
// window thread and the threads it starts, that slack is taken down to nothing.
//
// Memory. The picture preparation, Qt's thread pool and libmpv's demuxer, decoder and audio
// threads each allocate and free buffers of megabytes. By default the C library gives every
// such thread an arena of its own and, after the first large buffer is freed, serves later
// ones from those arenas, which keep what they once held: the resident size of a show with a
// video and music grew by tens of megabytes. Two arenas, and large buffers always mapped
// afresh (so that freeing one returns it to the system), keep it flat.
void prepareProcess();
