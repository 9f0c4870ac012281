// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A large file written in a folder and given its name only once it is complete (the video of
// an export), such that a killed process leaves nothing behind.
//
// Where the file system can (O_TMPFILE: ext4, tmpfs, btrfs, xfs), the file has no name at all
// while it is written: a kill, a crash or a pulled plug leave no entry, and the space goes
// back to the disk with the last descriptor. publish() gives it its name with linkat(), which
// never replaces an entry.
//
// Elsewhere (vfat and exFAT memory cards, many network and FUSE file systems) the file lies
// under a hidden name from `makeName` while it is written, held with an exclusive flock() for
// as long as its descriptor is open. A file of that naming that nobody holds is a leftover of
// a run that was killed: removeUnlockedLeftovers() deletes those, and a writer that loses its
// name to such a clean-up between creating and locking its file makes a new one.
//
// Everything here works on the bytes of the names; no entry is followed through a link.

#include "platform/files.h"

#include <QByteArray>
#include <QString>

#include <functional>

class PendingFile
{
public:
    PendingFile() = default;
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;
    PendingFile(PendingFile &&other) noexcept;
    PendingFile &operator=(PendingFile &&other) noexcept;
    // Discards a file that was not published.
    ~PendingFile();

    // A new, empty file in `folder`, open for reading and writing: unnamed where the file
    // system allows it, else under the first free name from `makeName`. Nothing, with the
    // error number in `error`, when it cannot be made.
    [[nodiscard]] static PendingFile create(const QString &folder,
                                            const std::function<QString()> &makeName, int &error);

    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
    [[nodiscard]] int fd() const { return m_fd; }
    // Whether the file has a name while it is written.
    [[nodiscard]] bool isNamed() const { return !m_name.isEmpty(); }
    // A path that opens this very file again (for reading back what was written): its name,
    // or its descriptor's entry in /proc.
    [[nodiscard]] QByteArray reopenPath() const;

    // Syncs and closes the file and gives it the name `target` (in the same folder): an entry
    // of that name stays and the call fails with EEXIST, unless `replace` is set. On failure
    // the file is gone.
    [[nodiscard]] FileResult publish(const QString &target, bool replace,
                                     const std::function<QString()> &makeName);
    // Closes the file and removes its name, if it has one.
    void discard();

    // For tests: whether unnamed files are tried at all (they are by default), so that the
    // named way can be tested on any file system.
    static void setUnnamedAllowed(bool allowed);

private:
    int m_fd = -1;
    QByteArray m_folder;
    QByteArray m_name; // the path of a named file, empty for an unnamed one
};

// Deletes every regular file in `folder` whose name `isLeftover` accepts and that no process
// holds locked (see above); returns how many went.
int removeUnlockedLeftovers(const QString &folder,
                            const std::function<bool(const QByteArray &name)> &isLeftover);
