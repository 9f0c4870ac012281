// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/atomicfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1String leftoverPrefix(".fotoreel-write-");
constexpr int leftoverTagLength = 8;

QString leftoverName()
{
    return leftoverPrefix + QStringLiteral("%1").arg(QRandomGenerator::global()->generate(),
                                                     leftoverTagLength, 16, QLatin1Char('0'));
}

// The mode an existing `target` keeps, or nothing for a new file; an entry that may not be
// replaced is an error.
FileResult checkTarget(const QByteArray &target, std::optional<mode_t> &mode)
{
    struct stat status = {};
    if (::lstat(target.constData(), &status) != 0) {
        if (errno == ENOENT)
            return FileResult{};
        return fileFailure(errno);
    }
    if (S_ISLNK(status.st_mode))
        return fileFailure(ELOOP);
    if (S_ISDIR(status.st_mode))
        return fileFailure(EISDIR);
    if (!S_ISREG(status.st_mode))
        return FileResult{false, EINVAL,
                          QStringLiteral("An dieser Stelle liegt keine gewöhnliche Datei.")};
    // The rename needs only the folder's permission; a file the user made read-only is still
    // not replaced.
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        return fileFailure(errno);
    mode = status.st_mode & 07777;
    return FileResult{};
}

} // namespace

int writeAll(int fd, const char *data, qsizetype size)
{
    qsizetype left = size;
    while (left > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        left -= written;
    }
    return 0;
}

int closeFile(int fd, bool sync)
{
    int error = sync && ::fsync(fd) != 0 ? errno : 0;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

namespace {

// Fills the temporary file and closes it; 0 or the error number.
int fillTemporary(int fd, const QByteArray &bytes, std::optional<mode_t> mode,
                  WriteDurability durability)
{
    int error = writeAll(fd, bytes.constData(), bytes.size());
    if (error == 0 && mode && ::fchmod(fd, *mode) != 0)
        error = errno;
    const int closed = closeFile(fd, error == 0 && durability == WriteDurability::Synced);
    return error != 0 ? error : closed;
}

} // namespace

int createUniqueFile(const QString &folder, const std::function<QString()> &makeName,
                     QByteArray &path, int &error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = pathBytes(joinPath(folder, makeName()));
        const int fd =
            ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            error = errno;
            return -1;
        }
    }
    error = EEXIST;
    return -1;
}

// The rename itself is on the disk only once the folder is: a memory card pulled right
// after the save must not find the old name pointing nowhere.
void syncFolder(const QString &folder)
{
    const int fd = ::open(pathBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot sync a folder (EINVAL); the file itself is synced already.
    (void)::fsync(fd);
    ::close(fd);
}

FileResult writeFileAtomically(const QString &path, const QByteArray &bytes,
                               WriteDurability durability)
{
    // An empty path names no file; its folder would come out as the root.
    if (path.isEmpty())
        return fileFailure(ENOENT);
    const QString folder = QFileInfo(QDir::cleanPath(path)).absolutePath();
    const QByteArray target = pathBytes(path);
    std::optional<mode_t> mode;
    if (FileResult checked = checkTarget(target, mode); !checked)
        return checked;
    QByteArray temporary;
    int error = 0;
    const int fd = createUniqueFile(folder, leftoverName, temporary, error);
    if (fd < 0)
        return fileFailure(error);
    error = fillTemporary(fd, bytes, mode, durability);
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return fileFailure(error);
    }
    if (durability == WriteDurability::Synced)
        syncFolder(folder);
    return FileResult{};
}

FileResult removeOwnFile(const QString &path)
{
    const QByteArray target = pathBytes(path);
    std::optional<mode_t> mode;
    if (FileResult checked = checkTarget(target, mode); !checked)
        return checked;
    if (!mode)
        return FileResult{};
    if (::unlink(target.constData()) != 0)
        return fileFailure(errno);
    syncFolder(QFileInfo(QDir::cleanPath(path)).absolutePath());
    return FileResult{};
}

FileResult writeNewFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    const QByteArray target = pathBytes(path);
    const int fd =
        ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return fileFailure(errno);
    if (const int error = fillTemporary(fd, bytes, std::nullopt, WriteDurability::Synced)) {
        ::unlink(target.constData());
        return fileFailure(error);
    }
    return FileResult{};
}

bool isAtomicWriteLeftover(const QString &name)
{
    if (!name.startsWith(leftoverPrefix) ||
        name.size() != leftoverPrefix.size() + leftoverTagLength)
        return false;
    const QStringView tag = QStringView(name).mid(leftoverPrefix.size());
    return std::all_of(tag.begin(), tag.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}
