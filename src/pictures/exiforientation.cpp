/*
 * Finds the EXIF orientation in PNG or WebP bytes and gives it as a Qt transformation, which
 * uprightImage can apply to the decoded picture. embeddedExifTransformation takes the block from
 * the PNG chunk or else the WebP chunk, and tiffOrientation reads the tag from it through
 * tiffValue, which walks the TIFF directories. The walks compare each position with the data's
 * size before they read there, because the two byte-order readers check nothing themselves.
 */
#include "pictures/exiforientation.h"

#include <QTransform>

#include <cstdint>
#include <optional>

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;

// Most significant byte first: 01 12 gives 0x0112. The caller makes sure that the bytes lie within
// `data`; more than four would not fit the result.
quint32 bigEndian(QByteArrayView data, qsizetype at, int bytes)
{
    quint32 value = 0;
    // The cast to uint8_t keeps a byte such as 0xff from being sign-extended over the higher bits
    // where char is signed.
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | std::uint8_t(data[at + i]);
    return value;
}

// Takes the last byte first, so that 12 01 gives 0x0112.
quint32 littleEndian(QByteArrayView data, qsizetype at, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | std::uint8_t(data[at + i]);
    return value;
}

// The orientation tag (1 to 8) of a TIFF structure, or nothing.
std::optional<int> tiffOrientation(QByteArrayView tiff)
{
    const std::optional<quint32> orientation = tiffValue(tiff, 0, kOrientationTag);
    if (orientation && *orientation >= 1 && *orientation <= 8)
        return int(*orientation);
    return {};
}

// The data of the first "eXIf" chunk of a PNG file.
QByteArrayView pngExif(QByteArrayView file)
{
    static constexpr char signature[] = "\x89PNG\r\n\x1a\n";
    if (!file.startsWith(QByteArrayView(signature, 8)))
        return {};
    // A chunk has 12 bytes besides its data: length, type and a closing CRC of four each. A first
    // chunk with 13 data bytes at 8 puts the next one at 33.
    for (qint64 at = 8; at + 12 <= file.size();) {
        const qint64 length = bigEndian(file, at, 4);
        const QByteArrayView type = file.sliced(at + 4, 4);
        if (length > file.size() - at - 12)
            return {};
        if (type == "eXIf")
            return file.sliced(at + 8, length);
        if (type == "IEND")
            return {};
        at += 12 + length;
    }
    return {};
}

// The data of the "EXIF" chunk of a WebP file.
QByteArrayView webpExif(QByteArrayView file)
{
    if (file.size() < 12 || !file.startsWith("RIFF") || file.sliced(8, 4) != "WEBP")
        return {};
    for (qint64 at = 12; at + 8 <= file.size();) {
        const qint64 length = littleEndian(file, at + 4, 4);
        if (length > file.size() - at - 8)
            return {};
        if (file.sliced(at, 4) == "EXIF")
            return file.sliced(at + 8, length);
        // RIFF pads odd data with a byte that the length leaves out: 5 data bytes in a chunk at 12
        // put the next chunk at 26.
        at += 8 + length + (length & 1);
    }
    return {};
}

// EXIF orientations as Qt's readers map them.
QImageIOHandler::Transformations toTransformation(int orientation)
{
    switch (orientation) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

} // namespace

std::optional<quint32> tiffValue(QByteArrayView tiff, int directoryIndex, quint16 tag)
{
    if (tiff.size() < 8 || (!tiff.startsWith("II") && !tiff.startsWith("MM")))
        return {};
    const bool little = tiff.startsWith("II");
    const auto read = [&](qsizetype at, int bytes) {
        return little ? littleEndian(tiff, at, bytes) : bigEndian(tiff, at, bytes);
    };
    if (read(2, 2) != 42)
        return {};
    qint64 directory = read(4, 4);
    for (int d = 0;; ++d) {
        if (directory < 8 || directory + 2 > tiff.size())
            return {};
        // Twelve bytes for each entry follow this two-byte count: a directory at 8 with 2 entries
        // has the next directory's offset at 34.
        const qint64 entries = read(directory, 2);
        if (d == directoryIndex)
            break;
        // The offset of the next directory follows the entries; it must lie further on, so
        // that a loop of directories ends.
        const qint64 next = directory + 2 + 12 * entries;
        // An offset of 0, which ends the chain, fails this test as well, so an index past the last
        // directory gives nothing.
        if (next + 4 > tiff.size() || read(next, 4) <= quint32(directory))
            return {};
        directory = read(next, 4);
    }
    const qint64 entries = read(directory, 2);
    for (qint64 i = 0; i < entries; ++i) {
        const qint64 entry = directory + 2 + 12 * i;
        if (entry + 12 > tiff.size())
            return {};
        if (read(entry, 2) != tag)
            continue;
        // A SHORT value sits in the first two bytes of the entry's value field, a LONG fills it.
        switch (read(entry + 2, 2)) {
        case 3:
            return read(entry + 8, 2);
        case 4:
            return read(entry + 8, 4);
        default:
            // The first entry with the tag decides: one of another type ends the search.
            return {};
        }
    }
    return {};
}

QImageIOHandler::Transformations exifOrientationTransformation(int orientation)
{
    return toTransformation(orientation);
}

QImageIOHandler::Transformations embeddedExifTransformation(QByteArrayView file)
{
    QByteArrayView exif = pngExif(file);
    if (exif.isEmpty())
        exif = webpExif(file);
    // Some writers put the JPEG segment's "Exif\0\0" before the block, in either container.
    if (exif.startsWith(QByteArrayView("Exif\0\0", 6)))
        exif = exif.sliced(6);
    // Without a block or a usable tag the value is 1, which maps to TransformationNone.
    return toTransformation(tiffOrientation(exif).value_or(1));
}

QImage uprightImage(QImage image, QImageIOHandler::Transformations transformation)
{
    // Qt builds Rotate180 from the mirror and flip flags, and Rotate270 from those plus Rotate90,
    // so these three tests cover all eight orientations: 8 is mirrored, flipped and then turned by
    // 90 degrees, 270 in all.
    const bool mirror = transformation.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = transformation.testFlag(QImageIOHandler::TransformationFlip);
    if (mirror || flip)
        image = std::move(image).mirrored(mirror, flip);
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        image = image.transformed(QTransform().rotate(90));
    return image;
}
