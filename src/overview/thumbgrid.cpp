// SPDX-License-Identifier: GPL-3.0-or-later
#include "overview/thumbgrid.h"

#include "meta/settingstext.h"
#include "platform/files.h"
#include "pictures/picturedecoder.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <iterator>

// Computes where thumbnails lie and what their cached bitmaps are called. forCount or scrolling
// fixes the columns and the cell size; cellRect, rows, inView and offsetShowing derive their
// results from those same values, so drawing and scrolling agree on every position. The grid keeps
// no scroll offset: callers pass it in with the view height, in the cell's pixels.
int gridColumns(int count)
{
    if (count < 1)
        return 1;
    int c = static_cast<int>(std::sqrt(double(count)));
    // The floating root may land a hair below or above for large squares.
    while (c * c > count)
        --c;
    // This loop does the rounding up: for 5 the root is cut to 2, and 2 × 2 is too few, so c
    // becomes 3.
    while (c * c < count)
        ++c;
    return c;
}

ThumbnailGrid ThumbnailGrid::forCount(int count, QSize window)
{
    ThumbnailGrid grid;
    grid.columns = gridColumns(count);
    grid.cell = QSize(window.width() / grid.columns, window.height() / grid.columns);
    grid.count = std::max(count, 0);
    return grid;
}

bool ThumbnailGrid::needsScrolling(int count, QSize window)
{
    // In a window 1920 wide, 256 thumbnails give 16 columns of 120, still readable; 257 give 17
    // columns of 112 and scroll.
    return forCount(count, window).cell.width() < ReadableCellWidth;
}

ThumbnailGrid ThumbnailGrid::scrolling(int count, QSize window, int viewWidth, int cellWidth)
{
    ThumbnailGrid grid;
    grid.scrolls = true;
    grid.count = std::max(count, 0);
    const int width = std::max(1, viewWidth);
    // A view 1000 wide with a chosen width of 120 gets 8 columns, and the cells stretch to 125.
    // The lower bounds of 1 keep the divisions from meeting zero.
    grid.columns = std::max(1, width / std::max(1, cellWidth));
    const int cellW = std::max(1, width / grid.columns);
    // Multiplying comes first because 1080 / 1920 alone would be 0 in integers; a cell 125 wide
    // becomes 70 high. A window without width gives square cells.
    const int cellH = window.width() > 0 ? cellW * window.height() / window.width() : cellW;
    grid.cell = QSize(cellW, std::max(1, cellH));
    return grid;
}

int ThumbnailGrid::rows() const
{
    return columns < 1 ? 0 : (count + columns - 1) / columns;
}

int ThumbnailGrid::contentHeight() const
{
    return rows() * cell.height();
}

int ThumbnailGrid::maxOffset(int viewHeight) const
{
    return std::max(0, contentHeight() - viewHeight);
}

ViewRange ViewRange::widenedByPages(int pages, int count) const
{
    if (isEmpty())
        return *this;
    // Indexes 10 to 19 widened by one page reach from 0 to 29, or to 24 when count is 25.
    const int margin = pages * (last - first + 1);
    return {std::max(0, first - margin), std::min(count - 1, last + margin)};
}

ViewRange ThumbnailGrid::inView(int offset, int viewHeight) const
{
    if (columns < 1 || count < 1 || cell.height() < 1 || viewHeight < 1)
        return {};
    const int top = std::max(0, offset);
    const int firstRow = top / cell.height();
    // The last visible pixel decides, hence the - 1: with cells 100 high, a view of 200 at offset
    // 0 ends in row 1, at offset 50 in row 2.
    const int lastRow = (top + viewHeight - 1) / cell.height();
    ViewRange range{firstRow * columns, std::min(count - 1, (lastRow + 1) * columns - 1)};
    // An offset beyond the last row would leave first above last by some arbitrary amount; the
    // default range makes such results compare equal.
    if (range.first >= count)
        return {};
    return range;
}

