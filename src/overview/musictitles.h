// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The music titles of a folder as plain values: how a file name reads as a title, which file
// belongs to which line of the music panel, and what the panel's OK renames. No file access;
// overview/musicpanel.h carries the plans out.
//
// File names carry the order: an active title's file starts with its 1-based position of at
// least two digits and a blank ("01 ", "12 "), a locked title's file with "99 ". The title of
// a file name is the name without its last four characters (".mp3") and, when the name starts
// with a digit "0" to "9", without its first three characters as well: the same reading as
// the show's music list, whose entries are a numbered name or three blanks and the name.

#include <QList>
#include <QString>
#include <QStringList>

// The title a file name shows, as above ("03 Sonne.mp3" and "Sonne.mp3" give "Sonne",
// "1234 Lied.mp3" gives "4 Lied").
[[nodiscard]] QString musicTitle(const QString &fileName);
// True when the file name marks a locked title (it starts with "99 ").
[[nodiscard]] bool isLockedMusicFile(const QString &fileName);
// The name without its number: without its first three characters when it starts with a
// digit, else the whole name ("02 Sonne.mp3" gives "Sonne.mp3").
[[nodiscard]] QString musicNameWithoutNumber(const QString &fileName);
// The entry of the show's music list for a file name: the name when it starts with a digit,
// else three blanks and the name.
[[nodiscard]] QString musicListEntry(const QString &fileName);

// One line of the music panel.
struct MusicLine
{
    QString title;
    bool active = true;

    friend bool operator==(const MusicLine &, const MusicLine &) = default;
};

// The file of each line: the index in `fileNames` (a folder listing in its order) of the first
// file whose title equals the line's title exactly, not already taken by an earlier line; -1
// for a line without a file. So "Sonne" never takes "02 Abendsonne.mp3", and two lines of the
// same title take two files.
[[nodiscard]] QList<int> matchMusicFiles(const QList<MusicLine> &lines,
                                         const QStringList &fileNames);

// What OK does for the lines, in line order.
struct MusicPlan
{
    // A file that gets a new name: line index, old and new file name (never equal).
    struct Rename
    {
        int line = -1;
        QString from;
        QString to;

        friend bool operator==(const Rename &, const Rename &) = default;
    };

    QList<Rename> renames;
    // Lines whose title has no file; they are skipped.
    QList<int> linesWithoutFile;
    // The file name each line has once every rename has succeeded; for a line without a file,
    // the name its file would have had.
    QStringList newNames;
};

// The plan for `lines` over the folder's MP3 files `fileNames`: line j (0-based) that is active
// gets its file named j + 1 in the form "00 " followed by the old name without its number, a
// locked line "99 " followed by the same. A file whose name does not change is not renamed.
[[nodiscard]] MusicPlan planMusicRenames(const QList<MusicLine> &lines,
                                         const QStringList &fileNames);

// The order in which renames can be made without replacing a file: a rename whose new name is
// the old name of another pending rename waits for that one. Renames in a cycle (two files of
// the same title swapping numbers) cannot be ordered; they come last, in plan order, and fail
// on the existing name, which keeps both files. Indexes into `renames`.
[[nodiscard]] QList<int> musicRenameOrder(const QList<MusicPlan::Rename> &renames);
