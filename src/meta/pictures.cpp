/*
 * Holds the shared state of the open folder and answers simple questions about file names and
 * settings texts.
 */
#include "meta/pictures.h"

QList<PictureEntry> Pictures;
int PictureCount = 0;
int FolderWritable = 0;
int CurrentPicture = 0;
// The placeholder is there from the start, before any file is read.
QStringList MetaLines{QString()};
int MetaLineCount = 0;

bool isJpegPath(const QString &path)
{
    return path.right(3).compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0;
}

bool isVideoPath(const QString &path)
{
    return path.right(3).compare(QLatin1String("mpg"), Qt::CaseInsensitive) == 0;
}

bool hasSettings(const QString &settings)
{
    return settings != DeletionMark && !settings.trimmed().isEmpty();
}
