// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Maps the font families named by the program's forms ("Comic Sans MS", "MS Sans Serif",
// "Arial") onto the free fonts the program installs with (Comic Neue, Liberation Sans), so that
// text looks as designed on any machine. Call once after the application object exists.
void installFontSubstitutions();
