// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/exif.h"

#include <QtEndian>
#include <QTimeZone>
#include <QTransform>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kExifDirectoryTag = 0x8769;
constexpr std::uint16_t kDateTimeOriginalTag = 0x9003;
constexpr std::uint16_t kOffsetTimeOriginalTag = 0x9011;
constexpr std::uint16_t kShortType = 3;
constexpr std::uint16_t kAsciiType = 2;
constexpr std::uint16_t kLongType = 4;

// A TIFF structure, read with its byte order; every read is checked by its caller.
class Tiff
{
public:
    explicit Tiff(QByteArrayView data) : m_data(data)
    {
        if (m_data.startsWith(QByteArrayView("Exif\0\0", 6)))
            m_data = m_data.sliced(6);
        m_valid = m_data.size() >= 8 && (m_data.startsWith("II") || m_data.startsWith("MM"));
        m_little = m_data.startsWith("II");
        m_valid = m_valid && read(2, 2) == 42;
    }

    [[nodiscard]] bool isValid() const { return m_valid; }
    [[nodiscard]] qint64 firstDirectory() const { return read(4, 4); }

    // Where directory `index` of the chain lies (0 is the first); none past the chain's end.
    // Each next directory must lie further on, so that a loop of directories ends.
    [[nodiscard]] std::optional<qint64> directory(int index) const
    {
        qint64 at = firstDirectory();
        for (int d = 0;; ++d) {
            if (at < 8 || at + 2 > m_data.size())
                return {};
            if (d == index)
                return at;
            const qint64 next = at + 2 + 12 * qint64(read(at, 2));
            if (next + 4 > m_data.size() || read(next, 4) <= quint32(at))
                return {};
            at = read(next, 4);
        }
    }

    // Where the entry of `tag` with `type` lies in the directory at `directory`; none when
    // the directory has none or runs past the data.
    [[nodiscard]] std::optional<qint64> entry(qint64 directory, std::uint16_t tag,
                                              std::uint16_t type) const
    {
        if (directory < 0 || directory + 2 > m_data.size())
            return {};
        const qint64 entries = read(directory, 2);
        for (qint64 i = 0; i < entries; ++i) {
            const qint64 at = directory + 2 + 12 * i;
            if (at + 12 > m_data.size())
                return {};
            if (read(at, 2) == tag && read(at + 2, 2) == type)
                return at;
        }
        return {};
    }

    // The text of an ASCII entry, up to its first NUL.
    [[nodiscard]] QByteArrayView text(qint64 entry) const
    {
        const qint64 count = read(entry + 4, 4);
        // Values of up to four bytes sit in the entry itself, longer ones at an offset.
        const qint64 at = count <= 4 ? entry + 8 : qint64(read(entry + 8, 4));
        if (count > m_data.size() || at > m_data.size() - count)
            return {};
        QByteArrayView value = m_data.sliced(at, count);
        if (const qsizetype end = value.indexOf('\0'); end >= 0)
            value.truncate(end);
        return value;
    }

    // A SHORT (`bytes` 2) or a LONG (4) at `at`.
    [[nodiscard]] quint32 read(qint64 at, int bytes) const
    {
        const char *value = m_data.data() + at;
        if (bytes == 2)
            return m_little ? qFromLittleEndian<quint16>(value) : qFromBigEndian<quint16>(value);
        return m_little ? qFromLittleEndian<quint32>(value) : qFromBigEndian<quint32>(value);
    }

private:
    QByteArrayView m_data;
    bool m_valid = false;
    bool m_little = false;
};

// The orientation tag (1 to 8) of a TIFF structure, or nothing.
std::optional<int> tiffOrientation(QByteArrayView exif)
{
    const Tiff tiff(exif);
    if (!tiff.isValid())
        return {};
    const std::optional<qint64> entry =
        tiff.entry(tiff.firstDirectory(), kOrientationTag, kShortType);
    if (!entry)
        return {};
    // A SHORT value sits in the first two bytes of the entry's value field.
    const int orientation = int(tiff.read(*entry + 8, 2));
    if (orientation >= 1 && orientation <= 8)
        return orientation;
    return {};
}

// An offset "+hh:mm" or "-hh:mm" in seconds.
std::optional<int> utcOffsetSeconds(QByteArrayView text)
{
    if (text.size() != 6 || (text[0] != '+' && text[0] != '-'))
        return {};
    const QTime time = QTime::fromString(QString::fromLatin1(text.sliced(1)), "hh:mm");
    if (!time.isValid())
        return {};
    const int seconds = time.hour() * 3600 + time.minute() * 60;
    return text[0] == '-' ? -seconds : seconds;
}

// The data of the first APP1 segment of a JPEG file that holds EXIF, after its "Exif\0\0".
QByteArrayView jpegExif(QByteArrayView file)
{
    QByteArrayView exif;
    bool found = false;
    walkJpegSegments(file, [&](const JpegSegment &segment) {
        // Without the segment's own "Exif\0\0", as the other containers keep the block.
        found = segment.whole && segment.marker == 0xe1 &&
                segment.data.startsWith(QByteArrayView("Exif\0\0", 6));
        if (found)
            exif = segment.data.sliced(6);
        return found;
    });
    return exif;
}

