#include "meta/pictures.h"

QList<PictureEntry> Pictures;
int PictureCount = 0;
int FolderWritable = 0;
int CurrentPicture = 0;
QStringList MetaLines{QString()};
int MetaLineCount = 0;

bool hasSettings(const QString &settings)
{
    return settings != DeletionMark && !settings.trimmed().isEmpty();
}
