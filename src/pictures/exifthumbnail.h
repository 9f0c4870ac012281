// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The thumbnail a camera embeds in a JPEG's EXIF block (typically 160 × 120), used in place of
// the picture where it is good enough: for the overview's small cells it costs a read of the
// file's first kilobytes and a tiny decode instead of the whole picture at 1/8.
//
// The guards. The thumbnail stands for the picture only when
//   - the file is a JPEG whose EXIF block (APP1 "Exif") has a second directory with a JPEG
//     thumbnail (compression 6, or none given) lying wholly inside the block, and the picture's
//     own size (its SOF segment) follows within the part read;
//   - the thumbnail has the picture's own aspect (its width and height in the same ratio as the
//     stored picture's, to within a pixel), so that it is neither cropped nor padded with bars,
//     as cameras that make 4:3 thumbnails of 16:9 pictures do;
//   - it is stored as the picture is: cameras store it in the picture's stored orientation, and
//     it is turned by the picture's EXIF orientation. A picture of almost square shape with a
//     quarter turn is refused, since its thumbnail could already be turned either way;
//   - turned upright, it covers the picture's place in the box in both directions.
// Anything else (no block, a damaged or cut one, a thumbnail too small) gives a null image,
// and the caller decodes the picture itself. The data is untrusted: every offset is checked
// against the bytes read.

#include <QByteArray>
#include <QByteArrayView>
#include <QImageIOHandler>
#include <QSize>
#include <QString>

// What the start of a JPEG file says about its embedded thumbnail.
struct ExifThumbnail
{
    QByteArray jpeg; // the thumbnail's own JPEG data
    QSize thumbnailSize;
    QSize storedSize; // the picture's, as stored
    QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone;
};

// How much of a file's start is read for it: the EXIF block is at most 64 KB and comes first.
inline constexpr qsizetype ExifThumbnailReadBytes = 128 * 1024;

// The thumbnail of `head`, the first bytes of a JPEG file, when it passes the first two
// guards; false otherwise.
[[nodiscard]] bool readExifThumbnail(QByteArrayView head, ExifThumbnail *thumbnail);

// The thumbnail of `thumbnail` decoded for `boxDevicePixels`: upright, at the size of the
// picture's place in the box by the aspect rule (pictures/picturedecoder.h). Null when a
// guard refuses it or it cannot be decoded.
[[nodiscard]] QImage exifThumbnailForBox(const ExifThumbnail &thumbnail, QSize boxDevicePixels);

// Both for the file at `path`: reads its first ExifThumbnailReadBytes.
[[nodiscard]] QImage exifThumbnailForBox(const QString &path, QSize boxDevicePixels);
