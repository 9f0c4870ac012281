// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The metadata file "Fotoreel.txt" of a picture folder: reading it for the show and the
// overview, writing it from the picture list for the save.
//
// Text: the file is read as UTF-8 when it is valid UTF-8 (a leading byte order mark is
// dropped), else as Windows-1252, so a file written here and one saved by a text editor read
// the same. It is written as Windows-1252 when every character fits and the bytes read back
// unchanged, else as UTF-8, so nothing typed is lost. Lines end with CR LF when written;
// CR LF, LF and CR all end a line when read.
//
// Writing never leaves a half-written file (platform/atomicfile.h): a full disk or a crash keeps
// the old file whole, and the failure comes with its cause. A file of that name that is a
// symbolic link is neither written through nor deleted.
//
// Folders are given as paths with or without a trailing "/".

#include "meta/settingstext.h"
#include "platform/files.h"

#include <QString>
#include <QStringList>

// The file's name inside a picture folder.
inline constexpr QLatin1String MetaFileName("Fotoreel.txt");

// Path of the metadata file of a folder.
[[nodiscard]] QString metaFilePath(const QString &folder);

// All lines of the folder's metadata file, in file order. A missing or unreadable file gives
// no lines: the pictures then have no settings, and nothing is reported.
[[nodiscard]] QStringList readMetaFile(const QString &folder);

// The show's look-up for one picture: reads the folder's file afresh and takes the picture's
// settings from it (showSettingsFromLines with the key MetaKey(filePath)). Empty settings
// when the file or a matching line is missing.
[[nodiscard]] ShowSettings readShowSettings(const QString &folder, const QString &filePath);

// The overview's read: MetaLines := the lines of the folder's file (from index 1),
// MetaLineCount := their number; none when the file is missing.
void loadMetaLines(const QString &folder);

// The overview's look-up in MetaLines: the settings text of the last line matching
// MetaKey(filePath), without blanks at either end; "" when no line matches. It goes into
// the picture's Settings.
[[nodiscard]] QString settingsFromMetaLines(const QString &filePath);

// Makes the folder's file hold exactly these lines (each ended by CR LF). No lines delete
// the file; a missing file is fine then. On failure the old file is still whole and the
// result says why (errorNumber, and the German cause in error).
[[nodiscard]] FileResult writeMetaLines(const QString &folder, const QStringList &lines);

// The save's write, after the pictures got their new names: writes the lines of
// composeMetaLines(Pictures, PictureCount, prefix). When they were written, MetaLines and
// MetaLineCount hold them. When no picture has settings the file is deleted and MetaLines
// stays as it was; when the write fails MetaLines stays as well, like the file.
[[nodiscard]] FileResult writeMetaFile(const QString &folder, const QString &prefix);
