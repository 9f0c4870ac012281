// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Names for screen readers. A control with a caption is announced by its caption (Qt reads
// it, mnemonic marks removed, also when the caption changes later). A control without one (a
// list, a text box, a picture button) or whose caption is only signs and single letters ("?",
// "=>", "X") is announced by the caption of the label whose buddy it is, or by the first line
// of its tooltip.

class QWidget;

// Names every control below `window` that has neither an accessible name nor a caption of
// letters or digits: after the label whose buddy it is, else after its tooltip. Call once the
// window's controls, labels and tooltips are made.
void nameControlsForAccess(QWidget *window);
