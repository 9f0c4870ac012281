// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// HEIF pictures (HEIC and AVIF) through libheif.
//
// A HeifPicture reads the container of a file and decodes its primary image or
// one of the primary image's embedded thumbnails, whichever is the smallest that still covers
// the size asked for: a phone's 320 × 240 thumbnail serves an overview cell at a fraction of
// the cost of the 12-MP picture, the show always gets the primary image. Either comes out
// upright by the file's own transformations (rotation, mirroring, crop), which libheif
// applies; an EXIF orientation in the file only describes them and is never applied again.
//
// Threads. A primary image stored as a grid of tiles (as phones write it) is decoded on up to
// `threads` threads of libheif's own; 0 decodes the tiles on the calling thread. Everything
// else runs on the calling thread. One HeifPicture belongs to one thread at a time.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

struct heif_context;
struct heif_image_handle;

// Enough of a file's start to tell a HEIF file by its "ftyp" box.
inline constexpr qsizetype HeifSignatureBytes = 64;

// What a file's start says about HEIF. libheif names only some brands supported by their
// header alone ("heic", "avif", ...); the generic brands ("mif1", "mif2"), image sequences
// ("msf1", "heis") and any other ISO-BMFF file (an "ftyp" box) may still hold a primary image
// that libheif decodes, which only reading the container tells (HeifPicture::open). The check
// costs no more than a look at the first HeifSignatureBytes, so it can run for every file.
enum class HeifSignature
{
    None,      // not an ISO-BMFF file: never HEIF
    Supported, // a brand libheif decodes
    Possible,  // an ISO-BMFF file of another brand: HEIF where open() succeeds
};
[[nodiscard]] HeifSignature heifSignature(const QByteArray &data);

class HeifPicture
{
public:
    HeifPicture();
    ~HeifPicture();
    HeifPicture(const HeifPicture &) = delete;
    HeifPicture &operator=(const HeifPicture &) = delete;

    // Reads the container of the file at `path`. The pictures' data is read from the file
    // only as decode() needs it, so the file should stay unchanged meanwhile. False when it
    // holds no primary image (an image sequence without a primary item, a video) or cannot be
    // read.
    [[nodiscard]] bool open(const QString &path);

    // Lets go of the container (open() does so too).
    void close();

    // The EXIF block of the primary image (a TIFF structure, see pictures/exif.h); empty when
    // it has none or none is open.
    [[nodiscard]] QByteArray exifBlock() const;

    // The primary image's size, upright; empty when none is open.
    [[nodiscard]] QSize size() const;

    // The smallest of the primary image and its thumbnails that covers `needed` (upright),
    // decoded upright (Format_RGBX8888, or Format_RGBA8888 with transparency). Its size is
    // that image's own, not `needed`. Null on failure.
    [[nodiscard]] QImage decode(QSize needed, int threads);

    // Whether the last successful decode() read an embedded thumbnail (for tests and
    // benchmarks).
    [[nodiscard]] bool lastUsedThumbnail() const { return m_lastUsedThumbnail; }

private:
    struct ContextDeleter
    {
        void operator()(heif_context *context) const;
    };
    struct HandleDeleter
    {
        void operator()(heif_image_handle *handle) const;
    };
    using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;

    // The smallest thumbnail that covers `needed`; null when none does.
    [[nodiscard]] Handle smallestCoveringThumbnail(QSize needed) const;

    std::unique_ptr<heif_context, ContextDeleter> m_context;
    Handle m_primary;
    bool m_lastUsedThumbnail = false;
};
