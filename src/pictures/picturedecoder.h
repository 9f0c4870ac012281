// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Decoding a picture file at the size a screen needs, upright, placed into a full-screen frame.
//
// Sizes. Every size and rectangle here is in device pixels: the caller passes the box it draws
// into at the device's pixel resolution (logical size × devicePixelRatio), so pictures stay
// sharp on HiDPI screens. Only prepareFrame() takes the ratio, to stamp it on the frame.
//
// The aspect rule. A picture of width w and height h goes into a box of width W and height H
// by its aspect value a = (h / w) × (W / H), which is 1 when picture and box have the same
// shape:
//   - a < 0.9 (wider than the box): full width, height a × H, centred vertically;
//   - a > 1.1 (taller than the box): full height, width W / a, centred horizontally;
//   - otherwise the picture is stretched to fill the whole box.
// The same rule serves the show, the thumbnails and the enlarged view.
//
// Decoding. Every picture is decoded upright at the size its placement needs; the kind is
// told by the file's content, never by its name, so a JPEG named ".png" is still a JPEG.
//   - JPEG files are decoded by libjpeg-turbo (pictures/jpegrows.h) with DCT scaling at the
//     largest exact reduction 1/8, 1/4 or 1/2 whose result still covers the placement (a DCT
//     scale that is not a power of two is slower than a full decode and is never asked for),
//     in the file's stored orientation. Its rows are filtered (bilinear) to the placement as
//     they come: because the reduction leaves less than a factor of 2, the filter reads every
//     source pixel. An upright picture goes straight into the frame; one with an EXIF
//     orientation is filtered into a buffer in stored orientation, then mirrored and turned
//     (both Qt's fast paths) and copied in. Where even 1/8 leaves more than a factor of 2
//     (thumbnails of large pictures) the reduced picture is brought down by area averaging.
//     CMYK JPEGs and files too large to be read into memory whole go through Qt's reader at
//     the same reduction.
//   - HEIF files (HEIC, AVIF, and every other ISO-BMFF file in which libheif finds a
//     primary image, whatever its main brand: pictures/heifpicture.h) are decoded by libheif:
//     the embedded thumbnail where it covers the placement, else the primary image, upright by
//     the file's own transformations and never by its EXIF orientation, then area-averaged to
//     the placement.
//   - Every other format Qt reads (PNG, WebP, TIFF, BMP, the first frame of a GIF) is decoded
//     by Qt's reader, reduced while reading where the reader can, turned by the file's EXIF
//     orientation (pictures/exif.h for PNG and WebP, whose Qt readers ignore it),
//     and area-averaged to the placement.
//
// Transparency. A picture with an alpha channel (PNG, WebP, GIF, HEIF) is drawn over the
// background of the place it is shown in: the caller names that colour (the show's frames are
// black), so its transparent parts show what the box around it shows.
//
// Errors. A file that is missing, not a regular file (a pipe would block the reader), empty,
// not a picture or damaged beyond the decoder's repair gives a null image. Nothing here shows
// a message or throws; a partly damaged JPEG gives what the decoder could recover, as picture
// viewers show it.
//
// Threads. Everything runs on the calling thread, except that the area-averaging step uses
// QImage::scaled, which may spread over Qt's global thread pool, and that libheif decodes the
// tiles of a HEIF picture on threads of its own (setDecodingThreads()). The free functions are
// reentrant. A PictureDecoder keeps buffers between pictures and belongs to one thread at a
// time.

#include "pictures/heifpicture.h"
#include "pictures/jpegrows.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageIOHandler>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QFile;
class QImageReader;

// Where a picture goes in a box by the aspect rule.
struct Placement
{
    enum class Fit
    {
        Stretch,
        Letterbox,
        Pillarbox
    };
    QRect rect; // inside the box, whole pixels
    Fit fit = Fit::Stretch;
    double aspect = 1.0; // the aspect value a
};

// The placement of a picture of `picture` size (upright) in `box`. An empty box gives an empty
// rectangle; an empty picture fills the box.
[[nodiscard]] Placement aspectPlacement(QSize picture, QSize box);

// The header of a picture file: its size as stored and the EXIF orientation as a Qt transform.
struct PictureHeader
{
    QSize storedSize;
    QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone;
    bool isJpeg = false;
    // Already upright: libheif applies the file's transformations itself.
    bool isHeif = false;

    // The size as it is shown: width and height swapped for orientations 5 to 8.
    [[nodiscard]] QSize uprightSize() const;
};

