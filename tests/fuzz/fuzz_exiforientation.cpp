// SPDX-License-Identifier: GPL-3.0-or-later
// The EXIF reader over any bytes: never a read outside the data, and the same EXIF block gives
// the same orientation and the same capture time in a JPEG, a PNG and a WebP file.
//
// Input: a whole file as it is (a JPEG, PNG or WebP file, or anything), which is read as it is
// and also, taken as an EXIF block, put into a JPEG APP1 segment, a PNG "eXIf" chunk and a
// WebP "EXIF" chunk.

#include "fuzzfolder.h"

#include "pictures/exif.h"

#include <QByteArray>
#include <QtEndian>

namespace {

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A PNG of no picture data: the signature, the eXIf chunk and the end (no checksums checked).
QByteArray inPng(const QByteArray &exif)
{
    const QByteArray crc(4, '\0');
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + bigEndian32(quint32(exif.size())) + "eXIf" + exif +
           crc + bigEndian32(0) + "IEND" + crc;
}

// A JPEG of no picture data: the start, the APP1 segment and the end; empty for a block too
// large for one segment.
QByteArray inJpeg(const QByteArray &exif)
{
    const qsizetype length = 2 + 6 + exif.size();
    if (length > 0xffff)
        return {};
    QByteArray segment("\xff\xd8\xff\xe1", 4);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    return segment + QByteArray("Exif\0\0", 6) + exif + QByteArray("\xff\xd9", 2);
}

QString timeText(const std::optional<QDateTime> &time)
{
    return time ? time->toString(Qt::ISODate) : QStringLiteral("none");
}

QByteArray inWebp(const QByteArray &exif)
{
    const QByteArray padded = exif.size() % 2 ? exif + '\0' : exif;
    const QByteArray chunks = "EXIF" + littleEndian32(quint32(exif.size())) + padded;
    return "RIFF" + littleEndian32(quint32(4 + chunks.size())) + "WEBP" + chunks;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = inputBytes(data, size);
    (void)embeddedExifTransformation(bytes);
    const auto png = embeddedExifTransformation(inPng(bytes));
    const auto webp = embeddedExifTransformation(inWebp(bytes));
    if (png != webp)
        ruleBroken(
            "one EXIF block gives one orientation in a PNG and in a WebP file",
            QStringLiteral("%1 bytes: PNG %2, WebP %3").arg(size).arg(int(png)).arg(int(webp)));
    (void)exifCaptureTime(bytes);
    (void)exifCaptureTime(exifBlock(bytes));
    const std::optional<QDateTime> taken = exifCaptureTime(exifBlock(inPng(bytes)));
    const QByteArray jpeg = inJpeg(bytes);
    const std::optional<QDateTime> inOthers[] = {exifCaptureTime(exifBlock(inWebp(bytes))),
                                                 jpeg.isEmpty() ? taken
                                                                : exifCaptureTime(exifBlock(jpeg))};
    for (const std::optional<QDateTime> &other : inOthers) {
        if (timeText(other) != timeText(taken))
            ruleBroken("one EXIF block gives one capture time in a JPEG, a PNG and a WebP file",
                       QStringLiteral("%1 bytes: PNG %2, other %3")
                           .arg(size)
                           .arg(timeText(taken), timeText(other)));
    }
    return 0;
}
