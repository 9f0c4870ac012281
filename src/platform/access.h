#pragma once

// Names for screen readers. A control with a caption is announced by its caption (Qt reads
// it, mnemonic marks removed, also when the caption changes later). A control without one (a
// list, a text box, a picture button) or whose caption is only signs ("?", "=>", "X") is
// announced by the first line of its tooltip instead.

class QWidget;

// Names every control below `window` that has neither an accessible name nor a caption of
// letters or digits after its tooltip. Call once the window's controls and tooltips are made.
void nameControlsForAccess(QWidget *window);
