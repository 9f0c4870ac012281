// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/trash.h"

#include "platform/atomicfile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TrashFolder
{
    QString path; // holds "files" and "info"
    // The top folder of the volume whose trash this is; "" for the home trash, whose
    // ".trashinfo" files name absolute paths.
    QString topFolder;
};

FileResult cannotMake(const QString &folder, const FileResult &cause)
{
    return FileResult{false, cause.errorNumber,
                      QStringLiteral("Der Papierkorb „%1“ lässt sich nicht anlegen: %2")
                          .arg(folder, cause.error)};
}

// $XDG_DATA_HOME/Trash; the variable counts only when it holds an absolute path.
QString homeTrashPath()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return joinPath(QDir::cleanPath(data), QStringLiteral("Trash"));
}

// The device of `path`, or of its nearest existing parent when it does not exist yet.
std::optional<dev_t> deviceOf(QString path)
{
    for (;;) {
        struct stat status = {};
        if (::stat(pathBytes(path).constData(), &status) == 0)
            return status.st_dev;
        const QString parent = parentFolder(path);
        if (parent == path)
            return std::nullopt;
        path = parent;
    }
}

// Makes the folder `path` and its missing parents with mode 0700; an existing folder (or a
// link to one: the home trash is the user's own to place) is fine.
FileResult makePrivatePath(const QString &path)
{
    struct stat status = {};
    if (::stat(pathBytes(path).constData(), &status) == 0)
        return S_ISDIR(status.st_mode) ? FileResult{} : fileFailure(ENOTDIR);
    if (errno != ENOENT)
        return fileFailure(errno);
    const QString parent = parentFolder(path);
    if (parent != path) {
        if (FileResult made = makePrivatePath(parent); !made)
            return made;
    }
    if (::mkdir(pathBytes(path).constData(), 0700) != 0 && errno != EEXIST)
        return fileFailure(errno);
    return FileResult{};
}

// A trash folder on a volume that other users share: made with mode 0700 when missing; an
// existing one must be a real folder (not a link) of this user.
FileResult makeOwnFolder(const QString &path)
{
    struct stat status = {};
    if (::lstat(pathBytes(path).constData(), &status) != 0) {
        if (errno != ENOENT || ::mkdir(pathBytes(path).constData(), 0700) != 0)
            return cannotMake(path, fileFailure(errno));
        return FileResult{};
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return FileResult{false, EPERM,
                          QStringLiteral("„%1“ ist kein eigener Ordner des Benutzers und wird "
                                         "nicht als Papierkorb benutzt.")
                              .arg(path)};
    return FileResult{};
}

std::optional<TrashFolder> homeTrash(FileResult &why)
{
    const QString trash = homeTrashPath();
    for (const QString &folder : {trash, trash + QStringLiteral("/files"),
                                  trash + QStringLiteral("/info")}) {
        if (FileResult made = makePrivatePath(folder); !made) {
            why = cannotMake(trash, made);
            return std::nullopt;
        }
    }
    return TrashFolder{trash, QString()};
}

// "$topdir/.Trash/$uid" under a sticky, real ".Trash", else "$topdir/.Trash-$uid".
std::optional<TrashFolder> volumeTrash(const QString &topFolder, FileResult &why)
{
    const QString uid = QString::number(::getuid());
    QStringList candidates;
    const QString shared = joinPath(topFolder, QStringLiteral(".Trash"));
    struct stat status = {};
    if (::lstat(pathBytes(shared).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
        (status.st_mode & S_ISVTX) != 0)
        candidates << joinPath(shared, uid);
    candidates << joinPath(topFolder, QStringLiteral(".Trash-") + uid);
    for (const QString &trash : candidates) {
        why = makeOwnFolder(trash);
        for (const QString &sub : {QStringLiteral("files"), QStringLiteral("info")}) {
            if (why)
                why = makeOwnFolder(joinPath(trash, sub));
        }
        if (why)
            return TrashFolder{trash, topFolder};
    }
    return std::nullopt;
}

// "IMG.jpg", "IMG.2.jpg", "IMG.3.jpg", ...
QString trashName(const QString &name, int attempt)
{
    if (attempt == 1)
        return name;
    const QString number = QLatin1Char('.') + QString::number(attempt);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? name + number : name.left(dot) + number + name.mid(dot);
}

QByteArray trashInfo(const TrashFolder &trash, const QString &file)
{
    const QString original = trash.topFolder.isEmpty()
                                 ? file
                                 : QDir(trash.topFolder).relativeFilePath(file);
    return QByteArrayLiteral("[Trash Info]\nPath=") + pathBytes(original).toPercentEncoding("/") +
           QByteArrayLiteral("\nDeletionDate=") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() +
           '\n';
}

TrashResult moveInto(const TrashFolder &trash, const QString &file)
{
    const QByteArray info = trashInfo(trash, file);
    const QString name = QFileInfo(file).fileName();
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const QString entry = trashName(name, attempt);
        const QString infoPath = trash.path + QStringLiteral("/info/") + entry +
                                 QStringLiteral(".trashinfo");
        const FileResult written = writeNewFile(infoPath, info, 0600);
        if (!written && written.errorNumber == EEXIST)
            continue;
        if (!written)
            return TrashResult{TrashResult::Failed, QString(), written};
        const QString target = trash.path + QStringLiteral("/files/") + entry;
        const FileResult moved = renameFile(file, target);
        if (moved)
            return TrashResult{TrashResult::Trashed, target, FileResult{}};
        ::unlink(pathBytes(infoPath).constData());
        if (moved.errorNumber == EEXIST)
            continue;
        if (moved.errorNumber == EXDEV)
            return TrashResult{TrashResult::NoTrash, QString(),
                               FileResult{false, EXDEV,
                                          QStringLiteral("Der Papierkorb „%1“ liegt auf einem "
                                                         "anderen Datenträger.")
                                              .arg(trash.path)}};
        return TrashResult{TrashResult::Failed, QString(), moved};
    }
    return TrashResult{TrashResult::Failed, QString(), fileFailure(EEXIST)};
}

} // namespace

TrashResult moveToTrash(const QString &path)
{
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct stat status = {};
    if (::lstat(pathBytes(file).constData(), &status) != 0)
        return TrashResult{TrashResult::Failed, QString(), fileFailure(errno)};
    if (S_ISDIR(status.st_mode))
        return TrashResult{TrashResult::Failed, QString(), fileFailure(EISDIR)};
    FileResult why;
    std::optional<TrashFolder> trash;
    QString source = file;
    if (deviceOf(homeTrashPath()) == status.st_dev) {
        trash = homeTrash(why);
    } else {
        // The top folder of the volume, from the file's real folder: a link on the way must
        // not lead the trash onto another volume.
        const QString folder = QFileInfo(QFileInfo(file).path()).canonicalFilePath();
        source = joinPath(folder, QFileInfo(file).fileName());
        trash = volumeTrash(QStorageInfo(folder).rootPath(), why);
    }
    if (!trash)
        return TrashResult{TrashResult::NoTrash, QString(), why};
    return moveInto(*trash, source);
}
