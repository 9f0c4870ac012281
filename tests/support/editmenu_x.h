// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The real program's edit menu driven on an X server, for the tests named tst_*_xvfb.cpp.
//
// The entries are found where the test's own Form3 has them: the program's menu has the same
// entries in the same style and fonts once installFontSubstitutions() has run in the test and
// the test's menu shows the same entries as the program's.

#include "edit/menustate.h"

#include <QPoint>
#include <QString>

class QAction;

// From the program's overview: a right click at `pressed` (on a cell or on the background),
// then a click on `entry` of the menu that `plan` gives. The screen is kept as
// "<shots>-menu.png" with the menu open. False when no menu came at the pointer.
[[nodiscard]] bool chooseInEditMenu(QPoint pressed, const MenuPlan &plan, QAction *entry,
                                    const QString &shots);

// From the program's overview: a right click at `pressed` on the cell of the picture `facts`
// describe, a click on the menu's "Änderungen speichern" and `prefix` typed over the proposal
// of the prompt that follows, then Return. The screen is kept as "<shots>-menu.png" with the
// menu open, "<shots>-prompt.png" with the prompt and "<shots>-typed.png" with the prefix
// typed. Empty when the prefix went in; otherwise the step that failed ("no menu at the
// pointer", "no prefix prompt").
[[nodiscard]] QString saveThroughEditMenu(QPoint pressed, const ThumbnailFacts &facts,
                                          const QString &prefix, const QString &shots);
