#include "platform/files.h"

#include "platform/atomicfile.h"
#include "platform/textfile.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString hiddenListName = QStringLiteral(".hidden");

// ---- results ----------------------------------------------------------------------------

QString describeError(int error)
{
    switch (error) {
    case EEXIST:
        return QStringLiteral("Eine Datei mit diesem Namen ist schon vorhanden.");
    case ENOENT:
        return QStringLiteral("Datei oder Ordner nicht gefunden.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Zugriff verweigert.");
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Auf dem Datenträger ist kein Platz mehr frei.");
    case EXDEV:
        return QStringLiteral("Das Ziel liegt auf einem anderen Datenträger.");
    case ENAMETOOLONG:
        return QStringLiteral("Der Name ist zu lang.");
    case ENOTDIR:
        return QStringLiteral("Ein Teil des Pfades ist kein Ordner.");
    case EISDIR:
        return QStringLiteral("Das ist ein Ordner, keine Datei.");
    case ENOTEMPTY:
        return QStringLiteral("Der Ordner ist nicht leer.");
    case EBUSY:
        return QStringLiteral("Die Datei ist in Gebrauch.");
    case EINVAL:
        return QStringLiteral("Ungültiger Name.");
    case EIO:
        return QStringLiteral("Lese- oder Schreibfehler auf dem Datenträger.");
    case ELOOP:
        return QStringLiteral("Die Datei ist eine symbolische Verknüpfung; durch sie wird "
                              "nicht geschrieben.");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

FileResult success()
{
    return FileResult{};
}

// ---- sorting and names ------------------------------------------------------------------

void sortNames(QStringList &names)
{
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
}

// The folder and the name of a path; a trailing "/" names the folder itself.
QString folderOf(const QString &path)
{
    return QFileInfo(QDir::cleanPath(path)).absolutePath();
}

QString nameOf(const QString &path)
{
    return QFileInfo(QDir::cleanPath(path)).fileName();
}

bool startsWithDot(const QString &name)
{
    return name.startsWith(QLatin1Char('.'));
}

// ---- the .hidden list -------------------------------------------------------------------

// The lines of a folder's .hidden as raw bytes: the names in it need not be valid UTF-8.
QList<QByteArray> hiddenListLines(const QString &folder)
{
    const std::optional<QByteArray> bytes = readRegularFile(joinPath(folder, hiddenListName));
    if (!bytes)
        return {};
    QList<QByteArray> lines = bytes->split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray withoutCarriageReturn(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool isListedHidden(const QString &path)
{
    const QByteArray name = QFile::encodeName(nameOf(path));
    if (name.isEmpty())
        return false;
    const QList<QByteArray> lines = hiddenListLines(folderOf(path));
    return std::any_of(lines.begin(), lines.end(),
                       [&](const QByteArray &line) { return withoutCarriageReturn(line) == name; });
}

// .hidden is one of the program's own files: never written or deleted through a link.
FileResult writeHiddenList(const QString &folder, const QList<QByteArray> &lines)
{
    const QString path = joinPath(folder, hiddenListName);
    const bool empty = std::all_of(lines.begin(), lines.end(), [](const QByteArray &line) {
        return withoutCarriageReturn(line).isEmpty();
    });
    if (empty)
        return removeOwnFile(path);
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + '\n';
    return writeFileAtomically(path, bytes);
}

FileResult lineBreakFailure(const QString &message)
{
    return FileResult{false, EINVAL, message};
}

// The cause of a failed write of .hidden, with the list named.
FileResult hiddenListFailure(const FileResult &cause, const QString &consequence = QString())
{
    QString text = QStringLiteral("Die Liste der gesperrten Dateien (.hidden) lässt sich nicht "
                                  "ändern: ") +
                   cause.error;
    if (!consequence.isEmpty())
        text += QLatin1Char(' ') + consequence;
    return FileResult{false, cause.errorNumber, text};
}

// Lists `path` in its folder's .hidden or takes it out, touching no other line.
FileResult setListedHidden(const QString &path, bool listed)
{
    const QString folder = folderOf(path);
    const QByteArray name = QFile::encodeName(nameOf(path));
    // A name with a line break would be read back as other names, here and by file managers,
    // so it is never a line of .hidden.
    if (name.isEmpty() || (listed && hasLineBreak(nameOf(path))))
        return fileFailure(EINVAL);
    QList<QByteArray> lines = hiddenListLines(folder);
    const auto isName = [&](const QByteArray &line) { return withoutCarriageReturn(line) == name; };
    const bool present = std::any_of(lines.begin(), lines.end(), isName);
    if (present == listed)
        return success();
    if (listed)
        lines.append(name);
    else
        lines.removeIf(isName);
    return writeHiddenList(folder, lines);
}

// ---- renaming ---------------------------------------------------------------------------

bool sameFile(const QByteArray &a, const QByteArray &b)
{
    struct stat first = {};
    struct stat second = {};
    return ::lstat(a.constData(), &first) == 0 && ::lstat(b.constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// On a file system without RENAME_NOREPLACE: a hard link cannot replace a file either. Where
// there are no hard links, a check just before rename() is the best there is.
FileResult moveByLink(const QByteArray &from, const QByteArray &to)
{
    if (::link(from.constData(), to.constData()) == 0) {
        if (::unlink(from.constData()) == 0)
            return success();
        const int error = errno;
        ::unlink(to.constData());
        return fileFailure(error);
    }
    const int error = errno;
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS)
        return fileFailure(error);
    struct stat target = {};
    if (::lstat(to.constData(), &target) == 0)
        return fileFailure(EEXIST);
    if (::rename(from.constData(), to.constData()) != 0)
        return fileFailure(errno);
    return success();
}

FileResult moveNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return success();
    const int error = errno;
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP)
        return moveByLink(from, to);
    return fileFailure(error);
}

// A name that differs only in case is the same entry on a file system that ignores case, so
// the file goes through a free temporary name first.
FileResult renameCaseOnly(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString temporary =
            joinPath(folderOf(from),
                     QStringLiteral(".rename-%1.tmp")
                         .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        const QByteArray middle = QFile::encodeName(temporary);
        FileResult first = moveNoReplace(source, middle);
        if (!first.ok && first.errorNumber == EEXIST)
            continue;
        if (!first.ok)
            return first;
        FileResult second = moveNoReplace(middle, target);
        if (!second.ok)
            (void)moveNoReplace(middle, source);
        return second;
    }
    return fileFailure(EEXIST);
}

bool isCaseOnlyRenameOfOneFile(const QString &from, const QString &to)
{
    return folderOf(from) == folderOf(to) && nameOf(from) != nameOf(to) &&
           nameOf(from).compare(nameOf(to), Qt::CaseInsensitive) == 0 &&
           sameFile(QFile::encodeName(from), QFile::encodeName(to));
}

FileResult moveFile(const QString &from, const QString &to)
{
    if (isCaseOnlyRenameOfOneFile(from, to))
        return renameCaseOnly(from, to);
    return moveNoReplace(QFile::encodeName(from), QFile::encodeName(to));
}

// After a rename: the new name is listed exactly when the old one was, the old one no longer.
FileResult moveHiddenEntry(const QString &from, const QString &to, bool wasListed)
{
    if (folderOf(from) == folderOf(to)) {
        const QString folder = folderOf(from);
        const QByteArray oldName = QFile::encodeName(nameOf(from));
        const QByteArray newName = QFile::encodeName(nameOf(to));
        QList<QByteArray> lines = hiddenListLines(folder);
        const qsizetype before = lines.size();
        lines.removeIf([&](const QByteArray &line) {
            const QByteArray name = withoutCarriageReturn(line);
            return name == oldName || name == newName;
        });
        if (wasListed && !startsWithDot(nameOf(to)))
            lines.append(newName);
        else if (lines.size() == before)
            return success();
        return writeHiddenList(folder, lines);
    }
    if (FileResult added = setListedHidden(to, wasListed && !startsWithDot(nameOf(to))); !added)
        return added;
    return setListedHidden(from, false);
}

// ---- volumes ----------------------------------------------------------------------------

bool isPseudoFileSystem(const QByteArray &type)
{
    static const QSet<QByteArray> pseudo = {
        "proc",     "sysfs",    "devtmpfs", "devpts",      "tmpfs",       "ramfs",
        "cgroup",   "cgroup2",  "autofs",   "securityfs",  "debugfs",     "tracefs",
        "configfs", "fusectl",  "mqueue",   "hugetlbfs",   "pstore",      "bpf",
        "nsfs",     "efivarfs", "squashfs", "binfmt_misc", "fuse.portal", "fuse.gvfsd-fuse"};
    return pseudo.contains(type);
}

bool isUserMountPath(const QString &root)
{
    static const QStringList places = {QStringLiteral("/home"), QStringLiteral("/media"),
                                       QStringLiteral("/mnt"), QStringLiteral("/run/media")};
    return std::any_of(places.begin(), places.end(), [&](const QString &place) {
        return root == place || root.startsWith(place + QLatin1Char('/'));
    });
}

} // namespace

FileResult fileFailure(int error)
{
    return FileResult{false, error, describeError(error)};
}

// ---- lists ------------------------------------------------------------------------------

namespace {

// The wildcards of a pattern list ("*.jpg;*.mpg").
QStringList nameFilters(const QString &patterns)
{
    QStringList filters = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString &filter : filters)
        filter = filter.trimmed();
    filters.removeAll(QString());
    return filters;
}

// Whether a listing with QDir::Files (and without QDir::System) holds the entry: a regular
// file, or a link to anything but a folder that exists.
bool isListedAsFile(const QFileInfo &entry)
{
    return (entry.isFile() || entry.isSymLink()) && entry.exists() && !entry.isDir();
}

} // namespace

QStringList listFiles(const QString &folder, const QString &patterns, bool includeHidden)
{
    if (folder.isEmpty())
        return {};
    QDir dir(folder);
    dir.setNameFilters(nameFilters(patterns));
    dir.setFilter(includeHidden ? QDir::Files | QDir::Hidden : QDir::Files);
    dir.setSorting(QDir::Unsorted);
    QStringList names = dir.entryList();
    if (!includeHidden && !names.isEmpty()) {
        const QSet<QString> hidden = hiddenNames(folder);
        if (!hidden.isEmpty())
            names.removeIf([&](const QString &name) { return hidden.contains(name); });
    }
    sortNames(names);
    return names;
}

FolderListing listFolder(const QString &folder, const QString &patterns)
{
    FolderListing listing;
    if (folder.isEmpty())
        return listing;
    // The same wildcards as QDir's name filters, made once for the whole folder.
    QList<QRegularExpression> wildcards;
    for (const QString &filter : nameFilters(patterns))
        wildcards.append(QRegularExpression::fromWildcard(filter, Qt::CaseInsensitive));
    const auto matches = [&](const QString &name) {
        return wildcards.isEmpty() ||
               std::any_of(wildcards.begin(), wildcards.end(),
                           [&](const QRegularExpression &re) { return re.match(name).hasMatch(); });
    };
    QDir dir(folder);
    dir.setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Unsorted);
    for (const QFileInfo &entry : dir.entryInfoList()) {
        const QString name = entry.fileName();
        listing.entries.append(name);
        if (matches(name) && isListedAsFile(entry))
            listing.files.append(name);
    }
    sortNames(listing.files);
    return listing;
}

