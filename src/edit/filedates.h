// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// File dates of the current picture, Pictures[CurrentPicture].FilePath: what the overview's
// tooltip and the show's date line print, so it stands for the day the picture was taken.
//
// A file time is the system's count of 100-nanosecond intervals since 1 January 1601, UTC.
// The module keeps one record of the three times of the file last read or written.
//
// Linux cannot set a file's creation (birth) time (platform/filetimes.h), so SetFileDate sets
// the last-write time from its lastWrite argument and the last-access time to the present;
// the creation argument is kept in the record only. The last-write time is the date every
// file manager, the overview and the show read.
//
// Local times are converted with the offset from UTC that holds on that date, so a summer
// date entered in winter keeps the hour the user typed.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

using FileTime = qint64;

struct FileTimeRecord
{
    FileTime creation = 0;
    FileTime lastWrite = 0;
    FileTime lastAccess = 0;
};

// The record of the times last read or written.
[[nodiscard]] const FileTimeRecord &fileTimeRecord();

// The date text of a time: local time as "dd.mm.yyyy hh:mm:ss" (24 hours, two digits each).
[[nodiscard]] QString fileDateText(const QDateTime &value);

// Reads the current picture's times into the record and returns the date text of its
// creation time (its last-write time where the file system keeps no birth time); "" when the
// file cannot be examined (the record is then left as it was).
[[nodiscard]] QString GetFileDate();

// The file time of a local date and time, whole seconds (milliseconds are dropped). A text
// is read day before month, as the date texts are written ("24.12.2003 18:30:00", the
// system's short date and long time, or a date alone for midnight); none for a text that is
// no date.
[[nodiscard]] FileTime DateToFileTime(const QDateTime &value);
[[nodiscard]] std::optional<FileTime> DateToFileTime(const QString &text);
// The local date and time of a file time.
[[nodiscard]] QDateTime fileTimeToDateTime(FileTime time);

// Sets the current picture's times: creation and last write from the arguments, last access
// to the present, and stores them in the record. False when a text is no date or the file's
// times cannot be changed (a missing file, another user's file, a read-only file system);
// then the file keeps its times.
[[nodiscard]] bool SetFileDate(const QString &creation, const QString &lastWrite);
