// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The journal of a save in progress: a small file in the picture folder that names, for every
// picture, its old, temporary and final name, so that a save that was cut short can be
// finished (edit/saveorder.h).
//
// It is written whole or not at all (a temporary file renamed over the old one), before the
// first picture moves, and again when a step begins whose state the names alone cannot tell:
//   Temporary  the first pass runs: a picture is under its temporary name when that exists,
//              else under its old name (no final name is in use yet).
//   Final      the second pass runs: a picture is under its temporary name when that exists,
//              else under its final name, unless its entry's place says otherwise (a picture
//              that could not get its temporary name stays under its old one).
//   Metadata   every picture has its place, recorded in its entry; only the metadata file is
//              still to be written.
// Names are file names inside the folder, so a memory card mounted elsewhere is still
// recovered. The file is JSON in UTF-8, hidden (its name starts with "."), and removed when
// the save is complete. A name that is not valid UTF-8 (platform/files.h) cannot be JSON text:
// it is written as {"bytes": "<the name's bytes in base64>"}, every other name as a string.
//
// Each entry also records what identifies its picture's file (FileIdentity), so that a
// recovery moves a name only when the file under it is that picture: a journal edited by hand,
// or one left from long ago, must not rename the user's other files. Journals of earlier
// versions carry no identity; see recoverInterruptedSave() for how they are trusted.

#include "edit/saveorder.h"

#include <QList>
#include <QString>

#include <optional>

inline constexpr QLatin1String SaveJournalName(".Fotoreel-Speichern.json");

// Where a picture of the journal is, when the journal says so.
enum class JournalPlace
{
    Unsettled, // follow the step's rule above
    Old,       // never left its old name (its first rename failed)
    Temporary, // keeps its temporary name (its final name exists already)
    Final,
    Back,    // put back under its old name by a recovery
    Missing, // not in the folder any more
};

// What tells a picture's file from any other whatever its name, as lstat() sees the entry:
// its size, its modification time in nanoseconds (a rename keeps both) and the CRC-32 of its
// first 64 KiB (of its target's text for a symbolic link). Device and inode numbers are left
// out: they change when a memory card is mounted elsewhere, and FAT file systems make inode
// numbers up at each mount.
struct FileIdentity
{
    qint64 size = 0;
    qint64 modifiedNs = 0;
    QByteArray digest;

    bool operator==(const FileIdentity &) const = default;
};

// The identity of the entry at `path`, reading at most 64 KiB of it once; none when there is
// no such entry or it is neither a file nor a symbolic link (a folder, a device, a pipe, which
// is never opened).
[[nodiscard]] std::optional<FileIdentity> fileIdentity(const QString &path);

// Whether `now` is the file whose identity was `recorded`: the same size and digest, and the
// same modification time, or one a whole number of quarter hours away, up to a day (FAT file
// systems keep local time, which another computer may read in another time zone).
[[nodiscard]] bool isSameFile(const FileIdentity &recorded, const std::optional<FileIdentity> &now);

struct JournalEntry
{
    SaveRename names;
    JournalPlace place = JournalPlace::Unsettled;
    // The picture's file as it was before the save moved it; none in journals of earlier
    // versions.
    std::optional<FileIdentity> identity = std::nullopt;
};

struct SaveJournal
{
    enum Step
    {
        Temporary,
        Final,
        Metadata,
    };

    Step step = Temporary;
    QString prefix;
    QList<JournalEntry> entries;
};

[[nodiscard]] QString saveJournalPath(const QString &folder);

// Writes the journal atomically (platform/atomicfile.h), never through a link. On failure the
// old journal, if any, is as it was, and the result gives the cause.
[[nodiscard]] FileResult writeSaveJournal(const QString &folder, const SaveJournal &journal);
// The folder's journal; none when it is missing or cannot be read as one. A journal is refused
// as a whole when a picture's name in it is not a plain file name of the folder or is one of
// the program's own files (".hidden", "Fotoreel.txt", "Mini", the journal, the temporary files
// of writeFileAtomically(); compared without regard to case), or when its thumbnails are not
// the ones a save plans (none, or "<old base name>.bmp" and a "<name>.tmp"; none for a clip).
[[nodiscard]] std::optional<SaveJournal> readSaveJournal(const QString &folder);
[[nodiscard]] FileResult removeSaveJournal(const QString &folder);
