// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The show rendered into a video file: `fotoreel … --export FILE` plays the show that the same
// command line with R=1 would play, on the virtual clock (platform/virtualtime.h) instead of a
// screen, and writes every frame and the sound into FILE (export/videofile.h).
//
// The show is the real one, with its own drawing: it starts at the first file of the list,
// makes one pass (E= and L= count for nothing) and ends where it would run its end screen.
// Every frame is the show window rendered into an image of the export's size, after the
// media devices of the export (export/exportmedia.h) have put the video's frame into its box
// and every picture box has presented its changes.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

struct ProgramOptions;
class QTemporaryDir;
class Form1;

// The whole export, called by main() instead of the normal start when --export is given and
// before any application object exists. Progress goes to standard output, one German line of
// failure to standard error. Returns the process's exit code: 0 when FILE is complete.
[[nodiscard]] int runExport(int argc, char *argv[], const ProgramOptions &options);

// Makes the offscreen platform give the application one screen of `size` at 96 dpi, whatever
// display the environment names, by a file in `dir`; before the application object exists.
[[nodiscard]] bool useExportScreen(const QTemporaryDir &dir, QSize size);

// What a rendering run does besides the show; every hook may be left empty.
struct ShowRenderHooks
{
    // Right before a frame is rendered.
    std::function<void()> beforeFrame;
    // Frame `index` (at index / fps seconds); false stops the run, with `error` set.
    std::function<bool(const QImage &frame, qint64 index, QString *error)> frame;
    // After each frame, with the clock at the frame's time; false stops the run as above.
    std::function<bool(qint64 nowMs, QString *error)> timePassed;
    // Asked before each frame: true stops the run (as cancelled).
    std::function<bool()> cancelled;
};

struct RenderedShow
{
    bool complete = false;
    bool cancelled = false;
    // Why the run stopped when it is neither complete nor cancelled.
    QString error;
    // The show's length (the end of its last file's pause) and the frames rendered.
    qint64 endMs = 0;
    qint64 frames = 0;
};

// Loads the main window with `arguments` (the program's arguments without its options) and
// renders its show on the virtual clock at `fps`, calling the hooks for each frame. Needs the
// application object, with a primary screen of `size` at 96 dpi. The window stays in the
// state the show ended in (a later call leaves that show first); the virtual clock is stopped
// again.
[[nodiscard]] RenderedShow renderShow(const QStringList &arguments, QSize size, int fps,
                                      const ShowRenderHooks &hooks);

// The length of the show that the loaded window would play from its first file: each file's
// pause or the ideal length of the effect that brings it, whichever is longer, and a video's
// length (as the file states it, else where its data ends).
[[nodiscard]] qint64 estimatedShowMs(const Form1 &form);
