#pragma once

// The overview's thumbnails as plain values: the grid the window is divided into, where a
// picture goes inside its cell, and the names the thumbnail cache uses. No widgets and no file
// access; Form2 carries the values out.
//
// The grid. n thumbnails (n at least 2) fill a grid of c columns and c rows, c being the square
// root of n rounded up: 2 to 4 thumbnails give 2 × 2, 5 to 9 give 3 × 3, 1000 give 32 × 32.
// Every cell is (window width / c) wide and (window height / c) high, in whole pixels (integer
// division, so the cells never overlap and the grid never spills over the window). Thumbnail i
// lies in row i / c and column i % c; rows fill left to right, top to bottom, and the part of
// the window below the last used row stays empty.
//
// A picture in its cell. Pictures follow the aspect rule of pictures/picturedecoder.h with the
// cell as the box: a picture clearly wider than the cell gets the full width, centred
// vertically; one clearly taller gets the full height, centred horizontally; one of about the
// cell's shape fills it. On a 4:3 cell this is exactly the ratio r = (h / w) × 4 / 3 with the
// limits 0.9 and 1.1.

#include <QRect>
#include <QSize>
#include <QSet>
#include <QString>

struct ThumbnailGrid
{
    int columns = 0;
    QSize cell; // pixels

    // The grid for `count` thumbnails in a window of `window` pixels.
    [[nodiscard]] static ThumbnailGrid forCount(int count, QSize window);
    // The cell of thumbnail `index`, in window pixels.
    [[nodiscard]] QRect cellRect(int index) const;
};

// The square root of `count` rounded up: the number of columns (and of rows) of the grid.
[[nodiscard]] int gridColumns(int count);

// Where a decoded picture of `picture` size goes in a cell of `cell` size, both in the same
// pixels; picture and cell must not be empty.
[[nodiscard]] QRect pictureInCell(QSize picture, QSize cell);

// The thumbnail cache: the folder "Mini" of the picture folder holds one bitmap per picture,
// named after its base name (FileTitle) with ".bmp", so "Rom001.jpg" has "Mini/Rom001.bmp".
inline constexpr const char *ThumbnailFolderName = "Mini";
[[nodiscard]] QString thumbnailCacheFolder(const QString &pictureFolder);
[[nodiscard]] QString thumbnailCacheFile(const QString &picturePath);
// The name of the bitmap in the cache for the picture file `fileName` (a name or a path).
[[nodiscard]] QString thumbnailFileName(const QString &fileName);
// The base names that two or more of `paths` have ("IMG_1.HEIC" and "IMG_1.JPG"). Such files
// would share one bitmap and show each other's picture: they are drawn from their own files
// every time, and no bitmap is read or written for them, nor carried along by a save.
[[nodiscard]] QSet<QString> sharedThumbnailNames(const QStringList &paths);
// Whether the file at `path` has a bitmap of its own: its base name is not one of `shared`.
[[nodiscard]] bool hasOwnThumbnail(const QString &path, const QSet<QString> &shared);
// True when the cache is in use: at least one "*.bmp" lies in the folder's "Mini".
[[nodiscard]] bool thumbnailCacheInUse(const QString &pictureFolder);
