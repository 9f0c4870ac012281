// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The media command interface: every video and every sound of the program is a command text
// sent through mciSendString, with the aliases "VIDEO" and "AUDIO".
//
// Vocabulary (n, w, h and handles are decimal numbers; paths are short paths, see shortPath()):
//   open <path> alias VIDEO parent <hWnd> style child   open <path> alias AUDIO
//   put VIDEO window at 0 0 <w> <h>        set VIDEO audio all off | on
//   play VIDEO [from 0] | pause VIDEO | stop VIDEO | close VIDEO    (and the same for AUDIO)
//   set VIDEO|AUDIO time format milliseconds
//   status VIDEO|AUDIO length | status VIDEO position     -> decimal milliseconds
//   where VIDEO source                     -> "0 0 <w> <h>"
//   update VIDEO hdc <hDC>                 paints the current frame into that picture box
//   setaudio VIDEO|AUDIO volume to <n>     n on the scale 0 to 1000
// A command for a closed alias does nothing. The return value is 0 on success and an error
// code otherwise; callers do not rely on it.
//
// Semantics in detail:
//   - Words are separated by blanks, keywords and aliases match without regard to case, and a
//     text is parsed completely before anything happens: a text outside the vocabulary does
//     nothing and returns MciErrorUnknownCommand. The reply is "" unless the command succeeds.
//   - open: loads the file paused at its start, sound on at full volume (1000), and returns
//     once it is loaded (at most about two seconds), so "status ... length" and "where VIDEO
//     source" answer at once, and for video the first frame is ready for "update". Nothing of
//     a video is seen in its parent box before "put" has placed it. An alias that is open is
//     closed first. A file that cannot be played gives MciErrorOpenFailed and leaves the
//     alias closed (its length replies ""). A parent handle that names no picture box gives
//     MciErrorNoWindow. Without "parent" a video plays without a window; "update" still
//     paints its frames.
//   - put VIDEO window at x y w h: the frame is shown in that rectangle of the parent box, in
//     logical pixels (fractions round to the nearest pixel) and rendered at its device-pixel
//     size.
//   - play [from n]: plays from the current position or from n milliseconds. pause and stop
//     both pause and keep the position and the frame. At the end a video stands on its last
//     frame, and the position of either alias replies the length (also for a damaged file
//     whose sound ends before the length it claims). close unloads the file and takes the frame
//     off the box; the box keeps its own image.
//   - status: decimal milliseconds without sign or blanks ("set ... time format
//     milliseconds" is accepted and changes nothing: times are always milliseconds).
//   - where VIDEO source: "0 0 w h", the display size of the video's frames in square
//     pixels (a 720 x 576 PAL frame of aspect 4:3 gives 768 x 576).
//   - update VIDEO hdc n: paints the current frame into the persistent drawing of the box with
//     that handle, inside the put rectangle when the box is the parent, over the whole box
//     otherwise; with AutoRedraw off it goes to the box's screen layer, like all drawing.
//   - setaudio volume n: n from 0 to 1000 (more is taken as 1000) sets the amplitude to
//     n / 1000 of full scale: 1000 is 0 dB, 500 is -6 dB, 200 is -14 dB. "set ... audio all
//     off" mutes, "on" unmutes; the volume is kept.
//   - A command for an alias that is not open returns MciErrorNotOpen and does nothing.
// Threads: call it on the window thread only, with the application object alive (otherwise
// MciErrorEngine). Frames keep moving in their box while the window thread is in Sleep().

#include "platform/mpvdevice.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

enum MciResult : int
{
    MciOk = 0,
    MciErrorUnknownCommand = 261,
    MciErrorNotOpen = 263,
    MciErrorOpenFailed = 275,
    MciErrorNoWindow = 278,
    MciErrorEngine = 262,
};

int mciSendString(const QString &command, QString *reply = nullptr);

// Ends both devices (also done when the application quits and at exit); a later command
// starts them afresh.
void mciShutdown();

// Where the devices come from: libmpv's (platform/mpvdevice.h) unless a factory is set. Setting
// one (or an empty one, back to libmpv) ends the devices there are; each alias gets its device
// from the factory on its next open. The show's export sets its own.
using MediaDeviceFactory = std::function<MediaDevice *(MediaDevice::Kind kind, QObject *parent)>;
void setMediaDeviceFactory(MediaDeviceFactory factory);

// For tests and benchmarks: the state of an alias's libmpv engine ("VIDEO" or "AUDIO"; a
// default state when it has never been opened or is no libmpv device), and libmpv's logged
// errors (see platform/mpvdevice.h).
[[nodiscard]] MpvDeviceState mciDeviceState(const QString &alias);
[[nodiscard]] QStringList mciLoggedErrors();
void mciClearLog();
// The audio driver for devices started from now on; tests use "null", or "pcm" with a WAV
// file that receives the decoded sound. Without one, the first open finds the driver that
// works (see setMpvAudioOutput()).
void mciSetAudioOutput(const QString &driver, const QString &pcmFile = {});

// The short path of a file for a media command: the bytes of the absolute path (a name that
// is not UTF-8 keeps its own, platform/files.h), percent-encoded (RFC 3986, "/" kept), so it holds
// no blank, quote or other character that could turn a file name into words of a command. The media
// layer turns it back into the real path. Like the system call it stands for, it gives "" for an
// empty path.
[[nodiscard]] QString shortPath(const QString &path);

// Test seam: while a recorder lives, every command text is appended to commands() in order,
// and replies come from the scripted answers (by exact command text) instead of libmpv;
// commands without a scripted answer reply "" and do nothing else.
class MciRecorder
{
public:
    MciRecorder();
    ~MciRecorder();
    MciRecorder(const MciRecorder &) = delete;
    MciRecorder &operator=(const MciRecorder &) = delete;

    void setReply(const QString &command, const QString &reply);
    [[nodiscard]] const QStringList &commands() const { return m_commands; }
    void clear() { m_commands.clear(); }

    // Used by mciSendString.
    int record(const QString &command, QString *reply);

private:
    QStringList m_commands;
    QHash<QString, QString> m_replies;
};
