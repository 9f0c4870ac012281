// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Clipboard text that outlives the program.
//
// On X11 a quitting program's clipboard content is gone with it. setLastingClipboardText
// therefore starts the program file detached in a holder mode that owns the text and stays until
// another program copies something, or for at most ClipboardHolderLifetimeHours; the caller may
// then end at once. The holder takes the clipboard over 20 to 70 ms after the call; it does not
// lock up anything: it works in "/", writes nothing and has no window.
//
// On other platforms the text is set in this process only: the offscreen and minimal platforms
// have no clipboard outside the process, and on Wayland a process without a focused window cannot
// take the clipboard. There the offer ends with the process, and what keeps the text is the
// desktop's clipboard manager, which copies every new offer at once: so on Wayland the call lets
// the events run until the text has been read once, for at most ClipboardCopyWaitMs. A desktop
// without a clipboard manager (a bare compositor) keeps nothing.
//
// While a ProcessRecorder (platform/process.h) lives, no holder is started either.
//
// main() hands control to the holder with runClipboardHolderIfRequested().

#include <QString>

#include <optional>

inline constexpr int ClipboardHolderLifetimeHours = 12;
inline constexpr int ClipboardCopyWaitMs = 1000;

// The one argument that starts the program file as a holder.
inline constexpr char ClipboardHolderOption[] = "--clipboard-holder";

// Puts `text` on the clipboard so that it still pastes after this process has ended.
// Returns false when neither the holder could be started nor the text be set directly.
[[nodiscard]] bool setLastingClipboardText(const QString &text);

// When the process was started as a clipboard holder, runs the holder and returns its exit
// code; otherwise returns nothing and the program starts normally. Needs a QApplication.
[[nodiscard]] std::optional<int> runClipboardHolderIfRequested();

// Test hook: how long a text set in this process waits for its first reader (-1: as the
// platform needs, see above).
void setClipboardCopyWait(int milliseconds);

// Test hooks: the program file started as holder (programFilePath() while empty), and the
// process id of the last holder this process started (0 when none was started).
void setClipboardHolderProgram(const QString &programFile);
[[nodiscard]] qint64 clipboardHolderPid();