QStringList listSubfolders(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    QDir dir(folder);
    dir.setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Unsorted);
    QStringList names = dir.entryList();
    const QSet<QString> hidden = hiddenNames(folder);
    names.removeIf([&](const QString &name) { return hidden.contains(name); });
    sortNames(names);
    return names;
}

bool isUsableFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

QString cleanFolderPath(const QString &folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

QString parentFolder(const QString &folder)
{
    const QString clean = cleanFolderPath(folder);
    if (clean == QLatin1String("/"))
        return clean;
    return QFileInfo(clean).absolutePath();
}

QStringList folderChain(const QString &folder)
{
    QStringList chain;
    QString current = cleanFolderPath(folder);
    while (current != QLatin1String("/")) {
        chain.prepend(current);
        current = parentFolder(current);
    }
    chain.prepend(current);
    return chain;
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

// ---- volumes ----------------------------------------------------------------------------

QString Volume::displayText() const
{
    if (label.isEmpty())
        return rootPath;
    return rootPath + QStringLiteral(" [") + label + QLatin1Char(']');
}

QList<Volume> listVolumes()
{
    const QString home = volumeOf(QDir::homePath());
    QList<Volume> volumes;
    QSet<QString> seen;
    for (const QStorageInfo &storage : QStorageInfo::mountedVolumes()) {
        const QString root = storage.rootPath();
        if (!storage.isValid() || !storage.isReady() || seen.contains(root))
            continue;
        const bool wanted =
            root == QLatin1String("/") || root == home ||
            (isUserMountPath(root) && !isPseudoFileSystem(storage.fileSystemType()));
        if (!wanted)
            continue;
        seen.insert(root);
        volumes.append(Volume{root, storage.name()});
    }
    if (!seen.contains(QStringLiteral("/")))
        volumes.append(Volume{QStringLiteral("/"), QString()});
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(volumes.begin(), volumes.end(), [&](const Volume &a, const Volume &b) {
        if ((a.rootPath == QLatin1String("/")) != (b.rootPath == QLatin1String("/")))
            return a.rootPath == QLatin1String("/");
        return collator.compare(a.rootPath, b.rootPath) < 0;
    });
    return volumes;
}

QString volumeOf(const QString &path)
{
    QString existing = cleanFolderPath(path);
    while (existing != QLatin1String("/") && !QFileInfo::exists(existing))
        existing = parentFolder(existing);
    const QStorageInfo storage(existing);
    if (!storage.isValid() || storage.rootPath().isEmpty())
        return QStringLiteral("/");
    return storage.rootPath();
}

QString volumeRootFromText(const QString &text)
{
    for (const Volume &volume : listVolumes()) {
        if (volume.displayText() == text)
            return volume.rootPath;
    }
    const qsizetype labelStart = text.lastIndexOf(QStringLiteral(" ["));
    if (labelStart > 0 && text.endsWith(QLatin1Char(']')))
        return text.left(labelStart);
    return text;
}

// ---- attributes -------------------------------------------------------------------------

QSet<QString> hiddenNames(const QString &folder)
{
    QSet<QString> names;
    for (const QByteArray &line : hiddenListLines(folder))
        names.insert(QFile::decodeName(withoutCarriageReturn(line)));
    return names;
}

bool isHiddenName(const QString &name, const QSet<QString> &listed)
{
    return startsWithDot(name) || listed.contains(name);
}

bool isHidden(const QString &path)
{
    return startsWithDot(nameOf(path)) || isListedHidden(path);
}

FileResult setHidden(const QString &path, bool hidden)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return fileFailure(ENOENT);
    if (startsWithDot(info.fileName())) {
        if (hidden)
            return success();
        return FileResult{false, EPERM,
                          QStringLiteral("Ein Name, der mit einem Punkt beginnt, bleibt "
                                         "verborgen.")};
    }
    if (hidden && hasLineBreak(info.fileName()))
        return lineBreakFailure(QStringLiteral("Der Dateiname enthält einen Zeilenumbruch; "
                                               "die Datei lässt sich nicht sperren."));
    if (FileResult changed = setListedHidden(path, hidden); !changed)
        return hiddenListFailure(changed);
    return success();
}

bool unlistHidden(const QString &path)
{
    return setListedHidden(path, false).ok;
}

bool isReadOnly(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
}

bool setReadOnly(const QString &path, bool readOnly)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    QFileDevice::Permissions permissions = info.permissions();
    if (readOnly)
        permissions &= ~(QFileDevice::WriteOwner | QFileDevice::WriteUser |
                         QFileDevice::WriteGroup | QFileDevice::WriteOther);
    else
        permissions |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    return QFile::setPermissions(path, permissions);
}

