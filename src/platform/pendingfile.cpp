// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pendingfile.h"

#include "platform/atomicfile.h"

#include <cerrno>
#include <utility>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool g_unnamedAllowed = true;

// How often a name is tried again after a clean-up took the one just made.
constexpr int kNamedAttempts = 20;

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QByteArray descriptorPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// An unnamed file of `folder`; -1 with errno EOPNOTSUPP where the file system has none.
int openUnnamed(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    // Kernels and file systems without unnamed files say so in different words.
    if (fd < 0 && (errno == EISDIR || errno == EINVAL))
        errno = EOPNOTSUPP;
    return fd;
}

// A named file under an exclusive lock, still under its name once the lock is held.
int openNamedLocked(const QString &folder, const std::function<QString()> &makeName,
                    QByteArray &path, int &error)
{
    for (int attempt = 0; attempt < kNamedAttempts; ++attempt) {
        const int fd = createUniqueFile(folder, makeName, path, error);
        if (fd < 0)
            return -1;
        struct stat opened = {};
        struct stat named = {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &opened) == 0 &&
            ::lstat(path.constData(), &named) == 0 && sameFile(opened, named))
            return fd;
        // Another run took the file for a leftover before it was locked: a name of its own.
        ::close(fd);
    }
    error = EEXIST;
    return -1;
}

// Links the unnamed file `fd` under `target`, never over an entry.
int linkUnnamed(int fd, const QByteArray &target)
{
    if (::linkat(AT_FDCWD, descriptorPath(fd).constData(), AT_FDCWD, target.constData(),
                 AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return errno;
    // Without /proc: the descriptor itself, which needs the right to read any folder.
    return ::linkat(fd, "", AT_FDCWD, target.constData(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

} // namespace

PendingFile::PendingFile(PendingFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_folder(std::move(other.m_folder)),
      m_name(std::move(other.m_name))
{
}

PendingFile &PendingFile::operator=(PendingFile &&other) noexcept
{
    if (this != &other) {
        discard();
        m_fd = std::exchange(other.m_fd, -1);
        m_folder = std::move(other.m_folder);
        m_name = std::move(other.m_name);
    }
    return *this;
}

PendingFile::~PendingFile()
{
    discard();
}

void PendingFile::setUnnamedAllowed(bool allowed)
{
    g_unnamedAllowed = allowed;
}

PendingFile PendingFile::create(const QString &folder, const std::function<QString()> &makeName,
                                int &error)
{
    PendingFile file;
    file.m_folder = pathBytes(folder);
    if (g_unnamedAllowed) {
        file.m_fd = openUnnamed(file.m_folder);
        if (file.m_fd >= 0)
            return file;
        if (errno != EOPNOTSUPP) {
            error = errno;
            return file;
        }
    }
    file.m_fd = openNamedLocked(folder, makeName, file.m_name, error);
    return file;
}

QByteArray PendingFile::reopenPath() const
{
    return isNamed() ? m_name : descriptorPath(m_fd);
}

FileResult PendingFile::publish(const QString &target, bool replace,
                                const std::function<QString()> &makeName)
{
    if (!isOpen())
        return fileFailure(EBADF);
    const QByteArray targetPath = pathBytes(target);
    int error = ::fsync(m_fd) == 0 ? 0 : errno;
    if (error == 0 && isNamed()) {
        // Renamed while the lock still holds it, so that no clean-up can take it meanwhile.
        if (replace) {
            error = ::rename(m_name.constData(), targetPath.constData()) == 0 ? 0 : errno;
        } else if (const FileResult moved = renameFile(pathFromBytes(m_name), target);
                   !moved) {
            discard();
            return moved;
        }
        if (error == 0)
            m_name.clear();
    } else if (error == 0 && !replace) {
        error = linkUnnamed(m_fd, targetPath);
    } else if (error == 0) {
        // Linked under a name of its own first, then renamed over the old file in one step.
        QByteArray staging;
        for (int attempt = 0; attempt < kNamedAttempts; ++attempt) {
            staging = m_folder + '/' + pathBytes(makeName());
            error = linkUnnamed(m_fd, staging);
            if (error != EEXIST)
                break;
        }
        if (error == 0 && ::rename(staging.constData(), targetPath.constData()) != 0) {
            error = errno;
            ::unlink(staging.constData());
        }
    }
    if (error != 0) {
        discard();
        return fileFailure(error);
    }
    error = closeFile(std::exchange(m_fd, -1), false);
    syncFolder(pathFromBytes(m_folder));
    return error == 0 ? FileResult{} : fileFailure(error);
}

void PendingFile::discard()
{
    if (!m_name.isEmpty())
        ::unlink(m_name.constData());
    m_name.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int removeUnlockedLeftovers(const QString &folder,
                            const std::function<bool(const QByteArray &name)> &isLeftover)
{
    const int folderFd =
        ::open(pathBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return 0;
    DIR *entries = ::fdopendir(folderFd);
    if (!entries) {
        ::close(folderFd);
        return 0;
    }
    int removed = 0;
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (!isLeftover(name))
            continue;
        const int fd = ::openat(folderFd, entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened = {};
        struct stat named = {};
        // Locked by a run that is still writing it: that run's file. The name is checked again
        // under the lock, so that only the file that was looked at goes.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(opened, named) && ::unlinkat(folderFd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(entries);
    return removed;
}
