// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The two pointer images of the show, drawn here rather than kept as image files.
//
// cursorResource101: the pointer during a picture change, a 32 x 32 monochrome four-way arrow
// (arrows up, down, left and right from a centre cross) with its hot spot at 13, 13.
// iconResource101: the pointer after a change, a 32 x 32 arrow in the sixteen colours of an
// icon: blue with a purple outline and a grey shadow; its hot spot is the arrow's tip.
//
// The images are drawn once and kept; the functions need a GUI application.

#include <QCursor>
#include <QImage>

// The images themselves (32 x 32, ARGB32; transparent outside the shape).
[[nodiscard]] QImage cursorResource101Image();
[[nodiscard]] QImage iconResource101Image();

[[nodiscard]] QCursor cursorResource101();
[[nodiscard]] QCursor iconResource101();

// Hot spot of iconResource101: the arrow's tip.
inline constexpr QPoint kIcon101HotSpot{2, 2};
