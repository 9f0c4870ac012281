// SPDX-License-Identifier: GPL-3.0-or-later
#include "meta/metafile.h"

#include "platform/atomicfile.h"
#include "platform/textfile.h"

#include <QDir>

// Moves settings lines between a folder's metadata file and the program's shared state. The show's
// look-up reads the file on each call, while the overview's look-ups search MetaLines, so
// loadMetaLines() must run before settingsFromMetaLines().
QString metaFilePath(const QString &folder)
{
    return QDir(folder).filePath(MetaFileName);
}

QStringList readMetaFile(const QString &folder)
{
    // Only a regular file is read: a pipe or device of that name would block or never end.
    return readSystemLines(metaFilePath(folder)).value_or(QStringList());
}

ShowSettings readShowSettings(const QString &folder, const QString &filePath)
{
    return showSettingsFromLines(readMetaFile(folder), MetaKey(filePath));
}

void loadMetaLines(const QString &folder)
{
    const QStringList lines = readMetaFile(folder);
    // The empty string in front shifts the first line to index 1; MetaLineCount leaves it out.
    MetaLines = QStringList{QString()} + lines;
    MetaLineCount = int(lines.size());
}

QString settingsFromMetaLines(const QString &filePath)
{
    return lastSettingsText(MetaLines, MetaKey(filePath)).value_or(QString()).trimmed();
}

FileResult writeMetaLines(const QString &folder, const QStringList &lines)
{
    const QString path = metaFilePath(folder);
    if (lines.isEmpty())
        return removeOwnFile(path);
    return writeSystemLines(path, lines);
}

FileResult writeMetaFile(const QString &folder, const QString &prefix)
{
    const QStringList lines = composeMetaLines(Pictures, PictureCount, prefix);
    FileResult result = writeMetaLines(folder, lines);
    // An empty list counts as success once the file is removed, hence the second test, which keeps
    // MetaLines as it was.
    if (result.ok && !lines.isEmpty()) {
        MetaLines = QStringList{QString()} + lines;
        MetaLineCount = int(lines.size());
    }
    return result;
}
