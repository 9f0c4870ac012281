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

#include <QString>
#include <QHash>
#include <QStringList>

#include <functional>

int mciSendString(const QString &command, QString *reply = nullptr);

// The short path of a file for a media command: a path without blanks that no file name can
// turn into other words of a command. The media layer turns it back into the real path.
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
