// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The EXIF data of pictures: the block itself as each container keeps it, and the two facts
// the program reads from it, the orientation and the time the picture was taken.
//
// Every EXIF block is a TIFF structure ("II" or "MM", 42, the offset of the first directory).
// JPEG keeps it in an APP1 segment after "Exif\0\0", PNG in an "eXIf" chunk, WebP in an
// "EXIF" chunk of its RIFF container (some writers put the "Exif\0\0" there as well); HEIF
// files keep it as a metadata item that libheif hands out (HeifPicture::exifBlock).
//
// Orientation. The decoder reads only PNG and WebP orientations here: JPEG and TIFF
// orientations come from Qt's readers, and HEIF pictures turn by their own transformations and
// never by EXIF.
//
// Capture time. DateTimeOriginal of the EXIF directory ("2026:07:14 18:30:05"), at the offset
// from UTC that OffsetTimeOriginal states ("+02:00") where the block has one, else in local
// time, as cameras without that tag mean it.
//
// The data is untrusted: every offset is checked against the data's size, and anything that
// does not parse gives no block, TransformationNone and no time.

#include <QByteArrayView>
#include <QDateTime>
#include <QImage>
#include <QImageIOHandler>

#include <functional>
#include <optional>

// The file's start that holds a JPEG's EXIF block: its APP1 segments come before the picture
// data, at most 64 KiB each.
inline constexpr qsizetype JpegExifBytes = 1024 * 1024;

// A segment of a JPEG file's start: its marker and its data after the length field. `whole` is
// false for a segment that runs past the end of the data read, which then holds only its start.
struct JpegSegment
{
    int marker = 0;
    QByteArrayView data;
    bool whole = true;
};

// Calls `visit` with each segment of the JPEG file's start `file` before its picture data (SOS)
// or its end (EOI), in order, until `visit` returns true. The walk ends early at anything that
// is not a marker, and after a segment that is not whole.
void walkJpegSegments(QByteArrayView file, const std::function<bool(const JpegSegment &)> &visit);

// The EXIF block (the TIFF structure) of a JPEG, PNG or WebP file's data; empty for other
// data or without one. For a JPEG the file's first JpegExifBytes suffice; PNG and WebP may
// keep it anywhere, after the picture data too.
[[nodiscard]] QByteArrayView exifBlock(QByteArrayView file);

// The orientation of a JPEG, PNG or WebP file's EXIF block, as the Qt transform that makes the
// stored picture upright; TransformationNone for other data or without the tag.
[[nodiscard]] QImageIOHandler::Transformations embeddedExifTransformation(QByteArrayView file);

// The capture time of an EXIF block (a TIFF structure, with or without "Exif\0\0" before it),
// to the second; none without DateTimeOriginal or for one that is no date ("0000:00:00
// 00:00:00", as cameras write when their clock was never set).
[[nodiscard]] std::optional<QDateTime> exifCaptureTime(QByteArrayView exif);

// The value of `tag` in directory `directoryIndex` (0 for the picture's, 1 for its thumbnail's)
// of a TIFF structure (with or without "Exif\0\0" before it), when it is a SHORT or a LONG.
[[nodiscard]] std::optional<quint32> tiffValue(QByteArrayView tiff, int directoryIndex,
                                               quint16 tag);

// The Qt transform of an EXIF orientation (1 to 8; anything else is none).
[[nodiscard]] QImageIOHandler::Transformations exifOrientationTransformation(int orientation);

// True when `transformation` includes a quarter turn: the upright picture's width and height
// are then the stored picture's height and width.
[[nodiscard]] inline bool isTurned(QImageIOHandler::Transformations transformation)
{
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

// `image` turned upright by `transformation`: mirrored first, then a quarter turn clockwise,
// the order in which Qt applies an EXIF orientation.
[[nodiscard]] QImage uprightImage(QImage image, QImageIOHandler::Transformations transformation);
