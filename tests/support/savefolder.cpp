// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/savefolder.h"

#include "meta/settingstext.h"
#include "platform/files.h"
#include "support/fixtures.h"

#include <QDir>
#include <QtEndian>

namespace {

// Builds the files the save tests work on and reads a folder back for comparison. Movies are
// nested length-prefixed boxes put together from big-endian pieces, while pictures and thumbnails
// are short texts that carry their own names. The folder builder writes those texts to disk and
// returns matching entries; the reader gives a map from name to bytes, so two states of a folder
// can be compared directly.
QByteArray box(const char *type, const QByteArray &content)
{
    QByteArray bytes(4, '\0');
    // The length counts itself and the type, which must have four letters: the "ftyp" content of 4
    // + 4 + 12 = 20 bytes gives 28.
    qToBigEndian<quint32>(quint32(8 + content.size()), bytes.data());
    return bytes + type + content;
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray bigEndian64(quint64 value)
{
    QByteArray bytes(8, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

} // namespace

QByteArray movieBytes(qint64 milliseconds, const QString &name, bool wide)
{
    const QByteArray fileType = box("ftyp", "isom" + bigEndian32(0x200) + "isomiso2mp41");
    // Creation time, modification time, time scale, duration: 16 bytes, or 28 when wide.
    const QByteArray times = wide ? bigEndian64(0) + bigEndian64(0) + bigEndian32(1000) +
                                        bigEndian64(quint64(milliseconds))
                                  : bigEndian32(0) + bigEndian32(0) + bigEndian32(1000) +
                                        bigEndian32(quint32(milliseconds));
    // The explicit size keeps the zero bytes; without it the literal would end after its first
    // byte.
    const QByteArray version = wide ? QByteArray("\x01\0\0\0", 4) : QByteArray(4, '\0');
    const QByteArray header = box("mvhd", version + times + QByteArray(80, '\0'));
    return fileType + box("moov", header) + box("free", "movie " + name.toUtf8());
}

QByteArray pictureBytes(const QString &name)
{
    return "picture " + pathBytes(name);
}

QByteArray thumbnailBytes(const QString &name)
{
    return "thumbnail of " + pathBytes(name);
}

QList<PictureEntry> makePictureFolder(const QString &folder, const QList<FixturePicture> &pictures)
{
    QList<PictureEntry> entries;
    const QString mini = joinPath(folder, QStringLiteral("Mini"));
    for (const FixturePicture &picture : pictures) {
        const QString path = joinPath(folder, picture.name);
        if (!writeBytes(path, pictureBytes(picture.name)))
            return {};
        if (picture.thumbnail &&
            (!QDir().mkpath(mini) ||
             !writeBytes(joinPath(mini, FileTitle(picture.name) + QStringLiteral(".bmp")),
                         thumbnailBytes(picture.name))))
            return {};
        if (picture.locked && !setHidden(path, true))
            return {};
        // A failure above returns an empty list but leaves the files written so far.
        entries.append(PictureEntry{path, picture.settings});
    }
    return entries;
}

QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    const auto add = [&](const QString &dir, const QString &prefix) {
        for (const QString &name : listFolder(dir, QString()).entries) {
            if (!linkStatus(joinPath(dir, name)).isDir)
                contents.insert(prefix + name, readBytes(joinPath(dir, name)));
        }
    };
    // The prefix keeps a thumbnail from replacing a file of the same name in the map.
    add(folder, QString());
    add(joinPath(folder, QStringLiteral("Mini")), QStringLiteral("Mini/"));
    return contents;
}
