#pragma once

// The EXIF orientation of pictures whose Qt reader does not report it: PNG keeps EXIF in an
// "eXIf" chunk, WebP in an "EXIF" chunk of its RIFF container. Both hold the TIFF structure
// whose first directory may carry the orientation tag. JPEG and TIFF orientations come from
// Qt's readers and are not read here; HEIF pictures turn by their own transformations and
// never by EXIF.
//
// The data is untrusted: every offset is checked against the data's size, and anything that
// does not parse gives TransformationNone.

#include <QByteArrayView>
#include <QImage>
#include <QImageIOHandler>

#include <optional>

// The orientation of a PNG or WebP file's EXIF block, as the Qt transform that makes the
// stored picture upright; TransformationNone for other data or without the tag.
[[nodiscard]] QImageIOHandler::Transformations embeddedExifTransformation(QByteArrayView file);

// The value of `tag` in directory `directoryIndex` (0 for the picture's, 1 for its thumbnail's)
// of a TIFF structure (an EXIF block without its "Exif\0\0"), when it is a SHORT or a LONG.
[[nodiscard]] std::optional<quint32> tiffValue(QByteArrayView tiff, int directoryIndex,
                                               quint16 tag);

// The Qt transform of an EXIF orientation (1 to 8; anything else is none).
[[nodiscard]] QImageIOHandler::Transformations exifOrientationTransformation(int orientation);

// `image` turned upright by `transformation`: mirrored first, then a quarter turn clockwise,
// the order in which Qt applies an EXIF orientation.
[[nodiscard]] QImage uprightImage(QImage image, QImageIOHandler::Transformations transformation);
