// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/filetimes.h"

#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Reads and sets file times, converting between the kernel's seconds and nanoseconds and
// QDateTime's milliseconds. Reading tries statx and falls back to stat only on ENOSYS; either way
// a missing birth time is replaced by the last-write time and birthReported stays false. Setting
// goes through utimensat, with an invalid time turned into UTIME_OMIT so that the kernel leaves
// that one alone.
QDateTime fromTimestamp(qint64 seconds, qint64 nanoseconds)
{
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000);
}

timespec toTimespec(const QDateTime &time)
{
    if (!time.isValid())
        return timespec{0, UTIME_OMIT};
    const qint64 milliseconds = time.toMSecsSinceEpoch();
    qint64 seconds = milliseconds / 1000;
    qint64 rest = milliseconds % 1000;
    // Division truncates towards zero, but tv_nsec must not be negative, so times before 1970
    // borrow a second: -1500 ms gives -1 and -500, then -2 s and 500000000 ns.
    if (rest < 0) {
        seconds -= 1;
        rest += 1000;
    }
    return timespec{static_cast<time_t>(seconds), static_cast<long>(rest * 1000000)};
}

// Kernels or sandboxes without statx still answer stat(), which has no birth time.
std::optional<FileTimes> readWithStat(const QByteArray &path)
{
    struct stat status = {};
    if (::stat(path.constData(), &status) != 0)
        return std::nullopt;
    FileTimes times;
    times.lastWriteTime = fromTimestamp(status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
    times.lastAccessTime = fromTimestamp(status.st_atim.tv_sec, status.st_atim.tv_nsec);
    times.birthTime = times.lastWriteTime;
    return times;
}

} // namespace

std::optional<FileTimes> readFileTimes(const QString &path)
{
    const QByteArray name = pathBytes(path);
    struct statx status = {};
    if (::statx(AT_FDCWD, name.constData(), AT_STATX_SYNC_AS_STAT,
                STATX_MTIME | STATX_ATIME | STATX_BTIME, &status) != 0) {
        if (errno == ENOSYS)
            return readWithStat(name);
        return std::nullopt;
    }
    FileTimes times;
    times.lastWriteTime = fromTimestamp(status.stx_mtime.tv_sec, status.stx_mtime.tv_nsec);
    times.lastAccessTime = fromTimestamp(status.stx_atime.tv_sec, status.stx_atime.tv_nsec);
    // The call can succeed without a birth time, so the returned mask, not the request, decides
    // whether stx_btime holds one.
    times.birthReported = (status.stx_mask & STATX_BTIME) != 0;
    times.birthTime = times.birthReported
                          ? fromTimestamp(status.stx_btime.tv_sec, status.stx_btime.tv_nsec)
                          : times.lastWriteTime;
    return times;
}

bool setFileTimes(const QString &path, const QDateTime &lastWrite, const QDateTime &lastAccess)
{
    // utimensat takes the access time first.
    const timespec times[2] = {toTimespec(lastAccess), toTimespec(lastWrite)};
    return ::utimensat(AT_FDCWD, pathBytes(path).constData(), times, 0) == 0;
}
