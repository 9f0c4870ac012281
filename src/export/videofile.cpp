#include "export/videofile.h"

#include <QCoreApplication>

std::unique_ptr<VideoFile> VideoFile::create(const QString &, const VideoFormat &, QString *error)
{
    if (error)
        *error = QStringLiteral("Das Speichern als Video ist noch nicht gebaut.");
    return nullptr;
}