// ---- changes ----------------------------------------------------------------------------

FileResult renameFile(const QString &from, const QString &to)
{
    if (QDir::cleanPath(QFileInfo(from).absoluteFilePath()) ==
        QDir::cleanPath(QFileInfo(to).absoluteFilePath())) {
        struct stat status = {};
        return ::lstat(QFile::encodeName(from).constData(), &status) == 0 ? success()
                                                                          : fileFailure(errno);
    }
    const bool wasListed = isListedHidden(from);
    const bool targetListed = isListedHidden(to);
    // Checked before the move: a locked file must keep its lock under its new name.
    if (wasListed && !startsWithDot(nameOf(to)) && hasLineBreak(nameOf(to)))
        return lineBreakFailure(QStringLiteral("Der neue Name enthält einen Zeilenumbruch; "
                                               "eine gesperrte Datei lässt sich nicht so "
                                               "umbenennen."));
    FileResult moved = moveFile(from, to);
    if (!moved.ok || (!wasListed && !targetListed))
        return moved;
    const FileResult listed = moveHiddenEntry(from, to, wasListed);
    if (listed)
        return moved;
    // A locked file must not come out unlocked under its new name: undo the rename.
    (void)moveFile(to, from);
    return hiddenListFailure(listed, QStringLiteral("Die Datei behält ihren Namen."));
}

FileResult removeFile(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return fileFailure(errno);
    // The entry must not hide a later file of the same name. Deleting needed write access to
    // the folder, which is all that rewriting .hidden needs.
    (void)setListedHidden(path, false);
    return success();
}

FileResult makeFolder(const QString &path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0)
        return fileFailure(errno);
    return success();
}

FileResult removeFolder(const QString &path)
{
    if (::rmdir(QFile::encodeName(path).constData()) != 0)
        return fileFailure(errno);
    (void)setListedHidden(path, false);
    return success();
}

bool probeFolderWritable(const QString &folder)
{
    // QTemporaryFile creates its file exclusively under a name of random letters; the leading
    // dot keeps it out of every file list while it exists.
    QTemporaryFile probe(joinPath(folder, ".fotoreel-probe-XXXXXX"));
    probe.setAutoRemove(false);
    if (!probe.open())
        return false;
    const QString name = probe.fileName();
    probe.close();
    return QFile::remove(name);
}
