// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's own look. Its windows (the panel and the show, the overview with its music
// panel and enlarged view, the edit window and its settings dialog, the export dialog, the
// tooltip window) are drawn in the colours, fonts and icon sizes they were designed with,
// whatever the desktop's theme: a dark theme would otherwise give the light panel light text
// and dark lists. Message boxes and file dialogs keep following the desktop.
//
// A window gets its look once, before its controls are made; its controls inherit every role
// of the palette and the font, also where the theme has palettes or fonts of its own for a
// kind of control. A control whose colours the window's design names sets those itself.

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

// The panel's face colour, the default face of the program's windows.
inline constexpr QColor ProgramFaceColour(0xee, 0xf0, 0xf4);

// Every colour role in every group: dark text on the face colour `face`, white fields, a blue
// selection, yellowish tooltips and grey text for disabled controls.
[[nodiscard]] QPalette programPalette(const QColor &face = ProgramFaceColour);

// The font of the program's controls ("MS Sans Serif", 8.25 points).
[[nodiscard]] QFont programFont();

// Gives `window` the program's palette over `face` and the font `font`.
void giveProgramLook(QWidget *window, const QColor &face = ProgramFaceColour,
                     const QFont &font = programFont());

// The process-wide part: the style that draws the controls (the same on every desktop) and
// the palette and font of Qt's own tooltips. Call once after the application object exists.
void useProgramLook();
