// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/picturedecoder.h"

#include "pictures/exif.h"
#include "pictures/picturesizes.h"
#include "platform/files.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRegion>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLetterboxBelow = 0.9;
constexpr double kPillarboxAbove = 1.1;
// Files up to this size are read whole and decoded from memory, by libjpeg-turbo for JPEGs; only
// larger ones are streamed through Qt's reader.
constexpr qint64 kDecodeFromMemoryUpTo = 256 * 1024 * 1024;

void drawScaled(QPainter &painter, const QImage &picture, QRect target)
{
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
}

// The orientation is applied after decoding (see upright()), so the reader keeps the stored
// one.
bool readHeader(QImageReader &reader, PictureHeader *header)
{
    reader.setAutoTransform(false);
    header->storedSize = reader.size();
    header->transformation = reader.transformation();
    header->isJpeg = reader.format() == "jpeg";
    return header->storedSize.isValid() && !header->storedSize.isEmpty();
}

// A picture of two colours, one bit a pixel. Qt reduces such a picture to a width that is not a
// multiple of eight with its colours lost, in its readers and in QImage::scaled alike: it is
// read whole and made a picture of full colour before anything reduces it.
bool isOneBit(QImage::Format format)
{
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

// Qt's PNG and WebP readers leave the file's EXIF orientation out; embeddedExifTransformation()
// then finds it in the whole file, where the block may lie anywhere.
bool readerIgnoresOrientation(const QImageReader &reader)
{
    return !reader.supportsOption(QImageIOHandler::ImageTransformation);
}

enum class HeifOpening
{
    NotHeif,
    Opened,
    Failed
};

// Opens the file in `heif` when it is a HEIF picture. A brand libheif names supported by the
// file's start is HEIF whatever follows, so a damaged one fails; for any other ISO-BMFF file
// libheif's reading of the container decides, and a file it cannot read is left to Qt's
// readers (which fail on an image sequence without a primary item, as on a video). libheif
// reads only the parts of the file it decodes (for a cell, the thumbnail).
HeifOpening openIfHeif(HeifPicture &heif, QFile &file, const QString &path, PictureHeader *header)
{
    const HeifSignature signature = heifSignature(file.peek(HeifSignatureBytes));
    if (signature == HeifSignature::None)
        return HeifOpening::NotHeif;
    if (!heif.open(path))
        return signature == HeifSignature::Supported ? HeifOpening::Failed : HeifOpening::NotHeif;
    header->storedSize = heif.size();
    header->isHeif = true;
    return HeifOpening::Opened;
}

} // namespace

Placement aspectPlacement(QSize picture, QSize box)
{
    Placement placement;
    if (box.isEmpty())
        return placement;
    placement.rect = QRect(QPoint(0, 0), box);
    if (picture.isEmpty())
        return placement;
    const double a =
        (double(picture.height()) / picture.width()) * (double(box.width()) / box.height());
    placement.aspect = a;
    if (a < kLetterboxBelow) {
        const int height = std::max(1, int(std::lround(a * box.height())));
        placement.fit = Placement::Fit::Letterbox;
        placement.rect = QRect(0, (box.height() - height) / 2, box.width(), height);
    } else if (a > kPillarboxAbove) {
        const int width = std::max(1, int(std::lround(box.width() / a)));
        placement.fit = Placement::Fit::Pillarbox;
        placement.rect = QRect((box.width() - width) / 2, 0, width, box.height());
    }
    return placement;
}

QSize PictureHeader::uprightSize() const
{
    return isTurned(transformation) ? storedSize.transposed() : storedSize;
}

int dctScaleDenominator(QSize stored, QSize needed)
{
    for (const int denominator : {8, 4, 2}) {
        if (stored.width() / denominator >= needed.width() &&
            stored.height() / denominator >= needed.height())
            return denominator;
    }
    return 1;
}

bool readPictureHeader(const QString &path, PictureHeader *header)
{
    *header = PictureHeader();
    QFile file;
    if (!openFile(file, path))
        return false;
    HeifPicture heif;
    if (const HeifOpening heifOpening = openIfHeif(heif, file, path, header);
        heifOpening != HeifOpening::NotHeif)
        return heifOpening == HeifOpening::Opened;
    QImageReader reader(&file);
    if (!readHeader(reader, header))
        return false;
    // As the decoder does: a file too large for memory keeps Qt's reading.
    if (readerIgnoresOrientation(reader) && file.size() <= kDecodeFromMemoryUpTo && file.seek(0))
        header->transformation = embeddedExifTransformation(file.readAll());
    return true;
}

