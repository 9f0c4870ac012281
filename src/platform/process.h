// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's own process: its program file, starting copies of it, running another program
// and ending at once.
//
// Starting never goes through a shell: the program file and each argument are passed as they
// are, so no blank, quote or semicolon in a path or parameter text can change what runs.
//
// Ending. endProcess() ends the process at once, the way the program always quits: no event
// handler, destructor or exit handler of this process runs any more. Everything that must
// survive has to be done before the call: files are written and closed by the routines that
// wrote them, the clipboard text is handed to its holder (platform/clipboard.h), and stdio
// buffers are flushed by endProcess itself.
//
// Test hook: while a ProcessRecorder lives, restartProgram, startProgram, runAndWait and
// endProcess record what they were asked to do and do nothing else. Then endProcess *returns*
// to its caller, so a caller returns right after calling it (it is the last statement of its
// path) and outer loops that may still run check processEnding(), which stays true from the
// recorded end until the recorder is gone.

#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

// The running program file (its absolute path).
[[nodiscard]] QString programFilePath();

// Starts a new copy of the program file, detached, with `parameters` as its single argument
// (the program joins its arguments with blanks to get its parameter text; an empty text gives
// no argument). The new process works in the current working directory. Returns false when it
// could not be started.
[[nodiscard]] bool startProgram(const QString &parameters);

// startProgram(parameters), then endProcess(0), whether the start worked or not.
void restartProgram(const QString &parameters);

// Runs `program` with the single argument `argument` and waits without limit until it has
// ended. The wait runs the event loop, so windows repaint and timers fire, but the user's
// input to this program (keys, mouse buttons and wheel, touch, closing a window) is dropped
// until the program has ended: the caller's state cannot change under it except by timers.
// The program gets no input (stdin is /dev/null) and writes its output to ours. Returns false
// when it could not be started (then nothing is waited for), true once it has ended, however
// it ended.
[[nodiscard]] bool runAndWait(const QString &program, const QString &argument);

// Makes `child` (not started yet) end with this process: the kernel sends it SIGTERM once this
// process is gone, however it ended, and a child whose parent ended before that took effect
// ends at once.
void endWithThisProcess(QProcess &child);

// Ends the process at once with `exitCode` (see above). Returns only under a ProcessRecorder.
void endProcess(int exitCode = 0);

// True after endProcess() was recorded; always false outside a ProcessRecorder.
[[nodiscard]] bool processEnding();

// Records process requests instead of carrying them out (see above). Recorders do not nest: a
// second one replaces the first until it ends.
class ProcessRecorder
{
public:
    struct Run
    {
        QString program;
        QString argument;
    };

    ProcessRecorder();
    ~ProcessRecorder();
    ProcessRecorder(const ProcessRecorder &) = delete;
    ProcessRecorder &operator=(const ProcessRecorder &) = delete;

    // Parameter texts of startProgram and restartProgram, in order.
    [[nodiscard]] const QStringList &starts() const { return m_starts; }
    [[nodiscard]] const QList<Run> &runs() const { return m_runs; }
    // Exit codes of endProcess calls, in order (normally at most one).
    [[nodiscard]] const QList<int> &ends() const { return m_ends; }
    [[nodiscard]] bool ended() const { return !m_ends.isEmpty(); }
    // Forgets everything recorded so far, a recorded end included.
    void clear()
    {
        m_starts.clear();
        m_runs.clear();
        m_ends.clear();
    }

    // What a recorded runAndWait does in place of the program, e.g. change the file an editor
    // would change; its result is runAndWait's. Without a handler runAndWait returns true.
    void onRun(std::function<bool(const Run &run)> handler) { m_runHandler = std::move(handler); }
    // The result of recorded starts; true unless set.
    void setStartResult(bool started) { m_startResult = started; }

    [[nodiscard]] static ProcessRecorder *active();
    [[nodiscard]] bool recordStart(const QString &parameters);
    [[nodiscard]] bool recordRun(const QString &program, const QString &argument);
    void recordEnd(int exitCode) { m_ends.append(exitCode); }

private:
    ProcessRecorder *m_previous = nullptr;
    QStringList m_starts;
    QList<Run> m_runs;
    QList<int> m_ends;
    std::function<bool(const Run &run)> m_runHandler;
    bool m_startResult = true;
};
