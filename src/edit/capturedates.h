// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The folder's files dated by the time they were taken ("Aufnahmedatum übernehmen"), as plain
// values: the plan, read from the files, then its application.
//
// A picture's capture time is its EXIF DateTimeOriginal (pictures/capturetime.h), a video's
// the creation time of its movie header (meta/movieheader.h). A Live Photo's clip
// (meta/filekinds.h) takes the time of its picture, where that has one, so the two stay side
// by side in every list sorted by date. Files without a capture time are left alone.
//
// Applying sets the last-write time (the date the overview, the show's date line and every
// file manager show) to the capture time and the last-access time to the present, as
// "Datum ändern" does; Linux lets no program set the creation time. No byte of any file
// changes.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The capture time of one file: a picture by its EXIF block, a video by its movie header.
[[nodiscard]] std::optional<QDateTime> captureTime(const QString &path);

struct CaptureDate
{
    QString path;
    QDateTime taken;
};

struct CaptureDatePlan
{
    // The files whose last-write time is not their capture time yet, in the order of `names`.
    QList<CaptureDate> changes;
    // How many files carry a capture time, those already dated by it included.
    int dated = 0;
};

// The plan for the files `names` (file names) of `folder`, the pictures and videos as
// listFiles() lists them with the hidden ones. `goOn` is asked after each file read; when it
// answers false the reading stops and the plan is empty.
[[nodiscard]] CaptureDatePlan captureDatePlan(const QString &folder, const QStringList &names,
                                              const std::function<bool()> &goOn = {});

// Carries the plan out; the paths whose times could not be set (a file gone meanwhile, one on
// a read-only file system or another user's), in plan order.
[[nodiscard]] QStringList applyCaptureDates(const QList<CaptureDate> &changes);
