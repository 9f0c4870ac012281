// SPDX-License-Identifier: GPL-3.0-or-later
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
// The grid that scrolls. Cells narrower than ReadableCellWidth logical pixels cannot be told
// apart, so from there on (at 1920 × 1080 above 256 thumbnails) the grid keeps cells of a
// width the user chooses and scrolls vertically instead: as many columns as cells of that
// width fit into the width of the view (at least one), the cells stretched evenly to fill it,
// each of the window's aspect; rows follow, and the content is as high as they are. The
// chosen width is one of the zoom steps CellWidthSteps (MinCellWidth to MaxCellWidth), a
// stored width between two steps counts as it is and the next zoom goes to a step.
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

inline constexpr int ReadableCellWidth = 120;
inline constexpr int DefaultCellWidth = 120;
inline constexpr int MinCellWidth = 60;
inline constexpr int MaxCellWidth = 480;
inline constexpr int CellWidthSteps[] = {60, 75, 90, 105, 120, 150, 180, 240, 300, 360, 420, 480};

// The indexes of the thumbnails with any part in view, first to last; empty (first > last)
// when none is.
struct ViewRange
{
    int first = 0;
    int last = -1;
    [[nodiscard]] bool isEmpty() const { return last < first; }
    [[nodiscard]] bool contains(int index) const { return index >= first && index <= last; }
    // This range and `pages` ranges of its size before and after it, within 0 to count - 1;
    // empty when this one is.
    [[nodiscard]] ViewRange widenedByPages(int pages, int count) const;
    friend bool operator==(const ViewRange &, const ViewRange &) = default;
};

struct ThumbnailGrid
{
    int columns = 0;
    QSize cell; // pixels
    // Whether the grid scrolls (cells of a chosen width) or fills the window (c × c).
    bool scrolls = false;
    int count = 0;

    // The grid for `count` thumbnails in a window of `window` pixels.
    [[nodiscard]] static ThumbnailGrid forCount(int count, QSize window);
    // Whether the c × c grid of `count` in `window` has cells too narrow to read.
    [[nodiscard]] static bool needsScrolling(int count, QSize window);
    // The grid that scrolls: `count` cells of about `cellWidth` in a view `viewWidth` pixels
    // wide, each of the aspect of `window`.
    [[nodiscard]] static ThumbnailGrid scrolling(int count, QSize window, int viewWidth,
                                                 int cellWidth);
    // The cell of thumbnail `index`, in window pixels (in the content's, for a grid that
    // scrolls).
    [[nodiscard]] QRect cellRect(int index) const;
    [[nodiscard]] int rows() const;
    // The height of all rows.
    [[nodiscard]] int contentHeight() const;
    // The largest scroll offset for a view `viewHeight` high (0 when everything fits).
    [[nodiscard]] int maxOffset(int viewHeight) const;
    // The thumbnails seen in a view `viewHeight` high scrolled down by `offset`.
    [[nodiscard]] ViewRange inView(int offset, int viewHeight) const;
    // The offset that brings thumbnail `index` into a view `viewHeight` high from `offset`
    // with the least scrolling.
    [[nodiscard]] int offsetShowing(int index, int offset, int viewHeight) const;
};

// A drag near the top or bottom edge of a view `viewHeight` high scrolls a grid of cells
// `cellHeight` high: within a band along each edge (half a cell, 24 to 80 pixels) by up to
// DragScrollMaxStep pixels a step, the more the nearer the edge, the most at the edge and
// beyond it. The step for the pointer at `y` in the view: negative upwards, 0 outside the bands.
inline constexpr int DragScrollMaxStep = 40;
[[nodiscard]] int dragScrollStep(int y, int viewHeight, int cellHeight);

// A stored cell width within the zoom's bounds; a missing or unreadable one gives the default.
[[nodiscard]] int validCellWidth(int width);
// The zoom step `steps` steps above (below, when negative) the width `width`, within the
// bounds.
[[nodiscard]] int zoomedCellWidth(int width, int steps);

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
