// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop's trash, in the freedesktop.org layout, so that the
// file managers of the desktop list a trashed file and can put it back.
//
// Which trash: a file on the file system of the user's home trash ($XDG_DATA_HOME/Trash,
// else ~/.local/share/Trash) goes there. A file on another volume (a memory card, a USB
// stick) goes into that volume's trash, in its top folder: "$topdir/.Trash/$uid" when
// "$topdir/.Trash" is a real folder (not a link) with the sticky bit, else "$topdir/.Trash-$uid".
// Missing trash folders are made, with mode 0700, each with its "files" and "info".
//
// A file moves by rename only, never copied across file systems. Its ".trashinfo" is written
// first, created exclusively under a name no other trashed file has ("IMG.jpg", then
// "IMG.2.jpg", ...), with the original path (URL-encoded; relative to the top folder in a
// volume's trash) and the deletion date; then the file moves to "files" under the same name.
// A move that fails takes its ".trashinfo" back.
//
// A volume's trash folder that is a link, a file, or a folder of another user is never used;
// the home trash is the user's own and may be a link to a folder of theirs.

#include "platform/files.h"

#include <QString>

struct TrashResult
{
    enum Outcome
    {
        Trashed, // the file is in the trash, at `trashedPath`
        NoTrash, // no trash can be had for the file (`failure` says why); it is where it was
        Failed,  // a trash was there, but the file could not go into it (`failure`)
    };

    Outcome outcome = Failed;
    QString trashedPath;
    FileResult failure;
};

// Moves the file `path` (not a folder) into its trash by the rules above.
[[nodiscard]] TrashResult moveToTrash(const QString &path);
