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
#include <QImageIOHandler>

// The orientation of a PNG or WebP file's EXIF block, as the Qt transform that makes the
// stored picture upright; TransformationNone for other data or without the tag.
[[nodiscard]] QImageIOHandler::Transformations embeddedExifTransformation(QByteArrayView file);
