/*
 * Reads, writes and deletes the settings file of a picture folder. A picture's settings come
 * either straight from the file or from the shared MetaLines, which loadMetaLines must have filled
 * for that folder first, since the lookup there uses only the file title. Writing composes the
 * lines from Pictures and, on success, brings MetaLines up to date.
 */
#include "meta/metafile.h"

#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// A step can fail without the file recording an error; UnspecifiedError then keeps the result from
// carrying NoError.
MetaWriteResult failure(const QFileDevice &file)
{
    return {file.error() == QFileDevice::NoError ? QFileDevice::UnspecifiedError : file.error(),
            file.errorString()};
}

MetaWriteResult deleteMetaFile(const QString &path)
{
    QFile file(path);
    // exists() follows links and reports a dangling one as missing, so links are tested separately
    // and removed too. A file already absent counts as success.
    if (!QFileInfo(path).isSymLink() && !file.exists())
        return {};
    if (!file.remove())
        return failure(file);
    return {};
}

} // namespace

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
    return showSettingsFromLines(readMetaFile(folder), FileTitle(filePath));
}

void loadMetaLines(const QString &folder)
{
    const QStringList lines = readMetaFile(folder);
    // The empty entry in front makes the lines start at index 1; MetaLineCount does not count it.
    MetaLines = QStringList{QString()} + lines;
    MetaLineCount = int(lines.size());
}

QString settingsFromMetaLines(const QString &filePath)
{
    return lastSettingsText(MetaLines, FileTitle(filePath)).value_or(QString()).trimmed();
}

MetaWriteResult writeMetaLines(const QString &folder, const QStringList &lines)
{
    const QString path = metaFilePath(folder);
    if (lines.isEmpty())
        return deleteMetaFile(path);
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1String("\r\n");
    const QByteArray bytes = encodeSystemText(text);
    // QSaveFile writes to a temporary file that replaces the old one only in commit(), so a failed
    // write leaves the previous settings intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return failure(file);
    if (!file.commit())
        return failure(file);
    return {};
}

MetaWriteResult writeMetaFile(const QString &folder, const QString &prefix)
{
    const QStringList lines = composeMetaLines(Pictures, PictureCount, prefix);
    MetaWriteResult result = writeMetaLines(folder, lines);
    if (result.ok() && !lines.isEmpty()) {
        MetaLines = QStringList{QString()} + lines;
        MetaLineCount = int(lines.size());
    }
    return result;
}