int PictureDecoder::defaultDecodingThreads()
{
    return std::max(1, QThread::idealThreadCount());
}

bool PictureDecoder::open(const QString &path, QSize box, PictureHeader *header,
                          Placement *placement)
{
    const FileStatus info = fileStatus(path);
    if (!info.isFile || info.size == 0 || box.isEmpty())
        return false;
    m_heif.close();
    m_inMemory = false;
    *header = PictureHeader();
    QFile file;
    if (!openFile(file, path))
        return false;
    const HeifOpening heifOpening = openIfHeif(m_heif, file, path, header);
    if (heifOpening == HeifOpening::Failed)
        return false;
    if (heifOpening == HeifOpening::NotHeif &&
        (!readWhole(file, info.size) || !readQtHeader(path, header)))
        return false;
    m_lastUprightSize = header->uprightSize();
    *placement = aspectPlacement(m_lastUprightSize, box);
    return true;
}

bool PictureDecoder::readWhole(QFile &file, qint64 size)
{
    if (size > kDecodeFromMemoryUpTo)
        return true;
    // The buffer is kept between pictures; a shorter read means the file shrank meanwhile.
    m_fileData.resize(size);
    const qint64 got = file.read(m_fileData.data(), m_fileData.size());
    if (got <= 0)
        return false;
    m_fileData.truncate(got);
    m_inMemory = true;
    return true;
}

bool PictureDecoder::readQtHeader(const QString &path, PictureHeader *header)
{
    return withReader(path, [&](QImageReader &reader) {
        if (!readHeader(reader, header))
            return false;
        // Only a file read whole is looked at; one too large for memory keeps Qt's reading.
        if (m_inMemory && readerIgnoresOrientation(reader))
            header->transformation = embeddedExifTransformation(m_fileData);
        return true;
    });
}

bool PictureDecoder::withReader(const QString &path, const std::function<bool(QImageReader &)> &use)
{
    QBuffer memory(&m_fileData);
    QFile file;
    QIODevice *device = m_inMemory ? static_cast<QIODevice *>(&memory) : &file;
    if (!(m_inMemory ? memory.open(QIODevice::ReadOnly) : openFile(file, path)))
        return false;
    QImageReader reader(device);
    return use(reader);
}

bool PictureDecoder::drawPicture(const QString &path, const PictureHeader &header, QImage *target,
                                 QRect rect, const QColor &background)
{
    QSize needed = rect.size();
    if (isTurned(header.transformation))
        needed.transpose();
    const int denominator = header.isJpeg ? dctScaleDenominator(header.storedSize, needed) : 1;
    if (header.transformation == QImageIOHandler::TransformationNone &&
        rowsFilterable(jpegScaledSize(header.storedSize, denominator), rect.size())) {
        const JpegDecodeResult result = decodeJpeg(header, denominator, target, rect);
        if (result != JpegDecodeResult::Unsupported)
            return result == JpegDecodeResult::Done;
    }
    if (header.isHeif)
        m_decoded = m_heif.decode(needed, m_decodingThreads);
    else if (!decodeStored(path, header, denominator, needed))
        return false;
    if (m_decoded.isNull())
        return false;
    const QImage picture = upright(header.transformation, rect.size());
    QPainter painter(target);
    if (picture.hasAlphaChannel())
        painter.fillRect(rect, background);
    drawScaled(painter, picture, rect);
    return true;
}

JpegDecodeResult PictureDecoder::decodeJpeg(const PictureHeader &header, int denominator,
                                            QImage *target, QRect rect)
{
    if (!header.isJpeg || !m_inMemory)
        return JpegDecodeResult::Unsupported;
    const JpegDecodeResult result = decodeJpegScaled(m_fileData, denominator, target, rect);
    if (result == JpegDecodeResult::Done)
        m_lastDenominator = denominator;
    return result;
}

