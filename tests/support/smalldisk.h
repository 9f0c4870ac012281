// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A real, small file system for tests of full disks: a tmpfs mounted at a folder of its own,
// which a test fills so that only a few bytes stay free. Mounting needs root (as the suite
// runs in CI); elsewhere the disk is not mounted and the test skips with the reason:
//
//     SmallDisk disk(256);
//     if (!disk.isMounted())
//         QSKIP(qPrintable(disk.reason()));
//
// tmpfs counts space in pages of 4 KiB: a file of one byte takes a whole page.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class SmallDisk
{
public:
    // Mounts a tmpfs of `kib` KiB.
    explicit SmallDisk(int kib);
    // Unmounts it (lazily, should a program still hold a file there); its files go with it.
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    [[nodiscard]] bool isMounted() const { return m_mounted; }
    // Why it is not mounted.
    [[nodiscard]] QString reason() const { return m_reason; }
    // The folder it is mounted at.
    [[nodiscard]] QString path() const { return m_folder.path(); }
    // `name` inside it.
    [[nodiscard]] QString filePath(const QString &name) const { return m_folder.filePath(name); }

    // The bytes still free.
    [[nodiscard]] qint64 freeBytes() const;
    // Fills the disk with a hidden filler file until at most `bytes` stay free (rounded down
    // to whole pages; 0 fills it completely); whether it worked. A later call starts afresh.
    [[nodiscard]] bool leaveFree(qint64 bytes);
    // Mounts it read-only, as a memory card whose lock is pushed, or writable again.
    [[nodiscard]] bool setReadOnly(bool readOnly);

private:
    QTemporaryDir m_folder;
    QByteArray m_options;
    bool m_mounted = false;
    QString m_reason;
};