// Reads only the header (and, for a PNG or WebP picture, the whole file for its EXIF
// orientation); false for anything that is not a readable picture.
[[nodiscard]] bool readPictureHeader(const QString &path, PictureHeader *header);

// The DCT reduction (1, 2, 4 or 8) for decoding a JPEG stored at `stored` so that the result
// still covers `needed` (both in stored orientation).
[[nodiscard]] int dctScaleDenominator(QSize stored, QSize needed);

class PictureDecoder
{
public:
    PictureDecoder() = default;
    PictureDecoder(const PictureDecoder &) = delete;
    PictureDecoder &operator=(const PictureDecoder &) = delete;

    // The whole box-sized frame: black, with the picture placed by the aspect rule (its
    // transparent parts black too); its devicePixelRatio is `dpr`. Null when the file cannot be
    // decoded. Every frame is new memory that the decoder keeps no hold on.
    [[nodiscard]] QImage prepareFrame(const QString &path, QSize boxDevicePixels, qreal dpr);

    // The picture alone, upright, at the size of its placement in the box, its transparent
    // parts in `background`. Null on failure.
    [[nodiscard]] QImage decodeForBox(const QString &path, QSize boxDevicePixels,
                                      const QColor &background = Qt::black);

    // Frees what is kept between pictures: the copy of the last file, which is as large as the
    // file (8 MB for a 24-MP JPEG), and the decoded picture's buffer. Reading the next file
    // into fresh memory costs far less than its decode.
    void releaseIdleBuffers();

    // How many threads libheif may use for a tiled HEIF picture; 0 decodes on the calling
    // thread, as callers that decode many pictures side by side want. Defaults to one per
    // core.
    void setDecodingThreads(int threads) { m_decodingThreads = threads; }

    // The DCT reduction used by the last successful decode (for tests and benchmarks).
    [[nodiscard]] int lastDenominator() const { return m_lastDenominator; }
    // The upright size of the last picture opened, before any reduction.
    [[nodiscard]] QSize lastUprightSize() const { return m_lastUprightSize; }
    // Whether the last HEIF picture decoded came from its embedded thumbnail.
    [[nodiscard]] bool lastUsedThumbnail() const { return m_heif.lastUsedThumbnail(); }

private:
    // Reads the file (whole, when it is not huge), its header and the picture's placement.
    [[nodiscard]] bool open(const QString &path, QSize box, PictureHeader *header,
                            Placement *placement);
    // Reads the opened file into m_fileData unless it is too large for memory.
    [[nodiscard]] bool readWhole(QFile &file, qint64 size);
    // The header of the opened file from Qt's reader, with the EXIF orientation Qt ignores.
    [[nodiscard]] bool readQtHeader(const QString &path, PictureHeader *header);
    // Runs `use` with a reader of the opened file.
    [[nodiscard]] bool withReader(const QString &path,
                                  const std::function<bool(QImageReader &)> &use);
    // Draws the opened picture upright into `rect` of `target` (Format_RGB32), a transparent
    // one over `background`.
    [[nodiscard]] bool drawPicture(const QString &path, const PictureHeader &header, QImage *target,
                                   QRect rect, const QColor &background);
    // The opened JPEG at 1/`denominator`, filtered into `rect` of `target`.
    [[nodiscard]] JpegDecodeResult decodeJpeg(const PictureHeader &header, int denominator,
                                              QImage *target, QRect rect);
    // Decodes the opened picture into m_decoded in stored orientation: at `needed` where the
    // decoder's rows can be filtered to it, else at the DCT-reduced size.
    [[nodiscard]] bool decodeStored(const QString &path, const PictureHeader &header,
                                    int denominator, QSize needed);
    // m_decoded turned upright, and brought within twice `needed` where it is larger.
    [[nodiscard]] QImage upright(QImageIOHandler::Transformations transformation, QSize needed);

    QByteArray m_fileData;
    bool m_inMemory = false;
    HeifPicture m_heif;
    QImage m_decoded;
    int m_decodingThreads = defaultDecodingThreads();
    int m_lastDenominator = 0;
    QSize m_lastUprightSize;

    [[nodiscard]] static int defaultDecodingThreads();
};

// One-off versions with a decoder of their own.
[[nodiscard]] QImage decodeForBox(const QString &path, QSize boxDevicePixels,
                                  const QColor &background = Qt::black);
[[nodiscard]] QImage prepareFrame(const QString &path, QSize boxDevicePixels, qreal dpr);
