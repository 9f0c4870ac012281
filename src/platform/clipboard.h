#pragma once

// Clipboard text that outlives the program.
//
// On X11 and Wayland a quitting program's clipboard content is gone with it. setLastingClipboardText
// therefore starts the program file detached in a holder mode that owns the text and stays until
// another program copies something (or a long time-out passes); the caller may then end at once.
// main() hands control to the holder with runClipboardHolderIfRequested().

#include <QString>

#include <optional>

// Puts `text` on the clipboard so that it still pastes after this process has ended.
// Returns false when neither the holder could be started nor the text be set directly.
[[nodiscard]] bool setLastingClipboardText(const QString &text);

// When the process was started as a clipboard holder, runs the holder and returns its exit
// code; otherwise returns nothing and the program starts normally. Needs a QApplication.
[[nodiscard]] std::optional<int> runClipboardHolderIfRequested();
