// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/exifthumbnail.h"

#include "pictures/exif.h"
#include "pictures/picturedecoder.h"
#include "pictures/picturesizes.h"
#include "platform/files.h"

#include <QFile>
#include <QImage>
#include <QtEndian>

namespace {

constexpr quint16 kCompressionTag = 0x0103;
constexpr quint16 kThumbnailOffsetTag = 0x0201;
constexpr quint16 kThumbnailLengthTag = 0x0202;
constexpr quint16 kOrientationTag = 0x0112;
constexpr quint32 kJpegCompression = 6;

// The start frame markers that carry a picture's size: SOF0 to SOF15 without DHT, JPG and DAC.
bool isFrameMarker(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// What the segments before a JPEG's frame header hold.
struct JpegStart
{
    QSize frame;
    QByteArrayView tiff; // the first EXIF block, without "Exif\0\0"
};

// Walks the segments of `data` up to the frame header; false when it is not a JPEG or the
// header is not within `data`.
bool scanJpegStart(QByteArrayView data, JpegStart *start)
{
    walkJpegSegments(data, [start](const JpegSegment &segment) {
        if (isFrameMarker(segment.marker)) {
            if (segment.data.size() >= 5)
                start->frame = QSize(qFromBigEndian<quint16>(segment.data.data() + 3),
                                     qFromBigEndian<quint16>(segment.data.data() + 1));
            return true;
        }
        if (segment.whole && segment.marker == 0xE1 && start->tiff.isEmpty() &&
            segment.data.startsWith(QByteArrayView("Exif\0\0", 6)))
            start->tiff = segment.data.sliced(6);
        return false;
    });
    return !start->frame.isEmpty();
}

// Whether `a` and `b` have the same shape to within a pixel of the smaller.
bool sameAspect(QSize small, QSize large)
{
    const qint64 cross =
        qint64(small.width()) * large.height() - qint64(small.height()) * large.width();
    return std::abs(cross) <= std::max(large.width(), large.height());
}

} // namespace

bool readExifThumbnail(QByteArrayView head, ExifThumbnail *thumbnail)
{
    JpegStart picture;
    if (!scanJpegStart(head, &picture) || picture.tiff.isEmpty())
        return false;
    const QByteArrayView tiff = picture.tiff;
    const std::optional<quint32> compression = tiffValue(tiff, 1, kCompressionTag);
    if (compression && *compression != kJpegCompression)
        return false;
    const std::optional<quint32> offset = tiffValue(tiff, 1, kThumbnailOffsetTag);
    const std::optional<quint32> length = tiffValue(tiff, 1, kThumbnailLengthTag);
    if (!offset || !length || *offset >= quint64(tiff.size()) ||
        *length > quint64(tiff.size()) - *offset)
        return false;
    const QByteArrayView jpeg = tiff.sliced(*offset, *length);
    JpegStart own;
    if (!scanJpegStart(jpeg, &own) || !sameAspect(own.frame, picture.frame))
        return false;
    thumbnail->jpeg = jpeg.toByteArray();
    thumbnail->thumbnailSize = own.frame;
    thumbnail->storedSize = picture.frame;
    thumbnail->transformation =
        exifOrientationTransformation(int(tiffValue(tiff, 0, kOrientationTag).value_or(1)));
    return true;
}

QImage exifThumbnailForBox(const ExifThumbnail &thumbnail, QSize boxDevicePixels)
{
    const bool turned = isTurned(thumbnail.transformation);
    const QSize stored = thumbnail.storedSize;
    // A turned picture of about square shape: its thumbnail may be turned already or not.
    if (turned &&
        std::abs(stored.width() - stored.height()) * 20 < std::max(stored.width(), stored.height()))
        return {};
    const QSize upright = turned ? stored.transposed() : stored;
    const QSize needed = aspectPlacement(upright, boxDevicePixels).rect.size();
    const QSize uprightThumbnail =
        turned ? thumbnail.thumbnailSize.transposed() : thumbnail.thumbnailSize;
    if (needed.isEmpty() || !covers(uprightThumbnail, needed))
        return {};
    QImage image = QImage::fromData(thumbnail.jpeg, "JPEG");
    if (image.size() != thumbnail.thumbnailSize)
        return {};
    image = uprightImage(std::move(image).convertToFormat(QImage::Format_RGB32),
                         thumbnail.transformation);
    return image.size() == needed
               ? image
               : image.scaled(needed, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage exifThumbnailForBox(const QString &path, QSize boxDevicePixels)
{
    QFile file;
    if (!openFile(file, path))
        return {};
    const QByteArray head = file.read(ExifThumbnailReadBytes);
    ExifThumbnail thumbnail;
    if (!readExifThumbnail(head, &thumbnail))
        return {};
    return exifThumbnailForBox(thumbnail, boxDevicePixels);
}
