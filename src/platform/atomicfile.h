// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Replacing a file whole or not at all.
//
// Every file the program writes (the settings file, a folder's metadata file, its ".hidden",
// the save's journal, the thumbnails) goes through writeFileAtomically(): the new bytes go to
// a temporary file of our own in the same folder, are written unbuffered and checked, synced
// to the disk, and only then renamed over the old file; the folder is synced after the rename.
// So a full disk, a crash or a pulled memory card leaves either the old file or the new one,
// never a short one, and a failure is reported with its cause instead of being taken for
// success. On any failure the old file is as it was and the temporary file is gone.
//
// A symbolic link is never written through: a path that is a link is refused (ELOOP), since
// replacing the link's target would change a file outside the folder the user chose. Other
// entries that are not regular files (a folder, a pipe) are refused too.
//
// The temporary files have names of their own (isAtomicWriteLeftover()), so that the one a
// killed write leaves behind can be told from every file of the user's.

#include "platform/files.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>

enum class WriteDurability
{
    // The file and its folder reach the disk before the call returns.
    Synced,
    // A cache that can be made again (the thumbnails): renamed into place without waiting for
    // the disk. A crash may leave the old file, the new one or an unreadable one, never a file
    // of the user's changed.
    Cache,
};

// Writes `bytes` as the whole content of the file `path`, by the rule above. A new file gets
// the permissions the user's umask gives; an existing one keeps its permissions.
[[nodiscard]] FileResult writeFileAtomically(const QString &path, const QByteArray &bytes,
                                             WriteDurability durability = WriteDurability::Synced);

// Deletes the file `path`, one of the program's own files, by the same rule: a link in its
// place is refused (ELOOP) and stays, as does anything else that is not a regular file; a
// missing file is no failure. The folder is synced afterwards.
[[nodiscard]] FileResult removeOwnFile(const QString &path);

// Creates the new file `path` with permissions `mode` (before the umask) and writes `bytes`
// into it, synced: EEXIST when an entry of that name exists (a link too), and no file is left
// behind by any other failure.
[[nodiscard]] FileResult writeNewFile(const QString &path, const QByteArray &bytes, mode_t mode);

// Creates a new file in `folder` for writing, under the first name from `makeName` (called
// again while a name is taken) that no entry has, a link neither; the file gets the
// permissions the user's umask gives. Returns its descriptor and its path in `path`, or -1
// with the error number in `error`.
[[nodiscard]] int createUniqueFile(const QString &folder, const std::function<QString()> &makeName,
                                   QByteArray &path, int &error);

// Writes all `size` bytes of `data` to `fd`, again after an interruption; 0 or the error number.
[[nodiscard]] int writeAll(int fd, const char *data, qsizetype size);
// Closes `fd`, after syncing it to the disk when `sync`; 0 or the first error number.
[[nodiscard]] int closeFile(int fd, bool sync);

// Syncs the entries of `folder` (a rename or a removal in it) to the disk, where the file
// system can.
void syncFolder(const QString &folder);

// Whether the file name `name` (no folder) is a temporary file of writeFileAtomically().
[[nodiscard]] bool isAtomicWriteLeftover(const QString &name);
