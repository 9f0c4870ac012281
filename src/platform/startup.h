#pragma once

// Process-wide settings that must be made before the application object exists.

// Call first thing in main(). Moving a widget on X11 normally lets the X server shift the
// pixels it already shows; an unaccelerated server (a virtual frame buffer, a plain frame
// buffer driver) copies those pixels far more slowly than the program repaints them, and the
// window effects move full-screen boxes every display frame. So widget moves repaint (unless
// QT_NO_FAST_MOVE is set already).
void prepareProcess();
