// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The time a picture was taken, from its EXIF block (pictures/exif.h): JPEG, PNG and WebP
// files read as their content says, HEIF files through libheif's metadata of the primary
// image. Only the parts of the file that can hold the block are read: a JPEG's start, a PNG or
// WebP file whole (up to a size that fits in memory), a HEIF file's container.

#include <QDateTime>
#include <QString>

#include <optional>

// None for a file that cannot be read, is no such picture or states no capture time.
[[nodiscard]] std::optional<QDateTime> pictureCaptureTime(const QString &path);
