// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The memory of a process as the kernel reports it in /proc/<pid>/status.

#include <QByteArray>
#include <QFile>
#include <QString>

// The resident set size now (VmRSS) and the highest it has been (VmHWM), in kB; -1 for a field
// that is not there, both when the process is gone.
struct ProcessMemory
{
    long residentKb = -1;
    long peakKb = -1;
};

// Both fields from one read of the file of `pid`, a process id or "self" for this process.
[[nodiscard]] inline ProcessMemory readProcessMemory(const QString &pid = QStringLiteral("self"))
{
    ProcessMemory memory;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return memory;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // Both names are six characters long: "VmRSS:     12345 kB".
        const auto kb = [&line] { return line.mid(6).trimmed().split(' ').value(0).toLong(); };
        if (line.startsWith("VmRSS:"))
            memory.residentKb = kb();
        else if (line.startsWith("VmHWM:"))
            memory.peakKb = kb();
    }
    return memory;
}
