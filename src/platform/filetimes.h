// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// File times: birth (creation), last write and last access.
//
// Linux reports a file's birth time where the file system keeps one (statx, STATX_BTIME:
// ext4, btrfs, xfs, tmpfs and others); elsewhere birthTime is the last-write time and
// birthReported is false. No file system lets a program set the birth time, so
// setFileTimes() sets last write and last access only; the program's "set the creation
// time" becomes "set the last-write time", which is the date every file manager shows.
//
// Times are QDateTimes in local time, to the millisecond. Links are followed.

#include <QDateTime>
#include <QString>

#include <optional>

struct FileTimes
{
    QDateTime birthTime;
    QDateTime lastWriteTime;
    QDateTime lastAccessTime;
    bool birthReported = false;
};

// The times of the file (or folder) `path`; std::nullopt when it cannot be examined.
[[nodiscard]] std::optional<FileTimes> readFileTimes(const QString &path);

// Sets the last-write and last-access times of `path` (utimensat); an invalid QDateTime
// leaves that time as it is. Returns false when the file does not exist or its times cannot
// be changed (another user's file, a read-only file system).
[[nodiscard]] bool setFileTimes(const QString &path, const QDateTime &lastWrite,
                                const QDateTime &lastAccess);