// The data of the first "eXIf" chunk of a PNG file.
QByteArrayView pngExif(QByteArrayView file)
{
    static constexpr char signature[] = "\x89PNG\r\n\x1a\n";
    if (!file.startsWith(QByteArrayView(signature, 8)))
        return {};
    for (qint64 at = 8; at + 12 <= file.size();) {
        const qint64 length = qFromBigEndian<quint32>(file.data() + at);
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
        const qint64 length = qFromLittleEndian<quint32>(file.data() + at + 4);
        if (length > file.size() - at - 8)
            return {};
        if (file.sliced(at, 4) == "EXIF")
            return file.sliced(at + 8, length);
        at += 8 + length + (length & 1);
    }
    return {};
}

} // namespace

void walkJpegSegments(QByteArrayView file, const std::function<bool(const JpegSegment &)> &visit)
{
    if (!file.startsWith("\xff\xd8"))
        return;
    for (qint64 at = 2; at + 4 <= file.size();) {
        if (std::uint8_t(file[at]) != 0xff)
            return;
        const std::uint8_t marker = std::uint8_t(file[at + 1]);
        // Fill bytes before a marker.
        if (marker == 0xff) {
            ++at;
            continue;
        }
        // Markers without a length.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            at += 2;
            continue;
        }
        // The picture data starts (SOS) or the file ends (EOI): no segment comes after them.
        if (marker == 0xda || marker == 0xd9)
            return;
        const qint64 length = qFromBigEndian<quint16>(file.data() + at + 2);
        if (length < 2)
            return;
        const qint64 end = at + 2 + length;
        const bool whole = end <= file.size();
        if (visit({marker, file.sliced(at + 4, std::min(end, file.size()) - at - 4), whole}) ||
            !whole)
            return;
        at = end;
    }
}

std::optional<quint32> tiffValue(QByteArrayView data, int directoryIndex, quint16 tag)
{
    const Tiff tiff(data);
    const std::optional<qint64> directory =
        tiff.isValid() ? tiff.directory(directoryIndex) : std::nullopt;
    if (!directory)
        return {};
    // A SHORT value sits in the first two bytes of the entry's value field, a LONG fills it.
    if (const std::optional<qint64> entry = tiff.entry(*directory, tag, kShortType))
        return tiff.read(*entry + 8, 2);
    if (const std::optional<qint64> entry = tiff.entry(*directory, tag, kLongType))
        return tiff.read(*entry + 8, 4);
    return {};
}

// EXIF orientations as Qt's readers map them.
QImageIOHandler::Transformations exifOrientationTransformation(int orientation)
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

QImage uprightImage(QImage image, QImageIOHandler::Transformations transformation)
{
    const bool mirror = transformation.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = transformation.testFlag(QImageIOHandler::TransformationFlip);
    if (mirror || flip)
        image = std::move(image).mirrored(mirror, flip);
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        image = image.transformed(QTransform().rotate(90));
    return image;
}

QByteArrayView exifBlock(QByteArrayView file)
{
    QByteArrayView exif = jpegExif(file);
    if (exif.isEmpty())
        exif = pngExif(file);
    if (exif.isEmpty())
        exif = webpExif(file);
    // Some writers put the JPEG segment's "Exif\0\0" before the block, in either container.
    if (exif.startsWith(QByteArrayView("Exif\0\0", 6)))
        exif = exif.sliced(6);
    return exif;
}

QImageIOHandler::Transformations embeddedExifTransformation(QByteArrayView file)
{
    return exifOrientationTransformation(tiffOrientation(exifBlock(file)).value_or(1));
}

std::optional<QDateTime> exifCaptureTime(QByteArrayView exif)
{
    const Tiff tiff(exif);
    if (!tiff.isValid())
        return {};
    const std::optional<qint64> pointer =
        tiff.entry(tiff.firstDirectory(), kExifDirectoryTag, kLongType);
    if (!pointer)
        return {};
    const qint64 directory = tiff.read(*pointer + 8, 4);
    const std::optional<qint64> taken = tiff.entry(directory, kDateTimeOriginalTag, kAsciiType);
    if (!taken)
        return {};
    const QDateTime local = QDateTime::fromString(QString::fromLatin1(tiff.text(*taken)),
                                                  QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!local.isValid())
        return {};
    const std::optional<qint64> offsetEntry =
        tiff.entry(directory, kOffsetTimeOriginalTag, kAsciiType);
    const std::optional<int> offset =
        offsetEntry ? utcOffsetSeconds(tiff.text(*offsetEntry)) : std::nullopt;
    if (!offset)
        return local;
    return QDateTime(local.date(), local.time(), QTimeZone(*offset));
}
