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
// Decoding. JPEG files are decoded with the decoder's DCT scaling at the largest exact
// reduction 1/8, 1/4 or 1/2 whose result still covers the placement (a DCT scale that is not
// a power of two is slower than a full decode and is never asked for), in the file's stored
// orientation, then turned upright by the EXIF orientation and drawn once, scaled with bilinear
// filtering, to the placement. Because the reduction is chosen so that the remaining scale
// factor stays below 2, bilinear filtering samples every source pixel. Other formats Qt reads
// are decoded at full size. At a reduction the last few (at most 7) pixel columns and rows of
// a size that is not a multiple of the reduction are dropped, so the decoder never rescales.
//
// Errors. A file that is missing, not a regular file (a pipe would block the reader), empty,
// not a picture or damaged beyond the decoder's repair gives a null image. Nothing here shows
// a message or throws; a partly damaged JPEG gives what the decoder could recover, as picture
// viewers show it.
//
// Threads. Everything runs on the calling thread; only the area-averaging step for pictures
// more than twice the needed size after DCT scaling (other formats, or beyond 1/8) uses
// QImage::scaled, which may spread over Qt's global thread pool. The free functions are
// reentrant. A PictureDecoder keeps buffers between pictures
// and belongs to one thread at a time.

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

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

    // The size as it is shown: width and height swapped for orientations 5 to 8.
    [[nodiscard]] QSize uprightSize() const;
};

// Reads only the header; false for anything that is not a readable picture.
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

    // The whole box-sized frame: black, with the picture placed by the aspect rule; its
    // devicePixelRatio is `dpr`. Null when the file cannot be decoded. The frame's memory is
    // recycled by a later call once every copy of it handed out has been released.
    [[nodiscard]] QImage prepareFrame(const QString &path, QSize boxDevicePixels, qreal dpr);

    // The picture alone, upright, at the size of its placement in the box. Null on failure.
    [[nodiscard]] QImage decodeForBox(const QString &path, QSize boxDevicePixels);

    // Frees the buffers kept between pictures (frames still held elsewhere live on there).
    void releaseBuffers();

    // The DCT reduction used by the last successful decode (for tests and benchmarks).
    [[nodiscard]] int lastDenominator() const { return m_lastDenominator; }

private:
    // Decodes into m_decoded in stored orientation, covering the placement of the picture in
    // the box; fills `header` and `placement`.
    [[nodiscard]] bool decode(const QString &path, QSize box, PictureHeader *header,
                              Placement *placement);
    // A frame of `size` that nobody else holds any more, or a new one.
    [[nodiscard]] QImage &frameBuffer(QSize size);
    // m_decoded turned upright, and brought within twice `needed` where it is larger.
    [[nodiscard]] QImage upright(QImageIOHandler::Transformations transformation, QSize needed);

    QByteArray m_fileData;
    QImage m_decoded;
    std::vector<QImage> m_frames;
    int m_lastDenominator = 0;
};

// One-off versions with a decoder of their own.
[[nodiscard]] QImage decodeForBox(const QString &path, QSize boxDevicePixels);
[[nodiscard]] QImage prepareFrame(const QString &path, QSize boxDevicePixels, qreal dpr);
