// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/smalldisk.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Mounts a small tmpfs over a temporary folder and uses up its space with one hidden file, so that
// a test meets a disk that is really full or read-only. The constructor either mounts or records a
// reason, and the destructor unmounts only what was mounted.
const QString fillerName = QStringLiteral(".smalldisk-filler");

} // namespace

SmallDisk::SmallDisk(int kib)
{
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("mounting a small tmpfs needs root");
        return;
    }
    if (!m_folder.isValid()) {
        m_reason = QStringLiteral("no folder to mount at");
        return;
    }
    // Kept in a member because setReadOnly() passes the same options again when it remounts.
    m_options = "size=" + QByteArray::number(kib) + "k,mode=0777";
    if (::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                m_options.constData()) != 0) {
        m_reason = QStringLiteral("mounting a tmpfs failed: %1").arg(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        (void)::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
}

qint64 SmallDisk::freeBytes() const
{
    struct statvfs status = {};
    if (::statvfs(QFile::encodeName(path()).constData(), &status) != 0)
        return -1;
    // Blocks open to ordinary users times the block size: 64 blocks of 4096 are 262144 bytes.
    return qint64(status.f_bavail) * qint64(status.f_frsize);
}

bool SmallDisk::leaveFree(qint64 bytes)
{
    const QByteArray filler = QFile::encodeName(filePath(fillerName));
    ::unlink(filler.constData());
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Page by page until the free space is down to what is asked; a write the full disk
    // refuses ends it too.
    const QByteArray page(4096, 'x');
    // With 10000 asked, 12288 free bytes still take one more page, and 8192 end the loop.
    while (freeBytes() > bytes) {
        if (::write(fd, page.constData(), std::size_t(page.size())) != page.size())
            break;
    }
    return ::close(fd) == 0 && freeBytes() <= bytes;
}

bool SmallDisk::setReadOnly(bool readOnly)
{
    // A remount keeps the files but replaces the flags, so the two from the first mount are
    // repeated.
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    return m_mounted && ::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", flags,
                                m_options.constData()) == 0;
}