bool PictureDecoder::decodeStored(const QString &path, const PictureHeader &header, int denominator,
                                  QSize needed)
{
    if (header.isJpeg && m_inMemory) {
        const QSize reduced = jpegScaledSize(header.storedSize, denominator);
        const QSize size = rowsFilterable(reduced, needed) ? needed : reduced;
        if (!withinAllocationLimit(size))
            return false;
        if (m_decoded.size() != size || !m_decoded.isDetached()) {
            m_decoded = QImage();
            m_decoded = QImage(size, QImage::Format_RGB32);
        }
        if (m_decoded.isNull())
            return false;
        const JpegDecodeResult result =
            decodeJpeg(header, denominator, &m_decoded, m_decoded.rect());
        if (result != JpegDecodeResult::Unsupported)
            return result == JpegDecodeResult::Done;
    }
    return withReader(path, [&](QImageReader &reader) {
        reader.setAutoTransform(false);
        // A clip of exactly `denominator` × the reduced size, read at the reduced size, makes
        // Qt's reader use that DCT scale and nothing else: no M/8 factor, no rescaling.
        QSize scaled = header.storedSize / denominator;
        if (denominator > 1) {
            reader.setClipRect(QRect(QPoint(0, 0), scaled * denominator));
            reader.setScaledSize(scaled);
        } else if (!header.isJpeg && reader.supportsOption(QImageIOHandler::ScaledSize) &&
                   !covers(needed, header.storedSize) && !isOneBit(reader.imageFormat())) {
            // Readers that reduce while reading (PNG) hold only the reduced picture.
            scaled = needed;
            reader.setScaledSize(scaled);
        }
        // A buffer of another size is released before the reader makes the new one.
        if (m_decoded.size() != scaled)
            m_decoded = QImage();
        if (!reader.read(&m_decoded))
            return false;
        if (isOneBit(m_decoded.format()))
            m_decoded.convertTo(QImage::Format_RGB32);
        m_lastDenominator = denominator;
        return true;
    });
}

QImage PictureDecoder::upright(QImageIOHandler::Transformations transformation, QSize needed)
{
    // Mirroring first, then a quarter turn clockwise: the order in which Qt applies the EXIF
    // orientation. Both are Qt's dedicated fast paths (in place, and a cache-friendly
    // rotation); drawing through a rotated transform instead costs three times as much.
    const bool mirror = transformation.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = transformation.testFlag(QImageIOHandler::TransformationFlip);
    if (mirror || flip)
        m_decoded = std::move(m_decoded).mirrored(mirror, flip);
    QImage picture =
        isTurned(transformation) ? m_decoded.transformed(QTransform().rotate(90)) : m_decoded;
    // Bilinear filtering skips source pixels beyond a reduction by 2; only then (other
    // formats, or a picture far larger than 8 × the screen) does an area-averaging step come
    // first.
    if (picture.width() > 2 * needed.width() || picture.height() > 2 * needed.height())
        picture = picture.scaled(needed, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

QImage PictureDecoder::prepareFrame(const QString &path, QSize boxDevicePixels, qreal dpr)
{
    PictureHeader header;
    Placement placement;
    if (!open(path, boxDevicePixels, &header, &placement))
        return {};
    // Fresh memory for every frame, and no reference kept: a frame goes as soon as the boxes
    // let go of it (the page faults of a new frame cost nothing measurable beside its decode).
    QImage frame(boxDevicePixels, QImage::Format_RGB32);
    if (frame.isNull())
        return {};
    frame.setDevicePixelRatio(1);
    {
        QPainter painter(&frame);
        const QRegion bars = QRegion(frame.rect()).subtracted(placement.rect);
        for (const QRect &bar : bars)
            painter.fillRect(bar, Qt::black);
    }
    if (!drawPicture(path, header, &frame, placement.rect, Qt::black))
        return {};
    frame.setDevicePixelRatio(dpr);
    return frame;
}

void PictureDecoder::releaseIdleBuffers()
{
    m_heif.close();
    m_fileData = QByteArray();
    m_decoded = QImage();
}

QImage PictureDecoder::decodeForBox(const QString &path, QSize boxDevicePixels,
                                    const QColor &background)
{
    PictureHeader header;
    Placement placement;
    if (!open(path, boxDevicePixels, &header, &placement))
        return {};
    QImage picture(placement.rect.size(), QImage::Format_RGB32);
    if (picture.isNull() || !drawPicture(path, header, &picture, picture.rect(), background))
        return {};
    return picture;
}

QImage decodeForBox(const QString &path, QSize boxDevicePixels, const QColor &background)
{
    PictureDecoder decoder;
    return decoder.decodeForBox(path, boxDevicePixels, background);
}

QImage prepareFrame(const QString &path, QSize boxDevicePixels, qreal dpr)
{
    PictureDecoder decoder;
    return decoder.prepareFrame(path, boxDevicePixels, dpr);
}