int ThumbnailGrid::offsetShowing(int index, int offset, int viewHeight) const
{
    const QRect cellAt = cellRect(index);
    if (cellAt.top() < offset)
        return cellAt.top();
    // QRect::bottom() is the last row inside the cell, so + 1 gives its lower edge. A cell from
    // 300 to 399 in a view 250 high needs offset 150.
    if (cellAt.bottom() + 1 > offset + viewHeight)
        return std::max(0, cellAt.bottom() + 1 - viewHeight);
    return offset;
}

int dragScrollStep(int y, int viewHeight, int cellHeight)
{
    const int band = std::clamp(cellHeight / 2, 24, 80);
    // The two bands would overlap in so low a view, leaving the direction unclear.
    if (viewHeight < 2 * band)
        return 0;
    // Rounds up so that even a depth of 1 scrolls. With a band of 50, depth 1 gives 1 pixel and
    // depth 50 gives 40; the cap holds that speed outside the view.
    const auto step = [band](int depth) {
        depth = std::min(depth, band);
        return (DragScrollMaxStep * depth + band - 1) / band;
    };
    if (y < band)
        return -step(band - y);
    if (y >= viewHeight - band)
        return step(y - (viewHeight - band) + 1);
    return 0;
}

int validCellWidth(int width)
{
    // A width out of bounds is replaced by the default, not by the nearest bound: 500 gives 120.
    return width >= MinCellWidth && width <= MaxCellWidth ? width : DefaultCellWidth;
}

int zoomedCellWidth(int width, int steps)
{
    const auto *begin = std::begin(CellWidthSteps);
    const auto *end = std::end(CellWidthSteps);
    if (steps > 0) {
        // The first step above the width, then one step further for each more.
        const auto *above = std::upper_bound(begin, end, width);
        // Both 120 and 130 go to 150 with one step, since the search skips an equal width; the cap
        // stops at the last entry.
        const auto index = std::min<std::ptrdiff_t>(above - begin + steps - 1, end - begin - 1);
        return begin[std::max<std::ptrdiff_t>(index, 0)];
    }
    if (steps < 0) {
        // lower_bound finds the first entry not below the width, so one step back is strictly
        // smaller: 120 gives 105, 130 gives 120.
        const auto *below = std::lower_bound(begin, end, width);
        const auto index = std::max<std::ptrdiff_t>(below - begin + steps, 0);
        return begin[std::min<std::ptrdiff_t>(index, end - begin - 1)];
    }
    return std::clamp(width, MinCellWidth, MaxCellWidth);
}

QRect ThumbnailGrid::cellRect(int index) const
{
    if (columns < 1)
        return {};
    const int row = index / columns;
    const int column = index % columns;
    return QRect(QPoint(column * cell.width(), row * cell.height()), cell);
}

QRect pictureInCell(QSize picture, QSize cell)
{
    return aspectPlacement(picture, cell).rect;
}

QString thumbnailCacheFolder(const QString &pictureFolder)
{
    return joinPath(cleanFolderPath(pictureFolder), ThumbnailFolderName);
}

QString thumbnailCacheFile(const QString &picturePath)
{
    return joinPath(thumbnailCacheFolder(QFileInfo(picturePath).path()),
                    thumbnailFileName(picturePath));
}

QString thumbnailFileName(const QString &fileName)
{
    return FileTitle(fileName) + QStringLiteral(".bmp");
}

QSet<QString> sharedThumbnailNames(const QStringList &paths)
{
    QSet<QString> seen;
    QSet<QString> shared;
    for (const QString &path : paths) {
        const QString base = FileTitle(path);
        if (seen.contains(base))
            shared.insert(base);
        else
            seen.insert(base);
    }
    return shared;
}

bool hasOwnThumbnail(const QString &path, const QSet<QString> &shared)
{
    return shared.isEmpty() || !shared.contains(FileTitle(path));
}

bool thumbnailCacheInUse(const QString &pictureFolder)
{
    return !listFiles(thumbnailCacheFolder(pictureFolder), "*.bmp", true).isEmpty();
}
