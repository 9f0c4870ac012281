// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A picture folder for the save's tests: pictures whose bytes name them, thumbnails in "Mini"
// whose bytes name their picture, settings and locks; and the whole content of a folder, to
// compare before and after.

#include "meta/pictures.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

struct FixturePicture
{
    QString name;          // "IMG_1.JPG"
    QString settings;      // "" or DeletionMark or a settings text
    bool thumbnail = true; // a "Mini/<base>.bmp" beside it
    bool locked = false;   // listed in ".hidden"
};

// The bytes of a fixture picture and of its thumbnail: "picture IMG_1.JPG", "thumbnail of
// IMG_1.JPG".
[[nodiscard]] QByteArray pictureBytes(const QString &name);
[[nodiscard]] QByteArray thumbnailBytes(const QString &name);

// The smallest MP4 file that states a length: a file type box, the movie box with its header
// (a time scale of 1000 and a duration of `milliseconds`, the version 1 form with 64-bit times
// when `wide`) and a free box whose bytes name the file, so that a test can follow it through a
// rename. The movie header comes first, as in files written for streaming.
[[nodiscard]] QByteArray movieBytes(qint64 milliseconds, const QString &name, bool wide = false);

// Creates the pictures (and "Mini" when one has a thumbnail) in an existing folder; returns
// their entries in the given order. Empty on failure.
[[nodiscard]] QList<PictureEntry> makePictureFolder(const QString &folder,
                                                    const QList<FixturePicture> &pictures);

// Every file of the folder and of its "Mini" ("Mini/Rom001.bmp"), hidden ones too, with
// its bytes.
[[nodiscard]] QMap<QString, QByteArray> folderContents(const QString &folder);
