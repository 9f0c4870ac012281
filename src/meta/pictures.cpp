// SPDX-License-Identifier: GPL-3.0-or-later
#include "meta/pictures.h"

#include <algorithm>

// Holds the state of the open folder, with MetaLines starting out as its placeholder alone.
QList<PictureEntry> Pictures;
int PictureCount = 0;
int FolderWritable = 0;
int CurrentPicture = 0;
QStringList MetaLines{QString()};
int MetaLineCount = 0;

QStringList picturePaths(const QList<PictureEntry> &pictures, int count)
{
    QStringList paths;
    // A count outside the list is cut to fit: 5 with three entries gives three paths, -1 none.
    const int valid = std::clamp(count, 0, int(pictures.size()));
    paths.reserve(valid);
    for (int i = 0; i < valid; ++i)
        paths << pictures[i].FilePath;
    return paths;
}

bool hasSettings(const QString &settings)
{
    return settings != DeletionMark && !settings.trimmed().isEmpty();
}
