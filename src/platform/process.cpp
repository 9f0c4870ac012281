// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process.h"

#include "platform/events.h"

#include <QCoreApplication>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

// startProgram, runAndWait and endProcess each look at g_recorder first: when it is null they act
// on the real process, otherwise the recorder notes the request and supplies the result.
// restartProgram gets the same switch by going through two of them. The pointer is plain shared
// state without a lock, set by the recorder's constructor and put back by its destructor.
ProcessRecorder *g_recorder = nullptr;

} // namespace

QString programFilePath()
{
    return QCoreApplication::applicationFilePath();
}

bool startProgram(const QString &parameters)
{
    if (g_recorder)
        return g_recorder->recordStart(parameters);
    const QStringList arguments = parameters.isEmpty() ? QStringList() : QStringList{parameters};
    return QProcess::startDetached(programFilePath(), arguments);
}

void restartProgram(const QString &parameters)
{
    // The old process ends whether or not the new one started, as it always did.
    static_cast<void>(startProgram(parameters));
    endProcess(0);
}

bool runAndWait(const QString &program, const QString &argument)
{
    if (g_recorder)
        return g_recorder->recordRun(program, argument);
    QProcess process;
    process.setProgram(program);
    process.setArguments({argument});
    process.setStandardInputFile(QProcess::nullDevice());
    // Forwarded output is never buffered here, however much the program writes.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QIODevice::ReadOnly);
    // The -1 removes the time limit. Input is blocked only after a successful start, so the
    // failure path returns with nothing to undo.
    if (!process.waitForStarted(-1))
        return false;
    const InputBlocker blocker;
    waitWhile([&process] { return process.state() != QProcess::NotRunning; });
    return true;
}

void endWithThisProcess(QProcess &child)
{
    // Runs in the child between fork and exec: only async-signal-safe calls.
    child.setChildProcessModifier([parent = ::getpid()] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before prctl took effect sends no signal any more; its death shows as
        // a parent id other than the one captured before the fork.
        if (::getppid() != parent)
            ::_exit(127);
    });
}

void endProcess(int exitCode)
{
    if (g_recorder) {
        g_recorder->recordEnd(exitCode);
        return;
    }
    // _Exit does not flush stdio, so buffered output would be lost without this.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

bool processEnding()
{
    return g_recorder && g_recorder->ended();
}

ProcessRecorder::ProcessRecorder() : m_previous(g_recorder)
{
    g_recorder = this;
}

ProcessRecorder::~ProcessRecorder()
{
    // Recorders must end in reverse order of creation, or this brings back a pointer to one
    // already destroyed.
    g_recorder = m_previous;
}

ProcessRecorder *ProcessRecorder::active()
{
    return g_recorder;
}

bool ProcessRecorder::recordStart(const QString &parameters)
{
    m_starts.append(parameters);
    return m_startResult;
}

bool ProcessRecorder::recordRun(const QString &program, const QString &argument)
{
    m_runs.append({program, argument});
    // The handler sees its own run already in runs().
    return m_runHandler ? m_runHandler(m_runs.last()) : true;
}
