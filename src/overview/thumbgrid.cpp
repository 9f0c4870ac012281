#include "overview/thumbgrid.h"

#include "meta/settingstext.h"
#include "platform/files.h"
#include "pictures/picturedecoder.h"

#include <QFileInfo>

#include <cmath>

int gridColumns(int count)
{
    if (count < 1)
        return 1;
    int c = static_cast<int>(std::sqrt(double(count)));
    // The floating root may land a hair below or above for large squares.
    while (c * c > count)
        --c;
    while (c * c < count)
        ++c;
    return c;
}

ThumbnailGrid ThumbnailGrid::forCount(int count, QSize window)
{
    ThumbnailGrid grid;
    grid.columns = gridColumns(count);
    grid.cell = QSize(window.width() / grid.columns, window.height() / grid.columns);
    return grid;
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
