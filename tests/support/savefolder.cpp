/*
 * Writes a folder of files whose bytes are derived from picture names, and reads a folder back as
 * a map from relative name to bytes. Since the bytes carry the name, comparing two such maps shows
 * which file went where, even after a rename.
 */
#include "support/savefolder.h"

#include "meta/settingstext.h"
#include "platform/files.h"
#include "support/fixtures.h"

#include <QDir>

QByteArray pictureBytes(const QString &name)
{
    return "picture " + name.toUtf8();
}

QByteArray thumbnailBytes(const QString &name)
{
    return "thumbnail of " + name.toUtf8();
}

QList<PictureEntry> makePictureFolder(const QString &folder, const QList<FixturePicture> &pictures)
{
    QList<PictureEntry> entries;
    const QString mini = joinPath(folder, QStringLiteral("Mini"));
    for (const FixturePicture &picture : pictures) {
        const QString path = joinPath(folder, picture.name);
        if (!writeBytes(path, pictureBytes(picture.name)))
            return {};
        // mkpath also succeeds when "Mini" exists, so each picture may ask for it.
        if (picture.thumbnail &&
            (!QDir().mkpath(mini) ||
             !writeBytes(joinPath(mini, FileTitle(picture.name) + QStringLiteral(".bmp")),
                         thumbnailBytes(picture.name))))
            return {};
        if (picture.locked && !setHidden(path, true))
            return {};
        entries.append(PictureEntry{path, picture.settings});
    }
    return entries;
}

QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    // The prefix keeps a picture and a thumbnail of the same name apart in one map. A folder
    // without "Mini" simply adds no such entries.
    const auto add = [&](const QString &dir, const QString &prefix) {
        for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System))
            contents.insert(prefix + name, readBytes(joinPath(dir, name)));
    };
    add(folder, QString());
    add(joinPath(folder, QStringLiteral("Mini")), QStringLiteral("Mini/"));
    return contents;
}
